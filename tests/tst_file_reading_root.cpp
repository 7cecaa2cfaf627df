// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Reading a file in the platform layer: a device (/dev/null's kind) in data.txt's place is never
// read. Making one needs root.
#include "platform/file_reading.h"
#include "platform/trust.h"
#include "test_support.h"

#include <QTest>

using namespace korrivel;
using namespace korrivel::testing;

class FileReadingAsRootTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetSharedRecords(); } // each case starts as a new run
    void aDeviceIsNeverRead();
};

void FileReadingAsRootTest::aDeviceIsNeverRead()
{
    TempCwd cwd;
    // Without the capability to make devices (a container may drop it), there is nothing to
    // read.
    if (!makeSpecial("device", cwd.filePath("data.txt")))
        QSKIP("root here may not make a device");
    const platform::FileContents contents =
        platform::readSettingsFile("data.txt", 1 << 20).contents;
    QCOMPARE(contents.outcome, platform::FileContents::Outcome::Unreadable);
    QVERIFY2(contents.reason.contains(QStringLiteral("通常のファイルではありません")),
             qPrintable(contents.reason));
}

QTEST_GUILESS_MAIN(FileReadingAsRootTest)
#include "tst_file_reading_root.moc"
