// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The alert window: what it shows, its keys, and the editor it starts.
#include "alert/form2.h"
#include "alert/presentation.h"
#include "alert_fixture.h"
#include "monitor/form1.h"
#include "program.h"
#include "widgets/application.h"
#include "widgets/push_button.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <unistd.h>

using namespace korrivel;
using namespace korrivel::testing;

namespace {

void press(QWidget *target, Qt::Key key, QEvent::Type type = QEvent::KeyPress, bool repeat = false)
{
    QKeyEvent event(type, key, Qt::NoModifier,
                    key == Qt::Key_Space ? QStringLiteral(" ") : QString(), repeat);
    QApplication::sendEvent(target, &event);
}

// The alert comes up while another program has the focus and, as Wayland compositors do, the
// desktop hands it the keyboard (the offscreen platform does).
Form2 *raiseIntoTheKeyboard(AlertFixture &fixture)
{
    Form2 *alert = fixture.raise(AlertFixture::Focus::Elsewhere);
    if (!alert || !QTest::qWaitForWindowActive(alert))
        return nullptr;
    return alert;
}

// Lets the second without keys pass at once: the guard's timer goes off now.
void elapsePause(Form2 *alert)
{
    auto *pause = alert->findChild<QTimer *>("keyGuardPause");
    if (!pause || !pause->isActive())
        qFatal("the alert is not waiting for a pause in typing");
    QTimerEvent due(pause->timerId());
    QCoreApplication::sendEvent(pause, &due);
}

// Keeps each launch asked for unanswered until the test answers it, as a launch held up by a
// stalled share is.
class HeldLauncher final : public platform::Launcher
{
public:
    void launch(const platform::LaunchRequest &request, const Answer &answer) override
    {
        requests.append(request);
        m_answers.append(answer);
    }
    void answer(int index, const Status &status) const { m_answers.at(index)(status); }
    QList<platform::LaunchRequest> requests;

private:
    QList<Answer> m_answers;
};

} // namespace

class Form2Test : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { widgets::bootstrapApplication(); }
    void showsTheTextsBetweenStars();
    void focusAndKeys();
    void showingAgainKeepsTheTexts();
    void confirmLaunchesTheEditor_data();
    void confirmLaunchesTheEditor();
    void confirmTwiceStartsTwoEditors();
    void confirmIsTakenAtOnceAndAnsweredLater();
    void confirmOnAStalledShareHoldsUpNoWindow_data();
    void confirmOnAStalledShareHoldsUpNoWindow();
    void failedLaunchIsReported_data();
    void failedLaunchIsReported();
    void heldEnterStartsOneEditor();
    void alertTakesTheFocusOnlyFromThisProgram_data();
    void alertTakesTheFocusOnlyFromThisProgram();
    void typingMeantElsewherePressesNothing_data();
    void typingMeantElsewherePressesNothing();
    void keyHeldFromBeforeDoesNothing_data();
    void keyHeldFromBeforeDoesNothing();
    void desktopHearsOfTheAlertOpenedWithoutTheFocus();
    void longEditorTextGivesASmallMessageAtOnce();
    void keyHeldAcrossTheOpeningOpensNothing_data();
    void keyHeldAcrossTheOpeningOpensNothing();
    void keyDownAsTheAlertGetsTheKeyboardHoldsItUntilLetGo();
    void dismissingByKeyAfterAPauseTakesAHeldKey_data();
    void dismissingByKeyAfterAPauseTakesAHeldKey();
    void alertStaysAboveUntilTheUserTurnsToIt_data();
    void alertStaysAboveUntilTheUserTurnsToIt();
    void buttonsAreDrawnInactiveWhileKeysAreHeld();
    void screenReaderActsAtOnce_data();
    void screenReaderActsAtOnce();
    void alertComesUpAsThePlatformAllows_data();
    void alertComesUpAsThePlatformAllows();
    void desktopIsAskedForAttentionOnlyWithoutTheFocus();
    void pickedNoticeBringsTheAlertWithItsTokenAndLeavesNoneBehind();
};

void Form2Test::showsTheTextsBetweenStars()
{
    AlertFixture fixture;
    Form2 *alert = fixture.raise();
    QVERIFY(alert);
    QVERIFY(alert->isVisible());
    QCOMPARE(alert->windowTitle(), QStringLiteral("Caution"));
    // No icon of its own, not even the main window's that Qt would pass on.
    QVERIFY(alert->windowIcon().isNull());
    QVERIFY(alert->windowHandle()->icon().isNull());
    QCOMPARE(alert->size(), QSize(539, 441));
    QCOMPARE(alert->findChild<QLabel *>("Label1")->text(), QStringLiteral("ログが更新されました"));
    QCOMPARE(alert->findChild<QLabel *>("Label2")->text(), QString());
    QCOMPARE(alert->findChild<QLabel *>("Label3")->text(), QStringLiteral("確認してください"));
    for (const char *name : {"Label4", "Label5", "Label6"}) {
        auto *stars = alert->findChild<QLabel *>(name);
        QCOMPARE(stars->text(), QString(16, QChar(0x2605)));
        QCOMPARE(stars->geometry().width(), 521);
    }
    QCOMPARE(alert->findChild<QLabel *>("Label1")->geometry(), QRect(24, 88, 425, 33));
    QCOMPARE(alert->findChild<QLabel *>("Label2")->geometry(), QRect(64, 144, 425, 33));
    QCOMPARE(alert->findChild<QLabel *>("Label3")->geometry(), QRect(88, 200, 425, 33));
    QCOMPARE(QFontInfo(alert->findChild<QLabel *>("Label1")->font()).family(),
             QStringLiteral("IPAMincho"));
    QCOMPARE(alert->findChild<QPushButton *>("Command1")->text(), QStringLiteral("確認"));
    QCOMPARE(alert->findChild<QPushButton *>("Command2")->text(), QStringLiteral("終了"));
}

void Form2Test::focusAndKeys()
{
    AlertFixture fixture(QStringLiteral("/bin/true"));
    fixture.launches.startsProcesses = false;
    Form2 *alert = fixture.raise(AlertFixture::Focus::Ours);
    QVERIFY(alert);
    auto *confirm = alert->findChild<QPushButton *>("Command1");
    auto *dismiss = alert->findChild<QPushButton *>("Command2");
    QCOMPARE(alert->focusWidget(), confirm);
    QCOMPARE(confirm->nextInFocusChain(), dismiss);
    QVERIFY(!confirm->isDefault() && !dismiss->isDefault());
    const QList<QLabel *> labels = alert->findChildren<QLabel *>();
    for (QLabel *label : labels)
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);

    // Esc is no cancel button: the alert stays.
    QTest::keyClick(alert->focusWidget(), Qt::Key_Escape);
    QVERIFY(alert->isVisible());

    // A key pressed right after the alert opens presses 確認.
    QTest::keyClick(alert->focusWidget(), Qt::Key_Return);
    QCOMPARE(fixture.launches.plans.size(), 1);
    QVERIFY(alert->isVisible());
    QVERIFY(!fixture.ticking());

    QTest::keyClick(alert->focusWidget(), Qt::Key_Space);
    QCOMPARE(fixture.launches.plans.size(), 2);

    // Space on the focused 終了 resumes the watch and closes the alert.
    dismiss->setFocus();
    QTest::keyClick(dismiss, Qt::Key_Space);
    QVERIFY(fixture.ticking());
    QVERIFY(!alert->isVisible());
}

void Form2Test::showingAgainKeepsTheTexts()
{
    AlertFixture fixture;
    Form2 *alert = fixture.raise();
    QVERIFY(alert);
    Settings.DisplayText1 = QStringLiteral("新しい文");

    alert->setWindowState(Qt::WindowMinimized); // the user put it away

    // Pause and Restart while the alert is open, then another change.
    fixture.choose("M2");
    fixture.choose("M1");
    QVERIFY(fixture.ticking());
    QVERIFY(writeBytes(Settings.CheckFile, "different length"));
    fixture.tick(60);
    QCOMPARE(fixture.form->findChildren<Form2 *>().size(), 1);
    QCOMPARE(fixture.form->findChild<Form2 *>(), alert);
    QCOMPARE(alert->findChild<QLabel *>("Label1")->text(), QStringLiteral("ログが更新されました"));
    QVERIFY(!(alert->windowState() & Qt::WindowMinimized));
}

void Form2Test::confirmLaunchesTheEditor_data()
{
    QTest::addColumn<QString>("editorPath"); // relative to the test folder
    QTest::addColumn<QString>("editorArguments");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("checkFile");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("blank separator") << "ed/fake-ed"
                                     << ""
                                     << " "
                                     << "watched.log" << QStringList{"[watched.log]"};
    QTest::newRow("hyphen separator") << "ed/fake-ed"
                                      << ""
                                      << " -"
                                      << "watched.log" << QStringList{"[-watched.log]"};
    QTest::newRow("solidus separator") << "ed/fake-ed"
                                       << ""
                                       << " /"
                                       << "watched.log" << QStringList{"[/watched.log]"};
    QTest::newRow("editor path with spaces, typed unquoted, with arguments of its own")
        << "my editors/fake ed"
        << " --line 1"
        << " "
        << "watched.log" << QStringList{"[--line]", "[1]", "[watched.log]"};
    QTest::newRow("file name with shell characters reaches the editor as text")
        << "ed/fake-ed"
        << ""
        << " "
        << "a;touch pwned|b&$(touch pwned2)`touch pwned3`\"'.log"
        << QStringList{"[a;touch pwned|b&$(touch pwned2)`touch pwned3`\"'.log]"};
}

void Form2Test::confirmLaunchesTheEditor()
{
    QFETCH(QString, editorPath);
    QFETCH(QString, editorArguments);
    QFETCH(QString, separator);
    QFETCH(QString, checkFile);
    QFETCH(QStringList, arguments);

    AlertFixture fixture(QString(), separator, checkFile);
    const QString absoluteEditor = fixture.dir() + "/" + editorPath;
    QVERIFY(installScript(absoluteEditor, kFakeEditor));
    Settings.Editor = absoluteEditor + editorArguments;
    ComposeEditorCommand();

    Form2 *alert = fixture.raise();
    QVERIFY(alert);
    alert->findChild<QPushButton *>("Command1")->click();
    const QString recordDir = QFileInfo(absoluteEditor).path();
    QTRY_COMPARE(calls(recordDir), QStringList{"call"} + arguments);
    QVERIFY(alert->isVisible());
    QVERIFY(!fixture.ticking());
    for (const char *name : {"pwned", "pwned2", "pwned3"})
        QVERIFY2(!QFile::exists(fixture.dir() + "/" + name), name);
}

void Form2Test::confirmTwiceStartsTwoEditors()
{
    AlertFixture fixture(QStringLiteral("/bin/true"));
    fixture.launches.startsProcesses = false;
    Form2 *alert = fixture.raise();
    QVERIFY(alert);
    auto *confirm = alert->findChild<QPushButton *>("Command1");
    confirm->click();
    confirm->click();
    QCOMPARE(fixture.launches.plans.size(), 2);
    for (const platform::LaunchPlan &plan : std::as_const(fixture.launches.plans))
        QCOMPARE(plan.arguments, QStringList{"watched.log"});
    QVERIFY(alert->isVisible());
}

void Form2Test::confirmIsTakenAtOnceAndAnsweredLater()
{
    AlertFixture fixture(QStringLiteral("/bin/true"));
    QVERIFY(fixture.takeFocus(AlertFixture::Focus::Ours));
    QVERIFY(writeBytes(Settings.CheckFile, "a"));
    fixture.choose("M5");
    HeldLauncher held;
    Form2 *alert = ShowAlert(fixture.form.get(), [] {}, {held, *fixture.notices, fixture.windows});
    auto *confirm = alert->findChild<QPushButton *>("Command1");
    QCOMPARE(alert->cursor().shape(), Qt::ArrowCursor);

    // Pressed twice while the first launch is held up: two editors are asked for, and the
    // pointer shows the presses were taken.
    confirm->click();
    QCOMPARE(alert->cursor().shape(), Qt::BusyCursor);
    Settings.Editor = QStringLiteral("/bin/false"); // ＯＫ in the settings window meanwhile
    ComposeEditorCommand();
    confirm->click();
    QCOMPARE(held.requests.size(), 2);
    QCOMPARE(held.requests[0].commandLine, QStringLiteral("/bin/true watched.log"));
    QCOMPARE(held.requests[1].commandLine, QStringLiteral("/bin/false watched.log"));
    QVERIFY(!alert->findChild<QMessageBox *>("launchFailure"));

    // A failure is said when it comes, naming the command that failed.
    held.answer(0, Status::failure(QStringLiteral("share gone")));
    auto *box = alert->findChild<QMessageBox *>("launchFailure");
    QVERIFY(box);
    QVERIFY2(box->text().contains(QStringLiteral("/bin/true watched.log")) &&
                 box->text().contains(QStringLiteral("share gone")),
             qPrintable(box->text()));
    QCOMPARE(alert->cursor().shape(), Qt::BusyCursor); // the second is still on its way
    held.answer(1, Status::success());
    QCOMPARE(alert->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(alert->isVisible());

    // A failure that comes after the alert has closed, or gone, is said over the main window.
    confirm->click();
    confirm->click();
    alert->findChild<QPushButton *>("Command2")->click();
    held.answer(2, Status::failure(QStringLiteral("closed")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!fixture.alert());
    held.answer(3, Status::failure(QStringLiteral("gone")));
    const QList<QMessageBox *> late =
        fixture.form->findChildren<QMessageBox *>("launchFailure", Qt::FindDirectChildrenOnly);
    QCOMPARE(late.size(), 1); // one message, updated to the last
    QVERIFY2(late.front()->isVisible() && late.front()->text().contains(QStringLiteral("gone")),
             qPrintable(late.front()->text()));
}

void Form2Test::confirmOnAStalledShareHoldsUpNoWindow_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("statMilliseconds"); // each stat of the editor
    QTest::newRow("the editor starts once the share answers") << "started" << 3000;
    QTest::newRow("Exit still ends the program at once") << "exit" << 10000;
}

void Form2Test::confirmOnAStalledShareHoldsUpNoWindow()
{
    // The program itself under strace, every stat and access of the editor's path slowed as on
    // a share whose server stalls.
    QFETCH(QString, mode);
    QFETCH(int, statMilliseconds);
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty() || QProcess::execute(strace, {"-o", "/dev/null", "true"}) != 0)
        QSKIP("needs strace that may trace here");
    const TempCwd cwd;
    const QString editor = cwd.filePath(QStringLiteral("share/ed"));
    QVERIFY(installScript(editor, "#!/bin/sh\necho ran > started.txt\n"));
    const QString calls = QStringLiteral("%%stat,access,faccessat,faccessat2");
    // LeakSanitizer cannot work in a traced process and would fail it at its exit.
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":detect_leaks=0");
    QProcess program;
    program.start(
        "env",
        {"ASAN_OPTIONS=" + asan, strace, "-f", "-qq", "-o", "/dev/null", "-P", editor, "-e",
         "trace=" + calls, "-e",
         QStringLiteral("inject=%1:delay_enter=%2").arg(calls).arg(qint64(statMilliseconds) * 1000),
         QStringLiteral(STALLED_EDITOR_HELPER), editor, mode});
    QVERIFY(program.waitForStarted());
    if (mode == "started") {
        QVERIFY(program.waitForFinished(60000));
        const QString said = QString::fromUtf8(program.readAllStandardOutput()).trimmed();
        QCOMPARE(program.exitCode(), 0);
        const QStringList words = said.split(u' ');
        // The windows went on answering, and the editor started once the share answered.
        QVERIFY2(words.size() == 4 && words[1].toInt() < 1500, qPrintable(said));
        QVERIFY2(words[3].toInt() >= statMilliseconds, qPrintable(said));
        QCOMPARE(readBytes("started.txt"), QByteArray("ran\n"));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 60000);
    const QString said = QString::fromUtf8(program.readLine()).trimmed();
    const QStringList words = said.split(u' ');
    QVERIFY2(words.size() == 4 && words[1].toInt() < 1500, qPrintable(said));
    // Exit chosen: the window thread ends at once, though a stat of the launch still waits
    // (strace holds that thread stopped until its delay is over; a share's stat would be killed).
    const QString stat = QStringLiteral("/proc/%1/stat").arg(words[3]);
    const auto ended = [&stat] {
        const std::optional<QByteArray> bytes = readBytes(stat);
        if (!bytes)
            return true;
        const qsizetype close = bytes->lastIndexOf(") ");
        return close > 0 && (bytes->mid(close + 2, 1) == "Z" || bytes->mid(close + 2, 1) == "X");
    };
    QTRY_VERIFY_WITH_TIMEOUT(ended(), 1500);
    if (program.state() != QProcess::NotRunning) {
        program.kill(); // strace, which lets the held thread go
        QVERIFY(program.waitForFinished(30000));
    }
}

void Form2Test::failedLaunchIsReported_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<bool>("install");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty editor") << "" << false << false << QByteArray();
    QTest::newRow("no such program") << "/no/such/editor" << false << false << QByteArray();
    QTest::newRow("not executable") << "ed/fake-ed" << true << false << QByteArray(kFakeEditor);
    QTest::newRow("interpreter missing")
        << "ed/fake-ed" << true << true << QByteArray("#!/no/such/interpreter\n");
    QTest::newRow("unbalanced quote") << "\"/opt/my ed" << false << false << QByteArray();
}

void Form2Test::failedLaunchIsReported()
{
    QFETCH(QString, editor);
    QFETCH(bool, install);
    QFETCH(bool, executable);
    QFETCH(QByteArray, body);
    AlertFixture fixture;
    if (install) {
        QVERIFY(installScript(fixture.dir() + "/" + editor, body, executable));
        editor = fixture.dir() + "/" + editor;
    }
    Settings.Editor = editor;
    ComposeEditorCommand();
    Form2 *alert = fixture.raise();
    QVERIFY(alert);
    alert->findChild<QPushButton *>("Command1")->click();

    auto *box = alert->findChild<QMessageBox *>("launchFailure");
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QVERIFY2(box->text().contains(Settings.EditorCommand), qPrintable(box->text()));
    QVERIFY(box->text().contains(QStringLiteral("起動できませんでした")));
    // The reason says what is wrong; only an empty editor is "not set".
    QCOMPARE(box->text().contains(QStringLiteral("設定されていません")), editor.isEmpty());
    if (editor.startsWith(u'"'))
        QVERIFY2(box->text().contains(QStringLiteral("引用符")), qPrintable(box->text()));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QVERIFY(alert->isVisible());
    QVERIFY(!fixture.ticking());
    box->accept();
    QVERIFY(alert->isVisible());
}

void Form2Test::heldEnterStartsOneEditor()
{
    AlertFixture fixture(QStringLiteral("/bin/true"));
    fixture.launches.startsProcesses = false;
    Form2 *alert = fixture.raise(AlertFixture::Focus::Ours);
    QVERIFY(alert);
    QWidget *confirm = alert->findChild<QPushButton *>("Command1");
    // A held key: one press, then the presses the keyboard repeats, then one release.
    for (int i = 0; i < 20; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                        /*autorep=*/i > 0);
        QApplication::sendEvent(confirm, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(confirm, &release);
    QCOMPARE(fixture.launches.plans.size(), 1);
}

void Form2Test::alertTakesTheFocusOnlyFromThisProgram_data()
{
    QTest::addColumn<bool>("ourFocus");
    QTest::newRow("this program holds the focus") << true;
    QTest::newRow("another program holds the focus") << false;
}

void Form2Test::alertTakesTheFocusOnlyFromThisProgram()
{
    QFETCH(bool, ourFocus);
    AlertFixture fixture;
    Form2 *alert =
        fixture.raise(ourFocus ? AlertFixture::Focus::Ours : AlertFixture::Focus::Elsewhere);
    QVERIFY(alert);
    QVERIFY(QTest::qWaitForWindowExposed(alert));
    QCOMPARE(alert->testAttribute(Qt::WA_ShowWithoutActivating), !ourFocus);
    if (ourFocus) {
        QVERIFY(QTest::qWaitForWindowActive(alert));
        QCOMPARE(QApplication::focusWidget(), alert->findChild<QPushButton *>("Command1"));
    }
    // Whether the desktop then keeps the focus where it was is the window manager's part;
    // tools/check-desktop.sh shows it under real ones (the offscreen platform activates every
    // window it shows).
}

enum class Comes
{
    Never,        // the user goes on typing into the other program
    PointerPress, // a click inside the alert
    Pause,        // a second without keys
    NoticePicked, // the desktop's notice of the alert
};

void Form2Test::typingMeantElsewherePressesNothing_data()
{
    QTest::addColumn<Comes>("comes");
    QTest::newRow("typing goes on") << Comes::Never;
    QTest::newRow("then a pointer press inside the alert") << Comes::PointerPress;
    QTest::newRow("then a pause in typing") << Comes::Pause;
    QTest::newRow("then the desktop's notice is picked") << Comes::NoticePicked;
}

void Form2Test::typingMeantElsewherePressesNothing()
{
    QFETCH(Comes, comes);
    AlertFixture fixture(QStringLiteral("/bin/true"));
    fixture.launches.startsProcesses = false;
    Form2 *alert = raiseIntoTheKeyboard(fixture);
    QVERIFY(alert);
    auto *confirm = alert->findChild<QPushButton *>("Command1");
    auto *dismiss = alert->findChild<QPushButton *>("Command2");

    // Lines typed into a terminal: words, spaces, Return, a Tab; the alert has the keyboard.
    for (Qt::Key key :
         {Qt::Key_A, Qt::Key_Space, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Enter, Qt::Key_Space}) {
        press(alert->focusWidget(), key);
        press(alert->focusWidget(), key, QEvent::KeyRelease);
    }
    QCOMPARE(fixture.launches.plans.size(), 0);
    QCOMPARE(alert->focusWidget(), confirm);
    QVERIFY(alert->isVisible());
    QVERIFY(!fixture.ticking());
    QVERIFY(!confirm->isDown());

    switch (comes) {
    case Comes::Never:
        return;
    case Comes::PointerPress:
        QTest::mouseClick(alert->findChild<QLabel *>("Label2"), Qt::LeftButton);
        break;
    case Comes::Pause:
        elapsePause(alert);
        break;
    case Comes::NoticePicked:
        fixture.notices->pick();
        break;
    }
    QCOMPARE(fixture.launches.plans.size(), 0); // coming to the alert presses nothing itself
    press(confirm, Qt::Key_Return);
    QCOMPARE(fixture.launches.plans.size(), 1);
    press(confirm, Qt::Key_Tab);
    QCOMPARE(alert->focusWidget(), dismiss);
}

void Form2Test::keyHeldFromBeforeDoesNothing_data()
{
    QTest::addColumn<AlertFixture::Focus>("focus");
    QTest::newRow("opened with this program's focus") << AlertFixture::Focus::Ours;
    QTest::newRow("opened without the focus, then a pause") << AlertFixture::Focus::Elsewhere;
}

void Form2Test::keyHeldFromBeforeDoesNothing()
{
    QFETCH(AlertFixture::Focus, focus);
    AlertFixture fixture(QStringLiteral("/bin/true"));
    fixture.launches.startsProcesses = false;
    Form2 *alert = fixture.raise(focus);
    QVERIFY(alert);
    auto *confirm = alert->findChild<QPushButton *>("Command1");
    if (focus == AlertFixture::Focus::Elsewhere) {
        QVERIFY(QTest::qWaitForWindowActive(alert));
        press(confirm, Qt::Key_Space); // held down while the alert still waits
        elapsePause(alert);
    }
    // The key held since before repeats, then is let go.
    press(confirm, Qt::Key_Space, QEvent::KeyPress, /*repeat=*/true);
    press(confirm, Qt::Key_Space, QEvent::KeyRelease);
    QCOMPARE(fixture.launches.plans.size(), 0);
    QVERIFY(!confirm->isDown());
    // A key pressed and let go now presses 確認.
    press(confirm, Qt::Key_Space);
    press(confirm, Qt::Key_Space, QEvent::KeyRelease);
    QCOMPARE(fixture.launches.plans.size(), 1);
}

void Form2Test::desktopHearsOfTheAlertOpenedWithoutTheFocus()
{
    AlertFixture fixture;
    Form2 *alert = fixture.raise(AlertFixture::Focus::Elsewhere);
    QVERIFY(alert);
    RecordingNotifier &notices = *fixture.notices;
    QCOMPARE(notices.shown.size(), 1);
    QCOMPARE(notices.shown[0].summary, QStringLiteral("Caution"));
    QCOMPARE(notices.shown[0].body, QStringLiteral("ログが更新されました\n確認してください"));
    QVERIFY(notices.up);

    // Another change while the alert is open shows it again: the notice is shown anew, in
    // place of the one still up, with the texts the alert keeps.
    Settings.DisplayText1 = QStringLiteral("新しい文");
    fixture.choose("M2");
    fixture.choose("M1");
    QVERIFY(writeBytes(Settings.CheckFile, "another length"));
    focusElsewhere();
    fixture.tick(60);
    QCOMPARE(notices.shown.size(), 2);
    QCOMPARE(notices.shown[1].body, notices.shown[0].body);

    // Picking it brings the alert forward; 終了 takes the notice down.
    notices.pick();
    QVERIFY(QTest::qWaitForWindowActive(alert));
    alert->findChild<QPushButton *>("Command2")->click();
    QVERIFY(!notices.up);
    QCOMPARE(notices.withdrawnWhileUp, 1);

    // Closed by its frame, the alert takes its notice down too.
    fixture.choose("M2");
    fixture.choose("M1");
    QVERIFY(writeBytes(Settings.CheckFile, "a third length!"));
    focusElsewhere();
    fixture.tick(60);
    QVERIFY(notices.up);
    fixture.alert()->close();
    QVERIFY(!notices.up);

    // With this program's focus the alert needs no notice.
    AlertFixture focused;
    QVERIFY(focused.raise(AlertFixture::Focus::Ours));
    QVERIFY(focused.notices->shown.isEmpty());
}

void Form2Test::longEditorTextGivesASmallMessageAtOnce()
{
    // 256 KiB of short words that name no program.
    QString editor;
    while (editor.size() < qsizetype(256) * 1024)
        editor += QStringLiteral("ab ");
    editor += QStringLiteral("no-such-program-at-the-end");
    AlertFixture fixture(editor);
    Form2 *alert = fixture.raise(AlertFixture::Focus::Ours);
    QVERIFY(alert);
    auto *confirm = alert->findChild<QPushButton *>("Command1");
    confirm->click();
    auto *box = alert->findChild<QMessageBox *>("launchFailure");
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    const QRect screen = box->screen()->availableGeometry();
    QVERIFY2(box->width() <= screen.width() && box->height() <= screen.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(box->width()).arg(box->height())));
    QVERIFY(box->text().size() < 2000);
    QVERIFY2(box->text().contains(QStringLiteral("no-such-program-at-the-end")),
             qPrintable(box->text().right(300)));

    // Pressed again, the message stays one, updated and raised.
    confirm->click();
    QCOMPARE(alert->findChildren<QMessageBox *>("launchFailure").size(), 1);
    QCOMPARE(fixture.launches.plans.size(), 0);
}

void Form2Test::keyHeldAcrossTheOpeningOpensNothing_data()
{
    QTest::addColumn<bool>("repeats");
    // Wayland: nothing of the key reaches the alert until it is let go.
    QTest::newRow("held, then let go") << false;
    // X11: the key repeats into the alert, then is let go.
    QTest::newRow("held and repeating, then let go") << true;
}

void Form2Test::keyHeldAcrossTheOpeningOpensNothing()
{
    QFETCH(bool, repeats);
    AlertFixture fixture(QStringLiteral("/bin/true"));
    fixture.launches.startsProcesses = false;
    Form2 *alert = raiseIntoTheKeyboard(fixture);
    QVERIFY(alert);
    auto *confirm = alert->findChild<QPushButton *>("Command1");
    if (repeats)
        press(confirm, Qt::Key_A, QEvent::KeyPress, /*repeat=*/true);
    elapsePause(alert); // the key was held longer than the pause
    press(confirm, Qt::Key_A, QEvent::KeyRelease);
    press(confirm, Qt::Key_Return); // at once
    QCOMPARE(fixture.launches.plans.size(), 0);
    elapsePause(alert);
    press(confirm, Qt::Key_Return);
    QCOMPARE(fixture.launches.plans.size(), 1);
}

void Form2Test::keyDownAsTheAlertGetsTheKeyboardHoldsItUntilLetGo()
{
    AlertFixture fixture(QStringLiteral("/bin/true"));
    fixture.launches.startsProcesses = false;
    constexpr quint32 kBackspace = 22;
    constexpr quint32 kReturn = 36;
    fixture.windows.down = {kBackspace}; // held to clear a line in the terminal
    const auto key = [](QWidget *to, QEvent::Type type, Qt::Key key, quint32 code) {
        QKeyEvent event(type, key, Qt::NoModifier, code, 0, 0);
        QApplication::sendEvent(to, &event);
    };
    Form2 *alert = raiseIntoTheKeyboard(fixture);
    QVERIFY(alert);
    auto *confirm = alert->findChild<QPushButton *>("Command1");
    auto *pause = alert->findChild<QTimer *>("keyGuardPause");
    key(confirm, QEvent::KeyPress, Qt::Key_Return, kReturn);
    key(confirm, QEvent::KeyRelease, Qt::Key_Return, kReturn);
    QVERIFY2(!pause->isActive(), "no pause can lift the guard while the key is down");
    fixture.windows.down.clear();
    key(confirm, QEvent::KeyRelease, Qt::Key_Backspace, kBackspace);
    key(confirm, QEvent::KeyPress, Qt::Key_Return, kReturn); // at once
    key(confirm, QEvent::KeyRelease, Qt::Key_Return, kReturn);
    QCOMPARE(fixture.launches.plans.size(), 0);
    elapsePause(alert);
    key(confirm, QEvent::KeyPress, Qt::Key_Return, kReturn);
    key(confirm, QEvent::KeyRelease, Qt::Key_Return, kReturn);
    QCOMPARE(fixture.launches.plans.size(), 1);
}

enum class Lifted
{
    ByPause,
    ByPointer,
    ByNotice,
};

void Form2Test::dismissingByKeyAfterAPauseTakesAHeldKey_data()
{
    QTest::addColumn<Lifted>("lifted");
    // A pause then Tab, Space: shell completion and a space typed into a terminal.
    QTest::newRow("after a pause") << Lifted::ByPause;
    QTest::newRow("after a pointer press") << Lifted::ByPointer;
    QTest::newRow("after the notice was picked") << Lifted::ByNotice;
}

void Form2Test::dismissingByKeyAfterAPauseTakesAHeldKey()
{
    QFETCH(Lifted, lifted);
    AlertFixture fixture(QStringLiteral("/bin/true"));
    fixture.launches.startsProcesses = false;
    Form2 *alert = raiseIntoTheKeyboard(fixture);
    QVERIFY(alert);
    switch (lifted) {
    case Lifted::ByPause:
        elapsePause(alert);
        break;
    case Lifted::ByPointer:
        QTest::mouseClick(alert->findChild<QLabel *>("Label2"), Qt::LeftButton);
        break;
    case Lifted::ByNotice:
        fixture.notices->pick();
        break;
    }
    press(alert->focusWidget(), Qt::Key_Tab);
    auto *dismiss = alert->findChild<QPushButton *>("Command2");
    QCOMPARE(alert->focusWidget(), dismiss);
    press(dismiss, Qt::Key_Space);
    press(dismiss, Qt::Key_Space, QEvent::KeyRelease);
    if (lifted != Lifted::ByPause) {
        QVERIFY(!alert->isVisible());
        QVERIFY(fixture.ticking());
        return;
    }
    QVERIFY(alert->isVisible());
    QVERIFY(!fixture.ticking());
    QVERIFY(fixture.notices->up);

    // Held down on 終了 for the pause: a deliberate act.
    press(dismiss, Qt::Key_Space);
    auto *held = alert->findChild<QTimer *>("keyGuardHeldKey");
    QVERIFY(held && held->isActive());
    QTimerEvent due(held->timerId());
    QCoreApplication::sendEvent(held, &due);
    QVERIFY(!alert->isVisible());
    QVERIFY(fixture.ticking());
    QVERIFY(!fixture.notices->up);
    // Enter or Space still opened no editor on the way.
    QCOMPARE(fixture.launches.plans.size(), 0);
}

void Form2Test::alertStaysAboveUntilTheUserTurnsToIt_data()
{
    QTest::addColumn<Lifted>("lifted");
    QTest::newRow("a key after a pause") << Lifted::ByPause;
    QTest::newRow("a pointer press") << Lifted::ByPointer;
    QTest::newRow("the notice picked") << Lifted::ByNotice;
}

void Form2Test::alertStaysAboveUntilTheUserTurnsToIt()
{
    QFETCH(Lifted, lifted);
    AlertFixture fixture(QStringLiteral("/bin/true"));
    fixture.launches.startsProcesses = false;
    Form2 *alert = fixture.raise(AlertFixture::Focus::Elsewhere);
    QVERIFY(alert);
    QVERIFY(fixture.windows.keptAbove.contains(alert));
    // Typing meant elsewhere, and the activation the window manager gives it, leave it above.
    press(alert->focusWidget(), Qt::Key_A);
    press(alert->focusWidget(), Qt::Key_A, QEvent::KeyRelease);
    QVERIFY(AlertFixture::focusOn(alert));
    QVERIFY(fixture.windows.keptAbove.contains(alert));
    switch (lifted) {
    case Lifted::ByPause:
        elapsePause(alert);
        QVERIFY(fixture.windows.keptAbove.contains(alert)); // the pause alone is no turn
        press(alert->focusWidget(), Qt::Key_Return);
        break;
    case Lifted::ByPointer:
        QTest::mouseClick(alert->findChild<QLabel *>("Label2"), Qt::LeftButton);
        break;
    case Lifted::ByNotice:
        fixture.notices->pick();
        break;
    }
    QVERIFY(!fixture.windows.keptAbove.contains(alert));

    // Found again while this program has the focus: it comes up as any window does.
    QVERIFY(fixture.takeFocus(AlertFixture::Focus::Ours));
    presentAlert(alert, {fixture.launches, *fixture.notices, fixture.windows});
    QVERIFY(!fixture.windows.keptAbove.contains(alert));
}

void Form2Test::buttonsAreDrawnInactiveWhileKeysAreHeld()
{
    AlertFixture fixture;
    Form2 *alert = raiseIntoTheKeyboard(fixture);
    QVERIFY(alert);
    auto *confirm = alert->findChild<widgets::PushButton *>("Command1");
    auto *dismiss = alert->findChild<widgets::PushButton *>("Command2");
    QVERIFY(confirm->drawnInactive() && dismiss->drawnInactive());
    const QImage held = confirm->grab().toImage();
    // What a disabled button looks like, beside it.
    widgets::PushButton twin(confirm->text(), alert);
    twin.setGeometry(confirm->geometry());
    twin.setFont(confirm->font());
    twin.setEnabled(false);
    QCOMPARE(held, twin.grab().toImage());

    elapsePause(alert);
    QVERIFY(!confirm->drawnInactive() && !dismiss->drawnInactive());
    QVERIFY(confirm->grab().toImage() != held);
    // Held again by a key let go that went down elsewhere: drawn so again.
    press(confirm, Qt::Key_A, QEvent::KeyRelease);
    QVERIFY(confirm->drawnInactive() && dismiss->drawnInactive());
}

void Form2Test::screenReaderActsAtOnce_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("確認") << "Command1";
    QTest::newRow("終了") << "Command2";
}

void Form2Test::screenReaderActsAtOnce()
{
    QFETCH(QString, button);
    AlertFixture fixture(QStringLiteral("/bin/true"));
    fixture.launches.startsProcesses = false;
    Form2 *alert = fixture.raise(AlertFixture::Focus::Elsewhere);
    QVERIFY(alert);
    QVERIFY(alert->keys().holding());
    QAccessibleInterface *target =
        QAccessible::queryAccessibleInterface(alert->findChild<QPushButton *>(button));
    QVERIFY(target && target->actionInterface());
    target->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    if (button == "Command1") {
        QTRY_COMPARE(fixture.launches.plans.size(), 1);
    } else {
        // 終了 closes the alert, which is then deleted: watched through a guarded pointer.
        const QPointer<Form2> closing(alert);
        QTRY_VERIFY(fixture.ticking() && (!closing || !closing->isVisible()));
    }
}

void Form2Test::alertComesUpAsThePlatformAllows_data()
{
    QTest::addColumn<QString>("platform");
    QTest::newRow("X11") << "xcb";
    QTest::newRow("Wayland") << "wayland";
    QTest::newRow("offscreen") << "offscreen";
}

void Form2Test::alertComesUpAsThePlatformAllows()
{
    QFETCH(QString, platform);
    // The window system as the platform named lets it be, offscreen; it outlives the alert.
    RecordingWindowSystem windows(desktop::WindowSystem::abilitiesOf(platform));
    AlertFixture fixture(QStringLiteral("/bin/true"));
    fixture.launches.startsProcesses = false;
    QVERIFY(fixture.takeFocus(AlertFixture::Focus::Elsewhere));
    QVERIFY(writeBytes(Settings.CheckFile, "a"));
    fixture.choose("M5");
    QVERIFY(writeBytes(Settings.CheckFile, "amore"));
    Form2 *alert =
        ShowAlert(fixture.form.get(), [] {}, {fixture.launches, *fixture.notices, windows});
    QVERIFY(alert->testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(alert->keys().holding());
    // On X11 it stays with the main window; elsewhere it is a window of its own, not a dialog
    // that the compositor floats over the editor 確認 starts.
    QVERIFY(alert->windowHandle());
    QCOMPARE(alert->windowHandle()->transientParent() != nullptr, platform == u"xcb");
    // The offscreen platform activates the window as it shows it, as sway does through
    // Xwayland: that activation is not the user's anywhere.
    QVERIFY(QTest::qWaitForWindowActive(alert));
    QVERIFY(QTest::qWaitForWindowExposed(alert));
    press(alert->focusWidget(), Qt::Key_Return);
    QCOMPARE(fixture.launches.plans.size(), 0);
    QVERIFY(alert->keys().holding());

    // Shown again while another program has the focus, then switched to long after it was
    // drawn: still no sign of the user on any platform, however late the activation comes.
    QVERIFY(fixture.takeFocus(AlertFixture::Focus::Elsewhere));
    QTRY_VERIFY(!alert->isActiveWindow());
    presentAlert(alert, {fixture.launches, *fixture.notices, windows});
    // Time passes while the user types on elsewhere: whatever the guard waits for runs out,
    // except the pause in typing.
    const QList<QTimer *> timers = alert->keys().findChildren<QTimer *>();
    for (QTimer *timer : timers) {
        if (timer->isActive() && timer->objectName() != u"keyGuardPause") {
            QTimerEvent due(timer->timerId());
            QCoreApplication::sendEvent(timer, &due);
        }
    }
    QVERIFY(AlertFixture::focusOn(alert));
    QVERIFY(alert->keys().holding());
    press(alert->focusWidget(), Qt::Key_Return);
    QCOMPARE(fixture.launches.plans.size(), 0);
    // A pointer press in it is.
    QTest::mouseClick(alert, Qt::LeftButton);
    QVERIFY(!alert->keys().holding());
}

void Form2Test::desktopIsAskedForAttentionOnlyWithoutTheFocus()
{
    AlertFixture fixture;
    Form2 *alert = fixture.raise(AlertFixture::Focus::Elsewhere);
    QVERIFY(alert);
    QCOMPARE(fixture.windows.attentionAsked, QList<QWidget *>{alert});
    QVERIFY(fixture.notices->up);

    // Another change found while the user is in this program: the alert takes the focus, and
    // the notice still up from before is taken down.
    fixture.choose("M2");
    fixture.choose("M1");
    QVERIFY(writeBytes(Settings.CheckFile, "another length"));
    QVERIFY(fixture.takeFocus(AlertFixture::Focus::Ours));
    fixture.tick(60);
    QCOMPARE(fixture.alert(), alert);
    QVERIFY(!fixture.notices->up);
    QCOMPARE(fixture.notices->withdrawnWhileUp, 1);
    QCOMPARE(fixture.windows.attentionAsked.size(), 1);
}

void Form2Test::pickedNoticeBringsTheAlertWithItsTokenAndLeavesNoneBehind()
{
    AlertFixture fixture;
    Form2 *alert = fixture.raise(AlertFixture::Focus::Elsewhere);
    QVERIFY(alert);
    qunsetenv("XDG_ACTIVATION_TOKEN");
    alert->setWindowState(Qt::WindowMinimized);
    fixture.notices->pick("token-from-the-desktop");
    QVERIFY(QTest::qWaitForWindowActive(alert));
    QVERIFY(!(alert->windowState() & Qt::WindowMinimized));
    QVERIFY(!alert->keys().holding());
    // The editor started next inherits no token of the notice's.
    QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
}

QTEST_MAIN(Form2Test)
#include "tst_form2.moc"
