// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QString>
#include <QTime>
#include <QtGlobal>

namespace korrivel::platform {

// Where the time of day comes from, so that tests can set it.
class Clock
{
public:
    Clock() = default;
    Q_DISABLE_COPY_MOVE(Clock)
    virtual ~Clock() = default;
    virtual QTime currentTime() const = 0;
};

// The local time of this machine.
Clock &systemClock();

// 24-hour clock, two-digit hours and minutes: 09:05, 17:45.
QString formatTimeOfDay(QTime time);

} // namespace korrivel::platform
