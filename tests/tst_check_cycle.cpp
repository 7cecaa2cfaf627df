// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The check cycle, driven tick by tick on real files.
#include "alert/form2.h"
#include "monitor/form1.h"
#include "program.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

using namespace korrivel;
using namespace korrivel::testing;

namespace {

// The program started on a watched file, with Start chosen.
class Watch : public Program
{
public:
    // A negative initialSize leaves the file uncreated, so that Start finds it missing. Zero is
    // different: it makes an empty file.
    explicit Watch(qint16 interval, qint64 initialSize = 100,
                   std::unique_ptr<platform::LengthSource> lengths = nullptr)
        : Program(settings(interval), std::move(lengths))
    {
        // A failed QVERIFY would only return from this constructor and let the case go on without
        // its file, so a failed setup ends the process instead.
        if (initialSize >= 0 && !resize(initialSize))
            qFatal("cannot make the watched file");
        // The file and the clock must be ready before Start is chosen: choosing it takes the base
        // length and shows the time, which the cases expect to be initialSize and 09:05.
        clock.now = QTime(9, 5);
        choose("M5");
    }

    // ReadWrite creates a missing file and keeps the content of an existing one; the resize then
    // cuts or extends it. Extending writes no data, so sizes of several GiB stay cheap where the
    // file system supports sparse files.
    [[nodiscard]] bool resize(qint64 size) const
    {
        QFile file(path("watched.log"));
        return file.open(QIODevice::ReadWrite) && file.resize(size);
    }
    [[nodiscard]] bool remove() const { return QFile::remove(path("watched.log")); }
    // The size is read before the write, so only the content differs afterwards.
    [[nodiscard]] bool rewriteSameLength(char fill) const
    {
        const qint64 size = QFileInfo(path("watched.log")).size();
        return writeBytes(path("watched.log"), QByteArray(size, fill));
    }
    // False has two meanings: no alert was up, or the alert was still up after its button was
    // clicked. click() runs the connected slots before it returns, so the second look needs no
    // event loop.
    [[nodiscard]] bool dismissAlert() const
    {
        Form2 *a = alert();
        if (!a)
            return false;
        child<QPushButton>(a, "Command2")->click();
        return !alert();
    }

private:
    // Static because it runs while the arguments of the base class are being built, before any
    // part of Watch exists.
    static StoredSettings settings(qint16 interval)
    {
        StoredSettings record = defaultSettings();
        record.CheckFile = QStringLiteral("watched.log");
        record.IntervalMinutes = interval;
        record.DisplayText1 = QStringLiteral("変更あり");
        return record;
    }
};

// A source that cannot measure at all, as when no thread can be had for it.
class FailingLengths final : public platform::LengthSource
{
public:
    // The answer comes before measure() returns, so a caller has to cope with being answered
    // inside its own request.
    void measure(const QString &, const Answer &answer) override
    {
        answer(FileLength::unmeasurable());
    }
    QString failure() const override { return QStringLiteral("スレッドを作れません（テスト）。"); }
};

} // namespace

// Ticks and clock are driven by hand, so a one-minute interval costs 60 calls and no waiting. The
// cases look at the labels and also at the shared records MonitorState and Settings, which hold
// what no label shows, such as the base length.
class CheckCycleTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetSharedRecords(); } // each case starts as a new run
    void startShowsTimeCountAndInterval();
    void firstCheckComesOnTheSixtiethTick();
    void unchangedLengthOnlyMovesTheTime();
    void changeRaisesTheAlertOnceAndChangeBackAgain();
    void sameLengthContentChangeRaisesNothing();
    void intervalOfZeroOrLessNeverChecks_data();
    void intervalOfZeroOrLessNeverChecks();
    void pauseAndRestartKeepTheCount();
    void lengthsBeyondSixteenBits_data();
    void lengthsBeyondSixteenBits();
    void missingFileIsAStateOfItsOwn();
    void unmeasurableFileRaisesNothing();
    void unmeasurableAtStartIsTakenFromTheFirstCheck();
    void aWatchThatCannotMeasureSaysSoOnce();
    void dismissingResumesForAFullInterval();
    void closeBoxDoesNotResume();
    void longIntervalsWork();
    void slowCheckWaitsAtTheCheckTick_data();
    void slowCheckWaitsAtTheCheckTick();
    void pauseAndRestartDuringASlowCheck();
    void okDuringASlowCheckTakesEffectAfterIt();
    void exitDuringAHungCheckEndsTheRun();
    void exitDuringAHungStatEndsTheProcess();
};

void CheckCycleTest::startShowsTimeCountAndInterval()
{
    Watch watch(1);
    QCOMPARE(watch.label("Label6"), QStringLiteral("09:05"));
    // The count label carries a leading space and the interval label does not; both are compared
    // exactly.
    QCOMPARE(watch.label("Label8"), QStringLiteral(" 0"));
    QCOMPARE(watch.label("Label7"), QStringLiteral("1"));
    // One minute at one tick per second: 1 * 60.
    QCOMPARE(MonitorState.TargetTicks, 60);
    QCOMPARE(MonitorState.BaseLength, FileLength::of(100));
    QVERIFY(watch.ticking());
    QCOMPARE(watch.form->commandState(), CommandState::Running);
}

void CheckCycleTest::firstCheckComesOnTheSixtiethTick()
{
    Watch watch(1);
    // Resized after Start, so the base stays at 100 until the check finds 150.
    QVERIFY(watch.resize(150));
    watch.clock.now = QTime(17, 45);
    watch.tick(59);
    QCOMPARE(watch.label("Label8"), QStringLiteral(" 59"));
    QVERIFY(!watch.alert());
    // The clock already says 17:45, but the label holds the time of Start until a check is made.
    QCOMPARE(watch.label("Label6"), QStringLiteral("09:05"));

    watch.tick(1);
    QVERIFY(watch.alert());
    QVERIFY(!watch.ticking());
    QCOMPARE(watch.label("Label8"), QStringLiteral(" 60")); // not refreshed by the check
    QCOMPARE(watch.label("Label6"), QStringLiteral("17:45"));
    QCOMPARE(MonitorState.TickCount, 0);
    QCOMPARE(MonitorState.BaseLength, FileLength::of(150));
    // An alert stops the ticks without changing the command state, so the state alone does not
    // tell whether the watch is counting.
    QCOMPARE(watch.form->commandState(), CommandState::Running);

    QVERIFY(watch.dismissAlert());
    // The check put the count back to 0, so the first tick after the alert shows 1 and not 61.
    watch.tick(1);
    QCOMPARE(watch.label("Label8"), QStringLiteral(" 1"));
}

void CheckCycleTest::unchangedLengthOnlyMovesTheTime()
{
    Watch watch(1);
    watch.clock.now = QTime(10, 0);
    watch.tick(60);
    QVERIFY(!watch.alert());
    QVERIFY(watch.ticking());
    QCOMPARE(watch.label("Label6"), QStringLiteral("10:00"));
    QCOMPARE(MonitorState.TickCount, 0);
}

// A reported length becomes the base at once. With the base at 100, a check that finds 200 alerts,
// the next 200 is silent, and going back to 100 is a change from 200 and alerts again.
void CheckCycleTest::changeRaisesTheAlertOnceAndChangeBackAgain()
{
    Watch watch(1);
    QVERIFY(watch.resize(200));
    watch.tick(60);
    QVERIFY(watch.alert());
    QVERIFY(watch.dismissAlert());

    watch.tick(60); // still 200: the new length is the accepted one
    QVERIFY(!watch.alert());

    QVERIFY(watch.resize(100));
    watch.tick(60);
    QVERIFY(watch.alert());
}

// Only lengths are compared: 100 bytes replaced by 100 others go unnoticed by design of the check.
void CheckCycleTest::sameLengthContentChangeRaisesNothing()
{
    Watch watch(1);
    QVERIFY(watch.rewriteSameLength('z'));
    watch.tick(60);
    QVERIFY(!watch.alert());
}

void CheckCycleTest::intervalOfZeroOrLessNeverChecks_data()
{
    QTest::addColumn<int>("interval");
    QTest::newRow("zero") << 0;
    QTest::newRow("minus one") << -1;
}

void CheckCycleTest::intervalOfZeroOrLessNeverChecks()
{
    QFETCH(int, interval);
    // Braces are needed: with parentheses this line would declare a function taking a qint16 named
    // interval.
    Watch watch{qint16(interval)};
    QVERIFY(watch.resize(999));
    // 181 ticks would take in three checks at an interval of one minute. Here the count just runs
    // on past them, and the time label stays at that of Start.
    watch.tick(3 * 60 + 1);
    QVERIFY(!watch.alert());
    QCOMPARE(watch.label("Label8"), QStringLiteral(" 181"));
    QCOMPARE(watch.label("Label6"), QStringLiteral("09:05"));

    // Left running for decades the count stops short of overflowing rather than wrapping.
    MonitorState.TickCount = std::numeric_limits<qint32>::max() - 1;
    // The first of these ticks reaches the maximum, 2147483647; the other two must leave it there.
    watch.tick(3);
    QCOMPARE(MonitorState.TickCount, std::numeric_limits<qint32>::max());
    QVERIFY(!watch.alert());
}

// The 40 ticks before the pause still count: 40 + 19 = 59 brings no check, and one more makes 60.
// The change made while paused is found by that check.
void CheckCycleTest::pauseAndRestartKeepTheCount()
{
    Watch watch(1);
    watch.tick(40);
    watch.choose("M2");
    QVERIFY(!watch.ticking());
    QVERIFY(watch.resize(101));
    watch.choose("M1");
    QVERIFY(watch.ticking());
    watch.tick(19);
    QVERIFY(!watch.alert());
    watch.tick(1);
    QVERIFY(watch.alert());
}

// Each row would go wrong in a narrower type. 33000 does not fit a signed 16-bit integer; 1000 and
// 66536 are equal in their low 16 bits; 10 and 10 + 2^32 are equal in their low 32 bits, so a
// truncated comparison would see no change.
void CheckCycleTest::lengthsBeyondSixteenBits_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::newRow("growing past 32767 bytes") << qint64(32000) << qint64(33000);
    QTest::newRow("growing by exactly 65536 bytes") << qint64(1000) << qint64(1000 + 65536);
    QTest::newRow("growing by exactly 4 GiB, sparse")
        << qint64(10) << (qint64(10) + (qint64(1) << 32));
    QTest::newRow("shrinking from over 4 GiB") << (qint64(5) << 30) << qint64(5);
}

void CheckCycleTest::lengthsBeyondSixteenBits()
{
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    Watch watch(1, from);
    // Checked before the resize, so that a base cut short at Start is not mistaken for a fault of
    // the later check.
    QCOMPARE(MonitorState.BaseLength, FileLength::of(from));
    QVERIFY(watch.resize(to));
    watch.tick(60);
    QVERIFY(watch.alert());
    QCOMPARE(MonitorState.BaseLength, FileLength::of(to));
}

void CheckCycleTest::missingFileIsAStateOfItsOwn()
{
    Watch watch(1, -1); // no file at Start
    QCOMPARE(MonitorState.BaseLength, FileLength::missing());
    watch.tick(60);
    QVERIFY(!watch.alert()); // still missing: nothing to report

    // A missing file and an empty one must stay distinct: if missing were stored as length 0, this
    // appearance would raise no alert.
    QVERIFY(watch.resize(0)); // appears, even empty
    watch.tick(60);
    QVERIFY(watch.alert());
    QCOMPARE(MonitorState.BaseLength, FileLength::of(0));
    QVERIFY(watch.dismissAlert());

    QVERIFY(watch.remove()); // disappears
    watch.tick(60);
    QVERIFY(watch.alert());
    QCOMPARE(MonitorState.BaseLength, FileLength::missing());
    QVERIFY(watch.dismissAlert());

    // Missing is now the accepted state, so it is reported once and not at each check.
    watch.tick(60);
    QVERIFY(!watch.alert());
}

void CheckCycleTest::unmeasurableFileRaisesNothing()
{
    Watch watch(1);
    const QString path = Settings.CheckFile;
    // A symbolic link loop in its place: stat fails with ELOOP, which is no "no such file".
    QVERIFY(QFile::rename(path, path + ".aside"));
    // The two links point at each other, path to path.loop and back, so following either never
    // reaches a file.
    QVERIFY(QFile::link(path + ".loop", path));
    QVERIFY(QFile::link(path, path + ".loop"));
    watch.tick(60);
    QVERIFY(!watch.alert());
    QVERIFY(watch.ticking());
    // The failed measurement is kept as the last length only. The base stays at 100, which is what
    // lets the file come back later without an alert.
    QCOMPARE(MonitorState.LastLength, FileLength::unmeasurable());
    QCOMPARE(MonitorState.BaseLength, FileLength::of(100));

    // This removes the link itself. It has to go before the rename, because QFile::rename does not
    // overwrite an existing file.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(path + ".aside", path));
    watch.tick(60);
    QVERIFY(!watch.alert()); // back as it was
    QVERIFY(watch.resize(101));
    watch.tick(60);
    QVERIFY(watch.alert());
}

void CheckCycleTest::unmeasurableAtStartIsTakenFromTheFirstCheck()
{
    // No file is made, so that the name is free for the link below.
    Watch watch(1, -1);
    const QString path = Settings.CheckFile;
    QVERIFY(QFile::link(path + ".loop", path));
    QVERIFY(QFile::link(path, path + ".loop"));
    // Start again on the loop, as a user whose share is unreachable would.
    MonitorState = {};
    watch.start();
    watch.choose("M5");
    QCOMPARE(MonitorState.BaseLength, FileLength::unmeasurable());
    QVERIFY(QFile::remove(path));
    QVERIFY(watch.resize(7));
    // With no usable base to compare with, the first length measured, 7, becomes the base in
    // silence. Only the change from 7 to 8 is reported.
    watch.tick(60);
    QVERIFY(!watch.alert());
    QCOMPARE(MonitorState.BaseLength, FileLength::of(7));
    QVERIFY(watch.resize(8));
    watch.tick(60);
    QVERIFY(watch.alert());
}

void CheckCycleTest::aWatchThatCannotMeasureSaysSoOnce()
{
    Watch watch(1, 100, std::make_unique<FailingLengths>());
    QCOMPARE(watch.label("Label6"), QStringLiteral("測れません"));
    auto *said = watch.form->findChild<QMessageBox *>("measureFailure");
    QVERIFY(said);
    QVERIFY(said->text().contains(QStringLiteral("スレッドを作れません（テスト）。")));
    // Closed here, so that any box visible at the end of the case would be a second message.
    said->close();
    QVERIFY(watch.resize(200));
    watch.clock.now = QTime(9, 6);
    watch.tick(60);
    watch.tick(60);
    QVERIFY(!watch.alert());
    // No check was made: the time shown does not say otherwise, and it is said only once.
    QCOMPARE(watch.label("Label6"), QStringLiteral("測れません"));
    const QList<QMessageBox *> messages = watch.form->findChildren<QMessageBox *>("measureFailure");
    // A closed box may still be a child of the form, so the visible ones are counted rather than
    // the children.
    QCOMPARE(std::count_if(messages.begin(), messages.end(),
                           [](const QMessageBox *box) { return box->isVisible(); }),
             0);
    // 120 ticks have passed, but the count still shows 60: failed measurements do not let it run
    // on beyond one interval.
    QCOMPARE(watch.label("Label8"), QStringLiteral(" 60"));
}

void CheckCycleTest::dismissingResumesForAFullInterval()
{
    Watch watch(1);
    QVERIFY(watch.resize(300));
    watch.tick(60);
    QVERIFY(watch.alert());
    QVERIFY(watch.dismissAlert());
    QVERIFY(watch.ticking());

    QVERIFY(watch.resize(301));
    // The time spent on the alert earns no ticks: a whole interval of 59 + 1 passes before the
    // next check.
    watch.tick(59);
    QVERIFY(!watch.alert());
    watch.tick(1);
    QVERIFY(watch.alert());
}

// Closing the alert by its window is not the same as its button: the alert goes away, but the
// ticks stay stopped.
void CheckCycleTest::closeBoxDoesNotResume()
{
    Watch watch(1);
    QVERIFY(watch.resize(300));
    watch.tick(60);
    Form2 *alert = watch.alert();
    QVERIFY(alert);
    alert->close();
    QVERIFY(!watch.alert());
    QVERIFY(!watch.ticking());

    // Pause and Restart in the main window bring the watch back.
    watch.choose("M2");
    watch.choose("M1");
    QVERIFY(watch.ticking());
}

// 32767 is the largest interval a qint16 holds, and 32767 * 60 = 1966020 ticks needs a wider type.
// The count is set to one short of that, which spares the case nearly two million ticks.
void CheckCycleTest::longIntervalsWork()
{
    Watch watch(32767);
    QCOMPARE(MonitorState.TargetTicks, 32767 * 60);
    QVERIFY(watch.resize(1));
    MonitorState.TickCount = 32767 * 60 - 1;
    watch.tick(1);
    QVERIFY(watch.alert());
}

namespace {

// A watch whose lengths are answered only when the test says, with the base answered.
struct SlowWatch
{
    // The raw pointer is kept because the unique_ptr hands the object over to the watch.
    SlowWatch() : lengths(new HeldLengths), watch(1, 100, std::unique_ptr<HeldLengths>(lengths))
    {
        lengths->answerNow(); // the base length, asked for by Start
    }
    // Must be declared before watch: members are initialised in this order, and the watch is built
    // from this pointer.
    HeldLengths *lengths; // owned by the watch's main window
    Watch watch;
};

} // namespace

void CheckCycleTest::slowCheckWaitsAtTheCheckTick_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("alert");
    QTest::newRow("length changed") << qint64(150) << true;
    QTest::newRow("length kept") << qint64(100) << false;
}

// While an answer is outstanding the count holds at the check tick and no second measurement is
// asked for. The answer then completes the check: it resets the count, updates the time and, if
// the length differs, raises the alert and stops the ticks.
void CheckCycleTest::slowCheckWaitsAtTheCheckTick()
{
    QFETCH(qint64, size);
    QFETCH(bool, alert);
    SlowWatch slow;
    Watch &watch = slow.watch;
    watch.clock.now = QTime(10, 30);
    QVERIFY(watch.resize(size));
    watch.tick(60);
    QVERIFY(slow.lengths->outstanding());
    QCOMPARE(slow.lengths->asked.size(), 2); // one stat at Start, one for the check

    // The seconds that pass meanwhile wait at the check tick.
    watch.tick(5);
    QCOMPARE(watch.label("Label8"), QStringLiteral(" 60"));
    // 65 ticks were delivered, but the 5 that came during the wait are not counted.
    QCOMPARE(MonitorState.TickCount, 60);
    QCOMPARE(watch.label("Label6"), QStringLiteral("09:05"));
    QVERIFY(!watch.alert());
    QCOMPARE(slow.lengths->asked.size(), 2);

    slow.lengths->answerNow();
    QCOMPARE(bool(watch.alert()), alert);
    QCOMPARE(watch.ticking(), !alert);
    QCOMPARE(MonitorState.TickCount, 0);
    QCOMPARE(watch.label("Label6"), QStringLiteral("10:30"));
    QCOMPARE(MonitorState.BaseLength, FileLength::of(size));
    // After an alert the ticks are stopped, so only the unchanged row can go on counting here.
    if (!alert) {
        watch.tick(1);
        QCOMPARE(watch.label("Label8"), QStringLiteral(" 1"));
    }
}

void CheckCycleTest::pauseAndRestartDuringASlowCheck()
{
    SlowWatch slow;
    Watch &watch = slow.watch;
    QVERIFY(watch.resize(150));
    watch.tick(60);
    QVERIFY(slow.lengths->outstanding());
    watch.choose("M2");
    QCOMPARE(watch.form->commandState(), CommandState::Paused);
    QVERIFY(!watch.ticking());

    // A pause does not cancel the check under way. Its result is still applied, and the state
    // remains Paused.
    slow.lengths->answerNow(); // as just after the check: the alert, the count at 0
    QVERIFY(watch.alert());
    QCOMPARE(MonitorState.TickCount, 0);
    QCOMPARE(watch.form->commandState(), CommandState::Paused);

    watch.choose("M1");
    QVERIFY(watch.ticking());
    watch.tick(1);
    QCOMPARE(watch.label("Label8"), QStringLiteral(" 1"));
}

void CheckCycleTest::okDuringASlowCheckTakesEffectAfterIt()
{
    // Watch is not used here because it chooses Start in its constructor, and the settings window
    // has to be opened before that.
    StoredSettings record = defaultSettings();
    record.CheckFile = QStringLiteral("watched.log");
    record.IntervalMinutes = 1;
    auto *lengths = new HeldLengths;
    Program program(record, std::unique_ptr<HeldLengths>(lengths));
    QVERIFY(writeBytes(program.path("watched.log"), QByteArray(100, 'w')));
    QVERIFY(writeBytes(program.path("other.log"), QByteArray(7, 'o')));
    program.choose("M4"); // the settings window, open while the watch runs
    program.choose("M5");
    lengths->answerNow();
    program.tick(60);
    QVERIFY(lengths->outstanding());

    Form3 *window = program.settingsWindow();
    QVERIFY(window);
    window->findChild<QLineEdit *>("Text1")->setText(QStringLiteral("other.log"));
    window->findChild<QPushButton *>("Command1")->click();
    // OK closes the window at once, though the check is still waiting for its answer.
    QVERIFY(!window->isVisible());
    lengths->answerNow();
    QCOMPARE(lengths->asked.last(), QStringLiteral("watched.log")); // the file of that tick
    QVERIFY(!program.alert());

    // The new file is measured at the next check and compared with the base of the old one, so the
    // change of file itself raises the alert.
    program.tick(60);
    QCOMPARE(lengths->asked.last(), QStringLiteral("other.log"));
    lengths->answerNow();
    QVERIFY(program.alert()); // 7 bytes against the 100 accepted
}

void CheckCycleTest::exitDuringAHungCheckEndsTheRun()
{
    auto *lengths = new HeldLengths;
    Watch watch(1, 100, std::unique_ptr<HeldLengths>(lengths));
    lengths->answerNow();
    watch.form->show();
    watch.tick(60);
    QVERIFY(lengths->outstanding()); // and it never will be answered
    // Queued so that Exit is chosen inside exec(): asking an event loop to quit before it runs has
    // no effect.
    QTimer::singleShot(0, watch.form.get(), [&] { watch.choose("M3"); });
    QTimer guard;
    guard.setSingleShot(true);
    // Exit code 1 makes the comparison below fail, where the case would otherwise hang.
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(30000); // the check never answers: a run that waits for it never ends
    QCOMPARE(QCoreApplication::exec(), 0); // ended by Exit, not by the guard
}

void CheckCycleTest::exitDuringAHungStatEndsTheProcess()
{
    // Set up before the helper starts, because a child process inherits the current directory.
    TempCwd cwd;
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    helper.setProcessEnvironment(environment);
    helper.start(QStringLiteral(HUNG_EXIT_HELPER), {});
    // The stat never returns: a process that waits for it never ends.
    QVERIFY(helper.waitForFinished(30000));
    // Checked first, because the exit code means something only after a normal exit.
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
}

// Creates a QApplication, which the windows of these cases need.
QTEST_MAIN(CheckCycleTest)
#include "tst_check_cycle.moc"
