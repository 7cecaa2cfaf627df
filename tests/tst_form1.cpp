// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The main window: start-up, the command states and the end of the run.
#include "alert/form2.h"
#include "monitor/form1.h"
#include "program.h"
#include "resources/app_icon.h"
#include "resources/look.h"
#include "settings_window/form3.h"
#include "widgets/application.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <sys/stat.h>

using namespace korrivel;
using namespace korrivel::testing;

namespace {

// Which of the commands that change with the state are enabled.
struct Enabled
{
    // The order matters: enabledCommands and the tables of expected values fill these by position,
    // from M4, M5, M1 and M2 in turn.
    bool settings, start, restart, pause;
    friend bool operator==(Enabled, Enabled) = default;
};

Enabled enabledCommands(const Program &program)
{
    return {program.enabled("M4"), program.enabled("M5"), program.enabled("M1"),
            program.enabled("M2")};
}

} // namespace

class Form1Test : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { widgets::bootstrapApplication(); }
    void startUpReadsDataTxtAndShowsReady();
    void startUpSaysWhyDataTxtCannotBeRead_data();
    void startUpSaysWhyDataTxtCannotBeRead();
    void aDataTxtThatDoesNotAnswerHoldsNothingUp_data();
    void aDataTxtThatDoesNotAnswerHoldsNothingUp();
    void windowMatchesTheLayout();
    void minchoIsAskedForByAnInstalledName_data();
    void minchoIsAskedForByAnInstalledName();
    void commandStates_data();
    void commandStates();
    void blankItemDoesNothing();
    void runEnds_data();
    void runEnds();
    void messagesLeaveTheMainWindowUsable();
};

void Form1Test::startUpReadsDataTxtAndShowsReady()
{
    // The last field is put between editor and file as it stands: "gedit", " -" and "/tmp/w.log"
    // compose to "gedit -/tmp/w.log" below.
    const Program program(QByteArray("\"/tmp/w.log\",\"gedit\",3,\"a\",\"b\",\"c\",\" -\"\r\n"));

    QCOMPARE(Settings.CheckFile, QStringLiteral("/tmp/w.log"));
    QCOMPARE(Settings.IntervalMinutes, qint16(3));
    QCOMPARE(Settings.EditorCommand, QStringLiteral("gedit -/tmp/w.log"));
    // The interval of 3 is loaded, yet the value labels stay blank, as no run has started.
    for (const char *name : {"Label6", "Label7", "Label8"})
        QVERIFY2(program.label(name).isEmpty(), name);
    QVERIFY(!program.ticking());
    QVERIFY(enabledCommands(program) == (Enabled{true, true, false, false}));
    QVERIFY(program.enabled("M3"));
}

void Form1Test::startUpSaysWhyDataTxtCannotBeRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a FIFO, which would block an open") << "fifo"
                                                       << "FIFO";
    QTest::newRow("a folder") << "folder"
                              << "フォルダー";
}

void Form1Test::startUpSaysWhyDataTxtCannotBeRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TempCwd cwd;
    if (kind == "fifo")
        QCOMPARE(::mkfifo("data.txt", 0644), 0);
    else
        QVERIFY(QDir().mkdir("data.txt"));
    // An open of a FIFO that no one writes never returns: getting past start-up is the point.
    FakeClock clock;
    RecordingLauncher launches;
    RecordingWindowSystem windows;
    // Locals are destroyed in reverse order, so the clock, launcher and window system declared
    // above last longer than the form that was given them.
    Form1 form({clock, std::make_unique<ImmediateLengths>(), std::make_unique<RecordingNotifier>(),
                launches, windows, readSettings});
    form.show();

    // QTRY_VERIFY runs the event loop while it waits, so a message that comes up only after show()
    // is found too.
    QTRY_VERIFY(form.findChild<QMessageBox *>("loadFailure"));
    const QMessageBox *message = form.findChild<QMessageBox *>("loadFailure");
    QVERIFY2(message->text().contains(QStringLiteral("data.txt")), qPrintable(message->text()));
    QVERIFY2(message->text().contains(reason), qPrintable(message->text()));
    QCOMPARE(Settings, defaultSettings());
    // The program goes on with the empty record, its commands usable.
    QCOMPARE(form.commandState(), CommandState::Ready);
    QVERIFY(!message->isModal());
}

void Form1Test::aDataTxtThatDoesNotAnswerHoldsNothingUp_data()
{
    // Either the caption of the button to press in the late message, or スタート, which triggers M5
    // before the reading answers and leaves no choice to make.
    QTest::addColumn<QString>("then");
    // Whether the late reading ends up in Settings, which also decides whether saving is allowed
    // again.
    QTest::addColumn<bool>("taken");
    QTest::newRow("answered later, taken when the user says so") << "はい" << true;
    QTest::newRow("answered later, refused: the settings stay empty") << "いいえ" << false;
    QTest::newRow("answered after Start: said, and not taken") << "スタート" << false;
}

void Form1Test::aDataTxtThatDoesNotAnswerHoldsNothingUp()
{
    QFETCH(QString, then);
    QFETCH(bool, taken);
    TempCwd cwd;
    // The record on disk has to differ from the defaults, or the comparisons at the end could not
    // tell a reading that was taken from one that was not.
    StoredSettings stored = defaultSettings();
    stored.CheckFile = QStringLiteral("遅い共有.log");
    stored.IntervalMinutes = 3;
    QByteArray bytes;
    QVERIFY(formatSettings(stored, &bytes).ok());
    QVERIFY(writeBytes("data.txt", bytes));

    // The share answers only when the test says: the reading waits on a thread of its own.
    auto answer = std::make_shared<QSemaphore>();
    auto done = std::make_shared<QSemaphore>();
    // The semaphores are captured by value, so the reading holds its own share of them. A failed
    // check returns from the test early, perhaps while the reading still waits in acquire().
    const auto stalled = [answer, done] {
        answer->acquire();
        SettingsReading reading = readSettings();
        // Released only once the reading is complete, so the test can tell a slow file from a form
        // that does not react.
        done->release();
        return reading;
    };
    FakeClock clock;
    RecordingLauncher launches;
    RecordingWindowSystem windows;
    QElapsedTimer startUp;
    // The limited wait for the reading happens inside the constructor of Form1, so the clock
    // starts just before it and is read right after.
    startUp.start();
    auto form = std::make_unique<Form1>(Form1::Services{clock, std::make_unique<ImmediateLengths>(),
                                                        std::make_unique<RecordingNotifier>(),
                                                        launches, windows, stalled});
    const qint64 startedIn = startUp.elapsed();
    // After the wait, and long before the reading answers (never, until the test says).
    QVERIFY2(startedIn >= 1500 && startedIn < 10000, qPrintable(QString::number(startedIn)));
    form->show();
    QCOMPARE(form->commandState(), CommandState::Ready);
    QCOMPARE(Settings, defaultSettings());
    QTRY_VERIFY(form->findChild<QMessageBox *>("loadFailure"));
    const QString said = form->findChild<QMessageBox *>("loadFailure")->text();
    QVERIFY2(said.contains(QStringLiteral("data.txt")) &&
                 said.contains(QStringLiteral("応答がありません")),
             qPrintable(said));
    // Nothing is saved over a file that was not read.
    StoredSettings edited = defaultSettings();
    edited.DisplayText1 = QStringLiteral("上書き");
    QVERIFY(!SaveSettings(edited).ok());
    QCOMPARE(readBytes("data.txt"), bytes);

    // Start has to come before the release: the answer then arrives in a run that already uses the
    // empty settings.
    if (then == QStringLiteral("スタート"))
        form->findChild<QAction *>("M5")->trigger();
    answer->release();
    // tryAcquire blocks this thread without running its event loop. It shows only that the reading
    // is over; the message is waited for in the QTRY_VERIFY that follows.
    QVERIFY(done->tryAcquire(1, 10000));
    QTRY_VERIFY(form->findChild<QMessageBox *>("lateLoad"));
    auto *late = form->findChild<QMessageBox *>("lateLoad");
    QVERIFY2(late->text().contains(QStringLiteral("data.txt")), qPrintable(late->text()));
    QCOMPARE(Settings, defaultSettings()); // never taken silently
    if (then != QStringLiteral("スタート")) {
        const QList<QAbstractButton *> buttons = late->buttons();
        const auto button = std::find_if(buttons.begin(), buttons.end(),
                                         [&](QAbstractButton *b) { return b->text() == then; });
        // Without this check a renamed button would make the next line dereference end().
        QVERIFY(button != buttons.end());
        (*button)->click();
    } else {
        QCOMPARE(late->buttons().size(), 1); // nothing to choose
    }
    // With はい all three hold: Settings equals the stored record, saving works and the file
    // changes. Otherwise all three fail, so saving stays refused even after the late answer. The
    // file is compared last because the save in the line before is what may change it.
    QCOMPARE(Settings == stored, taken);
    QCOMPARE(SaveSettings(edited).ok(), taken);
    QCOMPARE(readBytes("data.txt") == bytes, !taken);
}

void Form1Test::windowMatchesTheLayout()
{
    const Program program;
    Form1 &form = *program.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(form.windowTitle(), QStringLiteral("Korrivel for Win95"));
    // QIcon has no equality operator, so both icons are drawn at 32 pixels and compared as images.
    QCOMPARE(form.windowIcon().pixmap(32).toImage(), look::appIcon().pixmap(32).toImage());
    // windowHandle() is null until the widget has a native window, so this can be read only after
    // show().
    QCOMPARE(form.windowHandle()->icon().pixmap(32).toImage(),
             look::appIcon().pixmap(32).toImage());
    // The central widget leaves out the frame and the menu bar, whose height varies with style and
    // font.
    QCOMPARE(form.centralWidget()->size(), QSize(451, 254));

    const QList<QAction *> actions = form.menuBar()->actions();
    QStringList captions;
    for (QAction *action : actions) {
        captions << action->text();
        // Each entry is a command on the bar itself; none opens a drop-down menu.
        QVERIFY(!action->menu());
    }
    // The fifth entry is 46 blanks, which set 終了 apart from the other commands.
    QCOMPARE(captions,
             (QStringList{"スタート", "再スタート", "中断", "設定", QString(46, u' '), "終了"}));
    QStringList names;
    for (QAction *action : actions)
        names << action->objectName();
    // In the same order as the captions, this ties the names used throughout these cases to what
    // the user sees: M5 is スタート, M1 再スタート, M2 中断, M4 設定, D1 the blank entry and M3 終了.
    QCOMPARE(names, (QStringList{"M5", "M1", "M2", "M4", "D1", "M3"}));

    struct Expect
    {
        const char *name;
        QRect geometry;
        const char *text;
        qreal points;
    };
    // Geometry is x, y, width and height: Label7 starts at 208 and is 81 wide, so it ends at 289,
    // before Label3 at 312. An empty text marks a label that only a run fills.
    const Expect labels[] = {
        {"Label1", {8, 24, 209, 33}, "前回チェック時間", 18},
        {"Label6", {272, 24, 129, 33}, "", 18},
        {"Label2", {8, 88, 345, 33}, "次回チェックは前回チェックから", 18},
        {"Label7", {208, 152, 81, 33}, "", 18},
        {"Label3", {312, 152, 121, 33}, "分後です。", 18},
        {"Label4", {152, 216, 89, 25}, "経過時間", 14.25},
        {"Label8", {264, 208, 73, 33}, "", 18},
        {"Label5", {360, 216, 33, 25}, "秒", 14.25},
    };
    for (const Expect &e : labels) {
        auto *label = form.findChild<QLabel *>(e.name);
        QVERIFY2(label, e.name);
        QCOMPARE(label->geometry(), e.geometry);
        QCOMPARE(label->text(), QString::fromUtf8(e.text));
        // ＭＳ Ｐ明朝 is not installed here: IPA's proportional Mincho, its installed stand-in,
        // is asked for by name and drawn, not a fallback face.
        QCOMPARE(label->font().family(), QStringLiteral("IPAPMincho"));
        // QFont::family() gives back the name asked for, while QFontInfo gives the face that was
        // matched. Only the second would reveal a fallback.
        QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("IPAPMincho"));
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().pointSizeF(), e.points);
    }
}

void Form1Test::minchoIsAskedForByAnInstalledName_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("substitutes");
    QTest::addColumn<QString>("asked"); // the family of the font made
    // No substitute is added here, so the row passes only if one for kMincho is already
    // registered.
    QTest::newRow("the fixed-width Mincho, by its substitute")
        << look::kMincho << QStringList() << "IPAMincho";
    // The order of the list decides: "No Such Face" is skipped and IPAPMincho wins, though
    // IPAMincho is installed as well.
    QTest::newRow("substitutes not installed are passed over")
        << "Korrivel Test Face" << QStringList{"No Such Face", "IPAPMincho", "IPAMincho"}
        << "IPAPMincho";
    // The substitute is installed too but must not be used, because the family itself is there.
    QTest::newRow("an installed face is asked for as itself")
        << "IPAMincho" << QStringList{"IPAPMincho"} << "IPAMincho";
    QTest::newRow("nothing installed: the name itself, left to the serif fallback")
        << "Korrivel Missing Face" << QStringList{"No Such Face"} << "Korrivel Missing Face";
}

void Form1Test::minchoIsAskedForByAnInstalledName()
{
    QFETCH(QString, family);
    QFETCH(QStringList, substitutes);
    QFETCH(QString, asked);
    // Qt keeps one substitution table for the whole process, and entries outlast their row. The
    // made-up family names keep the rows from affecting each other.
    QFont::insertSubstitutions(family, substitutes);
    const QFont font = look::minchoFont(family, 12, true);
    QCOMPARE(font.family(), asked);
    QCOMPARE(font.styleHint(), QFont::Serif);
    QVERIFY(font.bold());
}

void Form1Test::commandStates_data()
{
    // Names of the commands triggered in turn from a fresh start; each must be enabled when its
    // turn comes.
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<CommandState>("state");
    QTest::addColumn<bool>("ticking");
    QTest::newRow("Ready after start-up") << QStringList{} << CommandState::Ready << false;
    QTest::newRow("Settings gives Configuring")
        << QStringList{"M4"} << CommandState::Configuring << false;
    QTest::newRow("Start from Ready runs") << QStringList{"M5"} << CommandState::Running << true;
    QTest::newRow("Start from Configuring runs")
        << QStringList{"M4", "M5"} << CommandState::Running << true;
    QTest::newRow("Pause") << QStringList{"M5", "M2"} << CommandState::Paused << false;
    QTest::newRow("Restart") << QStringList{"M5", "M2", "M1"} << CommandState::Running << true;
}

void Form1Test::commandStates()
{
    QFETCH(QStringList, commands);
    QFETCH(CommandState, state);
    QFETCH(bool, ticking);
    const Program program;
    for (const QString &name : commands) {
        QAction *action = child<QAction>(program.form.get(), name);
        // trigger() does nothing on a disabled action, so without this check a wrong state would
        // show up only later and without the name of the command.
        QVERIFY2(action->isEnabled(), qPrintable(name + " is disabled"));
        action->trigger();
    }
    QCOMPARE(program.form->commandState(), state);
    QCOMPARE(program.ticking(), ticking);
    if (ticking)
        QCOMPARE(child<QTimer>(program.form.get(), "Timer1")->interval(), 1000);

    const Enabled e = enabledCommands(program);
    // Indexed by the numeric value of CommandState, so the rows must keep the order of that enum.
    // For example M5 then M2 ends in Paused, index 3, where only restart is enabled.
    const Enabled expected[] = {
        {true, true, false, false},  // Ready
        {false, true, false, false}, // Configuring
        {false, false, false, true}, // Running
        {false, false, true, false}, // Paused
    };
    const Enabled &x = expected[int(state)];
    // Compared one by one, so a failure names the command that is wrong.
    QCOMPARE(e.settings, x.settings);
    QCOMPARE(e.start, x.start);
    QCOMPARE(e.restart, x.restart);
    QCOMPARE(e.pause, x.pause);
    // The blank entry and Exit do not depend on the state, so they are checked after every
    // sequence.
    QVERIFY(program.enabled("D1"));
    QVERIFY(program.enabled("M3"));
}

void Form1Test::blankItemDoesNothing()
{
    const Program program;
    // D1 is an enabled action like the others, so choosing it does trigger it; what is checked is
    // that nothing follows.
    program.choose("D1");
    QCOMPARE(program.form->commandState(), CommandState::Ready);
    QVERIFY(!program.ticking());
    QVERIFY(!program.settingsWindow());
    QVERIFY(!program.alert());
}

void Form1Test::runEnds_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Exit command") << false;
    QTest::newRow("close box of the main window") << true;
}

void Form1Test::runEnds()
{
    QFETCH(bool, closeBox);
    Program program;
    // A QPointer turns null when its object is destroyed, which lets the checks at the end ask
    // about windows that may be gone.
    QPointer<QWidget> settingsWindow;
    QPointer<QWidget> alert;
    {
        Form1 &form = *program.form;
        form.show();
        program.choose("M4");
        settingsWindow = program.settingsWindow();
        // The alert is opened directly, with a callback that does nothing, because no run has
        // started here to find a change. Both other windows are then open when the program ends.
        alert = ShowAlert(&form, [] {}, {program.launches, *program.notices, program.windows});
        QVERIFY(settingsWindow && alert);

        // The delay of 0 puts the ending inside exec(): a request to quit made before the event
        // loop runs would have no effect.
        QTimer::singleShot(0, &form, [&] {
            if (closeBox)
                form.close();
            else
                program.choose("M3");
        });
        // If the ending does not stop the event loop, this makes exec() return 1 after 10 seconds,
        // and the case fails instead of hanging.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
        // The form is destroyed here, while program lives on, so the pointers can be checked after
        // it.
        program.form.reset();
    }
    // The other windows go with the main window.
    QVERIFY(!settingsWindow);
    QVERIFY(!alert);
    QVERIFY(!QFile::exists("data.txt")); // nothing is saved
}

void Form1Test::messagesLeaveTheMainWindowUsable()
{
    const Program program;
    Form1 &form = *program.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    program.choose("M4");
    QWidget *settingsWindow = program.settingsWindow();
    QVERIFY(settingsWindow);
    // 99999 is more than a qint16 such as Settings.IntervalMinutes can hold, which is 32767 at
    // most.
    child<QLineEdit>(settingsWindow, "Text2")->setText(QStringLiteral("99999"));
    child<QPushButton>(settingsWindow, "Command1")->click(); // refused: out of range
    auto *message = settingsWindow->findChild<QMessageBox *>("refusal");
    QVERIFY(message);
    QTRY_VERIFY(message->isVisible());
    // This covers every window of the program, while the next line looks at the message alone.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(message->windowModality(), Qt::NonModal);

    // A click on スタート in the menu bar reaches the main window while the message stands.
    auto *bar = form.menuBar();
    // The position comes from the bar's own layout, so the run is started by the menu bar handling
    // a mouse press, not by a direct trigger().
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->actionGeometry(form.findChild<QAction *>("M5")).center());
    // M4 left the state at Configuring, from which Start may run even with the settings window
    // open.
    QTRY_COMPARE(form.commandState(), CommandState::Running);
    QVERIFY(message->isVisible());
}

QTEST_MAIN(Form1Test)
#include "tst_form1.moc"
