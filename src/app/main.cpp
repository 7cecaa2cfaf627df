// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "desktop/window_system.h"
#include "monitor/form1.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/launcher.h"
#include "platform/length_source.h"
#include "platform/notifier.h"
#include "platform/termination.h"
#include "settings/settings.h"
#include "widgets/application.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QList>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

// The program's own options.
struct Options
{
    Options()
    {
        parser.setApplicationDescription(QStringLiteral(
            "Watches one file's length and opens a \"Caution\" window when it changes.\n"
            "Settings are read from data.txt in the current folder."));
        parser.addOption(configFolder);
        // Qt's options are single words after one dash (-reverse): never letters run together,
        // or -reverse would be read as -v.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    }

    QCommandLineParser parser;
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption configFolder{
        QStringLiteral("config-folder"),
        QStringLiteral("Keep data.txt in %1 (made when missing) instead of the current folder, "
                       "as the desktop menu entry does.")
            .arg(korrivel::platform::configFolder())};
};

// --help and --version work without a display, so they are answered before it is opened.
// Qt's own options are not known yet: nothing is an error here.
void answerHelpAndVersion(int argc, char *argv[])
{
    const QCoreApplication core(argc, argv);
    Options options;
    (void)options.parser.parse(QCoreApplication::arguments());
    if (options.parser.isSet(options.version))
        options.parser.showVersion();
    if (options.parser.isSet(options.help) || options.parser.isSet(QStringLiteral("help-all")))
        options.parser.showHelp(0);
}

// Once the application has taken Qt's own options (-platform, -style and the rest) out of the
// arguments, whatever option is left must be the program's: a mistyped --config-folder would
// otherwise read and later overwrite a data.txt in the wrong folder. --config-folder moves to
// the settings folder before anything reads data.txt.
void takeOptions(const QStringList &arguments)
{
    Options options;
    if (!options.parser.parse(arguments)) {
        const QStringList unknown = options.parser.unknownOptionNames();
        const QString named =
            unknown.isEmpty()
                ? options.parser.errorText()
                : QStringLiteral("unknown option '%1%2'")
                      .arg(unknown.first().size() == 1 ? u"-" : u"--", unknown.first());
        std::fprintf(stderr, "korrivel: %s; see 'korrivel --help'\n", qPrintable(named));
        std::exit(2);
    }
    if (options.parser.isSet(options.configFolder)) {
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
    return {platform::systemClock(),
            platform::makeThreadedLengthSource(),
            platform::makeDesktopNotifier(QGuiApplication::desktopFileName()),
            platform::processLauncher(),
            desktop::desktopWindowSystem(),
            readSettings};
}

constexpr const char *kNoMemoryToStart = "korrivel: メモリが足りないため起動できません。\n";
std::terminate_handler g_previousTerminate = nullptr;
std::atomic<bool> g_starting{true};

// Qt's containers end the process through std::terminate when their memory cannot be had
// (they are noexcept): while the program starts, that is the failure main() catches, and it
// is said the same way.
bool endedForWantOfMemory()
{
    try {
        if (const std::exception_ptr failure = std::current_exception())
            std::rethrow_exception(failure);
    } catch (const std::bad_alloc &) {
        return true;
    } catch (...) {
        return false;
    }
    return false;
}

[[noreturn]] void endAtAFailedStart()
{
    if (g_starting.load() && endedForWantOfMemory()) {
        std::fputs(kNoMemoryToStart, stderr);
        std::_Exit(1);
    }
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort(); // no handler, or one that returned
}

// The run proper: what an allocation failure at the start ends, with one line of its own.
int run(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("korrivel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORRIVEL_VERSION));
    if (argc > 1) // with nothing to parse, no throwaway application before the real one
        answerHelpAndVersion(argc, argv);

    g_previousHandler = qInstallMessageHandler(holdWhileOpeningTheDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    for (const HeldMessage &message : std::as_const(g_heldMessages)) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        g_previousHandler(message.type, context, message.text);
    }
    g_heldMessages.clear();
    takeOptions(QCoreApplication::arguments());

    korrivel::widgets::bootstrapApplication();
    korrivel::Form1 form(makeServices());
    form.show();
    korrivel::platform::endTheEventLoopOnTermination();
    g_starting.store(false);
    return QApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    g_previousTerminate = std::set_terminate(endAtAFailedStart);
    try {
        const int status = run(argc, argv);
        // Ended by a signal once the windows and the notice have gone: as it would have ended.
        if (const int signal = korrivel::platform::terminationSignal(); signal != 0)
            korrivel::platform::endBySignal(signal);
        return status;
    } catch (const std::bad_alloc &) {
        // A limit on memory (ulimit -v) too low to start in: said, not a core dump.
        std::fputs(kNoMemoryToStart, stderr);
        return 1;
    }
}
