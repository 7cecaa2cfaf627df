// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "monitor/form1.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/launcher.h"
#include "platform/length_source.h"
#include "platform/notifier.h"
#include "widgets/application.h"
#include "widgets/window_system.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QList>
#include <cstdio>
#include <cstdlib>

namespace {

// --help and --version work without a display, and --config-folder moves to the settings
// folder before anything reads data.txt; every other argument is left to Qt.
void readCommandLine(int argc, char *argv[])
{
    const QCoreApplication core(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Watches one file's length and opens a \"Caution\" window when it changes.\n"
                       "Settings are read from data.txt in the current folder."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption configFolder(
        QStringLiteral("config-folder"),
        QStringLiteral("Keep data.txt in %1 (made when missing) instead of the current folder, "
                       "as the desktop menu entry does.")
            .arg(korrivel::platform::configFolder()));
    parser.addOption(configFolder);
    (void)parser.parse(QCoreApplication::arguments()); // Qt's own options are not errors here
    if (parser.isSet(version))
        parser.showVersion();
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp(0);
    if (parser.isSet(configFolder)) {
        if (const korrivel::Status entered = korrivel::platform::enterConfigFolder(); !entered) {
            std::fprintf(stderr, "korrivel: %s\n", qPrintable(entered.reason()));
            std::exit(1);
        }
    }
}

struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler g_previousHandler = nullptr;
QList<HeldMessage> g_heldMessages;

// While the display is opened, Qt's messages are held: when it cannot be opened Qt ends the
// process with a fatal message and a core dump, and one line of our own says it better.
void holdWhileOpeningTheDisplay(QtMsgType type, const QMessageLogContext &context,
                                const QString &text)
{
    if (type == QtFatalMsg) {
        const QByteArray display = qgetenv("DISPLAY");
        std::fprintf(stderr, "korrivel: ディスプレイを開けませんでした（DISPLAY=%s）。\n",
                     display.isEmpty() ? "未設定" : display.constData());
        std::_Exit(1);
    }
    g_heldMessages.append({type, context.category, text});
}

// The real services, once the application is set up: notices go under the desktop entry that
// the set-up gave the windows.
korrivel::Form1::Services makeServices()
{
    using namespace korrivel;
    return {platform::systemClock(), platform::makeThreadedLengthSource(),
            platform::makeDesktopNotifier(QGuiApplication::desktopFileName()),
            platform::processLauncher(), widgets::desktopWindowSystem()};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("korrivel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORRIVEL_VERSION));
    if (argc > 1) // with nothing to parse, no throwaway application before the real one
        readCommandLine(argc, argv);

    g_previousHandler = qInstallMessageHandler(holdWhileOpeningTheDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    for (const HeldMessage &message : std::as_const(g_heldMessages)) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        g_previousHandler(message.type, context, message.text);
    }
    g_heldMessages.clear();

    korrivel::widgets::bootstrapApplication();
    korrivel::Form1 form(makeServices());
    form.show();
    return QApplication::exec();
}
