// The check cycle, driven tick by tick on real files.
#include "alert/form2.h"
#include "monitor/form1.h"
#include "program.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace korrivel;
using namespace korrivel::testing;

namespace {

// The program started on a watched file, with Start chosen.
class Watch : public Program
{
public:
    explicit Watch(qint16 interval, qint64 initialSize = 100) : Program(settings(interval))
    {
        if (initialSize >= 0 && !resize(initialSize))
            qFatal("cannot make the watched file");
        clock.now = QTime(9, 5);
        choose("M5");
    }

    [[nodiscard]] bool resize(qint64 size) const
    {
        QFile file(path("watched.log"));
        return file.open(QIODevice::ReadWrite) && file.resize(size);
    }
    [[nodiscard]] bool remove() const { return QFile::remove(path("watched.log")); }
    [[nodiscard]] bool rewriteSameLength(char fill) const
    {
        const qint64 size = QFileInfo(path("watched.log")).size();
        return writeBytes(path("watched.log"), QByteArray(size, fill));
    }
    [[nodiscard]] bool dismissAlert() const
    {
        Form2 *a = alert();
        if (!a)
            return false;
        a->findChild<QPushButton *>("Command2")->click();
        return !alert();
    }

private:
    static StoredSettings settings(qint16 interval)
    {
        StoredSettings record = defaultSettings();
        record.CheckFile = QStringLiteral("watched.log");
        record.IntervalMinutes = interval;
        record.DisplayText1 = QStringLiteral("変更あり");
        return record;
    }
};

} // namespace

class CheckCycleTest : public QObject
{
    Q_OBJECT
private slots:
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
    void dismissingResumesForAFullInterval();
    void closeBoxDoesNotResume();
    void longIntervalsWork();
};

void CheckCycleTest::startShowsTimeCountAndInterval()
{
    Watch watch(1);
    QCOMPARE(watch.label("Label6"), QStringLiteral("09:05"));
    QCOMPARE(watch.label("Label8"), QStringLiteral(" 0"));
    QCOMPARE(watch.label("Label7"), QStringLiteral("1"));
    QCOMPARE(MonitorState.TargetTicks, 60);
    QCOMPARE(MonitorState.BaseLength, FileLength::of(100));
    QVERIFY(watch.ticking());
    QCOMPARE(watch.form->commandState(), CommandState::Running);
}

void CheckCycleTest::firstCheckComesOnTheSixtiethTick()
{
    Watch watch(1);
    QVERIFY(watch.resize(150));
    watch.clock.now = QTime(17, 45);
    watch.ticks(59);
    QCOMPARE(watch.label("Label8"), QStringLiteral(" 59"));
    QVERIFY(!watch.alert());
    QCOMPARE(watch.label("Label6"), QStringLiteral("09:05"));

    watch.ticks(1);
    QVERIFY(watch.alert());
    QVERIFY(!watch.ticking());
    QCOMPARE(watch.label("Label8"), QStringLiteral(" 60")); // not refreshed by the check
    QCOMPARE(watch.label("Label6"), QStringLiteral("17:45"));
    QCOMPARE(MonitorState.TickCount, 0);
    QCOMPARE(MonitorState.BaseLength, FileLength::of(150));
    QCOMPARE(watch.form->commandState(), CommandState::Running);

    QVERIFY(watch.dismissAlert());
    watch.ticks(1);
    QCOMPARE(watch.label("Label8"), QStringLiteral(" 1"));
}

void CheckCycleTest::unchangedLengthOnlyMovesTheTime()
{
    Watch watch(1);
    watch.clock.now = QTime(10, 0);
    watch.ticks(60);
    QVERIFY(!watch.alert());
    QVERIFY(watch.ticking());
    QCOMPARE(watch.label("Label6"), QStringLiteral("10:00"));
    QCOMPARE(MonitorState.TickCount, 0);
}

void CheckCycleTest::changeRaisesTheAlertOnceAndChangeBackAgain()
{
    Watch watch(1);
    QVERIFY(watch.resize(200));
    watch.ticks(60);
    QVERIFY(watch.alert());
    QVERIFY(watch.dismissAlert());

    watch.ticks(60); // still 200: the new length is the accepted one
    QVERIFY(!watch.alert());

    QVERIFY(watch.resize(100));
    watch.ticks(60);
    QVERIFY(watch.alert());
}

void CheckCycleTest::sameLengthContentChangeRaisesNothing()
{
    Watch watch(1);
    QVERIFY(watch.rewriteSameLength('z'));
    watch.ticks(60);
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
    Watch watch{qint16(interval)};
    QVERIFY(watch.resize(999));
    watch.ticks(3 * 60 + 1);
    QVERIFY(!watch.alert());
    QCOMPARE(watch.label("Label8"), QStringLiteral(" 181"));
    QCOMPARE(watch.label("Label6"), QStringLiteral("09:05"));

    // Left running for decades the count stops short of overflowing rather than wrapping.
    MonitorState.TickCount = std::numeric_limits<qint32>::max() - 1;
    watch.ticks(3);
    QCOMPARE(MonitorState.TickCount, std::numeric_limits<qint32>::max());
    QVERIFY(!watch.alert());
}

void CheckCycleTest::pauseAndRestartKeepTheCount()
{
    Watch watch(1);
    watch.ticks(40);
    watch.choose("M2");
    QVERIFY(!watch.ticking());
    QVERIFY(watch.resize(101));
    watch.choose("M1");
    QVERIFY(watch.ticking());
    watch.ticks(19);
    QVERIFY(!watch.alert());
    watch.ticks(1);
    QVERIFY(watch.alert());
}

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
    QCOMPARE(MonitorState.BaseLength, FileLength::of(from));
    QVERIFY(watch.resize(to));
    watch.ticks(60);
    QVERIFY(watch.alert());
    QCOMPARE(MonitorState.BaseLength, FileLength::of(to));
}

void CheckCycleTest::missingFileIsAStateOfItsOwn()
{
    Watch watch(1, -1); // no file at Start
    QCOMPARE(MonitorState.BaseLength, FileLength::missing());
    watch.ticks(60);
    QVERIFY(!watch.alert()); // still missing: nothing to report

    QVERIFY(watch.resize(0)); // appears, even empty
    watch.ticks(60);
    QVERIFY(watch.alert());
    QCOMPARE(MonitorState.BaseLength, FileLength::of(0));
    QVERIFY(watch.dismissAlert());

    QVERIFY(watch.remove()); // disappears
    watch.ticks(60);
    QVERIFY(watch.alert());
    QCOMPARE(MonitorState.BaseLength, FileLength::missing());
    QVERIFY(watch.dismissAlert());

    watch.ticks(60);
    QVERIFY(!watch.alert());
}

void CheckCycleTest::unmeasurableFileRaisesNothing()
{
    Watch watch(1);
    const QString path = Settings.CheckFile;
    // A symbolic link loop in its place: stat fails with ELOOP, which is no "no such file".
    QVERIFY(QFile::rename(path, path + ".aside"));
    QVERIFY(QFile::link(path + ".loop", path));
    QVERIFY(QFile::link(path, path + ".loop"));
    watch.ticks(60);
    QVERIFY(!watch.alert());
    QVERIFY(watch.ticking());
    QCOMPARE(MonitorState.LastLength, FileLength::unmeasurable());
    QCOMPARE(MonitorState.BaseLength, FileLength::of(100));

    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(path + ".aside", path));
    watch.ticks(60);
    QVERIFY(!watch.alert()); // back as it was
    QVERIFY(watch.resize(101));
    watch.ticks(60);
    QVERIFY(watch.alert());
}

void CheckCycleTest::unmeasurableAtStartIsTakenFromTheFirstCheck()
{
    Watch watch(1, -1);
    const QString path = Settings.CheckFile;
    QVERIFY(QFile::link(path + ".loop", path));
    QVERIFY(QFile::link(path, path + ".loop"));
    // Start again on the loop, as a user whose share is unreachable would.
    MonitorState = {};
    watch.form = std::make_unique<Form1>(watch.clock);
    watch.choose("M5");
    QCOMPARE(MonitorState.BaseLength, FileLength::unmeasurable());
    QVERIFY(QFile::remove(path));
    QVERIFY(watch.resize(7));
    watch.ticks(60);
    QVERIFY(!watch.alert());
    QCOMPARE(MonitorState.BaseLength, FileLength::of(7));
    QVERIFY(watch.resize(8));
    watch.ticks(60);
    QVERIFY(watch.alert());
}

void CheckCycleTest::dismissingResumesForAFullInterval()
{
    Watch watch(1);
    QVERIFY(watch.resize(300));
    watch.ticks(60);
    QVERIFY(watch.alert());
    QVERIFY(watch.dismissAlert());
    QVERIFY(watch.ticking());

    QVERIFY(watch.resize(301));
    watch.ticks(59);
    QVERIFY(!watch.alert());
    watch.ticks(1);
    QVERIFY(watch.alert());
}

void CheckCycleTest::closeBoxDoesNotResume()
{
    Watch watch(1);
    QVERIFY(watch.resize(300));
    watch.ticks(60);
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

void CheckCycleTest::longIntervalsWork()
{
    Watch watch(32767);
    QCOMPARE(MonitorState.TargetTicks, 32767 * 60);
    QVERIFY(watch.resize(1));
    MonitorState.TickCount = 32767 * 60 - 1;
    watch.ticks(1);
    QVERIFY(watch.alert());
}

QTEST_MAIN(CheckCycleTest)
#include "tst_check_cycle.moc"
