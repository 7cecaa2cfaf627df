// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// What a screen reader is told: names, relations and roles of the windows' controls, and the
// alert's announcement.
#include "program.h"
#include "widgets/accessibility.h"
#include "widgets/application.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>

using namespace korrivel;
using namespace korrivel::testing;

namespace {

QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The accessible interfaces alive now. Qt numbers them from INT_MAX + 1 up and moves on to the
// next number only when the last is taken, so the number a new interface gets bounds them all.
QList<QAccessibleInterface *> liveInterfaces()
{
    QWidget probe;
    QAccessibleInterface *newest = accessible(&probe);
    if (!newest)
        qFatal("no accessible interface for a plain widget");
    QList<QAccessibleInterface *> live;
    for (QAccessible::Id id = QAccessible::Id(INT_MAX) + 1; id <= QAccessible::uniqueId(newest);
         ++id) {
        QAccessibleInterface *iface = QAccessible::accessibleInterface(id);
        if (iface && iface != newest)
            live.append(iface);
    }
    return live;
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { widgets::bootstrapApplication(); }
    void textBoxesAreNamedByTheirCaptions_data();
    void textBoxesAreNamedByTheirCaptions();
    void windowsHaveWindowRoles();
    void starsAreDecoration();
    void alertIsReadWithItsTexts();
    void userTextsAreShownAsText();
    void closedAlertsLeaveNoInterfaces();
    void menuItemsAndTheSpacer();
    void intervalBoxIsDescribedByItsUnit();
    void messagesSayFullWidthOk();
    void alertOpeningElsewhereIsAnnounced_data();
    void alertOpeningElsewhereIsAnnounced();
};

void AccessibilityTest::textBoxesAreNamedByTheirCaptions_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Text1") << "Text1"
                           << "チェックファイル";
    QTest::newRow("Text2") << "Text2"
                           << "チェック間隔";
    QTest::newRow("Text3") << "Text3"
                           << "使用するエディタ";
    QTest::newRow("Text4") << "Text4"
                           << "表示文字列（１）";
    QTest::newRow("Text5") << "Text5"
                           << "表示文字列（２）";
    QTest::newRow("Text6") << "Text6"
                           << "表示文字列（３）";
}

void AccessibilityTest::textBoxesAreNamedByTheirCaptions()
{
    QFETCH(QString, box);
    QFETCH(QString, caption);
    Program program;
    program.choose("M4");
    auto *edit = program.settingsWindow()->findChild<QLineEdit *>(box);
    QAccessibleInterface *iface = accessible(edit);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QCOMPARE(iface->text(QAccessible::Name), caption);
    const auto labelledBy = iface->relations(QAccessible::Label);
    QCOMPARE(labelledBy.size(), 1);
    QCOMPARE(labelledBy.first().first->text(QAccessible::Name), caption);
}

void AccessibilityTest::windowsHaveWindowRoles()
{
    Program program;
    program.choose("M4");
    QCOMPARE(accessible(program.settingsWindow())->role(), QAccessible::Window);
    QCOMPARE(accessible(program.settingsWindow())->text(QAccessible::Name),
             QStringLiteral("Option"));
    Form2 *alert =
        ShowAlert(program.form.get(), [] {}, {program.launches, *program.notices, program.windows});
    QCOMPARE(accessible(alert)->role(), QAccessible::AlertMessage);
    QCOMPARE(accessible(alert)->text(QAccessible::Name), QStringLiteral("Caution"));
}

void AccessibilityTest::starsAreDecoration()
{
    Program program;
    Form2 *alert =
        ShowAlert(program.form.get(), [] {}, {program.launches, *program.notices, program.windows});
    for (const char *name : {"Label4", "Label5", "Label6"}) {
        QAccessibleInterface *stars = accessible(alert->findChild<QLabel *>(name));
        QCOMPARE(stars->role(), QAccessible::Separator);
        QVERIFY2(stars->text(QAccessible::Name).isEmpty(), name);
    }
    // The texts are read as text.
    QCOMPARE(accessible(alert->findChild<QLabel *>("Label1"))->role(), QAccessible::StaticText);
}

void AccessibilityTest::alertIsReadWithItsTexts()
{
    StoredSettings record = defaultSettings();
    record.DisplayText1 = QStringLiteral("ログが更新されました");
    record.DisplayText3 = QStringLiteral("確認してください");
    Program program(record);
    Form2 *alert =
        ShowAlert(program.form.get(), [] {}, {program.launches, *program.notices, program.windows});
    // What a screen reader reads when the alert role appears: its name and its description.
    QCOMPARE(accessible(alert)->text(QAccessible::Description),
             QStringLiteral("ログが更新されました\n確認してください"));
    // The Alert event itself reaches no one on the offscreen platform, which has no
    // accessibility bridge; tools/check-accessibility.sh shows it under AT-SPI.
}

void AccessibilityTest::userTextsAreShownAsText()
{
    // Texts of data.txt, which another user may have written: markup in them stays text, so
    // that nothing in them loads a file (an <img> of a FIFO or of /dev/zero).
    StoredSettings record = defaultSettings();
    record.DisplayText1 = QStringLiteral("<b>bold</b>");
    record.DisplayText2 = QStringLiteral("<img src='picture.png'>");
    record.DisplayText3 = QStringLiteral("<i>x</i> &amp;");
    record.Editor = QStringLiteral("<b>no-such-editor</b>");
    Program program(record);
    Form2 *alert =
        ShowAlert(program.form.get(), [] {}, {program.launches, *program.notices, program.windows});
    QVERIFY(QTest::qWaitForWindowExposed(alert));
    const QList<std::pair<const char *, QString>> shown{{"Label1", record.DisplayText1},
                                                        {"Label2", record.DisplayText2},
                                                        {"Label3", record.DisplayText3}};
    for (const auto &[name, text] : shown) {
        auto *label = child<QLabel>(alert, name);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // Read out, and laid out, as typed: rich text would drop the tags.
        QCOMPARE(accessible(label)->text(QAccessible::Name), text);
        QVERIFY(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(text));
    }
    // The editor's refusal repeats the editor's text.
    child<QPushButton>(alert, "Command1")->click();
    auto *box = child<QMessageBox>(alert, "launchFailure");
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QVERIFY2(box->text().contains(record.Editor), qPrintable(box->text()));
    // And every label of every window the program has open.
    program.choose("M4");
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        if (auto *label = qobject_cast<QLabel *>(widget); label && !label->text().isEmpty())
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
    }
}

void AccessibilityTest::closedAlertsLeaveNoInterfaces()
{
    // The alert opens again and again in a day's watch. Its labels get accessible interfaces as
    // they are made (setting a text makes one), screen reader or not; one left behind by each
    // alert grows the heap for good.
    Program program;
    const auto openAndClose = [&] {
        Form2 *alert = ShowAlert(program.form.get(), [] {},
                                 {program.launches, *program.notices, program.windows});
        // What a screen reader asks of it.
        const QList<QLabel *> labels = alert->findChildren<QLabel *>();
        for (QLabel *label : labels)
            QVERIFY(accessible(label));
        child<QPushButton>(alert, "Command2")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!program.alert());
    };
    openAndClose(); // what Qt makes once
    const qsizetype before = liveInterfaces().size();
    QVERIFY(before > 0); // the main window's own: the count sees interfaces
    for (int i = 0; i < 20; ++i)
        openAndClose();
    const QList<QAccessibleInterface *> after = liveInterfaces();
    const auto orphans = std::count_if(
        after.begin(), after.end(), [](QAccessibleInterface *iface) { return !iface->object(); });
    QCOMPARE(orphans, 0); // interfaces that outlived their widgets
    QCOMPARE(after.size(), before);
}

void AccessibilityTest::menuItemsAndTheSpacer()
{
    Program program;
    QAccessibleInterface *bar = accessible(program.form->menuBar());
    QVERIFY(bar);
    QCOMPARE(bar->childCount(), 6);
    const struct
    {
        const char *name;
        QAccessible::Role role;
        QString text;
        QString keys;
    } items[] = {
        {"M5", QAccessible::MenuItem, QStringLiteral("スタート"), QStringLiteral("Ctrl+S")},
        {"M1", QAccessible::MenuItem, QStringLiteral("再スタート"), QStringLiteral("Ctrl+R")},
        {"M2", QAccessible::MenuItem, QStringLiteral("中断"), QStringLiteral("Ctrl+P")},
        {"M4", QAccessible::MenuItem, QStringLiteral("設定"), QStringLiteral("Ctrl+O")},
        {"D1", QAccessible::Separator, QString(), QString()},
        {"M3", QAccessible::MenuItem, QStringLiteral("終了"), QStringLiteral("Ctrl+Q")},
    };
    for (int i = 0; i < int(std::size(items)); ++i) {
        QAccessibleInterface *item = bar->child(i);
        QVERIFY2(item, items[i].name);
        QCOMPARE(item->object(), program.command(items[i].name));
        QCOMPARE(item->role(), items[i].role);
        QCOMPARE(item->text(QAccessible::Name), items[i].text);
        QCOMPARE(item->parent(), bar);
        QCOMPARE(bar->indexOfChild(item), i);
        if (items[i].keys.isEmpty()) {
            QVERIFY(!item->actionInterface() || item->actionInterface()->actionNames().isEmpty());
            QVERIFY(item->state().invisible); // the window is not shown
            continue;
        }
        // The shortcut key, which AT-SPI gives as the item's key binding.
        QCOMPARE(item->text(QAccessible::Accelerator), items[i].keys);
    }
    program.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(program.form.get()));
    QAccessibleInterface *spacer = bar->child(4);
    QVERIFY(!spacer->state().invisible);
    QVERIFY(spacer->rect().isValid());
    QCOMPARE(spacer->rect().center(),
             program.form->menuBar()->mapToGlobal(
                 program.form->menuBar()->actionGeometry(program.command("D1")).center()));
}

void AccessibilityTest::intervalBoxIsDescribedByItsUnit()
{
    Program program;
    program.choose("M4");
    QAccessibleInterface *box = accessible(child<QLineEdit>(program.settingsWindow(), "Text2"));
    QCOMPARE(box->text(QAccessible::Name), QStringLiteral("チェック間隔"));
    QCOMPARE(box->text(QAccessible::Description), QStringLiteral("分"));
}

void AccessibilityTest::messagesSayFullWidthOk()
{
    Program program;
    program.choose("M4");
    Form3 *settings = program.settingsWindow();
    child<QLineEdit>(settings, "Text2")->setText(QStringLiteral("99999"));
    child<QPushButton>(settings, "Command1")->click(); // refused: out of range
    auto *box = child<QMessageBox>(settings, "refusal");
    const QList<QAbstractButton *> buttons = box->buttons();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.first()->text(), QStringLiteral("ＯＫ"));
    QCOMPARE(accessible(buttons.first())->text(QAccessible::Name), QStringLiteral("ＯＫ"));
}

void AccessibilityTest::alertOpeningElsewhereIsAnnounced_data()
{
    QTest::addColumn<bool>("ourFocus");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("announcement");
    QTest::newRow("opened while another program has the focus")
        << false << QStringLiteral("ログが更新されました")
        << QStringLiteral("Caution\nログが更新されました\n確認してください");
    QTest::newRow("empty texts are left out")
        << false << QString() << QStringLiteral("Caution\n確認してください");
    QTest::newRow("opened with the focus: read as the focused window instead")
        << true << QStringLiteral("ログが更新されました") << QString();
}

void AccessibilityTest::alertOpeningElsewhereIsAnnounced()
{
    QFETCH(bool, ourFocus);
    QFETCH(QString, text1);
    QFETCH(QString, announcement);
    StoredSettings record = defaultSettings();
    record.DisplayText1 = text1;
    record.DisplayText3 = QStringLiteral("確認してください");
    Program program(record);
    program.form->show();
    if (ourFocus) {
        activate(program.form.get());
        QVERIFY(QTest::qWaitForWindowActive(program.form.get()));
    } else {
        focusElsewhere();
    }
    // Looked at as it opens: the offscreen platform gives every window it shows the focus.
    Form2 *alert =
        ShowAlert(program.form.get(), [] {}, {program.launches, *program.notices, program.windows});
    QWidget *notice = alert->findChild<QWidget *>(QStringLiteral("announcement"));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    Q_UNUSED(announcement)
    QVERIFY(!notice);
    QSKIP("Qt 6.8 announces through its accessibility bridge, which the offscreen platform does "
          "not have; tools/check-screen-reader.sh hears it");
#else
    // Before Qt 6.8: a notification inside the alert, which Orca reads from a program in the
    // background; it leaves once the alert has the focus.
    if (announcement.isEmpty()) {
        QVERIFY(!notice || notice->isHidden());
        return;
    }
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QCOMPARE(accessible(notice)->role(), QAccessible::Notification);
    QCOMPARE(accessible(notice)->text(QAccessible::Name), announcement);
    QCOMPARE(notice->focusPolicy(), Qt::NoFocus);
    QVERIFY(QTest::qWaitForWindowActive(alert));
    QTRY_VERIFY(notice->isHidden());
#endif
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
