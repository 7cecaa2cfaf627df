// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "platform/file_length.h"

#include <QString>

namespace korrivel {

using platform::FileLength;

// The counters and lengths of the check cycle. Only the check cycle writes it.
struct MonitorStateRecord
{
    qint32 TickCount = 0;   // seconds counted since Start or since the last check
    qint32 TargetTicks = 0; // IntervalMinutes x 60, set at Start
    FileLength BaseLength = FileLength::of(0);
    FileLength LastLength = FileLength::of(0);
    QString LastCheckTime;
};

extern MonitorStateRecord MonitorState;

qint32 targetTicksFor(qint16 intervalMinutes);

// One more tick; an interval of 0 or less never checks, so the count must not wrap around.
qint32 nextTickCount(qint32 tickCount);

// Whether a check that measured `last` raises the alert against the accepted `base`. A file
// that could not be measured says nothing: it is never a change, and never becomes the base.
bool isChange(FileLength base, FileLength last);

// The accepted length after a check that raised no alert: a base that could not be measured
// at Start is taken from the first check that can measure.
FileLength acceptedWithoutAlert(FileLength base, FileLength last);

// The elapsed-seconds form: a space before zero and positive values, a minus sign otherwise.
QString formatElapsedSeconds(qint32 seconds);

} // namespace korrivel
