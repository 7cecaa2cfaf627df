// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The alert on data.txt another user owns: its editor is never started. Giving data.txt to
// another user needs root.
#include "alert/form2.h"
#include "alert_fixture.h"
#include "program.h"
#include "widgets/application.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <unistd.h>

using namespace korrivel;
using namespace korrivel::testing;

class Form2AsRootTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { widgets::bootstrapApplication(); }
    void anotherUsersEditorIsNeverStarted();
};

void Form2AsRootTest::anotherUsersEditorIsNeverStarted()
{
    AlertFixture fixture(QStringLiteral("./ed/fake-ed"));
    QVERIFY(installScript(fixture.dir() + "/ed/fake-ed", kFakeEditor));
    QCOMPARE(::chown("data.txt", 65534, 65534), 0);
    fixture.start(); // again, on data.txt as another user's
    QTRY_VERIFY(fixture.form->findChild<QMessageBox *>("loadFailure"));
    const auto *said = fixture.form->findChild<QMessageBox *>("loadFailure");
    QVERIFY2(said->text().contains(QStringLiteral("持ち主がほかのユーザー（nobody）")),
             qPrintable(said->text()));
    QCOMPARE(Settings.Editor, QStringLiteral("./ed/fake-ed")); // read and shown all the same

    Form2 *alert = fixture.raise(AlertFixture::Focus::Ours);
    QVERIFY(alert);
    alert->findChild<QPushButton *>("Command1")->click();
    const auto *refused = alert->findChild<QMessageBox *>("launchFailure");
    QVERIFY(refused);
    QVERIFY2(refused->text().contains(QStringLiteral("エディタを起動しません")) &&
                 refused->text().contains(QStringLiteral("nobody")),
             qPrintable(refused->text()));

    // A save lifts nothing by itself, and leave is given only once data.txt is the user's (a
    // save by root keeps the owner; another user's save replaces it with a file of their own).
    QVERIFY(SaveSettings(Settings));
    QVERIFY(untrustedEditorReason());
    QVERIFY(!allowEditorChoice().ok());
    QCOMPARE(::chown("data.txt", ::geteuid(), ::getegid()), 0);
    QVERIFY(allowEditorChoice().ok());
    QCOMPARE(untrustedEditorReason(), std::nullopt);
    alert->findChild<QPushButton *>("Command1")->click();
    QTRY_COMPARE(calls(fixture.dir() + "/ed"), (QStringList{"call", "[watched.log]"}));
}

QTEST_MAIN(Form2AsRootTest)
#include "tst_form2_root.moc"
