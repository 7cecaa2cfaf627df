// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The signals that end the run end its event loop, as Exit does, rather than the process: the
// program lives on long enough to take its notice down and close its windows.
#include "platform/termination.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <csignal>

class TerminationTest : public QObject
{
    Q_OBJECT
private slots:
    void aSignalEndsTheEventLoopAndIsKept_data();
    void aSignalEndsTheEventLoopAndIsKept();
};

void TerminationTest::aSignalEndsTheEventLoopAndIsKept_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM: a logout") << SIGTERM;
    QTest::newRow("SIGINT: Ctrl+C") << SIGINT;
    QTest::newRow("SIGHUP: the terminal closed") << SIGHUP;
}

void TerminationTest::aSignalEndsTheEventLoopAndIsKept()
{
    QFETCH(int, signal);
    korrivel::platform::endTheEventLoopOnTermination(); // a second call changes nothing
    QTimer::singleShot(0, this, [signal] { ::raise(signal); });
    // A loop that the signal does not end fails the case, not the run.
    QTimer fallback;
    fallback.setSingleShot(true);
    connect(&fallback, &QTimer::timeout, this, [] { QCoreApplication::exit(99); });
    fallback.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(korrivel::platform::terminationSignal(), signal);
}

QTEST_GUILESS_MAIN(TerminationTest)
#include "tst_termination.moc"
