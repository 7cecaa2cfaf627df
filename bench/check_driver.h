// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

// Drives the main window's check cycle outside its timer, as the benchmarks need it.

#include "monitor/form1.h"
#include "monitor/monitor_state.h"

#include <QCoreApplication>

namespace korrivel::bench {

// The services the program itself runs with.
inline Form1::Services programServices()
{
    return {platform::systemClock(),
            platform::makeThreadedLengthSource(),
            platform::makeDesktopNotifier(QString()),
            platform::processLauncher(),
            desktop::desktopWindowSystem(),
            readSettings};
}

// Runs the event loop until the length the window asked for has come back.
inline void waitForTheAnswer(const Form1 &form)
{
    while (form.measuring())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// One check: the count brought to the tick before the check, one tick, and its answer taken.
inline void checkOnce(Form1 &form)
{
    MonitorState.TickCount = MonitorState.TargetTicks - 1;
    form.OnTick();
    waitForTheAnswer(form);
}

} // namespace korrivel::bench
