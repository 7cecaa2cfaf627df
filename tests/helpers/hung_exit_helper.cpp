// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Starts the program on a watched file whose stat never returns, waits for the check to ask
// for it, then chooses 終了 (Exit). The process must end at once all the same.
#include "monitor/form1.h"
#include "monitor/monitor_state.h"
#include "settings/settings.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <condition_variable>
#include <mutex>

namespace {

// A stat on a dead hard-mounted share: it never comes back.
korrivel::platform::FileLength neverReturns(const QString &)
{
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    never.wait(lock, [] { return false; });
    return korrivel::platform::FileLength::missing();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    using namespace korrivel;
    Form1 form({platform::systemClock(), platform::makeThreadedLengthSource(neverReturns),
                platform::makeDesktopNotifier(QString()), platform::processLauncher(),
                desktop::desktopWindowSystem(), readSettings});
    Settings.CheckFile = QStringLiteral("/on/a/dead/share");
    Settings.IntervalMinutes = 1;
    form.show();
    form.findChild<QAction *>("M5")->trigger(); // asks for the base length: never answered
    QTimer::singleShot(100, &form, [&form] {
        if (!form.measuring())
            QCoreApplication::exit(2);
        form.findChild<QAction *>("M3")->trigger();
    });
    return QApplication::exec();
}
