// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The program binary as a terminal user meets it: without a display, --help and --version.
#include "test_support.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using namespace korrivel::testing;

namespace {

struct Run
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

// Runs the program with no display of any kind in its environment, DISPLAY set to display
// when it is not empty.
Run runProgram(const QStringList &arguments, const QString &display = QString())
{
    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    environment.insert("HOME", QDir::tempPath());
    environment.insert("LANG", "C.UTF-8");
    if (!display.isEmpty())
        environment.insert("DISPLAY", display);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QDir::tempPath());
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

} // namespace

class CommandLineTest : public QObject
{
    Q_OBJECT
private slots:
    void noDisplayIsOneLineAndStatusOne_data();
    void noDisplayIsOneLineAndStatusOne();
    void helpAndVersionNeedNoDisplay();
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

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
