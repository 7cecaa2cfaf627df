// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The program's warnings: a long line of the user's is shown as its first and last 100
// characters, the rest of the text as it is.
#include "widgets/message.h"

#include <QMessageBox>
#include <QTest>
#include <QWidget>

using namespace korrivel;

class MessageTest : public QObject
{
    Q_OBJECT
private slots:
    void longLinesAreShownByTheirEnds_data();
    void longLinesAreShownByTheirEnds();
};

void MessageTest::longLinesAreShownByTheirEnds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString ellipsis(QChar(0x2026));
    // Each end of its own letter, so that a character more or less at either end shows.
    const auto line = [](qsizetype length) {
        return QString(100, u'h') + QString(length - 200, u'm') + QString(100, u't');
    };
    QTest::newRow("240 characters: whole") << line(240) << line(240);
    QTest::newRow("241 characters: the first and last 100")
        << line(241) << QString(100, u'h') + ellipsis + QString(100, u't');
    QTest::newRow("a long line among short ones: it alone")
        << "保存できません\n" + line(5000) + "\n終わり"
        << "保存できません\n" + QString(100, u'h') + ellipsis + QString(100, u't') + "\n終わり";
}

void MessageTest::longLinesAreShownByTheirEnds()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QWidget parent;
    widgets::showWarning(&parent, "warning", QStringLiteral("Caution"), text);
    const auto *box = parent.findChild<QMessageBox *>("warning");
    QVERIFY(box);
    // Long runs are given break points that show nothing.
    QCOMPARE(box->text().remove(QChar(0x200B)), shown);
}

QTEST_MAIN(MessageTest)
#include "tst_message.moc"
