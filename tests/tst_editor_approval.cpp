// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Lifting the refusal of an editor that data.txt chose at start-up: only a data.txt that is
// read, has no reason against it and is the one the user's own save left lets はい lift it.
#include "settings/settings.h"
#include "test_support.h"

#include <QTest>
#include <sys/stat.h>

using namespace korrivel;
using namespace korrivel::testing;

class EditorApprovalTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetSharedRecords(); } // each case starts as a new run
    void onlyTheFileTheSaveLeftMayBeApproved_data();
    void onlyTheFileTheSaveLeftMayBeApproved();
};

void EditorApprovalTest::onlyTheFileTheSaveLeftMayBeApproved_data()
{
    QTest::addColumn<QString>("after");   // what becomes of data.txt after the save
    QTest::addColumn<QString>("refusal"); // empty: はい lifts it
    QTest::newRow("left as saved") << "nothing"
                                   << "";
    QTest::newRow("removed") << "remove"
                             << "data.txt がありません";
    QTest::newRow("a FIFO in its place") << "fifo"
                                         << "通常のファイルではありません";
    QTest::newRow("a folder in its place") << "folder"
                                           << "通常のファイルではありません";
    QTest::newRow("another editor written in") << "rewrite"
                                               << "変更されました";
    QTest::newRow("made writable by others again") << "chmod"
                                                   << "chmod o-w data.txt";
}

void EditorApprovalTest::onlyTheFileTheSaveLeftMayBeApproved()
{
    QFETCH(QString, after);
    QFETCH(QString, refusal);
    TempCwd cwd;
    // Others may write data.txt at start-up: its editor is refused.
    QVERIFY(writeBytes("data.txt", "\"w.log\",\"ed\",1,\"\",\"\",\"\",\" \"\r\n"));
    QCOMPARE(::chmod("data.txt", 0666), 0);
    QVERIFY(!LoadSettings().ok());
    QVERIFY(untrustedEditorReason());
    // The user mends the mode and saves with ＯＫ; the question would show this record.
    QCOMPARE(::chmod("data.txt", 0644), 0);
    Settings.Editor = QStringLiteral("vi");
    QVERIFY(SaveSettings(Settings).ok());

    if (after == "remove") {
        QVERIFY(QFile::remove("data.txt"));
    } else if (after == "fifo" || after == "folder") {
        QVERIFY(QFile::remove("data.txt"));
        QVERIFY(makeSpecial(after, cwd.filePath("data.txt")));
    } else if (after == "rewrite") {
        QVERIFY(writeBytes("data.txt", "\"w.log\",\"sh -c evil\",1,\"\",\"\",\"\",\" \"\r\n"));
    } else if (after == "chmod") {
        QCOMPARE(::chmod("data.txt", 0666), 0);
    }

    const bool offered = editorChoiceMayBeAllowed();
    const Status allowed = allowEditorChoice();
    if (refusal.isEmpty()) {
        QVERIFY2(allowed.ok(), qPrintable(allowed.reason()));
        QVERIFY(offered);
        QVERIFY(!untrustedEditorReason());
    } else {
        QVERIFY(!allowed.ok());
        QVERIFY(!offered);
        QVERIFY2(allowed.reason().contains(refusal), qPrintable(allowed.reason()));
        QVERIFY2(untrustedEditorReason().value_or(QString()).contains(refusal),
                 qPrintable(untrustedEditorReason().value_or(QString())));
    }
}

QTEST_GUILESS_MAIN(EditorApprovalTest)
#include "tst_editor_approval.moc"
