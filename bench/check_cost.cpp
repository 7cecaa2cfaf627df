// The cost of one length check, as the main window makes it on the check tick.
//
//   check_cost                  times checks on a 1 KiB file and on a 10 GiB sparse file
//   check_cost --once FILE      makes one check on FILE between two marker calls, for strace
#include "monitor/form1.h"
#include "monitor/monitor_state.h"
#include "platform/files.h"
#include "settings/settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace korrivel;

namespace {

// Brings the count to the tick before the check, so that the next OnTick checks.
void checkOnce(Form1 &form)
{
    MonitorState.TickCount = MonitorState.TargetTicks - 1;
    form.OnTick();
}

Form1 *startWatching(const QString &file)
{
    auto *form = new Form1;
    Settings.CheckFile = file;
    Settings.IntervalMinutes = 1;
    form->StartMonitoring();
    return form;
}

double nanosecondsPerCheck(const QString &file, int checks)
{
    std::unique_ptr<Form1> form(startWatching(file));
    for (int i = 0; i < 1000; ++i) // warm the caches
        checkOnce(*form);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < checks; ++i)
        checkOnce(*form);
    return double(timer.nsecsElapsed()) / checks;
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

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path()); // no data.txt: the defaults

    if (argc == 3 && QByteArray(argv[1]) == "--once") {
        std::unique_ptr<Form1> form(startWatching(QString::fromLocal8Bit(argv[2])));
        (void)access("/check-begins", F_OK);
        checkOnce(*form);
        (void)access("/check-ends", F_OK);
        return 0;
    }

    const QString small = dir.filePath("small.log");
    const QString huge = dir.filePath("huge.log");
    if (!makeFile(small, 1024) || !makeFile(huge, qint64(10) << 30)) {
        std::fprintf(stderr, "cannot create the test files\n");
        return 1;
    }
    // Alternate the two files round by round and keep the median, to even out the machine's
    // own drift.
    constexpr int kChecks = 50000;
    constexpr int kRounds = 9;
    std::vector<double> smallNs, hugeNs, smallStatNs, hugeStatNs;
    for (int round = 0; round < kRounds; ++round) {
        smallNs.push_back(nanosecondsPerCheck(small, kChecks));
        hugeNs.push_back(nanosecondsPerCheck(huge, kChecks));
        smallStatNs.push_back(nanosecondsPerLength(small, kChecks));
        hugeStatNs.push_back(nanosecondsPerLength(huge, kChecks));
    }
    const double s = median(smallNs), h = median(hugeNs);
    const double ss = median(smallStatNs), hs = median(hugeStatNs);
    std::printf("medians of %d rounds of %d checks\n", kRounds, kChecks);
    std::printf("one check (OnTick on the check tick), 1 KiB file:         %7.0f ns\n", s);
    std::printf("one check (OnTick on the check tick), 10 GiB sparse file: %7.0f ns\n", h);
    std::printf("  ratio 10 GiB / 1 KiB:                                   %7.2f\n", h / s);
    std::printf("the length measurement alone, 1 KiB file:                 %7.0f ns\n", ss);
    std::printf("the length measurement alone, 10 GiB sparse file:         %7.0f ns\n", hs);
    std::printf("  ratio 10 GiB / 1 KiB:                                   %7.2f\n", hs / ss);
    return 0;
}
