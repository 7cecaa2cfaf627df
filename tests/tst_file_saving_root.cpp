// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Saving a file in the platform layer, where only root can set the scene: a device in
// data.txt's place, and data.txt another user owns.
#include "platform/file_saving.h"
#include "test_support.h"

#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace korrivel;
using namespace korrivel::testing;

namespace {

struct stat statOf(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

} // namespace

class FileSavingAsRootTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetSharedRecords(); } // each case starts as a new run
    void neverReplacesADevice_data();
    void neverReplacesADevice();
    void keepsAnotherUsersFileTheirs();
};

void FileSavingAsRootTest::neverReplacesADevice_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("device, linked") << true;
    QTest::newRow("device, itself") << false;
}

void FileSavingAsRootTest::neverReplacesADevice()
{
    QFETCH(bool, throughLink);
    TempCwd cwd;
    const QString target = cwd.filePath(throughLink ? "target" : "data.txt");
    // Without the capability to make devices (a container may drop it), there is none to keep.
    if (!makeSpecial("device", target))
        QSKIP("root here may not make a device");
    if (throughLink)
        QVERIFY(QFile::link("target", cwd.filePath("data.txt")));
    const struct stat before = statOf(target);

    const Status status = platform::replaceFileContents("data.txt", "new");
    QVERIFY(!status.ok());
    QVERIFY2(status.reason().contains(QStringLiteral("通常のファイルではありません")),
             qPrintable(status.reason()));
    const struct stat after = statOf(target);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_rdev, before.st_rdev);
    QCOMPARE(QFileInfo(cwd.filePath("data.txt")).isSymLink(), throughLink);
}

void FileSavingAsRootTest::keepsAnotherUsersFileTheirs()
{
    // Root saving a file of nobody's: replaced, it stays nobody's, with its mode.
    TempCwd cwd;
    const QString path = cwd.filePath("data.txt");
    QVERIFY(writeBytes(path, "old"));
    QVERIFY(setMode(path, 0644));
    QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);

    QVERIFY(platform::replaceFileContents("data.txt", "new").ok());
    const struct stat after = statOf(path);
    QCOMPARE(int(after.st_mode & 07777), 0644);
    QCOMPARE(after.st_uid, uid_t(65534));
    QCOMPARE(after.st_gid, gid_t(65534));
    QCOMPARE(readBytes(path), QByteArray("new"));
}

QTEST_GUILESS_MAIN(FileSavingAsRootTest)
#include "tst_file_saving_root.moc"
