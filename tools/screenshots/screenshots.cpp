// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Usage: screenshots SAMPLE_DATA_TXT OUT_DIR. Opens the three windows on the sample settings,
// the way a user would reach them, and saves each as OUT_DIR/form1.png, form2.png, form3.png.
#include "alert/form2.h"
#include "monitor/form1.h"
#include "monitor/monitor_state.h"
#include "settings/settings.h"
#include "widgets/application.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace korrivel;

namespace {

// The program's own services on the sample clock.
Form1::Services servicesAt(platform::Clock &clock)
{
    return {clock,
            platform::makeThreadedLengthSource(),
            platform::makeDesktopNotifier(QString()),
            platform::processLauncher(),
            desktop::desktopWindowSystem(),
            readSettings};
}

class SampleClock final : public platform::Clock
{
public:
    QTime currentTime() const override { return QTime(9, 5); }
};

// One tick, and the length it may ask for measured.
void tick(Form1 &form)
{
    form.OnTick();
    while (form.measuring())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool save(QWidget *window, const QString &path)
{
    window->show();
    QApplication::processEvents();
    if (!window->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: screenshots SAMPLE_DATA_TXT OUT_DIR\n");
        return 2;
    }
    widgets::bootstrapApplication();
    const QString out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    QTemporaryDir cwd;
    if (!QFile::copy(QString::fromLocal8Bit(argv[1]), cwd.filePath(QStringLiteral("data.txt"))) ||
        !QDir::setCurrent(cwd.path()))
        return 1;
    QFile watched(cwd.filePath(QStringLiteral("watched.log")));
    if (!watched.open(QIODevice::WriteOnly))
        return 1;

    SampleClock clock;
    Form1 form(servicesAt(clock));
    Settings.CheckFile = watched.fileName();
    form.findChild<QAction *>(QStringLiteral("M5"))->trigger();
    for (int i = 0; i < 42; ++i)
        tick(form);
    bool ok = save(&form, out + QStringLiteral("/form1.png"));

    watched.write("grown");
    watched.flush();
    MonitorState.TickCount = MonitorState.TargetTicks - 1;
    tick(form);
    if (auto *alert = form.findChild<Form2 *>())
        ok = save(alert, out + QStringLiteral("/form2.png")) && ok;
    else
        ok = false;

    // The settings window, as 設定 opens it in a fresh run.
    Form1 fresh(servicesAt(clock));
    fresh.findChild<QAction *>(QStringLiteral("M4"))->trigger();
    if (auto *settings = fresh.findChild<QWidget *>(QStringLiteral("Form3")))
        ok = save(settings, out + QStringLiteral("/form3.png")) && ok;
    else
        ok = false;
    return ok ? 0 : 1;
}
