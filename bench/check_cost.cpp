// The cost of one length check, as the main window makes it on the check tick.
//
//   check_cost                  times checks on a 1 KiB file and on a 10 GiB sparse file
//   check_cost --once FILE      makes one check on FILE between two marker calls, for strace
#include "monitor/form1.h"
#include "monitor/monitor_state.h"
#include "settings/settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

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
        access("/check-begins", F_OK);
        checkOnce(*form);
        access("/check-ends", F_OK);
        return 0;
    }

    const QString small = dir.filePath("small.log");
    const QString huge = dir.filePath("huge.log");
    if (!makeFile(small, 1024) || !makeFile(huge, qint64(10) << 30)) {
        std::fprintf(stderr, "cannot create the test files\n");
        return 1;
    }
    constexpr int kChecks = 200000;
    double smallNs = 0, hugeNs = 0;
    for (int round = 0; round < 5; ++round) { // alternate, keep the best of each
        const double s = nanosecondsPerCheck(small, kChecks);
        const double h = nanosecondsPerCheck(huge, kChecks);
        smallNs = round == 0 ? s : std::min(smallNs, s);
        hugeNs = round == 0 ? h : std::min(hugeNs, h);
    }
    std::printf("one check, 1 KiB file:           %8.0f ns\n", smallNs);
    std::printf("one check, 10 GiB sparse file:   %8.0f ns\n", hugeNs);
    std::printf("ratio 10 GiB / 1 KiB:            %8.2f\n", hugeNs / smallNs);
    return 0;
}
