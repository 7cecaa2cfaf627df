// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "monitor/monitor_state.h"

#include <limits>

namespace korrivel {

// Holds the one record of the check cycle, with side-effect-free helpers that count ticks, compare
// file lengths and format the count without touching that record.
MonitorStateRecord MonitorState;

qint32 targetTicksFor(qint16 intervalMinutes)
{
    // The largest interval, 32767 minutes, gives 1966020 ticks, well within qint32.
    return qint32(intervalMinutes) * 60;
}

qint32 nextTickCount(qint32 tickCount)
{
    return tickCount < std::numeric_limits<qint32>::max() ? tickCount + 1 : tickCount;
}

bool isChange(FileLength base, FileLength last)
{
    return base.isMeasured() && last.isMeasured() && base != last;
}

FileLength acceptedWithoutAlert(FileLength base, FileLength last)
{
    return base.isMeasured() ? base : last;
}

QString formatElapsedSeconds(qint32 seconds)
{
    const QString digits = QString::number(seconds);
    return seconds < 0 ? digits : QLatin1Char(' ') + digits;
}

} // namespace korrivel
