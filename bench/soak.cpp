// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// A long run in one process, offscreen or on the platform given: 100 000 checks, 10 000 change ->
// alert -> 終了 cycles and 10 000 settings-window open -> ＯＫ cycles. Prints the heap in use
// (mallinfo2), the resident set and the open descriptors before and after each phase, and last the
// heap growth per alert and per settings window, which should be 0 within noise.
#include "alert/form2.h"
#include "check_driver.h"
#include "monitor/form1.h"
#include "monitor/monitor_state.h"
#include "settings/settings.h"
#include "settings_window/form3.h"
#include "widgets/application.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>
#include <optional>

using namespace korrivel;
using korrivel::bench::checkOnce;
using korrivel::bench::waitForTheAnswer;

namespace {

struct Usage
{
    qint64 heap = 0; // bytes in use by malloc
    qint64 rssKiB = 0;
    int descriptors = 0;
};

Usage usage()
{
    Usage u;
    u.heap = qint64(mallinfo2().uordblks);
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines)
            if (line.startsWith("VmRSS:"))
                u.rssKiB = line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    u.descriptors = int(QDir(QStringLiteral("/proc/self/fd"))
                            .entryList(QDir::NoDotAndDotDot | QDir::System)
                            .size());
    return u;
}

void print(const char *when, const Usage &u)
{
    std::printf("  %-34s heap %10lld B  RSS %7lld KiB  descriptors %d\n", when,
                static_cast<long long>(u.heap), static_cast<long long>(u.rssKiB), u.descriptors);
}

// Deletes what closed windows left for later, as the event loop would.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

bool alertCycle(Form1 &form, QFile &watched, int i)
{
    if (!watched.resize(2 + i % 2)) // never the 1 byte the watch starts on
        return false;
    checkOnce(form);
    auto *alert = form.findChild<Form2 *>();
    if (!alert)
        return false;
    alert->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    settle();
    return form.findChild<Form2 *>() == nullptr;
}

bool settingsCycle(Form1 &form)
{
    Form3 *window = ShowSettingsWindow(&form, form.findChild<QLabel *>(QStringLiteral("Label7")));
    window->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    settle();
    return form.findChild<Form3 *>() == nullptr;
}

// Heap growth per cycle over count cycles, after warm cycles that fill Qt's own caches; none
// when a cycle did not go as the program should. The heap may shrink too.
template <typename Cycle>
std::optional<double> growthPerCycle(const char *what, int count, Cycle cycle)
{
    // Under a window manager Qt's X11 plugin goes on filling its caches for the first few
    // thousand windows (openbox: about 3 000), offscreen for far fewer.
    const int warm = count / 3;
    for (int i = 0; i < warm; ++i)
        if (!cycle(i))
            return std::nullopt;
    const Usage before = usage();
    print((QByteArray(what) + ", before").constData(), before);
    for (int i = 0; i < count; ++i)
        if (!cycle(warm + i)) // numbered on: each cycle differs from the one before
            return std::nullopt;
    const Usage after = usage();
    print((QByteArray(what) + ", after").constData(), after);
    return double(after.heap - before.heap) / count;
}

} // namespace

int main(int argc, char *argv[])
{
    // Offscreen unless told a platform (-platform xcb, on Xvfb in `make bench`).
    bool platformGiven = false;
    for (int i = 1; i < argc; ++i)
        platformGiven = platformGiven || qstrcmp(argv[i], "-platform") == 0;
    if (!platformGiven)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform says for each alert that it cannot raise windows.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QApplication app(argc, argv);
    widgets::bootstrapApplication();
    // data.txt is saved 10 000 times: in memory where the machine has it.
    QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                          ? QStringLiteral("/dev/shm/korrivel-soak-XXXXXX")
                          : QDir::tempPath() + QStringLiteral("/korrivel-soak-XXXXXX"));
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 1;
    QFile watched(dir.filePath(QStringLiteral("watched.log")));
    if (!watched.open(QIODevice::ReadWrite) || !watched.resize(1))
        return 1;

    Form1 form(korrivel::bench::programServices());
    form.show();
    Settings.CheckFile = watched.fileName();
    Settings.IntervalMinutes = 1;
    form.findChild<QAction *>(QStringLiteral("M5"))->trigger();
    waitForTheAnswer(form);
    print("start", usage());

    const std::optional<double> perCheck = growthPerCycle("100000 checks", 100000, [&](int) {
        checkOnce(form);
        return form.findChild<Form2 *>() == nullptr;
    });
    const std::optional<double> perAlert =
        growthPerCycle("10000 alerts", 10000, [&](int i) { return alertCycle(form, watched, i); });
    const std::optional<double> perWindow =
        growthPerCycle("10000 settings windows", 10000, [&](int) { return settingsCycle(form); });
    if (!perCheck || !perAlert || !perWindow) {
        std::fprintf(stderr, "a cycle did not go as the program should\n");
        return 1;
    }
    std::printf("heap growth per check: %.1f bytes\n", *perCheck);
    std::printf("heap growth per alert: %.1f bytes, per settings window: %.1f bytes\n", *perAlert,
                *perWindow);
    return 0;
}
