// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The cost of one length check, as the main window makes it on the check tick.
//
//   check_cost                  times checks on a 1 KiB file and on a 10 GiB sparse file
//   check_cost --once FILE      makes one check on FILE between two marker calls, for strace
//   check_cost --blocked FILE   makes one check on FILE and prints how long the window thread
//                               was kept from its events meanwhile (run under strace's delay
//                               injection to make the stat slow)
#include "check_driver.h"
#include "monitor/form1.h"
#include "monitor/monitor_state.h"
#include "platform/file_length.h"
#include "settings/settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace korrivel;
using korrivel::bench::checkOnce;
using korrivel::bench::waitForTheAnswer;

namespace {

std::unique_ptr<Form1> startWatching(const QString &file)
{
    auto form = std::make_unique<Form1>(korrivel::bench::programServices());
    Settings.CheckFile = file;
    Settings.IntervalMinutes = 1;
    form->StartMonitoring();
    waitForTheAnswer(*form);
    return form;
}

struct CheckCost
{
    double endToEndNs; // the check tick until its answer is taken
    double onTickNs;   // of it, the window thread inside OnTick on the check tick
};

CheckCost costPerCheck(const QString &file, int checks)
{
    const std::unique_ptr<Form1> form = startWatching(file);
    for (int i = 0; i < 200; ++i) // warm the caches
        checkOnce(*form);
    qint64 inOnTick = 0;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < checks; ++i) {
        MonitorState.TickCount = MonitorState.TargetTicks - 1;
        QElapsedTimer tick;
        tick.start();
        form->OnTick();
        inOnTick += tick.nsecsElapsed();
        waitForTheAnswer(*form);
    }
    return {double(total.nsecsElapsed()) / checks, double(inOnTick) / checks};
}

double nanosecondsPerLength(const QString &file, int measurements)
{
    qint64 sink = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < measurements; ++i)
        sink += platform::measureFile(file).bytes();
    const double ns = double(timer.nsecsElapsed()) / measurements;
    return sink > 0 ? ns : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool makeFile(const QString &path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

// One check on file while a 1 ms timer measures the window thread's longest gap between events.
int blocked(const QString &file)
{
    const std::unique_ptr<Form1> form = startWatching(file);
    QElapsedTimer sinceLast;
    qint64 longestGapNs = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceLast.nsecsElapsed());
        sinceLast.start();
    });
    heartbeat.start(1);
    sinceLast.start();
    QElapsedTimer check;
    check.start();
    checkOnce(*form);
    const double checkMs = double(check.nsecsElapsed()) / 1e6;
    longestGapNs = std::max(longestGapNs, sinceLast.nsecsElapsed());
    std::printf("one check took %.0f ms; the window thread was blocked at most %.2f ms at a time "
                "(a 1 ms timer kept running)\n",
                checkMs, double(longestGapNs) / 1e6);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path()); // no data.txt: the defaults

    if (argc == 3 && QByteArray(argv[1]) == "--once") {
        const std::unique_ptr<Form1> form = startWatching(QString::fromLocal8Bit(argv[2]));
        // Marks in the trace that check_cost.sh cuts at; a mark that exists is not a mark.
        const int begins = access("/check-begins", F_OK);
        checkOnce(*form);
        const int ends = access("/check-ends", F_OK);
        return begins == 0 || ends == 0 ? 1 : 0;
    }
    if (argc == 3 && QByteArray(argv[1]) == "--blocked")
        return blocked(QString::fromLocal8Bit(argv[2]));

    const QString small = dir.filePath(QStringLiteral("small.log"));
    const QString huge = dir.filePath(QStringLiteral("huge.log"));
    if (!makeFile(small, 1024) || !makeFile(huge, qint64(10) << 30)) {
        std::fprintf(stderr, "cannot create the test files\n");
        return 1;
    }
    // Alternate the two files round by round and keep the median, to even out the machine's
    // own drift.
    constexpr int kChecks = 5000;
    constexpr int kRounds = 9;
    std::vector<double> smallNs, hugeNs, smallTickNs, hugeTickNs, smallStatNs, hugeStatNs;
    for (int round = 0; round < kRounds; ++round) {
        const CheckCost s = costPerCheck(small, kChecks);
        const CheckCost h = costPerCheck(huge, kChecks);
        smallNs.push_back(s.endToEndNs);
        hugeNs.push_back(h.endToEndNs);
        smallTickNs.push_back(s.onTickNs);
        hugeTickNs.push_back(h.onTickNs);
        smallStatNs.push_back(nanosecondsPerLength(small, kChecks));
        hugeStatNs.push_back(nanosecondsPerLength(huge, kChecks));
    }
    const double s = median(smallNs), h = median(hugeNs);
    const double ss = median(smallStatNs), hs = median(hugeStatNs);
    std::printf("medians of %d rounds of %d checks\n", kRounds, kChecks);
    std::printf("one check, end to end (measured on its own thread), 1 KiB file:  %7.0f ns\n", s);
    std::printf("one check, end to end, 10 GiB sparse file:                       %7.0f ns\n", h);
    std::printf("  ratio 10 GiB / 1 KiB:                                          %7.2f\n", h / s);
    std::printf("of it, the window thread in OnTick on the check tick, 1 KiB / 10 GiB: %.0f / "
                "%.0f ns\n",
                median(smallTickNs), median(hugeTickNs));
    std::printf("the length measurement alone, 1 KiB file:                        %7.0f ns\n", ss);
    std::printf("the length measurement alone, 10 GiB sparse file:                %7.0f ns\n", hs);
    std::printf("  ratio 10 GiB / 1 KiB:                                          %7.2f\n",
                hs / ss);
    return 0;
}
