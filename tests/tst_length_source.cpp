// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The threaded length source: answers come on the asking thread, through its event loop, and
// none comes once the source is gone.
#include "platform/length_source.h"
#include "test_support.h"

#include <QCoreApplication>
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

QTEST_GUILESS_MAIN(LengthSourceTest)
#include "tst_length_source.moc"
