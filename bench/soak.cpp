// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// A long run in one process, offscreen or on the platform given: N change -> alert -> 終了
// cycles, N settings-window open -> ＯＫ cycles (--windows, if given) and 10 N checks (--checks,
// if given; N is --cycles, 10 000 by default), each phase after --warm cycles (a third of N by
// default) that it does not count. Each window opened is read as a screen reader reads it, every
// control's accessible interface asked for. Prints the heap in use (mallinfo2), the resident set
// and the open descriptors before and after each phase, and last the heap growth per check, per
// alert and per settings window (see growthPerCycle()), which should be 0 within noise. With
// --limit BYTES it fails when one of the three is above BYTES.
#include "alert/form2.h"
#include "check_driver.h"
#include "monitor/form1.h"
#include "monitor/monitor_state.h"
#include "settings/settings.h"
#include "settings_window/form3.h"
#include "widgets/application.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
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

// What a screen reader asks of a window that opens: each control's role and name, down the
// tree. Qt makes the interfaces as it is asked, and keeps them until their widgets go.
void readOut(QAccessibleInterface *iface)
{
    if (!iface)
        return;
    static_cast<void>(iface->role());
    static_cast<void>(iface->text(QAccessible::Name));
    for (int i = 0; i < iface->childCount(); ++i)
        readOut(iface->child(i));
}

void readOut(QWidget *window)
{
    readOut(QAccessible::queryAccessibleInterface(window));
}

bool alertCycle(Form1 &form, QFile &watched, int i)
{
    if (!watched.resize(2 + i % 2)) // never the 1 byte the watch starts on
        return false;
    checkOnce(form);
    auto *alert = form.findChild<Form2 *>();
    if (!alert)
        return false;
    readOut(alert);
    alert->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    settle();
    return form.findChild<Form2 *>() == nullptr;
}

bool settingsCycle(Form1 &form)
{
    Form3 *window = ShowSettingsWindow(&form, form.findChild<QLabel *>(QStringLiteral("Label7")));
    readOut(window);
    window->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    settle();
    return form.findChild<Form3 *>() == nullptr;
}

// Heap growth per cycle over count cycles, after warm cycles that fill Qt's own caches; none
// when a cycle did not go as the program should. The heap may shrink too.
//
// Through X11 the heap rises by some 100 KB over a thousand windows or so and falls back
// (a cache of Qt's or Xlib's that empties itself), so the heap after the last cycle says more of
// where that cache stood than of the program. What is measured is the rise of the heap's low
// point instead: the lowest after a cycle of the second half against the lowest of the first,
// over the cycles between them (half the count at least, so that two low points side by side
// at the middle say nothing large).
template <typename Cycle>
std::optional<double> growthPerCycle(const char *what, int warm, int count, Cycle cycle)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < warm; ++i)
        if (!cycle(i))
            return std::nullopt;
    print((QByteArray(what) + ", before").constData(), usage());
    struct Low
    {
        qint64 heap = std::numeric_limits<qint64>::max();
        int at = 0;
    } lows[2];
    for (int i = 0; i < count; ++i) {
        if (!cycle(warm + i)) // numbered on: each cycle differs from the one before
            return std::nullopt;
        Low &low = lows[i < count / 2 ? 0 : 1];
        if (const auto heap = qint64(mallinfo2().uordblks); heap < low.heap)
            low = {heap, i};
    }
    print((QByteArray(what) + ", after").constData(), usage());
    std::printf("  %-34s low points %lld B (cycle %d), %lld B (cycle %d); %.1f s\n",
                (QByteArray(what) + ",").constData(), static_cast<long long>(lows[0].heap),
                lows[0].at + 1, static_cast<long long>(lows[1].heap), lows[1].at + 1,
                double(timer.elapsed()) / 1000);
    return double(lows[1].heap - lows[0].heap) / std::max(lows[1].at - lows[0].at, count / 2);
}

struct Options
{
    int cycles = 10000;
    // Under a window manager Qt's X11 plugin goes on filling its caches for the first few
    // thousand windows (openbox: about 3 000), offscreen for far fewer.
    int warm = -1; // a third of the cycles
    // Settings windows, counted: through X11 the heap rises and falls over a thousand or so of
    // them, and each half of those counted must see it fall (see growthPerCycle()).
    int windows = -1; // as many as the cycles
    int checks = -1;  // ten times the cycles
    std::optional<double> limit{};
};

// --cycles N, --warm N, --windows N, --checks N and --limit BYTES; Qt's own arguments (-platform
// xcb) are left to Qt.
std::optional<Options> parse(int argc, char *argv[])
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (qstrcmp(argv[i], "--cycles") == 0 && hasValue) {
            options.cycles = std::atoi(argv[++i]);
            if (options.cycles < 3)
                return std::nullopt;
        } else if (qstrcmp(argv[i], "--warm") == 0 && hasValue) {
            options.warm = std::atoi(argv[++i]);
            if (options.warm < 0)
                return std::nullopt;
        } else if (qstrcmp(argv[i], "--windows") == 0 && hasValue) {
            options.windows = std::atoi(argv[++i]);
            if (options.windows < 3)
                return std::nullopt;
        } else if (qstrcmp(argv[i], "--checks") == 0 && hasValue) {
            options.checks = std::atoi(argv[++i]);
            if (options.checks < 3)
                return std::nullopt;
        } else if (qstrcmp(argv[i], "--limit") == 0 && hasValue) {
            options.limit = std::atof(argv[++i]);
        } else if (qstrcmp(argv[i], "-platform") == 0 && hasValue) {
            ++i;
        } else {
            return std::nullopt;
        }
    }
    if (options.warm < 0)
        options.warm = options.cycles / 3;
    if (options.windows < 0)
        options.windows = options.cycles;
    if (options.checks < 0)
        options.checks = 10 * options.cycles;
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: soak [-platform NAME] [--cycles N (at least 3)] "
                             "[--warm N] [--windows N (at least 3)] "
                             "[--checks N (at least 3)] [--limit BYTES]\n");
        return 2;
    }
    // Offscreen unless told a platform (-platform xcb, on Xvfb in `make bench`).
    bool platformGiven = false;
    for (int i = 1; i < argc; ++i)
        platformGiven = platformGiven || qstrcmp(argv[i], "-platform") == 0;
    if (!platformGiven)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform says for each alert that it cannot raise windows; what ends the
    // run (the X server gone) is still said.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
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

    const int cycles = options->cycles;
    const int warm = options->warm;
    const std::optional<double> perCheck =
        growthPerCycle((QByteArray::number(options->checks) + " checks").constData(), warm,
                       options->checks, [&](int) {
                           checkOnce(form);
                           return form.findChild<Form2 *>() == nullptr;
                       });
    const std::optional<double> perAlert =
        growthPerCycle((QByteArray::number(cycles) + " alerts").constData(), warm, cycles,
                       [&](int i) { return alertCycle(form, watched, i); });
    const std::optional<double> perWindow =
        growthPerCycle((QByteArray::number(options->windows) + " settings windows").constData(),
                       warm, options->windows, [&](int) { return settingsCycle(form); });
    if (!perCheck || !perAlert || !perWindow) {
        std::fprintf(stderr, "a cycle did not go as the program should\n");
        return 1;
    }
    std::printf("heap growth per check: %.1f bytes\n", *perCheck);
    std::printf("heap growth per alert: %.1f bytes, per settings window: %.1f bytes\n", *perAlert,
                *perWindow);
    if (options->limit && std::max({*perCheck, *perAlert, *perWindow}) > *options->limit) {
        std::printf("FAILED: heap growth above %.0f bytes per cycle\n", *options->limit);
        return 1;
    }
    return 0;
}
