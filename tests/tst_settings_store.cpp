// data.txt in the current folder: loading at start-up, saving on ＯＫ, the editor command.
#include "settings/settings.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

using namespace korrivel;
using namespace korrivel::testing;

class SettingsStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void missingFileGivesDefaultsAndCreatesNothing();
    void unreadableFileGivesDefaults();
    void saveThenLoadGivesTheSameRecord();
    void extraLinesDisappearAtTheNextSave();
    void refusedSaveLeavesTheFileAlone();
    void hugeBinaryFileLoadsWithoutHarm();
    void editorCommand_data();
    void editorCommand();
};

void SettingsStoreTest::missingFileGivesDefaultsAndCreatesNothing()
{
    TempCwd cwd;
    Settings.DisplayText1 = QStringLiteral("stale");
    LoadSettings();
    QCOMPARE(Settings, defaultSettings());
    QCOMPARE(Settings.Separator, QStringLiteral(" "));
    QVERIFY(!QFile::exists(cwd.filePath("data.txt")));
}

void SettingsStoreTest::unreadableFileGivesDefaults()
{
    TempCwd cwd;
    QVERIFY(QDir(cwd.path()).mkdir("data.txt")); // a folder in its place cannot be read
    Settings.Editor = QStringLiteral("stale");
    LoadSettings();
    QCOMPARE(Settings, defaultSettings());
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
    QVERIFY(SaveSettings().ok());
    QCOMPARE(readBytes(cwd.filePath("data.txt")), QByteArray("\"/var/log/a.log\",\"gedit\",5,\"") +
                                                      cp932("検査") + "\",\"\",\"" +
                                                      cp932("終わり") + "\",\" \"\r\n");

    const SettingsRecord saved = Settings;
    Settings = {};
    LoadSettings();
    QCOMPARE(Settings, saved);
}

void SettingsStoreTest::extraLinesDisappearAtTheNextSave()
{
    TempCwd cwd;
    QVERIFY(
        writeBytes(cwd.filePath("data.txt"), "a\r\nb\r\n3\r\nc\r\nd\r\ne\r\n\" /\"\r\nextra\r\n"));
    LoadSettings();
    QVERIFY(SaveSettings().ok());
    QCOMPARE(readBytes(cwd.filePath("data.txt")),
             QByteArray("\"a\",\"b\",3,\"c\",\"d\",\"e\",\" /\"\r\n"));
}

void SettingsStoreTest::refusedSaveLeavesTheFileAlone()
{
    TempCwd cwd;
    const QByteArray before("\"old\",\"ed\",1,\"\",\"\",\"\",\" \"\r\n");
    QVERIFY(writeBytes(cwd.filePath("data.txt"), before));
    LoadSettings();
    Settings.DisplayText2 = QStringLiteral("naïve");
    const Status status = SaveSettings();
    QVERIFY(!status.ok());
    QVERIFY2(status.reason().contains(QStringLiteral("表示文字列（２）")),
             qPrintable(status.reason()));
    QCOMPARE(readBytes(cwd.filePath("data.txt")), before);
}

void SettingsStoreTest::hugeBinaryFileLoadsWithoutHarm()
{
    TempCwd cwd;
    QByteArray noise(8 << 20, '\0');
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);

    QVERIFY(writeBytes(cwd.filePath("data.txt"), noise));
    QElapsedTimer timer;
    timer.start();
    LoadSettings();
    QVERIFY2(timer.elapsed() < 5000, "loading 8 MiB of noise took too long");

    // Seven good fields followed by megabytes of binary junk: the junk is ignored.
    QVERIFY(
        writeBytes(cwd.filePath("data.txt"), "\"a\",\"b\",3,\"c\",\"d\",\"e\",\" /\"\r\n" + noise));
    LoadSettings();
    QCOMPARE(Settings.CheckFile, QStringLiteral("a"));
    QCOMPARE(Settings.IntervalMinutes, qint16(3));
    QCOMPARE(Settings.Separator, QStringLiteral(" /"));
}

void SettingsStoreTest::editorCommand_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("checkFile");
    QTest::addColumn<QString>("command");
    QTest::newRow("blank") << "NOTEPAD.EXE"
                           << " "
                           << "C:\\LOG\\A.TXT"
                           << "NOTEPAD.EXE C:\\LOG\\A.TXT";
    QTest::newRow("hyphen") << "NOTEPAD.EXE"
                            << " -"
                            << "C:\\LOG\\A.TXT"
                            << "NOTEPAD.EXE -C:\\LOG\\A.TXT";
    QTest::newRow("solidus") << "NOTEPAD.EXE"
                             << " /"
                             << "C:\\LOG\\A.TXT"
                             << "NOTEPAD.EXE /C:\\LOG\\A.TXT";
    QTest::newRow("editor path with spaces stays unquoted") << "/opt/my editor/ed"
                                                            << " "
                                                            << "/tmp/a b.log"
                                                            << "/opt/my editor/ed /tmp/a b.log";
    QTest::newRow("hand-written separator is used unchanged") << "ed"
                                                              << "--file="
                                                              << "x"
                                                              << "ed--file=x";
}

void SettingsStoreTest::editorCommand()
{
    QFETCH(QString, editor);
    QFETCH(QString, separator);
    QFETCH(QString, checkFile);
    QFETCH(QString, command);
    TempCwd cwd;
    Settings.Editor = editor;
    Settings.Separator = separator;
    Settings.CheckFile = checkFile;
    ComposeEditorCommand();
    QCOMPARE(Settings.EditorCommand, command);
}

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "tst_settings_store.moc"
