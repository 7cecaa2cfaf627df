// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The main window's menu bar: the keyboard's way along it steps over the spacer.
#include "program.h"
#include "widgets/application.h"

#include <QMenuBar>
#include <QTest>

using namespace korrivel;
using namespace korrivel::testing;

class MenuBarTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { widgets::bootstrapApplication(); }
    void menuKeysStepOverTheSpacer();
};

void MenuBarTest::menuKeysStepOverTheSpacer()
{
    Program program;
    program.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(program.form.get()));
    QMenuBar *bar = program.form->menuBar();
    bar->setActiveAction(program.command("M4"));
    QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(bar->activeAction(), program.command("M3"));
    QTest::keyClick(bar, Qt::Key_Left);
    QCOMPARE(bar->activeAction(), program.command("M4"));
    // The spacer is still an ordinary item for the mouse.
    QVERIFY(program.command("D1")->isEnabled());
}

QTEST_MAIN(MenuBarTest)
#include "tst_menu_bar.moc"
