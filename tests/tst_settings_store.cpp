// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// data.txt in the current folder: loading at start-up and saving on ＯＫ, on real files.
#include "settings/settings.h"
#include "test_support.h"

#include <QRandomGenerator>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace korrivel;
using namespace korrivel::testing;

namespace {

// Runs LoadSettings and SaveSettings on a real data.txt in a folder of each case's own. Both work
// through the shared record Settings: a case typically puts a file in place, loads it, edits
// Settings, saves, and compares the bytes on disk. The order matters, because a save depends on
// how the last load went and on whether the file has changed since. This line is a complete record
// in the written form, so a file left alone can be compared with it byte for byte.
constexpr char kStored[] = "\"/tmp/w.log\",\"ed\",1,\"a\",\"b\",\"c\",\" \"\r\n";

} // namespace

class SettingsStoreTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before each data row as well as each plain slot. Settings outlives a
    // case, so without this one row's record would leak into the next.
    void init() { resetSharedRecords(); } // each case starts as a new run
    void missingFileGivesDefaultsAndCreatesNothing();
    void saveThenLoadGivesTheSameRecord();
    void theLongestRecordIsSavedAndReadBackWhole_data();
    void theLongestRecordIsSavedAndReadBackWhole();
    void extraLinesDisappearAtTheNextSave();
    void unstorableTextIsRefusedNamingTheField();
    void changeByAnotherProgramIsRefusedOnce_data();
    void changeByAnotherProgramIsRefusedOnce();
    void unreadableFileIsReportedAndNeverOverwritten_data();
    void unreadableFileIsReportedAndNeverOverwritten();
    void unreadableForTheUserIsReportedAndNeverOverwritten();
    void hugeBinaryFileLoadsWithoutHarm();
    void leftoversAreRemovedAtStartUp();
};

void SettingsStoreTest::missingFileGivesDefaultsAndCreatesNothing()
{
    TempCwd cwd;
    // A load that finds no file must still replace the whole record. This text would survive if it
    // returned early.
    Settings.DisplayText1 = QStringLiteral("stale");
    QVERIFY(LoadSettings().ok());
    QCOMPARE(Settings, defaultSettings());
    QCOMPARE(Settings.Separator, QStringLiteral(" "));
    QVERIFY(!QFile::exists(cwd.filePath("data.txt")));
}

void SettingsStoreTest::saveThenLoadGivesTheSameRecord()
{
    TempCwd cwd;
    Settings.CheckFile = QStringLiteral("/var/log/a.log");
    Settings.Editor = QStringLiteral("gedit");
    Settings.IntervalMinutes = 5;
    Settings.DisplayText1 = QStringLiteral("検査");
    Settings.DisplayText2 = QString();
    Settings.DisplayText3 = QStringLiteral("終わり");
    Settings.Separator = QStringLiteral(" ");
    QVERIFY(SaveSettings(Settings).ok());
    QCOMPARE(readBytes(cwd.filePath("data.txt")), QByteArray("\"/var/log/a.log\",\"gedit\",5,\"") +
                                                      cp932("検査") + "\",\"\",\"" +
                                                      cp932("終わり") + "\",\" \"\r\n");

    const StoredSettings saved = Settings;
    // Emptied so that the comparison below proves the load filled it. The copy is taken first
    // because Settings is the only other holder of the values.
    Settings = {};
    QVERIFY(LoadSettings().ok());
    QCOMPARE(Settings, saved);
}

void SettingsStoreTest::theLongestRecordIsSavedAndReadBackWhole_data()
{
    QTest::addColumn<int>("over"); // bytes beyond the longest data.txt
    QTest::newRow("exactly the longest") << 0;
    QTest::newRow("one byte longer") << 1;
}

void SettingsStoreTest::theLongestRecordIsSavedAndReadBackWhole()
{
    QFETCH(int, over);
    TempCwd cwd;
    Settings.CheckFile = QStringLiteral("w.log");
    Settings.Editor = QStringLiteral("ed");
    QByteArray line;
    // Measures the record while DisplayText2 is still empty. Each x then adds one byte: if the
    // line were 40 bytes, the limit less 40 x's would fill the file exactly, and one more goes
    // over.
    QVERIFY(formatSettings(Settings, &line).ok());
    Settings.DisplayText2 = QString(qsizetype(kMaxSettingsFileBytes - line.size() + over), u'x');
    const Status saved = SaveSettings(Settings);
    if (over > 0) {
        QVERIFY(!saved.ok());
        QVERIFY2(saved.reason().contains(QStringLiteral("長すぎます")), qPrintable(saved.reason()));
        // The refusal has to come before anything is put under the file's name, so no cut-off
        // record is left behind.
        QVERIFY(!QFile::exists(cwd.filePath("data.txt")));
        return;
    }
    QVERIFY2(saved.ok(), qPrintable(saved.reason()));
    QCOMPARE(QFileInfo(cwd.filePath("data.txt")).size(), kMaxSettingsFileBytes);
    const StoredSettings record = Settings;
    Settings = {};
    QVERIFY2(LoadSettings().ok(), qPrintable(LoadSettings().reason()));
    QCOMPARE(Settings, record);
}

void SettingsStoreTest::extraLinesDisappearAtTheNextSave()
{
    TempCwd cwd;
    // Seven fields on a line each, then an eighth line. The separator is quoted because an
    // unquoted text loses the spaces before it.
    QVERIFY(
        writeBytes(cwd.filePath("data.txt"), "a\r\nb\r\n3\r\nc\r\nd\r\ne\r\n\" /\"\r\nextra\r\n"));
    QVERIFY(LoadSettings().ok());
    QVERIFY(SaveSettings(Settings).ok());
    QCOMPARE(readBytes(cwd.filePath("data.txt")),
             QByteArray("\"a\",\"b\",3,\"c\",\"d\",\"e\",\" /\"\r\n"));
}

void SettingsStoreTest::unstorableTextIsRefusedNamingTheField()
{
    TempCwd cwd;
    QVERIFY(writeBytes(cwd.filePath("data.txt"), kStored));
    QVERIFY(LoadSettings().ok());
    Settings.DisplayText2 = QStringLiteral("naïve");
    // Starts empty, so a refusal that names no field is caught. The fallback below is CheckFile,
    // which differs from the expected field.
    std::optional<SettingsField> failing;
    const Status status = SaveSettings(Settings, &failing);
    QVERIFY(!status.ok());
    QVERIFY(failing);
    QCOMPARE(failing.value_or(SettingsField::CheckFile), SettingsField::DisplayText2);
    QVERIFY2(status.reason().contains(QStringLiteral("ï")), qPrintable(status.reason()));
    // A refused save leaves the earlier record on disk as it was.
    QCOMPARE(readBytes(cwd.filePath("data.txt")), kStored);
}

void SettingsStoreTest::changeByAnotherProgramIsRefusedOnce_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("written in place") << "in place";
    QTest::newRow("replaced by rename") << "rename"; // as sed -i and most editors save
    QTest::newRow("removed") << "remove";
}

void SettingsStoreTest::changeByAnotherProgramIsRefusedOnce()
{
    QFETCH(QString, change);
    TempCwd cwd;
    const QString path = cwd.filePath("data.txt");
    QVERIFY(writeBytes(path, kStored));
    QVERIFY(LoadSettings().ok());
    // Optional because a removed file has no bytes: the empty value then stands for "still not
    // there" in the comparison after the refusal.
    std::optional<QByteArray> theirs =
        QByteArray("\"/tmp/theirs.log\",\"vi\",9,\"\",\"\",\"\",\" \"\r\n");
    // The same file with new contents. The QFile closes at the end of this block, which flushes
    // the bytes before SaveSettings looks at them.
    if (change == "in place") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(0) && file.write(*theirs) == theirs->size());
    } else if (change == "rename") {
        QVERIFY(writeBytes(cwd.filePath("data.txt.new"), *theirs));
        // QFile::rename does not replace an existing file, so the old one goes first. The result
        // is a different file under the same name.
        QVERIFY(QFile::remove(path) && QFile::rename(cwd.filePath("data.txt.new"), path));
    } else {
        QVERIFY(QFile::remove(path));
        theirs.reset();
    }

    Settings.CheckFile = QStringLiteral("/tmp/mine.log");
    const Status refused = SaveSettings(Settings);
    QVERIFY(!refused.ok());
    QVERIFY2(refused.reason().contains(QStringLiteral("ほかのプログラムによって変更されました")),
             qPrintable(refused.reason()));
    // The refusal must not touch the other program's work, nor bring back a file it removed.
    QCOMPARE(readBytes(path), theirs);

    // Said once: the next save writes over it.
    QVERIFY(SaveSettings(Settings).ok());
    QVERIFY(readBytes(path).value_or(QByteArray()).startsWith("\"/tmp/mine.log\""));
    // A save of this run's own is no change by another program.
    QVERIFY(SaveSettings(Settings).ok());
}

void SettingsStoreTest::unreadableFileIsReportedAndNeverOverwritten_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << "folder"
                            << "フォルダー";
    QTest::newRow("fifo") << "fifo"
                          << "FIFO";
    QTest::newRow("record longer than data.txt may be") << "long"
                                                        << "最後まで読めません";
}

void SettingsStoreTest::unreadableFileIsReportedAndNeverOverwritten()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TempCwd cwd;
    const QString path = cwd.filePath("data.txt");
    QByteArray before;
    if (kind == "folder") {
        QVERIFY(QDir(cwd.path()).mkdir("data.txt"));
    } else if (kind == "fifo") {
        // The mode allows reading, so it is the kind of file that has to be noticed, not a lack of
        // permission.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    } else {
        // One text of 2,097,152 bytes, so the record's later fields lie beyond what a data.txt may
        // hold.
        before = "\"/tmp/w.log\",\"ed\",1,\"" + QByteArray(2 << 20, 'x') + "\",\"\",\"\",\" \"\r\n";
        QVERIFY(writeBytes(path, before));
    }
    Settings.Editor = QStringLiteral("stale");

    // An open of a FIFO that no one writes never returns: ending at all is the point.
    const Status loaded = LoadSettings();
    QVERIFY(!loaded.ok());
    QVERIFY2(loaded.reason().contains(QStringLiteral("data.txt")), qPrintable(loaded.reason()));
    QVERIFY2(loaded.reason().contains(reason), qPrintable(loaded.reason()));
    // A failed load leaves the defaults, not the stale editor and not the part of the record that
    // could be read.
    QCOMPARE(Settings, defaultSettings());

    // Even with something new to store the save must refuse, because the contents it would replace
    // were never read.
    Settings.CheckFile = QStringLiteral("/tmp/typed.log");
    const Status saved = SaveSettings(Settings);
    QVERIFY(!saved.ok());
    QVERIFY2(saved.reason().contains(QStringLiteral("上書きしません")), qPrintable(saved.reason()));
    // A folder or FIFO has no contents to compare, so it is enough that no regular file has taken
    // its place.
    if (kind == "long")
        QCOMPARE(readBytes(path), before);
    else
        QVERIFY(!QFileInfo(path).isFile());
}

void SettingsStoreTest::unreadableForTheUserIsReportedAndNeverOverwritten()
{
    TempCwd cwd;
    const QString path = cwd.filePath("data.txt");
    QVERIFY(writeBytes(path, kStored));
    QVERIFY(giveToUnprivileged(path));
    // The folder changes hands too, so the other user could create and rename files in it. A
    // refused save then comes from the program's own rule, not from the folder's permissions.
    QVERIFY(giveToUnprivileged(cwd.path()));
    // Write but no read for the owner: the load fails while a plain overwrite would succeed. Root
    // passes over these bits, hence the separate process under another user.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0200), 0);
    const QStringList command = asUnprivileged({storeHelper(), "load-save"});
    if (command.isEmpty())
        QSKIP("root without setpriv");

    const QString previous = QDir::currentPath();
    // The helper inherits the current folder and finds data.txt there. The old folder is restored
    // before the first check, since a failing check returns at once.
    QVERIFY(QDir::setCurrent(cwd.path()));
    const Outcome outcome = run(command);
    QDir::setCurrent(previous);
    const QStringList lines = outcome.output.split(u'\n', Qt::SkipEmptyParts);
    // Checked before the lines are indexed: one line for the load, one for the save.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith(QStringLiteral("load: data.txt を読み込めませんでした")),
             qPrintable(lines[0]));
    QVERIFY2(lines[0].contains(QStringLiteral("権限がありません")), qPrintable(lines[0]));
    QVERIFY2(lines[1].contains(QStringLiteral("上書きしません")), qPrintable(lines[1]));
    // Read permission comes back so that the test itself can compare the bytes.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    QCOMPARE(readBytes(path), kStored);
}

void SettingsStoreTest::hugeBinaryFileLoadsWithoutHarm()
{
    TempCwd cwd;
    QByteArray noise(8 << 20, '\0');
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    QRandomGenerator generator(42);
    // The count is in 32-bit words: 8,388,608 bytes make 2,097,152 of them with none left over.
    generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);

    QVERIFY(writeBytes(cwd.filePath("data.txt"), noise));
    (void)LoadSettings(); // whatever noise gives

    // Seven good fields followed by megabytes of binary junk: the junk is ignored.
    QVERIFY(
        writeBytes(cwd.filePath("data.txt"), "\"a\",\"b\",3,\"c\",\"d\",\"e\",\" /\"\r\n" + noise));
    // Size alone is no error. All seven fields end before the junk, unlike the overlong record
    // above, whose text itself runs past the limit.
    QVERIFY(LoadSettings().ok());
    QCOMPARE(Settings.CheckFile, QStringLiteral("a"));
    QCOMPARE(Settings.IntervalMinutes, qint16(3));
    QCOMPARE(Settings.Separator, QStringLiteral(" /"));
}

void SettingsStoreTest::leftoversAreRemovedAtStartUp()
{
    TempCwd cwd;
    QVERIFY(writeBytes(cwd.filePath("data.txt"), kStored));
    QVERIFY(writeBytes(cwd.filePath("data.txt.korrivel-tmp-Ab12Cd"), "half a save"));
    QVERIFY(writeBytes(cwd.filePath("notes.txt"), "the user's"));
    QVERIFY(LoadSettings().ok());
    // entryList sorts by name unless told otherwise, so the order is fixed. The half-written save
    // is gone, while the record and the user's own file stay.
    QCOMPARE(QDir(cwd.path()).entryList(QDir::Files), (QStringList{"data.txt", "notes.txt"}));
}

// Needs no display, as nothing here creates a widget.
QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "tst_settings_store.moc"
