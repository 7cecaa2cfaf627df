// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Measuring a watched file: one stat, sizes past 32 bits, and what is missing against
// what cannot be measured.
#include "platform/file_length.h"
#include "test_support.h"

#include <QTest>

using namespace korrivel;
using namespace korrivel::testing;

class FileLengthTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetSharedRecords(); } // each case starts as a new run
    void measuring_data();
    void measuring();
    void unmeasurableIsNotMissing_data();
    void unmeasurableIsNotMissing();
};

void FileLengthTest::measuring_data()
{
    QTest::addColumn<qint64>("size");
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("small") << qint64(1024);
    QTest::newRow("past 16 bits") << qint64(32768 + 65536);
    QTest::newRow("past 32 bits, sparse") << (qint64(5) << 30);
}

void FileLengthTest::measuring()
{
    QFETCH(qint64, size);
    TempCwd cwd;
    QFile file(cwd.filePath("watched.log"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
    file.close();
    QCOMPARE(platform::measureFile(file.fileName()), FileLength::of(size));
    // Relative paths are taken from the current folder.
    QCOMPARE(platform::measureFile("watched.log"), FileLength::of(size));
    QCOMPARE(platform::measureFile("no-such-file"), FileLength::missing());
    QCOMPARE(platform::measureFile("watched.log/below-a-file"), FileLength::missing());
    QCOMPARE(platform::measureFile(QString()), FileLength::missing());
    // A name cut at a NUL would measure another file.
    QCOMPARE(platform::measureFile(QStringLiteral("watched.log") + QChar(u'\0') + "x"),
             FileLength::missing());
}

void FileLengthTest::unmeasurableIsNotMissing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("symbolic link loop") << "loop";
    QTest::newRow("folder without search permission") << "permission";
}

void FileLengthTest::unmeasurableIsNotMissing()
{
    QFETCH(QString, kind);
    TempCwd cwd;
    if (kind == "loop") {
        QVERIFY(QFile::link("b", cwd.filePath("a")));
        QVERIFY(QFile::link("a", cwd.filePath("b")));
        QCOMPARE(platform::measureFile(cwd.filePath("a")), FileLength::unmeasurable());
        return;
    }
    // Permissions do not bite root: measure as nobody in a folder nobody may not search.
    QVERIFY(QDir(cwd.path()).mkpath("closed"));
    QVERIFY(writeBytes(cwd.filePath("closed/watched.log"), "12345"));
    QVERIFY(setMode(cwd.path(), 0755));
    const QStringList probe =
        asUnprivileged({storeHelper(), "measure", cwd.filePath("closed/watched.log")});
    if (probe.isEmpty())
        QSKIP("root without setpriv");
    QCOMPARE(run(probe).output, QStringLiteral("present 5\n"));
    const PermissionRestorer closed(cwd.filePath("closed"), QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(closed.ok());
    QCOMPARE(run(probe).output, QStringLiteral("unmeasurable\n"));
}

QTEST_GUILESS_MAIN(FileLengthTest)
#include "tst_file_length.moc"
