// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/clock.h"

namespace korrivel::platform {
namespace {

class SystemClock final : public Clock
{
public:
    QTime currentTime() const override { return QTime::currentTime(); }
};

} // namespace

Clock &systemClock()
{
    static SystemClock clock;
    return clock;
}

QString formatTimeOfDay(QTime time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

} // namespace korrivel::platform
