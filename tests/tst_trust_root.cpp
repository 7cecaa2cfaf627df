// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Folders shared with other users: which data.txt may choose a program to run, and which links
// a save follows. Real files and real users: the other users are run through setpriv, so every
// case needs root.
#include "trust_support.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace korrivel;
using namespace korrivel::testing;

// Builds folders, files, links and ACLs that belong to different users, then mostly runs the store
// helper as one of those users and judges its output and exit code. The set-up is done as root,
// since giving files away needs it, while the decision under test is taken in a separate process
// under the user's own id. Tests of saving also read the files back, to show which one was written
// and which was left alone. Several tests share the folder layout that SharedMachine makes under
// the temporary working directory, and they check its ok flag before using its paths.
class TrustRootTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetSharedRecords(); } // each case starts as a new run
    void aFileGivenAwayChoosesNothing_data();
    void aFileGivenAwayChoosesNothing();
    void anotherUsersFileForAnUnprivilegedUser();
    void plantedLinkInAStickyFolderIsNotFollowed_data();
    void plantedLinkInAStickyFolderIsNotFollowed();
    void anotherUsersFileBecomesTheUsersOwnOrIsRefused();
    void theFileReadIsTheFileJudged_data();
    void theFileReadIsTheFileJudged();
    void aLinkIntoAFolderThatCanOnlyBePassedIsRead();
    void aFileSwappedInAfterTheOpenIsNotTheOneJudged_data();
    void aFileSwappedInAfterTheOpenIsNotTheOneJudged();
    void aPrivateGroupIsTheUsersAlone_data();
    void aPrivateGroupIsTheUsersAlone();
    void savingFollowsNoOtherUsersLink_data();
    void savingFollowsNoOtherUsersLink();
    void aSecondNameInASharedFolderIsReplacedNotWritten_data();
    void aSecondNameInASharedFolderIsReplacedNotWritten();
};

void TrustRootTest::aFileGivenAwayChoosesNothing_data()
{
    QTest::addColumn<bool>("othersFile");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("refusal"); // empty: trusted
    // A group of -1 means that no second chown is made.
    QTest::newRow("another user's") << true << 0644 << -1 << "持ち主がほかのユーザー（nobody）";
    QTest::newRow("a shared group may write it") << false << 0664 << 65534
                                                 << "グループのほかのユーザーも書き換えられます（グ"
                                                    "ループ nogroup、モード 0664）。`chmod g-w ";
    // Same mode 0664 as the row above; only the group differs. Group write alone is therefore no
    // ground for refusal: it matters who else is in the group.
    QTest::newRow("the user's private group may write it") << false << 0664 << 0 << "";
}

void TrustRootTest::aFileGivenAwayChoosesNothing()
{
    QFETCH(bool, othersFile);
    QFETCH(int, mode);
    QFETCH(int, group);
    QFETCH(QString, refusal);
    // The accepted row holds only where group 0 is root's alone, which depends on the accounts of
    // the machine.
    if (group == 0 && !rootHasPrivateGroup())
        QSKIP("root has no private group here");
    TempCwd cwd;
    const QString path = cwd.filePath("data.txt");
    QVERIFY(writeBytes(path, kRecord));
    if (othersFile)
        QVERIFY(own(path, kOther, kOther));
    // Skipped for the other user's file: this chown would hand it back to root and undo the one
    // above.
    if (group >= 0)
        QVERIFY(own(path, ::geteuid(), gid_t(group)));
    QVERIFY(chmodTo(path, mode_t(mode)));
    // Asked within the test process, so root is the user whose trust is judged here.
    const Status trusted = mayChooseProgramsToRun(path);
    if (refusal.isEmpty()) {
        QVERIFY2(trusted.ok(), qPrintable(trusted.reason()));
    } else {
        QVERIFY(!trusted.ok());
        QVERIFY2(trusted.reason().contains(refusal), qPrintable(trusted.reason()));
    }
}

void TrustRootTest::anotherUsersFileForAnUnprivilegedUser()
{
    TempCwd cwd;
    QVERIFY(chmodTo(cwd.path(), 01777)); // like /tmp
    const QString path = cwd.filePath("data.txt");
    QVERIFY(writeBytes(path, "\"a\",\"b\",1,\"\",\"\",\"\",\" \"\r\n"));
    QVERIFY(own(path, kOther, kOther));
    Outcome outcome = run(asUser(kVictim, {storeHelper(), "trust", path}));
    QVERIFY2(outcome.output.contains(QStringLiteral("持ち主がほかのユーザー（nobody）")),
             qPrintable(outcome.output));
    // Its owner trusts it: the same file, the same folder.
    outcome = run(asUser(kOther, {storeHelper(), "trust", path}));
    // Accepted although the folder is 01777: for an ordinary user the sticky bit is protection
    // enough, whereas tst_trust expects a refusal for root in such a folder.
    QCOMPARE(outcome.output.trimmed(), QStringLiteral("trust: ok"));
    QVERIFY(chmodTo(cwd.path(), 0700));
}

void TrustRootTest::plantedLinkInAStickyFolderIsNotFollowed_data()
{
    QTest::addColumn<uid_t>("linkOwner");
    QTest::addColumn<bool>("followed");
    // The rows differ only in who owns the link. Its target is the victim's own file in both, so
    // the target cannot be the ground for refusal.
    QTest::newRow("planted by another user") << kOther << false;
    QTest::newRow("the user's own link") << kVictim << true;
}

void TrustRootTest::plantedLinkInAStickyFolderIsNotFollowed()
{
    QFETCH(uid_t, linkOwner);
    QFETCH(bool, followed);
    TempCwd cwd;
    // The victim has to pass through this folder to reach home and tmp, so others need the execute
    // bit on it.
    QVERIFY(chmodTo(cwd.path(), 0755));
    // The victim's own file elsewhere, and a sticky folder all may write, like /tmp.
    const QString home = cwd.filePath("home");
    const QString shared = cwd.filePath("tmp");
    QVERIFY(QDir().mkdir(home) && QDir().mkdir(shared));
    const QString bashrc = home + "/.bashrc";
    QVERIFY(writeBytes(bashrc, "alias ll='ls -l'\n"));
    // The folder goes to the victim as well as the file, because a save that replaces a file has
    // to create and rename within its folder.
    QVERIFY(own(home, kVictim, kVictim) && own(bashrc, kVictim, kVictim));
    QVERIFY(chmodTo(shared, 01777));
    const QString link = shared + "/data.txt";
    QCOMPARE(::symlink(encoded(bashrc).constData(), encoded(link).constData()), 0);
    QVERIFY(own(link, linkOwner, linkOwner));

    const Outcome outcome = run(asUser(kVictim, {storeHelper(), "replace", link, "settings"}));
    if (followed) {
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.output));
        QCOMPARE(readBytes(bashrc), QByteArray("settings"));
    } else {
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY2(outcome.output.contains(QStringLiteral("ほかのユーザー（nobody）")),
                 qPrintable(outcome.output));
        // The exit code alone would not show that the target was spared, so its bytes are compared
        // too.
        QCOMPARE(readBytes(bashrc), QByteArray("alias ll='ls -l'\n"));
    }
    QVERIFY(chmodTo(shared, 0755));
}

void TrustRootTest::anotherUsersFileBecomesTheUsersOwnOrIsRefused()
{
    TempCwd cwd;
    QVERIFY(chmodTo(cwd.path(), 01777));
    const QString path = cwd.filePath("data.txt");
    QVERIFY(writeBytes(path, "theirs"));
    QVERIFY(own(path, kOther, kOther));
    // At 0666 the mode bits would let the victim write into the file, so the unchanged bytes below
    // show that the save does not fall back to that.
    QVERIFY(chmodTo(path, 0666));
    // A sticky folder: the victim may not rename over another's file, nor write it in place.
    Outcome outcome = run(asUser(kVictim, {storeHelper(), "replace", path, "mine"}));
    QCOMPARE(outcome.exitCode, 1);
    // Said as what it is: the sticky bit, not a folder the user cannot write.
    QVERIFY2(outcome.output.contains(QStringLiteral("持ち主がほかのユーザー（nobody）")) &&
                 outcome.output.contains(QStringLiteral("スティッキービット")),
             qPrintable(outcome.output));
    QCOMPARE(readBytes(path), QByteArray("theirs"));

    // A folder the victim may write: the save replaces it with a file of the victim's own.
    QVERIFY(chmodTo(cwd.path(), 0777));
    outcome = run(asUser(kVictim, {storeHelper(), "replace", path, "mine"}));
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.output));
    QCOMPARE(readBytes(path), QByteArray("mine"));
    struct stat info = {};
    QCOMPARE(::stat(encoded(path).constData(), &info), 0);
    // The owner tells a replacement from a write in place: writing into the old file would have
    // left it with kOther.
    QCOMPARE(info.st_uid, kVictim);
    QVERIFY(chmodTo(cwd.path(), 0700));
}

// The scenario text picks the branch of the test that builds the case, so the two must be spelled
// alike. Any value of said other than ok is a piece of the expected refusal. Pieces that begin in
// mid-sentence leave out the name before them, which changes with the temporary folder.
void TrustRootTest::theFileReadIsTheFileJudged_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("said"); // "ok": trusted
    QTest::newRow("the user's own file in their own folder") << "own"
                                                             << "ok";
    QTest::newRow("a root-owned file made with sudo in the user's folder") << "sudo"
                                                                           << "ok";
    QTest::newRow("the user's own link to their own file") << "own link"
                                                           << "ok";
    // The counterpart of the last row: a second name is accepted in the user's own folder and
    // refused in a sticky folder that others may write.
    QTest::newRow("a second name in the user's own folder") << "own hard link"
                                                            << "ok";
    QTest::newRow("the user's own file in a group project folder") << "project"
                                                                   << "ok";
    QTest::newRow("another user's folder: their link to a root file")
        << "other's folder"
        << "の持ち主がほかのユーザー（nobody）です";
    QTest::newRow("the user's folder, writable by another through its ACL: their link")
        << "folder acl"
        << "たどりません";
    QTest::newRow("a sticky folder: another user's link to a root file") << "sticky link"
                                                                         << "たどりません";
    QTest::newRow("the user's link to another user's link in their folder")
        << "chain"
        << "の持ち主がほかのユーザー（nobody）です";
    QTest::newRow("a group project folder: another member's link") << "project link"
                                                                   << "たどりません";
    QTest::newRow("the ACL of data.txt lets another user write it") << "file acl"
                                                                    << "アクセス制御リスト（ACL）";
    QTest::newRow("a second name of the user's file in a sticky folder") << "sticky hard link"
                                                                         << "ハードリンク";
}

void TrustRootTest::theFileReadIsTheFileJudged()
{
    QFETCH(QString, scenario);
    QFETCH(QString, said);
    TempCwd cwd;
    const SharedMachine machine(cwd.path());
    QVERIFY(machine.ok);
    // The default place is the victim's home; branches that need another folder set path anew
    // before they create anything there.
    QString path = machine.home + "/data.txt";
    if (scenario == "own") {
        QVERIFY(machine.victimsFile(path));
    } else if (scenario == "sudo") {
        // Written by the test process and not given away, so the file stays root's inside the
        // victim's folder.
        QVERIFY(writeBytes(path, kRecord));
    } else if (scenario == "own link") {
        QVERIFY(machine.victimsFile(machine.home + "/real.txt"));
        // The target is relative, so it is resolved from the folder that holds the link, not from
        // the working directory.
        QVERIFY(symlinkAs("real.txt", path, kVictim));
    } else if (scenario == "own hard link") {
        QVERIFY(machine.victimsFile(path));
        QVERIFY(hardLink(path, machine.home + "/second-name"));
    } else if (scenario == "project") {
        path = machine.project + "/data.txt";
        QVERIFY(machine.victimsFile(path));
    } else if (scenario == "other's folder") {
        path = machine.other + "/data.txt";
        QVERIFY(symlinkAs(machine.rootFile, path, kOther));
    } else if (scenario == "folder acl") {
        // The folder still belongs to the victim and only its ACL lets kOther in, so a check of
        // owner and mode bits alone would miss why their link can be there.
        QVERIFY(grantWriteByAcl(machine.home, kOther));
        QVERIFY(symlinkAs(machine.rootFile, path, kOther));
    } else if (scenario == "chain") {
        QVERIFY(symlinkAs(machine.rootFile, machine.other + "/theirs", kOther));
        // The first link is the victim's own and may be followed; the second lies in kOther's
        // folder and belongs to kOther. Judging just the first link or the final root-owned file
        // would accept the chain.
        QVERIFY(symlinkAs(machine.other + "/theirs", path, kVictim));
    } else if (scenario == "sticky link") {
        path = machine.tmp + "/data.txt";
        QVERIFY(symlinkAs(machine.rootFile, path, kOther));
    } else if (scenario == "project link") {
        path = machine.project + "/data.txt";
        // The target is the victim's own file, so the refusal has to come from the link and not
        // from what it leads to.
        QVERIFY(symlinkAs(machine.bashrc, path, kOther));
    } else if (scenario == "file acl") {
        QVERIFY(machine.victimsFile(path));
        QVERIFY(grantWriteByAcl(path, kOther));
    } else if (scenario == "sticky hard link") {
        path = machine.tmp + "/data.txt";
        QVERIFY(machine.victimsFile(machine.bashrc));
        // Both names share one inode, so owner and mode look like those of the victim's own file.
        // The link count is what shows that there is a second name.
        QVERIFY(hardLink(machine.bashrc, path));
    }
    const Outcome outcome = run(asUser(kVictim, {storeHelper(), "trust", path}));
    if (said == "ok")
        QCOMPARE(outcome.output.trimmed(), QStringLiteral("trust: ok"));
    else
        QVERIFY2(outcome.output.contains(said), qPrintable(outcome.output));
}

void TrustRootTest::aLinkIntoAFolderThatCanOnlyBePassedIsRead()
{
    TempCwd cwd;
    const SharedMachine machine(cwd.path());
    QVERIFY(machine.ok);
    // The user's link to their own file in a folder they may pass through but not list.
    const QString passable = cwd.filePath("passable");
    // 0711 gives others the execute bit without read: the victim can reach a known name inside but
    // cannot open the folder for reading. A walk that opened each folder that way would fail here.
    QVERIFY(QDir().mkdir(passable) && chmodTo(passable, 0711));
    QVERIFY(machine.victimsFile(passable + "/real.txt"));
    const QString path = machine.home + "/data.txt";
    QVERIFY(symlinkAs(passable + "/real.txt", path, kVictim));
    const Outcome outcome = run(asUser(kVictim, {storeHelper(), "read", path}));
    // The count must equal the length of the record, so a short read fails as well as a refusal.
    QCOMPARE(outcome.output.trimmed(), QStringLiteral("read: %1 bytes").arg(qstrlen(kRecord)));
}

void TrustRootTest::aFileSwappedInAfterTheOpenIsNotTheOneJudged_data()
{
    QTest::addColumn<bool>("exchange");
    QTest::newRow("the user's own file renamed over it") << false;
    QTest::newRow("exchanged with a link to a root file (RENAME_EXCHANGE)") << true;
}

void TrustRootTest::aFileSwappedInAfterTheOpenIsNotTheOneJudged()
{
    QFETCH(bool, exchange);
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("no strace");
    TempCwd cwd;
    const SharedMachine machine(cwd.path());
    QVERIFY(machine.ok);
    // Another user's data.txt in a sticky folder, and one of the victim's own beside it.
    const QString path = machine.tmp + "/data.txt";
    const QString mine = machine.tmp + "/mine";
    QVERIFY(writeBytes(path, kRecord) && own(path, kOther, kOther));
    QVERIFY(machine.victimsFile(mine));
    // The check is held at the read of the file it opened; meanwhile the victim's own file,
    // or a link to a root-owned file, takes the name. What was read is the other user's, and
    // is judged so.
    QTemporaryDir traceDir;
    // The trace is kept apart from the folder under test.
    const QString trace = traceDir.filePath("trace");
    // LeakSanitizer cannot work in a traced process and would fail it at its exit.
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS") + ":detect_leaks=0";
    QStringList command{"env", "ASAN_OPTIONS=" + asan, strace, "-qq", "-o", trace, "-P", path};
    // Only calls that concern path are traced, and the first read among them is held for 1500000
    // microseconds, that is 1.5 seconds, before it starts. The swap below has to fit into that
    // time.
    command += {"-e", "trace=read", "-e", "inject=read:delay_enter=1500000:when=1"};
    // The user is changed inside strace, so strace itself still runs as root and can write its
    // trace file.
    command += asUser(kVictim, {storeHelper(), "trust", path});
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    // The list is passed by reference, so start sees it without the program name, whichever
    // argument is evaluated first.
    check.start(command.takeFirst(), command);
    QVERIFY(check.waitForStarted());
    // A read in the trace means that the file is already open. Swapping any sooner could let the
    // check open the new file, and the case would prove nothing. The trace may not exist at first,
    // hence the empty default.
    QTRY_VERIFY_WITH_TIMEOUT(readBytes(trace).value_or(QByteArray()).contains("read("), 30000);
    if (exchange) {
        const QString link = machine.tmp + "/link";
        QVERIFY(symlinkAs(machine.rootFile, link, 0));
        // Swaps the two names in one step, so path is at no moment missing. Both names must exist
        // beforehand, which is why the link is made first.
        QCOMPARE(::syscall(SYS_renameat2, AT_FDCWD, encoded(link).constData(), AT_FDCWD,
                           encoded(path).constData(), RENAME_EXCHANGE),
                 0);
    } else {
        QCOMPARE(::rename(encoded(mine).constData(), encoded(path).constData()), 0);
    }
    QVERIFY(check.waitForFinished(30000));
    const QString output = QString::fromUtf8(check.readAll());
    // Neither replacement belongs to nobody, the victim's file or root's link, so this text can
    // only come from judging the file that was opened and not from looking up the name again.
    QVERIFY2(output.contains(QStringLiteral("持ち主がほかのユーザー（nobody）")),
             qPrintable(output));
}

// An account can belong to a group in two ways: through the group number in its password entry, or
// through the member list of a group entry. The two refused rows take one way each.
void TrustRootTest::aPrivateGroupIsTheUsersAlone_data()
{
    QTest::addColumn<QByteArray>("extraAccount"); // a line of the password file, or none
    QTest::addColumn<QByteArray>("extraGroup");   // a line of the group file, or none
    QTest::addColumn<bool>("trusted");
    QTest::newRow("no one else has the group") << QByteArray() << QByteArray() << true;
    QTest::newRow("another account has it as its primary group")
        << QByteArray("korrivel-other:x:65531:65533::/nonexistent:/usr/sbin/nologin\n")
        << QByteArray() << false;
    // The first entry of the number is the user's alone; the second gives it to another.
    QTest::newRow("a second entry of its number lists another member")
        << QByteArray() << QByteArray("korrivel-sneaky:x:65533:nobody\n") << false;
}

void TrustRootTest::aPrivateGroupIsTheUsersAlone()
{
    QFETCH(QByteArray, extraAccount);
    QFETCH(QByteArray, extraGroup);
    QFETCH(bool, trusted);
    // Tried first with a command that does nothing, so that a machine that forbids mount
    // namespaces skips the case and does not fail it.
    if (run({"unshare", "-m", "--propagation", "private", "true"}).exitCode != 0)
        QSKIP("cannot make a mount namespace here");
    TempCwd cwd;
    const SharedMachine machine(cwd.path());
    QVERIFY(machine.ok);
    // The victim's data.txt, writable by their group, which is named as they are.
    const QString path = machine.home + "/data.txt";
    // The group write bit of 0664 is what makes the group matter; at 0644 its members could not
    // change the file.
    QVERIFY(machine.victimsFile(path, 0664));
    const QString passwd = cwd.filePath("passwd");
    const QString group = cwd.filePath("group");
    // The machine's own account files are only read. The copies keep their entries, nobody among
    // them, and add a victim whose user and group numbers are both 65533.
    QVERIFY(
        writeBytes(passwd, readBytes("/etc/passwd").value_or(QByteArray()) +
                               "korrivel-victim:x:65533:65533::/nonexistent:/usr/sbin/nologin\n" +
                               extraAccount));
    // The victim's entry goes before the extra one, since the last row depends on that order.
    QVERIFY(writeBytes(group, readBytes("/etc/group").value_or(QByteArray()) +
                                  "korrivel-victim:x:65533:\n" + extraGroup));
    const Outcome outcome =
        run(withAccounts(passwd, group, asUser(kVictim, {storeHelper(), "trust", path})));
    if (trusted)
        QCOMPARE(outcome.output.trimmed(), QStringLiteral("trust: ok"));
    else
        QVERIFY2(
            outcome.output.contains(QStringLiteral("グループのほかのユーザーも書き換えられます")),
            qPrintable(outcome.output));
}

// The folder column is a name joined to the working directory, so it must be one of the folders
// that SharedMachine makes. The tmp and project folders appear with both link owners, which shows
// that the link's owner decides there and not the folder.
void TrustRootTest::savingFollowsNoOtherUsersLink_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<uid_t>("linkOwner");
    QTest::addColumn<bool>("followed");
    QTest::newRow("a sticky folder: another user's link") << "tmp" << kOther << false;
    QTest::newRow("a group project folder (2775): a member's link") << "project" << kOther << false;
    QTest::newRow("another user's own folder: their link") << "other" << kOther << false;
    QTest::newRow("a sticky folder: the user's own link") << "tmp" << kVictim << true;
    QTest::newRow("a group project folder: the user's own link") << "project" << kVictim << true;
}

void TrustRootTest::savingFollowsNoOtherUsersLink()
{
    QFETCH(QString, folder);
    QFETCH(uid_t, linkOwner);
    QFETCH(bool, followed);
    TempCwd cwd;
    const SharedMachine machine(cwd.path());
    QVERIFY(machine.ok);
    const QString link = cwd.filePath(folder) + "/data.txt";
    // In each row the target is the victim's own file, which they could write directly.
    QVERIFY(symlinkAs(machine.bashrc, link, linkOwner));

    const Outcome outcome = run(asUser(kVictim, {storeHelper(), "replace", link, "settings"}));
    if (followed) {
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.output));
        QCOMPARE(readBytes(machine.bashrc), QByteArray("settings"));
    } else {
        QCOMPARE(outcome.exitCode, 1);
        // Which link, and whose.
        QVERIFY2(outcome.output.contains(link) &&
                     outcome.output.contains(QStringLiteral("ほかのユーザー（nobody）")),
                 qPrintable(outcome.output));
        QCOMPARE(readBytes(machine.bashrc), QByteArray("alias ll='ls -l'\n"));
    }
}

void TrustRootTest::aSecondNameInASharedFolderIsReplacedNotWritten_data()
{
    QTest::addColumn<uid_t>("user");
    QTest::newRow("the file's owner") << kVictim;
    // The cast is needed: a row's value must have exactly the type its column was declared with,
    // and a plain 0 is an int.
    QTest::newRow("root") << uid_t(0);
}

void TrustRootTest::aSecondNameInASharedFolderIsReplacedNotWritten()
{
    QFETCH(uid_t, user);
    TempCwd cwd;
    const SharedMachine machine(cwd.path());
    QVERIFY(machine.ok);
    // A second name of the victim's ~/.bashrc in a sticky folder (fs.protected_hardlinks=0).
    const QString path = machine.tmp + "/data.txt";
    QVERIFY(hardLink(machine.bashrc, path));
    const QStringList save{storeHelper(), "replace", path, "settings"};
    // The test already runs as root, so root's row calls the helper directly.
    const Outcome outcome = run(user == 0 ? save : asUser(user, save));
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.output));
    QCOMPARE(readBytes(path), QByteArray("settings"));
    // The two names were one file before the save. Different contents now show that data.txt
    // became a new file and that the old one was not written through its second name.
    QCOMPARE(readBytes(machine.bashrc), QByteArray("alias ll='ls -l'\n"));
    struct stat info = {};
    QCOMPARE(::stat(encoded(path).constData(), &info), 0);
    // The count was at least 2 after the link was made; 1 means that the new file shares its inode
    // with no other name.
    QCOMPARE(info.st_nlink, nlink_t(1));
    // Holds for root's row too: a save by root keeps the file with the victim and does not turn it
    // into root's.
    QCOMPARE(info.st_uid, kVictim);
}

QTEST_GUILESS_MAIN(TrustRootTest)
#include "tst_trust_root.moc"
