// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The threaded length source: answers come on the asking thread, through its event loop, and
// none comes once the source is gone.
#include "platform/length_source.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <memory>
#include <optional>

using namespace korrivel;
using namespace korrivel::testing;

class LengthSourceTest : public QObject
{
    Q_OBJECT
private slots:
    void threadedLengthsAnswerOnTheWindowThread();
    void answersOfAGoneSourceAreDropped();
    void withNoNewThreadTheStandbyMeasures_data();
    void withNoNewThreadTheStandbyMeasures();
};

void LengthSourceTest::threadedLengthsAnswerOnTheWindowThread()
{
    TempCwd cwd;
    QVERIFY(writeBytes("watched.log", QByteArray(1234, 'x')));
    auto source = platform::makeThreadedLengthSource();
    std::optional<FileLength> answered;
    QThread *answeredOn = nullptr;
    source->measure("watched.log", [&](FileLength length) {
        answered = length;
        answeredOn = QThread::currentThread();
    });
    QVERIFY(!answered); // later, through the event loop
    QTRY_VERIFY(answered);
    QCOMPARE(answered.value_or(FileLength::missing()), FileLength::of(1234));
    QCOMPARE(answeredOn, QThread::currentThread());
}

void LengthSourceTest::answersOfAGoneSourceAreDropped()
{
    QSemaphore inStat;
    QSemaphore statMayReturn;
    QSemaphore threadDone;
    bool answered = false;
    {
        // Released once the last copy of the measuring function goes: when the measuring
        // thread is through with its answer, delivered or dropped.
        auto lastCopy = std::shared_ptr<void>(nullptr, [&](void *) { threadDone.release(); });
        auto source = platform::makeThreadedLengthSource([&, lastCopy](const QString &) {
            inStat.release();
            statMayReturn.acquire();
            return FileLength::of(1);
        });
        lastCopy.reset();
        source->measure("x", [&](FileLength) { answered = true; });
        inStat.acquire(); // the stat is outstanding when the source goes
    }
    statMayReturn.release();
    QVERIFY(threadDone.tryAcquire(1, 10000));
    QCoreApplication::sendPostedEvents(); // an answer posted to the window thread would run now
    QVERIFY(!answered);
}

void LengthSourceTest::withNoNewThreadTheStandbyMeasures_data()
{
    QTest::addColumn<QString>("limited");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<bool>("saysWhy");
    QTest::newRow("limit after the start: the thread made then measures, each time")
        << "after"
        << "1234\n1234\n1234\n"
        << false;
    QTest::newRow("limit from the start: nothing measured, and the source says why")
        << "before"
        << "unmeasurable\nunmeasurable\nunmeasurable\n"
        << true;
}

void LengthSourceTest::withNoNewThreadTheStandbyMeasures()
{
    if (kAddressSanitizer)
        QSKIP("AddressSanitizer cannot run under a low RLIMIT_AS");
    QFETCH(QString, limited);
    QFETCH(QString, answers);
    QFETCH(bool, saysWhy);
    TempCwd cwd;
    QVERIFY(writeBytes("watched.log", QByteArray(1234, 'x')));
    QProcess helper;
    helper.start(QStringLiteral(LENGTH_LIMIT_HELPER),
                 {limited, QDir::current().filePath(QStringLiteral("watched.log"))});
    QVERIFY(helper.waitForFinished(20000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    const QString out = QString::fromUtf8(helper.readAllStandardOutput());
    const qsizetype failureAt = out.indexOf(QStringLiteral("failure: "));
    QVERIFY2(failureAt >= 0, qPrintable(out));
    QCOMPARE(out.left(failureAt), answers);
    const QString failure = out.mid(failureAt + 9).trimmed();
    QVERIFY2(failure.isEmpty() != saysWhy, qPrintable(failure));
    if (saysWhy)
        QVERIFY2(failure.contains(QStringLiteral("スレッド")), qPrintable(failure));
}

QTEST_GUILESS_MAIN(LengthSourceTest)
#include "tst_length_source.moc"
