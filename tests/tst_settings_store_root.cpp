// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// data.txt in a folder that other users may write: a link another user plants there is never
// followed. Planting another user's link needs root.
#include "settings/settings.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace korrivel;
using namespace korrivel::testing;

class SettingsStoreAsRootTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetSharedRecords(); } // each case starts as a new run
    void aLinkPlantedInASharedFolderIsNeverWritten_data();
    void aLinkPlantedInASharedFolderIsNeverWritten();
};

void SettingsStoreAsRootTest::aLinkPlantedInASharedFolderIsNeverWritten_data()
{
    QTest::addColumn<bool>("beforeLoad");
    QTest::newRow("planted before start-up") << true;
    QTest::newRow("planted after start-up read data.txt") << false;
}

void SettingsStoreAsRootTest::aLinkPlantedInASharedFolderIsNeverWritten()
{
    QFETCH(bool, beforeLoad);
    TempCwd cwd;
    // A group project folder (2775) that the members of another group may write, and a file
    // of the user's own elsewhere.
    QCOMPARE(::chown(".", ::geteuid(), 65534), 0);
    QCOMPARE(::chmod(".", 02775), 0);
    QTemporaryDir home;
    const QString bashrc = home.filePath(".bashrc");
    QVERIFY(writeBytes(bashrc, "alias ll='ls -l'\n"));
    QVERIFY(writeBytes("data.txt", "\"w.log\",\"ed\",1,\"\",\"\",\"\",\" \"\r\n"));
    const auto plant = [&] {
        return ::unlink("data.txt") == 0 &&
               ::symlink(QFile::encodeName(bashrc).constData(), "data.txt") == 0 &&
               ::lchown("data.txt", 65534, 65534) == 0;
    };
    if (beforeLoad)
        QVERIFY(plant());
    const Status loaded = LoadSettings();
    if (beforeLoad) {
        // Not followed even for reading: nothing of .bashrc comes into what a save writes.
        QVERIFY(!loaded.ok());
        QVERIFY2(loaded.reason().contains(QStringLiteral("たどりません")) &&
                     loaded.reason().contains(QStringLiteral("nobody")),
                 qPrintable(loaded.reason()));
        QCOMPARE(Settings.Editor, defaultSettings().Editor);
    } else {
        // Read; as root, whose files an attacker may rename into a folder others may write, its
        // editor is refused all the same.
        QVERIFY2(loaded.ok() || untrustedEditorReason(), qPrintable(loaded.reason()));
        QCOMPARE(Settings.Editor, QStringLiteral("ed"));
        QVERIFY(plant());
        // First ＯＫ: changed by another program; the second one resolves again.
        const Status first = SaveSettings(Settings);
        QVERIFY(!first.ok());
        QVERIFY2(first.reason().contains(QStringLiteral("ほかのプログラム")),
                 qPrintable(first.reason()));
    }
    const Status saved = SaveSettings(Settings);
    QVERIFY(!saved.ok());
    QVERIFY2(saved.reason().contains(QStringLiteral("data.txt")) &&
                 saved.reason().contains(QStringLiteral("ほかのユーザー（nobody）")),
             qPrintable(saved.reason()));
    QCOMPARE(readBytes(bashrc), QByteArray("alias ll='ls -l'\n"));
    QCOMPARE(::chmod(".", 0700), 0);
}

QTEST_GUILESS_MAIN(SettingsStoreAsRootTest)
#include "tst_settings_store_root.moc"
