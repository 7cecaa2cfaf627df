#pragma once

#include <QString>
#include <optional>

namespace korrivel {

// A measured file length; nullopt stands for a file that is missing or cannot be measured,
// which is a state of its own and compares unequal to every length.
using FileLength = std::optional<qint64>;

// The counters and lengths of the check cycle. Only the check cycle writes it.
struct MonitorStateRecord
{
    qint32 TickCount = 0;   // seconds counted since Start or since the last check
    qint32 TargetTicks = 0; // IntervalMinutes x 60, set at Start
    FileLength BaseLength = 0;
    FileLength LastLength = 0;
    QString LastCheckTime;
};

extern MonitorStateRecord MonitorState;

qint32 targetTicksFor(qint16 intervalMinutes);

// One more tick; an interval of 0 or less never checks, so the count must not wrap around.
qint32 nextTickCount(qint32 tickCount);

// The elapsed-seconds form: a space before zero and positive values, a minus sign otherwise.
QString formatElapsedSeconds(qint32 seconds);

} // namespace korrivel
