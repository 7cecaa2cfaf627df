// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The settings window: filling, the option buttons, ＯＫ and キャンセル, and the refusals.
#include "monitor/form1.h"
#include "platform/launcher.h"
#include "program.h"
#include "settings_window/form3.h"
#include "widgets/application.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korrivel;
using namespace korrivel::testing;

namespace {

// One data.txt record in code page 932: watched file, editor, interval in minutes, three display
// texts, separator. The four escaped bytes are 検査. The separator is " -" on purpose: it differs
// from the single space that Option1 stands for, so a test can tell a kept separator from one
// overwritten by the marked option.
QByteArray stored()
{
    return "\"/tmp/w.log\",\"gedit\",5,\"" + QByteArray("\x8c\x9f\x8d\xb8") +
           "\",\"\",\"end\",\" -\"\r\n";
}

// The program started on data.txt with the settings window open.
class SettingsFixture : public Program
{
public:
    // The order matters: the base class has to have started the program on dataTxt before M4 is
    // chosen, because M4 opens the window and settingsWindow() then looks it up. Tests that must
    // prepare data.txt differently, or start twice, use Program directly and repeat these two
    // steps themselves.
    explicit SettingsFixture(const QByteArray &dataTxt = stored()) : Program(dataTxt)
    {
        choose("M4");
        window = settingsWindow();
    }

    QLineEdit *text(const char *name) const { return child<QLineEdit>(window, name); }
    QRadioButton *option(const char *name) const { return child<QRadioButton>(window, name); }
    // A real button click, so the window's own handler runs, with its checks, its save and its
    // closing. Whether it was accepted shows in open(): a refusal leaves the window visible.
    void ok() const { child<QPushButton>(window, "Command1")->click(); }
    void cancel() const { child<QPushButton>(window, "Command2")->click(); }
    QString label7() const { return label("Label7"); }
    bool open() const { return window && window->isVisible(); }

    Form3 *window = nullptr;
};

} // namespace

// Each test builds its own Program or SettingsFixture, while Settings and MonitorState are
// globals, so expectations on them hold for the latest start. A slot whose name ends in _data
// supplies the rows for the slot of the same name, which then runs once for each row.
class Form3Test : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the first test creates a window.
    void initTestCase() { widgets::bootstrapApplication(); }
    void opensFilledFromSettings();
    void okSavesTheEditedSettings();
    void okWithoutTouchingTheOptionsKeepsTheSeparator();
    void optionTakesEffectAtOnceButTheCommandWaitsForOk();
    void cancelAfterMarkingAnOptionSavesNothing();
    void typedIntervalIsShownAsTyped();
    void okAfterStartComparesAgainstTheOldLength();
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();
    void undefinedBytesAreNamedAndRemovingThemSaves();
    void saveFailureKeepsTheWindowAndTheFile_data();
    void saveFailureKeepsTheWindowAndTheFile();
    void failedSaveThenCancelLeavesTheRunAsItWas();
    void aSecondRefusalLeavesOneMessage();
    void optionIsMarkedHoweverItIsMarked_data();
    void optionIsMarkedHoweverItIsMarked();
    void unreadableDataTxtIsNeverOverwritten();
    void changeByAnotherProgramIsNotSilentlyUndone_data();
    void changeByAnotherProgramIsNotSilentlyUndone();
    void focusAndTabOrder();
    void enterAndEscapeDoNothing();
    void onlyAnAnswerSeeingEveryArgumentAllowsTheEditor_data();
    void onlyAnAnswerSeeingEveryArgumentAllowsTheEditor();
    void questionOnALongCommandShowsABoundedPart();
    void tooLongACommandIsRefusedAtOk_data();
    void tooLongACommandIsRefusedAtOk();
    void aStalledSaveHoldsNothingUp_data();
    void aStalledSaveHoldsNothingUp();
};

void Form3Test::opensFilledFromSettings()
{
    SettingsFixture f;
    QVERIFY(f.open());
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Option"));
    // No icon of its own, not even the main window's that Qt would pass on.
    QVERIFY(f.window->windowIcon().isNull());
    // The native window is checked as well as the widget, since the icon the desktop shows is the
    // one set on the QWindow.
    QVERIFY(f.window->windowHandle()->icon().isNull());
    QCOMPARE(f.window->size(), QSize(537, 380));
    QCOMPARE(f.text("Text1")->text(), QStringLiteral("/tmp/w.log"));
    QCOMPARE(f.text("Text2")->text(), QStringLiteral("5"));
    QCOMPARE(f.text("Text3")->text(), QStringLiteral("gedit"));
    QCOMPARE(f.text("Text4")->text(), QStringLiteral("検査"));
    QCOMPARE(f.text("Text5")->text(), QString());
    QCOMPARE(f.text("Text6")->text(), QStringLiteral("end"));
    QVERIFY(f.text("Text2")->alignment() & Qt::AlignRight);
    QVERIFY(f.text("Text1")->alignment() & Qt::AlignLeft);
    // QLineEdit cuts text at 32767 characters unless told otherwise. The boxes need a far higher
    // limit so that an overlong entry reaches ＯＫ whole and is refused there, not silently
    // shortened; the rows with 70000 and 200000 characters rest on this.
    QVERIFY(f.text("Text1")->maxLength() > 1'000'000);
    // Option1 is marked whatever Separator holds, and opening leaves Separator alone.
    QVERIFY(f.option("Option1")->isChecked());
    QVERIFY(!f.option("Option2")->isChecked() && !f.option("Option3")->isChecked());
    QCOMPARE(Settings.Separator, QStringLiteral(" -"));
    QCOMPARE(f.window->findChild<QGroupBox *>("Frame1")->title(),
             QStringLiteral("エディターにファイルを渡すときのオプション"));
    QCOMPARE(f.option("Option2")->parentWidget()->objectName(), QStringLiteral("Frame1"));
    // The geometry is relative to the parent widget, not to the window.
    QCOMPARE(f.option("Option3")->geometry(), QRect(336, 24, 121, 25));
    // The main window is in this state from the choice of M4 on, while the settings window is
    // open.
    QCOMPARE(f.form->commandState(), CommandState::Configuring);
}

void Form3Test::okSavesTheEditedSettings()
{
    // Every box gets a value that tests one rule of the record: a fraction, a blank inside the
    // editor's path, text outside ASCII, quotation marks and an empty string.
    SettingsFixture f;
    f.text("Text1")->setText(QStringLiteral("/var/log/new.log"));
    f.text("Text2")->setText(QStringLiteral("2.5"));
    f.text("Text3")->setText(QStringLiteral("/opt/my editor/ed"));
    f.text("Text4")->setText(QStringLiteral("警告"));
    f.text("Text5")->setText(QStringLiteral("say \"hi\""));
    f.text("Text6")->setText(QString());
    f.option("Option3")->click();
    f.ok();

    QVERIFY(!f.open());
    // 2.5 is stored as the whole number 2, each quotation mark inside a field is doubled, and an
    // emptied box is written as an empty quoted field, so the record keeps its seven fields.
    QCOMPARE(readBytes("data.txt"), QByteArray("\"/var/log/new.log\",\"/opt/my editor/ed\",2,\"") +
                                        cp932("警告") + "\",\"say \"\"hi\"\"\",\"\",\" /\"\r\n");
    QCOMPARE(Settings.IntervalMinutes, qint16(2));
    // The command is editor, separator and watched file joined: "/opt/my editor/ed" + " /" +
    // "/var/log/new.log". The separator's solidus and the path's own give the double one.
    QCOMPARE(Settings.EditorCommand, QStringLiteral("/opt/my editor/ed //var/log/new.log"));
    // The label takes the text as typed, while the stored interval above is already 2.
    QCOMPARE(f.label7(), QStringLiteral("2.5"));
    // Settings stays disabled once the window has closed.
    QVERIFY(!f.form->findChild<QAction *>("M4")->isEnabled());
    QVERIFY(f.form->findChild<QAction *>("M5")->isEnabled());
}

// Guards the gap between what is marked and what is stored: Option1 is marked though Separator is
// " -". Were ＯＫ to derive the separator from the marked button, the last field would become " ".
// Comparing all bytes also proves that an unedited record is written back exactly as it was read.
void Form3Test::okWithoutTouchingTheOptionsKeepsTheSeparator()
{
    SettingsFixture f;
    QVERIFY(f.option("Option1")->isChecked());
    f.ok();
    QCOMPARE(readBytes("data.txt"), stored());
}

void Form3Test::optionTakesEffectAtOnceButTheCommandWaitsForOk()
{
    SettingsFixture f;
    QCOMPARE(Settings.EditorCommand, QStringLiteral("gedit -/tmp/w.log"));
    // Option1 is already marked, so this click changes no mark and Qt emits clicked but not
    // toggled. A handler listening to toggled alone would leave the separator at " -".
    f.option("Option1")->click();
    QCOMPARE(Settings.Separator, QStringLiteral(" "));
    f.option("Option3")->click();
    QCOMPARE(Settings.Separator, QStringLiteral(" /"));
    QVERIFY(!f.option("Option1")->isChecked());
    // EditorCommand is a built copy, not computed on reading, so it still holds the old separator
    // after the option changed; ＯＫ rebuilds it.
    QCOMPARE(Settings.EditorCommand, QStringLiteral("gedit -/tmp/w.log"));
    QCOMPARE(readBytes("data.txt"), stored());
    f.ok();
    QCOMPARE(Settings.EditorCommand, QStringLiteral("gedit //tmp/w.log"));
}

// Cancel drops the text boxes but does not roll back the separator, which the option button had
// already put into Settings. The file, the watched name and the built command keep their old
// values.
void Form3Test::cancelAfterMarkingAnOptionSavesNothing()
{
    SettingsFixture f;
    f.text("Text1")->setText(QStringLiteral("/elsewhere"));
    f.option("Option3")->click();
    f.cancel();
    QVERIFY(!f.open());
    QCOMPARE(readBytes("data.txt"), stored());
    QCOMPARE(Settings.CheckFile, QStringLiteral("/tmp/w.log"));
    QCOMPARE(Settings.Separator, QStringLiteral(" /")); // taken in memory, not saved
    QCOMPARE(Settings.EditorCommand, QStringLiteral("gedit -/tmp/w.log"));
}

void Form3Test::typedIntervalIsShownAsTyped()
{
    SettingsFixture f;
    // Only the leading number counts for the interval: "10分" gives 10. The label repeats the typed
    // text until Start, chosen below, replaces it with the stored number.
    f.text("Text2")->setText(QStringLiteral("10分"));
    f.ok();
    QCOMPARE(f.label7(), QStringLiteral("10分"));
    QCOMPARE(Settings.IntervalMinutes, qint16(10));
    f.choose("M5");
    QCOMPARE(f.label7(), QStringLiteral("10"));
}

// ＯＫ during a run swaps the watched file but leaves the run's countdown and its base length alone.
// Start takes old.log with 10 bytes as the base; the next comparison measures new.log with 20
// bytes, finds a difference and raises the alert.
void Form3Test::okAfterStartComparesAgainstTheOldLength()
{
    SettingsFixture f(QByteArray("\"old.log\",\"ed\",1,\"\",\"\",\"\",\" \"\r\n"));
    // Both files must exist before Start and differ in length. With equal lengths no alert would
    // come, and the test could not show that the old base was kept.
    QVERIFY(writeBytes("old.log", QByteArray(10, 'o')));
    QVERIFY(writeBytes("new.log", QByteArray(20, 'n')));
    f.choose("M5"); // Start while the window is open
    f.text("Text1")->setText(QStringLiteral("new.log"));
    f.text("Text2")->setText(QStringLiteral("30"));
    f.ok();
    // One minute at Start gives 60 ticks. The 30 minutes typed afterwards do not stretch the wait
    // already running.
    QCOMPARE(MonitorState.TargetTicks, 60); // set at Start, kept
    f.tick(60);
    QVERIFY(f.alert());
    // After the alert the length just measured becomes the new base.
    QCOMPARE(MonitorState.BaseLength, FileLength::of(20));
}

// Each row puts one bad value into one box and names a text the message must contain: the box's
// caption, or in the markup row the typed text itself.
void Form3Test::refusalsChangeNothing_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("named"); // what the message must name
    // The interval is held in a qint16, which ranges from -32768 to 32767; 40000 and -40000 lie
    // just beyond either end.
    QTest::newRow("interval above the range") << "Text2"
                                              << "40000"
                                              << "チェック間隔";
    QTest::newRow("interval below the range") << "Text2"
                                              << "-40000"
                                              << "チェック間隔";
    QTest::newRow("accented letter in the file name") << "Text1"
                                                      << "/tmp/é.log"
                                                      << "チェックファイル";
    QTest::newRow("emoji in a display text") << "Text4"
                                             << "alarm 🔔"
                                             << "表示文字列（１）";
    QTest::newRow("letter outside code page 932 in the editor") << "Text3"
                                                                << "ẽd"
                                                                << "使用するエディタ";
    // The tags must appear literally. Were the message shown as rich text, they would be taken as
    // formatting and the user would not see what was typed.
    QTest::newRow("markup in the interval is shown as typed")
        << "Text2"
        << "99999<b>x</b><font color=red>y</font>"
        << "99999<b>x</b><font color=red>y</font>";
    QTest::newRow("yen sign that code page 932 would turn into a backslash") << "Text5"
                                                                             << "¥1000"
                                                                             << "表示文字列（２）";
    // The NUL is joined on as a QChar because a C string converted to QString ends at its first
    // NUL, and the row would then test an ordinary name.
    QTest::newRow("NUL in the file name")
        << "Text1" << (QStringLiteral("/tmp/a") + QChar(u'\0') + "b") << "チェックファイル";
    QTest::newRow("NUL in the editor")
        << "Text3" << QStringLiteral("ed") + QChar(u'\0') << "使用するエディタ";
}

void Form3Test::refusalsChangeNothing()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, named);
    SettingsFixture f;
    // This copy holds just the part of the settings that is stored, taken before the edit, so the
    // comparison below shows that no field of it was changed.
    const StoredSettings before = Settings;
    f.text(qPrintable(box))->setText(typed);
    f.ok();

    QVERIFY(f.open());
    // The rejected text stays in its box so the user can correct it without typing it again.
    QCOMPARE(f.text(qPrintable(box))->text(), typed);
    auto *message = f.window->findChild<QMessageBox *>("refusal");
    QVERIFY(message);
    QVERIFY2(message->text().contains(named), qPrintable(message->text()));
    QCOMPARE(message->textFormat(), Qt::PlainText);
    // The message must not block: a modal exec() inside the click would not return to the test
    // until someone answered the box.
    QCOMPARE(message->windowModality(), Qt::NonModal);
    QCOMPARE(Settings, before);
    QCOMPARE(f.label7(), QString());
    QCOMPARE(readBytes("data.txt"), stored());
}

void Form3Test::undefinedBytesAreNamedAndRemovingThemSaves()
{
    // 80 and A0 are no code page 932 characters; Windows programs may write them all the same.
    const QByteArray dataTxt("\"/tmp/w.log\",\"gedit\",5,\"x\x80y\xa0\",\"\",\"end\",\" -\"\r\n");
    SettingsFixture f(dataTxt);
    // The box can only show a replacement character for either byte, so the text alone no longer
    // tells 80 from A0. The window has to remember the bytes read from the file to name them in
    // the refusal.
    QCOMPARE(f.text("Text4")->text(), QStringLiteral("x\uFFFDy\uFFFD"));
    // Nothing was edited, yet ＯＫ refuses: writing the replacement characters back is impossible in
    // code page 932, and any substitute would silently alter the user's file.
    f.ok();

    QVERIFY(f.open());
    auto *message = f.window->findChild<QMessageBox *>("refusal");
    QVERIFY(message);
    QVERIFY2(
        message->text().startsWith(QStringLiteral("「表示文字列（１）」の内容は保存できません。")),
        qPrintable(message->text()));
    // Positions count characters from 1: in x, 80, y, A0 the bad ones are the second and the
    // fourth.
    QVERIFY2(
        message->text().contains(QStringLiteral("バイト 80（2 文字目）、A0（4 文字目）があり")),
        qPrintable(message->text()));
    QVERIFY2(
        message->text().contains(QStringLiteral("この欄からそれを消すと、ＯＫで保存できます。")),
        qPrintable(message->text()));
    QCOMPARE(readBytes("data.txt"), dataTxt);

    f.text("Text4")->setText(QStringLiteral("xy"));
    f.ok();
    QVERIFY(!f.open());
    QCOMPARE(readBytes("data.txt"),
             QByteArray("\"/tmp/w.log\",\"gedit\",5,\"xy\",\"\",\"end\",\" -\"\r\n"));
}

void Form3Test::saveFailureKeepsTheWindowAndTheFile_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << true << "ディスクの空きが足りません";
    QTest::newRow("read-only data.txt") << false << "読み取り専用のファイルです";
}

// A save that fails must leave both the file and the settings in memory as they were, and the same
// window must be able to save once the obstacle is gone.
void Form3Test::saveFailureKeepsTheWindowAndTheFile()
{
    QFETCH(bool, fullDisk);
    QFETCH(QString, reason);
    SettingsFixture f;
    f.text("Text1")->setText(QStringLiteral("/tmp/other.log"));
    {
        // By default this signal ends the process when a write passes the file size limit. Setting
        // the default action here means the row passes only if the save itself turns the signal
        // into an ordinary write error.
        const SignalDisposition defaultAction(SIGXFSZ, SIG_DFL);
        // Eight bytes are fewer than the record needs, so the write breaks off part way as on a
        // full disk. The other row sets no limit and takes away the owner's write permission
        // instead.
        const FileSizeLimit limit(fullDisk ? 8 : RLIM_INFINITY);
        const PermissionRestorer readOnly(
            "data.txt", fullDisk ? QFile::ReadOwner | QFile::WriteOwner : QFile::ReadOwner);
        QVERIFY(limit.ok() && readOnly.ok());
        f.ok();
    }

    QVERIFY(f.open());
    auto *message = f.window->findChild<QMessageBox *>("refusal");
    QVERIFY(message);
    QVERIFY2(message->text().contains(QStringLiteral("data.txt を保存できませんでした")),
             qPrintable(message->text()));
    QVERIFY2(message->text().contains(reason), qPrintable(message->text()));
    QCOMPARE(readBytes("data.txt"), stored());
    // Nothing taken: the run goes on as data.txt holds it, whether the user saves again or not.
    QCOMPARE(Settings.CheckFile, QStringLiteral("/tmp/w.log"));
    QCOMPARE(Settings.EditorCommand, QStringLiteral("gedit -/tmp/w.log"));
    QCOMPARE(f.label7(), QString());

    // The limit and the permissions were restored at the end of the block above, so this second ＯＫ
    // succeeds with the text still in the box.
    message->accept();
    f.ok();
    QVERIFY(!f.open());
    QVERIFY(readBytes("data.txt").value_or(QByteArray()).startsWith("\"/tmp/other.log\""));
    QCOMPARE(Settings.CheckFile, QStringLiteral("/tmp/other.log"));
}

void Form3Test::failedSaveThenCancelLeavesTheRunAsItWas()
{
    SettingsFixture f;
    // A copy of the whole record, not only its stored part, because the built EditorCommand is
    // compared too.
    const SettingsRecord before = Settings;
    f.text("Text1")->setText(QStringLiteral("/tmp/other.log"));
    f.text("Text3")->setText(QStringLiteral("kate"));
    f.text("Text2")->setText(QStringLiteral("9"));
    {
        const PermissionRestorer readOnly("data.txt", QFile::ReadOwner);
        QVERIFY(readOnly.ok());
        f.ok();
    }
    QVERIFY(f.open());
    f.cancel();
    QVERIFY(!f.open());
    // The casts limit this comparison to the stored fields; EditorCommand follows by itself.
    QCOMPARE(static_cast<const StoredSettings &>(Settings),
             static_cast<const StoredSettings &>(before));
    QCOMPARE(Settings.EditorCommand, before.EditorCommand);
    QCOMPARE(f.label7(), QString());
}

void Form3Test::aSecondRefusalLeavesOneMessage()
{
    SettingsFixture f;
    f.text("Text2")->setText(QStringLiteral("99999"));
    f.ok();
    // 100000 digits are out of range as well, and quoting them in full would make the message
    // unusably large. It must carry an ellipsis and stay under 1000 characters.
    f.text("Text2")->setText(QString(100000, u'9'));
    f.ok();
    // Searching for all children with this name shows that the second refusal did not stack
    // another message on the first.
    const QList<QMessageBox *> open = f.window->findChildren<QMessageBox *>("refusal");
    QCOMPARE(open.size(), 1);
    // Updated to the second refusal, the typed text shown shortened.
    QVERIFY2(open[0]->text().contains(QChar(0x2026)) && !open[0]->text().contains("「99999」"),
             qPrintable(open[0]->text().left(300)));
    QVERIFY(open[0]->text().size() < 1000);
}

void Form3Test::optionIsMarkedHoweverItIsMarked_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a click") << "click";
    QTest::newRow("Space on it") << "keys";
    QTest::newRow("a screen reader's toggle action") << "toggle";
}

void Form3Test::optionIsMarkedHoweverItIsMarked()
{
    QFETCH(QString, how);
    SettingsFixture f;
    QRadioButton *solidus = f.option("Option3");
    if (how == "click") {
        solidus->click();
    } else if (how == "keys") {
        QTest::keyClick(solidus, Qt::Key_Space);
    } else {
        // A screen reader works through this interface instead of the mouse or keyboard. Its
        // toggle can change the mark without a clicked signal, so the separator must follow the
        // mark itself as well as clicks.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(solidus);
        QVERIFY(accessible && accessible->actionInterface());
        QVERIFY(accessible->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::toggleAction()));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    }
    QVERIFY(solidus->isChecked());
    QCOMPARE(Settings.Separator, QStringLiteral(" /"));
    f.ok();
    QVERIFY(readBytes("data.txt").value_or(QByteArray()).endsWith(",\" /\"\r\n"));
}

void Form3Test::unreadableDataTxtIsNeverOverwritten()
{
    Program program;
    // A folder under this name cannot be read as a file whatever rights the user has, so the start
    // below fails to load it. Saving must then refuse, since it cannot know what it would destroy.
    QVERIFY(QDir().mkdir("data.txt"));
    program.start(); // again, on the folder as it now is
    program.choose("M4");
    Form3 *window = program.settingsWindow();
    QVERIFY(window);
    window->findChild<QLineEdit *>("Text1")->setText(QStringLiteral("/tmp/typed.log"));
    window->findChild<QPushButton *>("Command1")->click();
    QVERIFY(window->isVisible());
    auto *message = window->findChild<QMessageBox *>("refusal");
    QVERIFY(message);
    QVERIFY2(message->text().contains(QStringLiteral("上書きしません")),
             qPrintable(message->text()));
    QVERIFY(QFileInfo(QStringLiteral("data.txt")).isDir());
}

void Form3Test::changeByAnotherProgramIsNotSilentlyUndone_data()
{
    QTest::addColumn<bool>("replaced"); // by rename, as sed -i and most editors save
    QTest::newRow("written in place") << false;
    QTest::newRow("replaced by rename") << true;
}

// Another program writes data.txt after the window was filled. The first ＯＫ must notice, say so
// and write nothing; the user's second ＯＫ counts as consent to overwrite.
void Form3Test::changeByAnotherProgramIsNotSilentlyUndone()
{
    QFETCH(bool, replaced);
    SettingsFixture f;
    const QByteArray theirs = "\"/tmp/theirs.log\",\"vi\",9,\"\",\"\",\"\",\" \"\r\n";
    if (replaced) {
        QVERIFY(writeBytes("data.txt.new", theirs));
        // QFile::rename does not replace an existing file, so the old one is removed first. The
        // name then leads to a different file, which a check on a still open handle or on the old
        // file alone would miss.
        QVERIFY(QFile::remove("data.txt") && QFile::rename("data.txt.new", "data.txt"));
    } else {
        // The same file is emptied and rewritten. The end of this block closes it and flushes the
        // buffered bytes, so ＯＫ below meets the complete new record.
        QFile file("data.txt");
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(0) && file.write(theirs) == theirs.size());
    }
    f.text("Text1")->setText(QStringLiteral("/tmp/mine.log"));
    f.ok();
    QVERIFY(f.open());
    auto *message = f.window->findChild<QMessageBox *>("refusal");
    QVERIFY(message);
    QVERIFY2(message->text().contains(QStringLiteral("ほかのプログラムによって変更されました")),
             qPrintable(message->text()));
    QCOMPARE(readBytes("data.txt"), theirs);
    QCOMPARE(Settings.CheckFile, QStringLiteral("/tmp/w.log"));

    // Said once: the next ＯＫ writes over it.
    f.ok();
    QVERIFY(!f.open());
    QVERIFY(readBytes("data.txt").value_or(QByteArray()).startsWith("\"/tmp/mine.log\""));
}

void Form3Test::focusAndTabOrder()
{
    SettingsFixture f;
    // Focus and key handling need the active window, hence the wait before focusWidget() is read.
    activate(f.window);
    QVERIFY(QTest::qWaitForWindowActive(f.window));
    QCOMPARE(QApplication::focusWidget(), f.text("Text1"));

    QStringList visited;
    // Each Tab goes to whichever widget has the focus by then. Nine presses pass the eight other
    // stops and return to Text1, which proves that the order is a closed ring.
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    // The option group takes one stop, at its marked button.
    QCOMPARE(visited, (QStringList{"Text2", "Text3", "Text4", "Text5", "Text6", "Option1",
                                   "Command1", "Command2", "Text1"}));
}

void Form3Test::enterAndEscapeDoNothing()
{
    SettingsFixture f;
    activate(f.window);
    QVERIFY(QTest::qWaitForWindowActive(f.window));
    f.text("Text1")->setText(QStringLiteral("/tmp/typed.log"));
    // In an ordinary QDialog, Enter presses the default button and Escape closes the dialog. Here
    // either would save or discard half-typed settings by accident, so the keys must do nothing in
    // a text box.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(f.text("Text1"), key);
    QVERIFY(f.open());
    QCOMPARE(readBytes("data.txt"), stored());
    QCOMPARE(f.text("Text1")->text(), QStringLiteral("/tmp/typed.log"));

    // On a focused button Enter does press it.
    auto *cancel = f.window->findChild<QPushButton *>("Command2");
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    QVERIFY(!f.open());
}

void Form3Test::onlyAnAnswerSeeingEveryArgumentAllowsTheEditor_data()
{
    QTest::addColumn<bool>("fixedFirst"); // no one else may write data.txt by the time of ＯＫ
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("はい, data.txt now the user's alone") << true << true << true;
    QTest::newRow("いいえ") << true << false << false;
    // No question appears in this row, so the test returns before the value of yes is used.
    QTest::newRow("others may still write data.txt: no question") << false << true << false;
}

// Distrust found at start-up lasts until the user says はい to a question that shows the full
// command, and that question is asked only if data.txt can no longer be written by others.
void Form3Test::onlyAnAnswerSeeingEveryArgumentAllowsTheEditor()
{
    QFETCH(bool, fixedFirst);
    QFETCH(bool, yes);
    QFETCH(bool, allowed);
    Program program;
    // Others may write data.txt at start-up: its editor is refused.
    QVERIFY(writeBytes("data.txt", stored()));
    // Must come before start(), which judges the permissions as it reads the file. The later chmod
    // to 0644 does not lift the refusal by itself.
    QCOMPARE(::chmod("data.txt", 0666), 0);
    program.start();
    QVERIFY(untrustedEditorReason());
    if (fixedFirst)
        QCOMPARE(::chmod("data.txt", 0644), 0);

    program.choose("M4");
    Form3 *window = program.settingsWindow();
    // A payload far from the program's name, which an elided line would hide.
    const QString blanks(300, u' ');
    // The quoted part is one argument, and the runs of 300 blanks only separate. With the stored
    // separator and file the command splits into sh, -c, echo pwned, -x and -/tmp/w.log, the lines
    // expected below.
    child<QLineEdit>(window, "Text3")->setText("sh" + blanks + "-c \"echo pwned\"" + blanks + "-x");
    child<QPushButton>(window, "Command1")->click();
    QVERIFY(untrustedEditorReason()); // saving alone lifts nothing
    if (!fixedFirst) {
        // はい could not lift it: the question is not asked, and 確認 says why.
        QVERIFY(!program.form->findChild<QMessageBox *>("allowEditor"));
        const QString reason = untrustedEditorReason().value_or(QString());
        QVERIFY2(reason.contains(QStringLiteral("chmod o-w data.txt")), qPrintable(reason));
        return;
    }
    // The question belongs to the main window, since the settings window closes once the save is
    // done.
    auto *ask = child<QMessageBox>(program.form.get(), "allowEditor");
    QCOMPARE(ask->textFormat(), Qt::PlainText);
    // Zero-width spaces in the message only offer places to wrap long text; without them each line
    // can be compared exactly.
    const QStringList lines = ask->text().remove(QChar(0x200B)).split(u'\n');
    // The question must show the full path found through PATH, not the bare name typed, so the
    // user sees which program would run.
    const QString sh = QStandardPaths::findExecutable("sh");
    for (const QString &line :
         {"プログラム: 「" + sh + "」", QStringLiteral("引数 1: 「-c」"),
          QStringLiteral("引数 2: 「echo pwned」"), QStringLiteral("引数 3: 「-x」"),
          QStringLiteral("引数 4: 「-/tmp/w.log」")})
        QVERIFY2(lines.contains(line), qPrintable(ask->text()));
    QVERIFY2(!ask->text().contains(QChar(0x2026)), qPrintable(ask->text())); // nothing elided
    QPushButton *answer = nullptr;
    const QList<QAbstractButton *> buttons = ask->buttons();
    // Picks the button for this row and checks on the way that いいえ is the default, so that a hasty
    // Enter allows nothing.
    for (QAbstractButton *button : buttons) {
        if (button->text() == QStringLiteral("いいえ"))
            QCOMPARE(ask->defaultButton(), button);
        if (button->text() == (yes ? QStringLiteral("はい") : QStringLiteral("いいえ")))
            answer = qobject_cast<QPushButton *>(button);
    }
    QVERIFY(answer);
    answer->click();
    QCOMPARE(!untrustedEditorReason(), allowed);
    if (yes && !allowed)
        QVERIFY(program.form->findChild<QMessageBox *>("allowEditorRefused"));
}

void Form3Test::questionOnALongCommandShowsABoundedPart()
{
    // Others could write data.txt at start-up, no longer: ＯＫ asks about the program, whose
    // arguments are many and long.
    Program program;
    QVERIFY(writeBytes("data.txt", stored()));
    QCOMPARE(::chmod("data.txt", 0666), 0);
    program.start();
    QCOMPARE(::chmod("data.txt", 0644), 0);
    program.choose("M4");
    Form3 *window = program.settingsWindow();
    // Long but still accepted: 36018 characters and 3003 arguments with the file, below the sizes
    // that the next test shows being refused. So the question does appear, and its own shortening
    // is what gets tested.
    child<QLineEdit>(window, "Text3")
        ->setText("sh " + QString(30000, u'x') + " -c" + QString(" a").repeated(3000));
    child<QPushButton>(window, "Command1")->click();
    auto *ask = child<QMessageBox>(program.form.get(), "allowEditor");
    const QString text = ask->text().remove(QChar(0x200B));
    // The allowance of 3000 covers the fixed wording around the command. The point is that the
    // text does not grow with the 36018 characters of the command.
    QVERIFY2(text.size() < platform::kMostCharactersShown + 3000,
             qPrintable(QString::number(text.size())));
    QVERIFY2(text.contains(QStringLiteral("30000 文字のうち最初の")), qPrintable(text.left(300)));
    // 3000 a, -c and the file, after the long argument and what fits the room it leaves.
    QVERIFY2(text.contains(QStringLiteral("ほかに引数が 3002 個あります")),
             qPrintable(text.right(300)));
}

// The limits apply to the command as it would be started, so the counts include the separator and
// the watched file: 5000 a and the file make 5001 arguments; 3 + 200000 + 2 + 10 characters make
// 200015.
void Form3Test::tooLongACommandIsRefusedAtOk_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("othersMayWrite"); // data.txt at start-up; ＯＫ would then ask
    QTest::addColumn<QString>("named");
    const QString manyArguments = "sh" + QString(" a").repeated(5000);
    QTest::newRow("5000 arguments, data.txt the user's")
        << "Text3" << manyArguments << false << "引数 5001 個"; // and the file
    QTest::newRow("5000 arguments, data.txt that others may write")
        << "Text3" << manyArguments << true << "引数 5001 個"; // and the file
    QTest::newRow("200 000 characters of editor")
        << "Text3"
        << "sh " + QString(200000, u'x') << true
        << "200015 文字"; // with the separator and the file
    // The editor stays gedit here; the watched file's name alone makes the command too long.
    QTest::newRow("the watched file's name counts too")
        << "Text1" << QString(70000, u'w') << true << "文字";
}

// The length is checked before anything is saved or asked: no question appears, the window stays
// open, and neither Settings nor data.txt changes, whether or not others may write the file.
void Form3Test::tooLongACommandIsRefusedAtOk()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(bool, othersMayWrite);
    QFETCH(QString, named);
    Program program;
    QVERIFY(writeBytes("data.txt", stored()));
    if (othersMayWrite)
        QCOMPARE(::chmod("data.txt", 0666), 0);
    program.start();
    const StoredSettings before = Settings;
    program.choose("M4");
    Form3 *window = program.settingsWindow();
    child<QLineEdit>(window, qPrintable(box))->setText(typed);
    child<QPushButton>(window, "Command1")->click();

    auto *message = window->findChild<QMessageBox *>("refusal");
    QVERIFY(message);
    QVERIFY2(message->text().contains(QStringLiteral("長すぎます")) &&
                 message->text().contains(named),
             qPrintable(message->text()));
    QVERIFY(window->isVisible());
    QVERIFY(!program.form->findChild<QMessageBox *>("allowEditor"));
    QCOMPARE(Settings, before);
    QCOMPARE(readBytes("data.txt"), stored());
}

void Form3Test::aStalledSaveHoldsNothingUp_data()
{
    QTest::addColumn<bool>("saves");
    QTest::newRow("the save answers: the settings are taken then") << true;
    QTest::newRow("the save fails: said, nothing taken") << false;
}

// The save has to run off the GUI thread, as the save function given here blocks until the test
// releases it. While it waits the main window must stay usable, and its outcome is applied only
// when it arrives.
void Form3Test::aStalledSaveHoldsNothingUp()
{
    QFETCH(bool, saves);
    Program program(stored());
    // The share answers only when the test says.
    auto answer = std::make_shared<QSemaphore>();
    // The lambda holds its own share of the semaphore, so the semaphore lasts as long as the save
    // function does. acquire() blocks because the count starts at zero.
    const auto stalled = [answer, saves](const StoredSettings &record) {
        answer->acquire();
        Form3::SaveOutcome outcome;
        outcome.status = saves ? SaveSettings(record, &outcome.unstorable)
                               : Status::failure(QStringLiteral("ディスクがいっぱいです"));
        return outcome;
    };
    // The window is built by hand to pass in the stalled save, so the state that choosing M4 would
    // set is set here.
    program.form->SetCommandState(CommandState::Configuring);
    auto *window =
        new Form3(program.form.get(), child<QLabel>(program.form.get(), "Label7"), stalled);
    window->show();
    child<QLineEdit>(window, "Text4")->setText(QStringLiteral("新しい"));
    child<QLineEdit>(window, "Text2")->setText(QStringLiteral("7分"));
    auto *ok = child<QPushButton>(window, "Command1");
    QElapsedTimer pressed;
    pressed.start();
    ok->click();
    // Were the save run inside the click, it would wait for a release that comes only further
    // down, and the test would hang here.
    QVERIFY2(pressed.elapsed() < 1000, qPrintable(QString::number(pressed.elapsed())));

    // Saving: the window stays and says so; nothing is taken yet; the main window works.
    QVERIFY(window->isVisible());
    QCOMPARE(ok->text(), QStringLiteral("保存中…"));
    QVERIFY(!ok->isEnabled());
    QVERIFY(!child<QPushButton>(window, "Command2")->isEnabled());
    // A close request during the save must be ignored, or the outcome would have no window left to
    // report to.
    window->close();
    QVERIFY(window->isVisible());
    QCOMPARE(Settings.DisplayText1, QStringLiteral("検査"));
    QCOMPARE(program.label("Label7"), QString());
    // Start works on the old settings while the save is pending, and writes their interval, 5,
    // into the label. That is why the failing row finds "5" there at the end.
    program.choose("M5");
    QCOMPARE(program.form->commandState(), CommandState::Running);
    QCOMPARE(readBytes(program.path("data.txt")), stored());

    answer->release();
    // The window may be deleted once it closes, and the wait below runs the event loop in which
    // that happens. The guarded pointer then turns null instead of dangling.
    const QPointer<Form3> guard(window);
    if (saves) {
        // The wait processes events, which the outcome needs to get back to the window. Settings,
        // label and file are compared only after the window has gone.
        QTRY_VERIFY(!guard || !guard->isVisible());
        QCOMPARE(Settings.DisplayText1, QStringLiteral("新しい"));
        QCOMPARE(Settings.IntervalMinutes, qint16(7));
        QCOMPARE(program.label("Label7"), QStringLiteral("7分"));
        QVERIFY(readBytes(program.path("data.txt")).value_or(QByteArray()).contains(",7,"));
    } else {
        QTRY_VERIFY(window->findChild<QMessageBox *>("refusal"));
        QVERIFY(window->findChild<QMessageBox *>("refusal")->text().contains(
            QStringLiteral("ディスクがいっぱいです")));
        QVERIFY(window->isVisible());
        // After a failure the button gets back its caption and is enabled again, so the user can
        // retry from the same window.
        QCOMPARE(ok->text(), QStringLiteral("ＯＫ"));
        QVERIFY(ok->isEnabled());
        QCOMPARE(Settings.DisplayText1, QStringLiteral("検査"));
        QCOMPARE(program.label("Label7"), QStringLiteral("5"));
        QCOMPARE(readBytes(program.path("data.txt")), stored());
    }
}

QTEST_MAIN(Form3Test)
#include "tst_form3.moc"
