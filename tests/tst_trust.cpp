// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Which data.txt may choose a program to run, for the cases one user can set up alone: modes,
// folders, access ACLs, chains of links and the mounts a file lies on. The cases that need other
// users are in tst_trust_root and tst_walk_root.
#include "platform/account.h"
#include "platform/file_saving.h"
#include "platform/trust.h"
#include "trust_support.h"

#include <QTest>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace korrivel;
using namespace korrivel::testing;

// Checks the trust decision, the settings reader and the saver against real files in a temporary
// working directory, and the mount decision against hand-written mountinfo text. Qt Test runs a
// test slot once per row of its _data partner. A refusal column holds a piece of the expected
// reason, and an empty one means that the file must be accepted. Some expected texts depend on the
// effective user, since the same rows may run as root or as an ordinary user.
class TrustTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetSharedRecords(); } // each case starts as a new run
    void whoseFileMayChooseAProgram_data();
    void whoseFileMayChooseAProgram();
    void anAclEntryWritesOnlyAsItsMaskAllows_data();
    void anAclEntryWritesOnlyAsItsMaskAllows();
    void fortyLinksAreFollowedAndNoMore_data();
    void fortyLinksAreFollowedAndNoMore();
    void aFuseMountOfAnotherUsersChoosesNothing_data();
    void aFuseMountOfAnotherUsersChoosesNothing();
};

void TrustTest::whoseFileMayChooseAProgram_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<QString>("refusal"); // empty: trusted
    QTest::newRow("the user's own, 0644") << 0644 << 0700 << "";
    // Root's own files are every root-owned file an attacker could rename in.
    QTest::newRow("the user's own in a sticky folder all may write")
        << 0644 << 01777
        << (::geteuid() == 0 ? "すべてのユーザー（モード 1777）も書き込めます" : "");
    QTest::newRow("others may write it")
        << 0666 << 0700 << "ほかのユーザーも書き換えられます（モード 0666）。`chmod o-w ";
    QTest::newRow("in a group project folder (2775)") << 0644 << 02775 << "";
    // Without the sticky bit (01000), whoever may write the folder may also rename or delete files
    // they do not own, so a file at 0644 is refused for its folder alone.
    QTest::newRow("in a folder others may write, not sticky")
        << 0644 << 0777 << "ほかのユーザーがファイルを置き換えられます（モード 0777）";
}

void TrustTest::whoseFileMayChooseAProgram()
{
    QFETCH(int, mode);
    QFETCH(int, folderMode);
    QFETCH(QString, refusal);
    TempCwd cwd;
    const QString folder = cwd.filePath("shared");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + "/data.txt";
    QVERIFY(writeBytes(path, kRecord));
    // Modes are set after creation because chmod ignores the umask: under umask 022 a file created
    // as 0666 would come out as 0644 and the row would test something else.
    QVERIFY(chmodTo(path, mode_t(mode)));
    QVERIFY(chmodTo(folder, mode_t(folderMode)));

    const Status trusted = mayChooseProgramsToRun(path);
    // A failed QVERIFY returns at once, so the folder's mode is put back before the result is
    // looked at.
    QVERIFY(chmodTo(folder, 0700));
    if (refusal.isEmpty()) {
        QVERIFY2(trusted.ok(), qPrintable(trusted.reason()));
    } else {
        QVERIFY(!trusted.ok());
        QVERIFY2(trusted.reason().contains(refusal), qPrintable(trusted.reason()));
    }
    QVERIFY(mayChooseProgramsToRun(cwd.filePath("missing.txt")).ok());
}

namespace {

// Another user than the one running the tests, with an account (nobody) or without one.
uid_t anotherUser()
{
    // Differs from the effective user either way: kOther, unless the tests run as kOther, and then
    // kVictim.
    return ::geteuid() == kOther ? kVictim : kOther;
}

} // namespace

void TrustTest::anAclEntryWritesOnlyAsItsMaskAllows_data()
{
    QTest::addColumn<int>("permissions"); // of the named user anotherUser()
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("refusal"); // empty: trusted
    // What an entry grants is its permissions ANDed with the mask: 06 & 04 = 04, read only, and 04
    // & 07 = 04 in the next row. The last row keeps the write bit: 06 & 06 = 06.
    QTest::newRow("rw- under mask r--") << 06 << 04 << "";
    QTest::newRow("a read-only entry") << 04 << 07 << "";
    // The command names the user as setfacl takes them: by name, or by number without one.
    QTest::newRow("rw- under mask rw-")
        << 06 << 06
        << QStringLiteral("`setfacl -x u:%1 data.txt` を実行してから")
               .arg(anotherUser() == kOther ? QStringLiteral("nobody")
                                            : QString::number(anotherUser()));
}

void TrustTest::anAclEntryWritesOnlyAsItsMaskAllows()
{
    QFETCH(int, permissions);
    QFETCH(int, mask);
    QFETCH(QString, refusal);
    TempCwd cwd;
    QVERIFY(writeBytes("data.txt", kRecord));
    if (!grantByAcl(cwd.filePath("data.txt"), anotherUser(), std::uint16_t(permissions),
                    std::uint16_t(mask)))
        QSKIP("no access ACLs on this file system");
    const Status trusted = mayChooseProgramsToRun("data.txt");
    if (refusal.isEmpty()) {
        QVERIFY2(trusted.ok(), qPrintable(trusted.reason()));
    } else {
        QVERIFY(!trusted.ok());
        QVERIFY2(trusted.reason().contains(refusal), qPrintable(trusted.reason()));
    }
}

void TrustTest::fortyLinksAreFollowedAndNoMore_data()
{
    QTest::addColumn<int>("links");
    QTest::addColumn<bool>("followed");
    QTest::newRow("40 links, as the kernel follows") << 40 << true;
    QTest::newRow("41 links") << 41 << false;
}

void TrustTest::fortyLinksAreFollowedAndNoMore()
{
    QFETCH(int, links);
    QFETCH(bool, followed);
    TempCwd cwd;
    QVERIFY(writeBytes("real.txt", kRecord));
    // data.txt -> l1 -> ... -> real.txt, links in all.
    QString next = QStringLiteral("real.txt");
    // Built backwards from the real file, so that each new link points at a name that exists. For
    // 40 links the loop makes l39 down to l1, which is 39, and data.txt is the fortieth.
    for (int i = links - 1; i >= 1; --i) {
        const QString link = QStringLiteral("l%1").arg(i);
        QVERIFY(QFile::link(next, link));
        next = link;
    }
    QVERIFY(QFile::link(next, "data.txt"));

    // The read comes before the save, which puts other bytes into real.txt when the chain is
    // followed.
    const platform::FileContents read = platform::readSettingsFile("data.txt", 1 << 20).contents;
    const Status saved = platform::replaceFileContents("data.txt", "saved");
    if (followed) {
        QCOMPARE(read.outcome, platform::FileContents::Outcome::Read);
        QCOMPARE(read.bytes, QByteArray(kRecord));
        QVERIFY2(saved.ok(), qPrintable(saved.reason()));
        QCOMPARE(readBytes("real.txt"), QByteArray("saved"));
    } else {
        QCOMPARE(read.outcome, platform::FileContents::Outcome::Unreadable);
        // A chain that is too long is reported in the words for a loop, though this one does end
        // at a file. The refused save must leave real.txt as it was.
        QVERIFY2(read.reason.contains(QStringLiteral("循環")), qPrintable(read.reason));
        QVERIFY(!saved.ok());
        QCOMPARE(readBytes("real.txt"), QByteArray(kRecord));
    }
}

void TrustTest::aFuseMountOfAnotherUsersChoosesNothing_data()
{
    QTest::addColumn<QByteArray>("mountinfo"); // the line of device 0:45
    QTest::addColumn<QString>("refusal");      // empty: trusted
    const QByteArray me = QByteArray::number(::geteuid());
    const QByteArray another = QByteArray::number(anotherUser());
    QTest::newRow("mounted by another user")
        << QByteArray("36 25 0:45 / /srv/shared/proj rw,nosuid - fuse.stand-in stand-in "
                      "rw,user_id=" +
                      another + ",group_id=" + another)
        << "FUSE のマウント /srv/shared/proj は、ほかのユーザー（" +
               platform::userName(anotherUser());
    QTest::newRow("a plain fuse mount by another user")
        << QByteArray("36 25 0:45 / /mnt rw - fuse x rw,user_id=" + another) << "/mnt";
    QTest::newRow("mounted by the user")
        << QByteArray("36 25 0:45 / /mnt rw - fuse.sshfs host: rw,user_id=" + me) << "";
    QTest::newRow("mounted by root")
        << QByteArray("36 25 0:45 / /mnt rw - fuse x rw,user_id=0") << "";
    // The filesystem type after the dash decides: the uid option of a tmpfs is not the user_id of
    // a FUSE mount.
    QTest::newRow("not FUSE") << QByteArray("36 25 0:45 / /mnt rw - tmpfs tmpfs rw,uid=65534")
                              << "";
}

void TrustTest::aFuseMountOfAnotherUsersChoosesNothing()
{
    QFETCH(QByteArray, mountinfo);
    QFETCH(QString, refusal);
    // Another device's mount of another user's, then the file's own.
    const QByteArray others = "35 25 0:44 / /other rw - fuse x rw,user_id=65534\n";
    // Lines are matched by device number, here 0:45. The line for 0:44 comes first, so a lookup
    // that took the first FUSE line would refuse the rows that must be accepted. The rows carry no
    // line end, so one is added.
    const std::optional<QString> untrusted =
        platform::untrustedMount(makedev(0, 45), others + mountinfo + '\n');
    if (refusal.isEmpty()) {
        QVERIFY2(!untrusted, qPrintable(untrusted.value_or(QString())));
    } else {
        const QString reason = untrusted.value_or(QString());
        QVERIFY2(reason.contains(refusal), qPrintable(reason));
    }
}

// Needs no display, only a core application. The moc output is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TrustTest)
#include "tst_trust.moc"
