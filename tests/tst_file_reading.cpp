// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Reading a file in the platform layer (readSettingsFile(), through readUpTo()): only a
// regular file is read, never blocking, and no more of it than asked for.
#include "platform/file_reading.h"
#include "platform/trust.h"
#include "test_support.h"

#include <QTest>

using namespace korrivel;
using namespace korrivel::testing;

class FileReadingTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetSharedRecords(); } // each case starts as a new run
    void readingNeverBlocksAndOnlyReadsRegularFiles_data();
    void readingNeverBlocksAndOnlyReadsRegularFiles();
    void readingStopsAtTheLimitAndSaysSo();
};

void FileReadingTest::readingNeverBlocksAndOnlyReadsRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("folder") << "folder";
    QTest::newRow("socket") << "socket"; // a device: tst_file_reading_root
}

void FileReadingTest::readingNeverBlocksAndOnlyReadsRegularFiles()
{
    QFETCH(QString, kind);
    TempCwd cwd;
    QVERIFY(makeSpecial(kind, cwd.filePath("data.txt")));
    // An open of a FIFO that no one writes never returns: ending at all is the point.
    const platform::FileContents contents =
        platform::readSettingsFile("data.txt", 1 << 20).contents;
    QCOMPARE(contents.outcome, platform::FileContents::Outcome::Unreadable);
    QVERIFY2(contents.reason.contains(QStringLiteral("通常のファイルではありません")),
             qPrintable(contents.reason));
}

void FileReadingTest::readingStopsAtTheLimitAndSaysSo()
{
    TempCwd cwd;
    QVERIFY(writeBytes(cwd.filePath("big"), QByteArray(100000, 'x')));
    platform::FileContents contents = platform::readSettingsFile("big", 10).contents;
    QCOMPARE(contents.outcome, platform::FileContents::Outcome::Read);
    QCOMPARE(contents.bytes, QByteArray(10, 'x'));
    QVERIFY(contents.truncated);
    contents = platform::readSettingsFile("big", 100000).contents;
    QCOMPARE(contents.bytes.size(), 100000);
    QVERIFY(!contents.truncated);
    QCOMPARE(platform::readSettingsFile("missing", 10).contents.outcome,
             platform::FileContents::Outcome::Missing);
}

QTEST_GUILESS_MAIN(FileReadingTest)
#include "tst_file_reading.moc"
