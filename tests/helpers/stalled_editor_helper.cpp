// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Raises the alert and presses 確認 once, with the real launcher, while a ping timer measures
// how long the window thread goes unanswered. Run under strace that slows every stat of the
// editor, it shows what a program on a stalled share does to the windows.
//   stalled_editor_helper EDITOR started   prints "gap MS started MS" once the editor has made
//                                          started.txt in the current folder (30 s at most)
//   stalled_editor_helper EDITOR exit      chooses Exit 200 ms after 確認; prints "gap MS pid
//                                          PID" just before
// gap is the longest wait between two pings (every 10 ms); started is when the editor ran,
// counted from 確認. Exit code 0 once measured, 2 when the alert never came, 3 without an editor.
#include "alert/form2.h"
#include "monitor/form1.h"
#include "settings/settings.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace {

bool write(const char *path, const QByteArray &bytes)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 1;
    using namespace korrivel;
    const bool exitAtOnce = qstrcmp(argv[2], "exit") == 0;
    QFile::remove(QStringLiteral("started.txt"));
    Form1 form({platform::systemClock(), platform::makeThreadedLengthSource(),
                platform::makeDesktopNotifier(QString()), platform::processLauncher(),
                desktop::desktopWindowSystem(), readSettings});
    Settings.CheckFile = QStringLiteral("watched.log");
    Settings.Editor = QString::fromLocal8Bit(argv[1]);
    Settings.Separator = QStringLiteral(" ");
    Settings.IntervalMinutes = 1;
    ComposeEditorCommand();
    form.show();
    if (!write("watched.log", "a"))
        return 1;
    form.findChild<QAction *>("M5")->trigger();

    QElapsedTimer sincePing;
    QElapsedTimer sinceConfirm;
    qint64 gap = 0;
    enum class Step
    {
        Base,
        Changed,
        Confirmed
    } step = Step::Base;
    QTimer ping;
    QObject::connect(&ping, &QTimer::timeout, &form, [&] {
        if (sinceConfirm.isValid())
            gap = std::max(gap, sincePing.elapsed());
        sincePing.restart();
        if (form.measuring())
            return;
        switch (step) {
        case Step::Base:
            if (!write("watched.log", "amore"))
                QCoreApplication::exit(1);
            for (int i = 0; i < 60; ++i)
                form.OnTick();
            step = Step::Changed;
            return;
        case Step::Changed: {
            auto *alert = form.findChild<Form2 *>();
            if (!alert) {
                QCoreApplication::exit(2);
                return;
            }
            step = Step::Confirmed;
            sinceConfirm.start();
            sincePing.restart();
            alert->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
            if (exitAtOnce) // once the launch is surely waiting on the share
                QTimer::singleShot(200, &form, [&] {
                    std::printf("gap %lld pid %lld\n", gap,
                                qint64(QCoreApplication::applicationPid()));
                    std::fflush(stdout);
                    form.findChild<QAction *>("M3")->trigger();
                });
            return;
        }
        case Step::Confirmed:
            if (QFile::exists(QStringLiteral("started.txt"))) {
                std::printf("gap %lld started %lld\n", gap, sinceConfirm.elapsed());
                QCoreApplication::exit(0);
            } else if (sinceConfirm.elapsed() > 30000) {
                QCoreApplication::exit(3);
            }
            return;
        }
    });
    ping.start(10);
    return QApplication::exec();
}
