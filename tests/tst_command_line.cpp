// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The program binary as a terminal user meets it: without a display, --help and --version, and
// options it does not know, and the signals that end it.
#include "test_support.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <csignal>
#include <unistd.h>

using namespace korrivel::testing;

namespace {

struct Run
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

// The program's environment: no display of any kind, DISPLAY set to display when it is not
// empty.
QProcessEnvironment environmentWith(const QString &display)
{
    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    environment.insert("HOME", QDir::tempPath());
    environment.insert("LANG", "C.UTF-8");
    environment.insert("XDG_RUNTIME_DIR", qEnvironmentVariable("XDG_RUNTIME_DIR"));
    if (!display.isEmpty())
        environment.insert("DISPLAY", display);
    return environment;
}

Run runProgram(const QStringList &arguments, const QString &display = QString(),
               const QString &folder = QDir::tempPath())
{
    QProcess process;
    process.setProcessEnvironment(environmentWith(display));
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(KORRIVEL_BINARY), arguments);
    Run run;
    if (!process.waitForFinished(30000))
        return run;
    run.exitCode = process.exitCode();
    run.status = process.exitStatus();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Whether process pid has a handler of its own for signal (the kernel's SigCgt mask).
bool catches(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1U;
    }
    return false;
}

// Starts the program offscreen in process and waits until it has a handler for signal: it is
// up to its event loop. False if it never gets one.
bool startUntilItCatches(QProcess &process, int signal)
{
    process.setProcessEnvironment(environmentWith(QString()));
    process.setWorkingDirectory(QDir::tempPath());
    process.start(QStringLiteral(KORRIVEL_BINARY), {"-platform", "offscreen"});
    if (!process.waitForStarted())
        return false;
    const QDeadlineTimer deadline(20000);
    while (!catches(process.processId(), signal) && !deadline.hasExpired() &&
           process.state() == QProcess::Running)
        QTest::qWait(20);
    return catches(process.processId(), signal);
}

} // namespace

class CommandLineTest : public QObject
{
    Q_OBJECT
private slots:
    void noDisplayIsOneLineAndStatusOne_data();
    void noDisplayIsOneLineAndStatusOne();
    void helpAndVersionNeedNoDisplay();
    void unknownOptionEndsTheRunNamingIt_data();
    void unknownOptionEndsTheRunNamingIt();
    void qtsOwnOptionsStillStartTheProgram();
    void aSignalEndsTheRunAsExitDoes_data();
    void aSignalEndsTheRunAsExitDoes();
    void anIgnoredHangUpStaysIgnored();
    void anAllocationFailureAtStartIsOneLine();
};

void CommandLineTest::noDisplayIsOneLineAndStatusOne_data()
{
    QTest::addColumn<QString>("display");
    QTest::newRow("no DISPLAY") << QString();
    QTest::newRow("DISPLAY names no server") << ":97";
}

void CommandLineTest::noDisplayIsOneLineAndStatusOne()
{
    QFETCH(QString, display);
    const Run run = runProgram({}, display);
    QCOMPARE(run.status, QProcess::NormalExit); // no abort, no core dump
    QCOMPARE(run.exitCode, 1);
    const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(QStringLiteral("ディスプレイを開けませんでした")),
             qPrintable(run.err));
    QVERIFY(!run.err.contains(QStringLiteral("Reinstalling")));
}

void CommandLineTest::helpAndVersionNeedNoDisplay()
{
    const Run version = runProgram({"--version"});
    QCOMPARE(version.status, QProcess::NormalExit);
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out.trimmed(), QStringLiteral("korrivel " KORRIVEL_VERSION));

    const Run help = runProgram({"--help"});
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.out.contains(QStringLiteral("--version")), qPrintable(help.out));
    QVERIFY2(help.out.contains(QStringLiteral("data.txt")), qPrintable(help.out));
}

void CommandLineTest::unknownOptionEndsTheRunNamingIt_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    QTest::newRow("a mistyped --config-folder")
        << QStringList{"--confg-folder"} << "'--confg-folder'";
    QTest::newRow("with a value") << QStringList{"--config-folder", "--interval=3"}
                                  << "'--interval'";
    QTest::newRow("after Qt's own options, which are not named")
        << QStringList{"-platform", "offscreen", "-reverse", "-style", "fusion", "-x"} << "'-x'";
}

void CommandLineTest::unknownOptionEndsTheRunNamingIt()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    TempCwd cwd; // the run must not go on to read or make a data.txt here
    const Run run = runProgram(QStringList{"-platform", "offscreen"} + arguments, QString(),
                               QDir::currentPath());
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 2);
    const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(!lines.isEmpty(), qPrintable(run.err));
    QVERIFY2(lines.last().contains(named) && lines.last().contains("--help"), qPrintable(run.err));
    QVERIFY2(!run.err.contains("reverse") && !run.err.contains("fusion"), qPrintable(run.err));
    QVERIFY(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// -reverse is Qt's: it is neither an unknown option nor -r -e -v… run together (-v would print
// the version and end the run).
void CommandLineTest::qtsOwnOptionsStillStartTheProgram()
{
    QProcess process;
    process.setProcessEnvironment(environmentWith(QString()));
    process.setWorkingDirectory(QDir::tempPath());
    process.start(QStringLiteral(KORRIVEL_BINARY),
                  {"-platform", "offscreen", "-reverse", "-qwindowtitle", "x"});
    QVERIFY(process.waitForStarted());
    // A refusal ends the run at once; the program, once started, runs until it is ended.
    const bool ended = process.waitForFinished(1500);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    QVERIFY2(!ended, qPrintable(QString::fromUtf8(process.readAllStandardError() +
                                                  process.readAllStandardOutput())));
}

void CommandLineTest::aSignalEndsTheRunAsExitDoes_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM: a logout") << SIGTERM;
    QTest::newRow("SIGINT: Ctrl+C") << SIGINT;
    QTest::newRow("SIGHUP: the terminal closed") << SIGHUP;
}

// The run ends through its event loop, as at Exit (the windows and the notice go first), and
// then by the signal itself, so that a shell or a session sees why it ended.
void CommandLineTest::aSignalEndsTheRunAsExitDoes()
{
    QFETCH(int, signal);
    QProcess process;
    QVERIFY2(startUntilItCatches(process, signal),
             qPrintable(QString::fromUtf8(process.readAllStandardError())));
    ::kill(static_cast<pid_t>(process.processId()), signal);
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(process.exitCode(), signal);
}

// Started under nohup, the program keeps running when its terminal goes.
void CommandLineTest::anIgnoredHangUpStaysIgnored()
{
    QProcess process;
    process.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    QVERIFY(startUntilItCatches(process, SIGTERM));
    QVERIFY(!catches(process.processId(), SIGHUP));
    ::kill(static_cast<pid_t>(process.processId()), SIGHUP);
    QVERIFY(!process.waitForFinished(1000));
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), SIGTERM);
}

// Each allocation that the program's own code makes before it is up (a memory limit too low
// to start in), made to fail in turn: every such start ends with one line and status 1, not
// with an abort and a core dump.
void CommandLineTest::anAllocationFailureAtStartIsOneLine()
{
    if constexpr (kAddressSanitizer)
        QSKIP("AddressSanitizer's runtime must come first: no allocator can be preloaded");
    int failedStarts = 0;
    for (int at = 1;; ++at) {
        QProcess process;
        QProcessEnvironment environment = environmentWith(QString());
        environment.insert("LD_PRELOAD", QStringLiteral(FAIL_NEW));
        environment.insert("KORRIVEL_FAIL_NEW_AT", QString::number(at));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QDir::tempPath());
        process.start(QStringLiteral(KORRIVEL_BINARY), {"-platform", "offscreen"});
        QVERIFY(process.waitForStarted());
        // It ends, or it is up: its handler of SIGTERM is set just before its event loop runs.
        // Neither, and the failed allocation has hung it.
        const QDeadlineTimer deadline(20000);
        while (process.state() == QProcess::Running && !catches(process.processId(), SIGTERM) &&
               !deadline.hasExpired())
            process.waitForFinished(20);
        if (process.state() == QProcess::Running) {
            const bool up = catches(process.processId(), SIGTERM);
            process.kill();
            process.waitForFinished();
            QVERIFY2(
                up, qPrintable(QStringLiteral("allocation %1: neither ended nor came up").arg(at)));
            break; // the start made fewer allocations than that: every one was tried
        }
        const QString err = QString::fromUtf8(process.readAllStandardError());
        const QString where = QStringLiteral("allocation %1: %2").arg(at).arg(err);
        QVERIFY2(process.exitStatus() == QProcess::NormalExit, qPrintable(where));
        QVERIFY2(process.exitCode() == 1, qPrintable(where));
        QVERIFY2(err.trimmed().split(u'\n').last() ==
                     QStringLiteral("korrivel: メモリが足りないため起動できません。"),
                 qPrintable(where));
        ++failedStarts;
        QVERIFY2(at < 2000, "the program never came up");
    }
    // Not a vacuous pass: the preloaded allocator did make starts fail.
    QVERIFY2(failedStarts > 0, "no allocation of the program's own code was made to fail");
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
