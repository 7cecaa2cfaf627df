// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The config folder is entered only through folders no other user may change. Other users are
// run through setpriv: these cases need root.
#include "platform/folders.h"
#include "shared_machine.h"
#include "test_support.h"

#include <QTest>
#include <unistd.h>

using namespace korrivel;
using namespace korrivel::testing;

// Each row lays out folders for the user kVictim and runs the store helper as that user in a child
// process. The test process never enters the config folder itself and judges by the child's exit
// code and output.
class FoldersAsRootTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetSharedRecords(); } // each case starts as a new run
    void configFolderIsEnteredOnlyThroughSafeFolders_data();
    void configFolderIsEnteredOnlyThroughSafeFolders();
};

void FoldersAsRootTest::configFolderIsEnteredOnlyThroughSafeFolders_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("said"); // empty: entered
    QTest::newRow("the user's own folders") << "own"
                                            << "";
    QTest::newRow("a folder on the way that a shared group may write")
        << "group writable"
        << "グループ nogroup のユーザー（モード 0775）も書き込めます";
    QTest::newRow("another user's folder put in place of korrivel")
        << "other's"
        << "korrivel に入りません: 持ち主がほかのユーザー（nobody）";
    QTest::newRow("a link on the way") << "link"
                                       << "シンボリックリンクです";
}

void FoldersAsRootTest::configFolderIsEnteredOnlyThroughSafeFolders()
{
    QFETCH(QString, scenario);
    QFETCH(QString, said);
    TempCwd cwd;
    const SharedMachine machine(cwd.path());
    QVERIFY(machine.ok);
    const QString config = machine.home + "/.config";
    // Every scenario starts from a .config that belongs to kVictim with mode 0700, so the one
    // change made below is the only reason for a refusal.
    QVERIFY(QDir().mkdir(config) && own(config, kVictim, kVictim) && chmodTo(config, 0700));
    QString configHome = config;
    if (scenario == "group writable") {
        // The owner stays kVictim, so only the group's write bit in 0775 can cause the refusal.
        QVERIFY(own(config, kVictim, kOther) && chmodTo(config, 0775));
    } else if (scenario == "other's") {
        // Mode 0755 lets neither group nor others write, which leaves the owner as the sole fault.
        const QString theirs = config + "/korrivel";
        QVERIFY(QDir().mkdir(theirs) && own(theirs, kOther, kOther) && chmodTo(theirs, 0755));
    } else if (scenario == "link") {
        // The link leads to the sound .config, so the link itself has to be what is refused.
        configHome = machine.home + "/config-link";
        QVERIFY(symlinkAs(config, configHome, kVictim));
    }
    const Outcome outcome = run(
        asUser(kVictim, {"env", "XDG_CONFIG_HOME=" + configHome, storeHelper(), "enter-config"}));
    if (said.isEmpty()) {
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.output));
        QVERIFY2(outcome.output.contains("folder: " + config + "/korrivel"),
                 qPrintable(outcome.output));
        // This scenario made no korrivel folder beforehand, so finding it shows that the helper
        // made it.
        QVERIFY(QFileInfo(config + "/korrivel").isDir());
    } else {
        QCOMPARE(outcome.exitCode, 1);
        // The reason is checked besides the exit code, so a failure from another cause does not
        // pass.
        QVERIFY2(outcome.output.contains(said), qPrintable(outcome.output));
    }
}

QTEST_GUILESS_MAIN(FoldersAsRootTest)
#include "tst_folders_root.moc"
