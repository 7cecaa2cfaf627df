// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The walk to data.txt on a machine shared with other users: where another user could put a
// file, swap a folder or plant a link, data.txt chooses no program and a save writes nothing of
// theirs; what README lists as working keeps working. Real users through setpriv: root only.
#include "trust_support.h"

#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace korrivel;
using namespace korrivel::testing;

namespace {

// store_helper's "trust PATH" as the victim, or as root.
Outcome trustAs(uid_t user, const QString &path)
{
    const QStringList trust{storeHelper(), "trust", path};
    return run(user == 0 ? trust : asUser(user, trust));
}

} // namespace

class WalkRootTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetSharedRecords(); } // each case starts as a new run
    void aFileWhereOthersMayPutItChoosesNothing_data();
    void aFileWhereOthersMayPutItChoosesNothing();
    void whatReadmeListsKeepsWorking_data();
    void whatReadmeListsKeepsWorking();
    void aFileOnTmpfsKeepsWorking();
    void aLinkInTheFolderPartOfATargetIsJudged_data();
    void aLinkInTheFolderPartOfATargetIsJudged();
    void theProgramsOwnFileInAProjectFolderChoosesTheEditor();
    void everyRefusalNamesAWayOutThatWorks_data();
    void everyRefusalNamesAWayOutThatWorks();
};

void WalkRootTest::aFileWhereOthersMayPutItChoosesNothing_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<uid_t>("user");
    QTest::addColumn<QString>("said");
    // A root-owned file whose bytes another user chose, renamed where data.txt is looked for.
    const QString renamedIn = QStringLiteral("ほかのユーザーが置いたファイルかもしれません");
    QTest::newRow("the user's link into another user's folder")
        << "link" << kVictim << "の持ち主がほかのユーザー（nobody）です";
    QTest::newRow("the user's own 2775 project folder") << "project" << kVictim << renamedIn;
    QTest::newRow("a sticky folder") << "sticky" << kVictim << renamedIn;
    QTest::newRow("a sticky folder, root running the program") << "sticky" << uid_t(0) << renamedIn;
    QTest::newRow("the user's folder, writable by another through its ACL")
        << "acl" << kVictim << "アクセス制御リスト（ACL）でユーザー nobody";
}

void WalkRootTest::aFileWhereOthersMayPutItChoosesNothing()
{
    QFETCH(QString, scenario);
    QFETCH(uid_t, user);
    QFETCH(QString, said);
    TempCwd cwd;
    const SharedMachine machine(cwd.path());
    QVERIFY(machine.ok);
    const QByteArray chosen = readBytes(machine.rootFile).value_or(QByteArray());
    QString path;
    if (scenario == "link") {
        const QString theirs = machine.other + "/x";
        QVERIFY(QDir().mkdir(theirs) && own(theirs, kOther, kOther));
        QVERIFY(writeBytes(theirs + "/data.txt", chosen));
        QVERIFY(QDir().mkdir(machine.home + "/cfg") &&
                own(machine.home + "/cfg", kVictim, kVictim));
        path = machine.home + "/cfg/data.txt";
        QVERIFY(symlinkAs(theirs + "/data.txt", path, kVictim));
    } else {
        const QString folder = scenario == "project"  ? machine.project
                               : scenario == "sticky" ? machine.tmp
                                                      : machine.home;
        if (scenario == "acl")
            QVERIFY(grantWriteByAcl(machine.home, kOther));
        path = folder + "/data.txt";
        QVERIFY(writeBytes(path, chosen));
    }
    const Outcome outcome = trustAs(user, path);
    QVERIFY2(outcome.output.startsWith(QStringLiteral("trust: ")) && outcome.output.contains(said),
             qPrintable(outcome.output));
}

void WalkRootTest::whatReadmeListsKeepsWorking_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::newRow("the user's own file") << "own";
    QTest::newRow("a root-owned file made with sudo in the user's folder") << "sudo";
    QTest::newRow("the user's own file in their 2775 project folder") << "project";
    QTest::newRow("the user's own file in a sticky folder") << "sticky";
    QTest::newRow("a read-only ACL entry for another user") << "read-only acl";
    QTest::newRow("the user's own link to their own file") << "own link";
}

void WalkRootTest::whatReadmeListsKeepsWorking()
{
    QFETCH(QString, scenario);
    TempCwd cwd;
    const SharedMachine machine(cwd.path());
    QVERIFY(machine.ok);
    QString path = machine.home + "/data.txt";
    if (scenario == "own") {
        QVERIFY(machine.victimsFile(path));
    } else if (scenario == "sudo") {
        QVERIFY(writeBytes(path, kRecord));
    } else if (scenario == "project" || scenario == "sticky") {
        path = (scenario == "project" ? machine.project : machine.tmp) + "/data.txt";
        QVERIFY(machine.victimsFile(path));
    } else if (scenario == "read-only acl") {
        QVERIFY(machine.victimsFile(path));
        QVERIFY(grantByAcl(path, kOther, 04, 07));
    } else if (scenario == "own link") {
        QVERIFY(machine.victimsFile(machine.home + "/real.txt"));
        QVERIFY(symlinkAs("real.txt", path, kVictim));
    }
    QCOMPARE(trustAs(kVictim, path).output.trimmed(), QStringLiteral("trust: ok"));
}

void WalkRootTest::aFileOnTmpfsKeepsWorking()
{
    if (run({"unshare", "-m", "--propagation", "private", "true"}).exitCode != 0)
        QSKIP("cannot make a mount namespace here");
    TempCwd cwd;
    QVERIFY(chmodTo(cwd.path(), 0755));
    const QString mountPoint = cwd.filePath("tmpfs");
    QVERIFY(QDir().mkdir(mountPoint));
    // A tmpfs of the victim's, mounted for this command alone, and their data.txt on it.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o mode=0755,uid=65533,gid=65533 none \"$0\" && printf '%s' \"$1\" > "
        "\"$0/data.txt\" && chown 65533:65533 \"$0/data.txt\" && shift && exec \"$@\"");
    const Outcome outcome =
        run(QStringList{"unshare", "-m", "--propagation", "private", "sh", "-c", script, mountPoint,
                        QString::fromLatin1(kRecord)} +
            asUser(kVictim, {storeHelper(), "trust", mountPoint + "/data.txt"}));
    QCOMPARE(outcome.output.trimmed(), QStringLiteral("trust: ok"));
}

void WalkRootTest::aLinkInTheFolderPartOfATargetIsJudged_data()
{
    QTest::addColumn<bool>("saving");
    QTest::newRow("reading: a member's link to their folder of root files") << false;
    QTest::newRow("saving: a member's link to another folder of the user's") << true;
}

void WalkRootTest::aLinkInTheFolderPartOfATargetIsJudged()
{
    QFETCH(bool, saving);
    TempCwd cwd;
    const SharedMachine machine(cwd.path());
    QVERIFY(machine.ok);
    // A root-owned folder that a group of others may write (root:nogroup 2775), and the
    // victim's folder in it, which the victim's own data.txt links into.
    const QString shared = cwd.filePath("shared");
    QVERIFY(QDir().mkdir(shared) && own(shared, 0, kOther) && chmodTo(shared, 02775));
    const QString mine = shared + "/mine";
    QVERIFY(QDir().mkdir(mine) && own(mine, kVictim, kVictim));
    QVERIFY(machine.victimsFile(mine + "/data.txt"));
    const QString path = machine.home + "/data.txt";
    QVERIFY(symlinkAs(mine + "/data.txt", path, kVictim));
    QCOMPARE(trustAs(kVictim, path).output.trimmed(), QStringLiteral("trust: ok"));

    // A member puts a link of theirs in the victim's folder's place.
    const QString away = shared + "/moved";
    QCOMPARE(::rename(encoded(mine).constData(), encoded(away).constData()), 0);
    const QString privateFolder = machine.home + "/private";
    QVERIFY(QDir().mkdir(privateFolder) && own(privateFolder, kVictim, kVictim) &&
            chmodTo(privateFolder, 0700));
    QVERIFY(machine.victimsFile(privateFolder + "/data.txt", 0600));
    if (saving) {
        QVERIFY(symlinkAs(privateFolder, mine, kOther));
        const Outcome outcome =
            run(asUser(kVictim, {storeHelper(), "replace", path, "overwritten"}));
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY2(outcome.output.contains(mine) &&
                     outcome.output.contains(QStringLiteral("ほかのユーザー（nobody）")),
                 qPrintable(outcome.output));
        QCOMPARE(readBytes(privateFolder + "/data.txt"), QByteArray(kRecord));
    } else {
        QVERIFY(writeBytes(machine.other + "/data.txt",
                           readBytes(machine.rootFile).value_or(QByteArray())));
        QVERIFY(symlinkAs(machine.other, mine, kOther));
        const Outcome outcome = trustAs(kVictim, path);
        QVERIFY2(outcome.output.contains(mine) &&
                     outcome.output.contains(QStringLiteral("たどりません")),
                 qPrintable(outcome.output));
    }
}

void WalkRootTest::theProgramsOwnFileInAProjectFolderChoosesTheEditor()
{
    TempCwd cwd;
    const SharedMachine machine(cwd.path());
    QVERIFY(machine.ok);
    // The first ＯＫ in the victim's group project folder, with a group's umask.
    const Outcome saved =
        run(asUser(kVictim, {"sh", "-c", "umask 002 && cd \"$0\" && exec \"$1\" load-save",
                             machine.project, storeHelper()}));
    QVERIFY2(saved.output.contains(QStringLiteral("save: ok")), qPrintable(saved.output));
    const QString path = machine.project + "/data.txt";
    struct stat info = {};
    QCOMPARE(::stat(encoded(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0644));
    // The next start trusts it.
    QCOMPARE(trustAs(kVictim, path).output.trimmed(), QStringLiteral("trust: ok"));
}

void WalkRootTest::everyRefusalNamesAWayOutThatWorks_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("wayOut");
    // The save keeps the mode and cannot move the file: only where it makes the file the
    // user's does the message offer ＯＫ and はい.
    QTest::newRow("others may write it") << "0666"
                                         << "`chmod o-w ";
    QTest::newRow("a shared group may write it") << "0664"
                                                 << "`chmod g-w ";
    QTest::newRow("an ACL entry lets another write it") << "acl"
                                                        << "`setfacl -x u:nobody ";
    QTest::newRow("the user's file in another user's folder")
        << "their folder"
        << "data.txt は自分だけが書き込めるフォルダーに置いてください";
    QTest::newRow("another user's file in the user's folder")
        << "their file"
        << "ＯＫで保存すると、このユーザーのファイルに置き換わります";
}

void WalkRootTest::everyRefusalNamesAWayOutThatWorks()
{
    QFETCH(QString, scenario);
    QFETCH(QString, wayOut);
    TempCwd cwd;
    const SharedMachine machine(cwd.path());
    QVERIFY(machine.ok);
    QString path = machine.home + "/data.txt";
    if (scenario == "0666") {
        QVERIFY(machine.victimsFile(path, 0666));
    } else if (scenario == "0664") {
        QVERIFY(machine.victimsFile(path, 0664) && own(path, kVictim, kOther));
    } else if (scenario == "acl") {
        QVERIFY(machine.victimsFile(path) && grantWriteByAcl(path, kOther));
    } else if (scenario == "their folder") {
        path = machine.other + "/data.txt";
        QVERIFY(machine.victimsFile(path));
    } else if (scenario == "their file") {
        QVERIFY(writeBytes(path, kRecord) && own(path, kOther, kOther));
    }
    const QString said = trustAs(kVictim, path).output;
    QVERIFY2(said.contains(wayOut), qPrintable(said));
    if (!wayOut.contains(QStringLiteral("ＯＫ")))
        QVERIFY2(!said.contains(QStringLiteral("ＯＫ")), qPrintable(said));
}

QTEST_GUILESS_MAIN(WalkRootTest)
#include "tst_walk_root.moc"
