// The bytes of data.txt: how a record is written and how a file is read back.
#include "settings/settings_format.h"
#include "test_support.h"

#include <QTest>

using namespace korrivel;
using korrivel::testing::cp932;

namespace {

StoredSettings record(const QString &checkFile, const QString &editor, qint16 interval,
                      const QString &text1, const QString &text2, const QString &text3,
                      const QString &separator)
{
    StoredSettings r;
    r.CheckFile = checkFile;
    r.Editor = editor;
    r.IntervalMinutes = interval;
    r.DisplayText1 = text1;
    r.DisplayText2 = text2;
    r.DisplayText3 = text3;
    r.Separator = separator;
    return r;
}

} // namespace

Q_DECLARE_METATYPE(korrivel::SettingsField)

class SettingsFormatTest : public QObject
{
    Q_OBJECT
private slots:
    void writtenBytes_data();
    void writtenBytes();
    void writtenFormReadsBack_data();
    void writtenFormReadsBack();
    void reading_data();
    void reading();
    void unrepresentableTextIsRefusedNamingTheField_data();
    void unrepresentableTextIsRefusedNamingTheField();
    void completeness_data();
    void completeness();
};

void SettingsFormatTest::writtenBytes_data()
{
    QTest::addColumn<StoredSettings>("settings");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("code page 932 texts, an empty text and the one-space separator")
        << record("/var/log/a.log", "gedit", 5, "検査", "", "終わり", " ")
        << QByteArray("\"/var/log/a.log\",\"gedit\",5,\"") + cp932("検査") + "\",\"\",\"" +
               cp932("終わり") + "\",\" \"\r\n";
    QTest::newRow("zero interval is the single digit 0")
        << record("", "", 0, "", "", "", "") << QByteArray("\"\",\"\",0,\"\",\"\",\"\",\"\"\r\n");
    QTest::newRow("negative interval has a hyphen-minus")
        << record("a", "b", -5, "c", "d", "e", " -")
        << QByteArray("\"a\",\"b\",-5,\"c\",\"d\",\"e\",\" -\"\r\n");
    QTest::newRow("extreme intervals")
        << record("a", "b", -32768, "", "", "", " /")
        << QByteArray("\"a\",\"b\",-32768,\"\",\"\",\"\",\" /\"\r\n");
    QTest::newRow("quotes inside a text are doubled")
        << record("a", "b", 1, "say \"hi\"", "\"", "", " ")
        << QByteArray("\"a\",\"b\",1,\"say \"\"hi\"\"\",\"\"\"\",\"\",\" \"\r\n");
    QTest::newRow("path with spaces and backslashes stays as typed")
        << record("C:\\LOG\\A B.TXT", "C:\\Program Files\\ed.exe", 30, "x", "y", "z", " ")
        << QByteArray(
               "\"C:\\LOG\\A B.TXT\",\"C:\\Program Files\\ed.exe\",30,\"x\",\"y\",\"z\",\" \"\r\n");
}

void SettingsFormatTest::writtenBytes()
{
    QFETCH(StoredSettings, settings);
    QFETCH(QByteArray, bytes);
    QByteArray written;
    QVERIFY(formatSettings(settings, &written).ok());
    QCOMPARE(written, bytes);
}

void SettingsFormatTest::writtenFormReadsBack_data()
{
    writtenBytes_data();
}

void SettingsFormatTest::writtenFormReadsBack()
{
    QFETCH(StoredSettings, settings);
    QByteArray written;
    QVERIFY(formatSettings(settings, &written).ok());
    QCOMPARE(parseSettings(written), settings);
}

void SettingsFormatTest::reading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<StoredSettings>("expected");

    const StoredSettings full = record("/tmp/a.log", "gedit", 5, "検査", "x", "終わり", " -");
    QTest::newRow("one-line form") << QByteArray("\"/tmp/a.log\",\"gedit\",5,\"") + cp932("検査") +
                                          "\",\"x\",\"" + cp932("終わり") + "\",\" -\"\r\n"
                                   << full;
    QTest::newRow("seven lines") << QByteArray("\"/tmp/a.log\"\r\n\"gedit\"\r\n5\r\n\"") +
                                        cp932("検査") + "\"\r\n\"x\"\r\n\"" + cp932("終わり") +
                                        "\"\r\n\" -\"\r\n"
                                 << full;
    QTest::newRow("LF line ends") << QByteArray("\"/tmp/a.log\"\n\"gedit\"\n5\n\"") +
                                         cp932("検査") + "\"\n\"x\"\n\"" + cp932("終わり") +
                                         "\"\n\" -\"\n"
                                  << full;
    QTest::newRow("CR line ends") << QByteArray("\"/tmp/a.log\"\r\"gedit\"\r5\r\"") +
                                         cp932("検査") + "\"\r\"x\"\r\"" + cp932("終わり") +
                                         "\"\r\" -\"\r"
                                  << full;
    QTest::newRow("unquoted texts lose the spaces before them")
        << QByteArray("  /tmp/a.log,   gedit, 5 ,") + cp932("検査") + ", x," + cp932("終わり") +
               ",\" -\""
        << full;
    QTest::newRow("spaces after a closing quote are skipped to the comma")
        << QByteArray("\"/tmp/a.log\"  ,\"gedit\",  5,\"") + cp932("検査") + "\",\"x\",\"" +
               cp932("終わり") + "\",\" -\"  "
        << full;
    QTest::newRow("lines after the seventh field are ignored")
        << QByteArray("\"/tmp/a.log\",\"gedit\",5,\"") + cp932("検査") + "\",\"x\",\"" +
               cp932("終わり") + "\",\" -\"\r\n\"more\",\"stuff\"\r\ngarbage\r\n"
        << full;

    QTest::newRow("empty file gives the defaults, separator one space")
        << QByteArray() << record("", "", 0, "", "", "", " ");
    QTest::newRow("three fields only: the rest take the defaults")
        << QByteArray("\"/tmp/a.log\",\"gedit\",7\r\n")
        << record("/tmp/a.log", "gedit", 7, "", "", "", " ");
    QTest::newRow("an unquoted empty seventh field is read as empty")
        << QByteArray("a,b,1,c,d,e,\r\n") << record("a", "b", 1, "c", "d", "e", "");
    QTest::newRow("interval that is not a number reads as 0")
        << QByteArray("a,b,ten,c,d,e,\" \"") << record("a", "b", 0, "c", "d", "e", " ");
    QTest::newRow("interval with trailing junk reads as 0")
        << QByteArray("a,b,5x,c,d,e,\" \"") << record("a", "b", 0, "c", "d", "e", " ");
    QTest::newRow("interval with a plus sign")
        << QByteArray("a,b,+12,c,d,e,\" \"") << record("a", "b", 12, "c", "d", "e", " ");
    QTest::newRow("interval above the range is clamped")
        << QByteArray("a,b,40000,c,d,e,\" \"") << record("a", "b", 32767, "c", "d", "e", " ");
    QTest::newRow("interval below the range is clamped")
        << QByteArray("a,b,-99999999999999999999,c,d,e,\" \"")
        << record("a", "b", -32768, "c", "d", "e", " ");
    QTest::newRow("quoted interval")
        << QByteArray("a,b,\"15\",c,d,e,\" \"") << record("a", "b", 15, "c", "d", "e", " ");

    QTest::newRow("doubled quotes read back as one quote")
        << QByteArray("\"a\",\"b\",1,\"say \"\"hi\"\"\",\"\"\"\",\"\",\" \"")
        << record("a", "b", 1, "say \"hi\"", "\"", "", " ");
    QTest::newRow("an undoubled quote ends the text, the rest up to the comma is skipped")
        << QByteArray("\"a\",\"b\",1,\"say \"hi\" there\",\"t2\",\"t3\",\" \"")
        << record("a", "b", 1, "say ", "t2", "t3", " ");
    QTest::newRow("quoted text may hold commas and line ends")
        << QByteArray("\"a,b\",\"c\r\nd\",1,\"\",\"\",\"\",\" \"")
        << record("a,b", "c\r\nd", 1, "", "", "", " ");
    QTest::newRow("unterminated quote runs to the end of the file")
        << QByteArray("\"a\",\"b") << record("a", "b", 0, "", "", "", " ");
    QTest::newRow("invalid code page 932 bytes become U+FFFD")
        << QByteArray("\"a\x81\",\"\xff\xfe\",1,\"\",\"\",\"\",\" \"")
        << record("a\uFFFD", "\uFFFD\uFFFD", 1, "", "", "", " ");
    QTest::newRow("quotes left undoubled, a text ending in one: the plain reading")
        << QByteArray("\"w.log\",\"ed\",1,\"he said \"\",\"x\",\"y\",\" -\"\r\n")
        << record("w.log", "ed", 1, "he said ", "x", "y", " -");
    QTest::newRow("both readings give seven fields: the doubled one wins")
        << QByteArray("\"w.log\",\"ed\",1,\"a \"\"b\",\"x\",\"y\",\" -\"\r\n")
        << record("w.log", "ed", 1, "a \"b", "x", "y", " -");
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xEF\xBB\xBF\"") + QStringLiteral("ログ.log").toUtf8() + "\",\"ed\",1,\"" +
               QStringLiteral("警告").toUtf8() + "\",\"\",\"\",\" \"\r\n"
        << record("ログ.log", "ed", 1, "警告", "", "", " ");
    QTest::newRow("UTF-8 without a byte-order mark")
        << QByteArray("\"") + QStringLiteral("ログ.log").toUtf8() + "\",\"ed\",1,\"" +
               QStringLiteral("¥1000").toUtf8() + "\",\"\",\"\",\" \"\r\n"
        << record("ログ.log", "ed", 1, "¥1000", "", "", " ");
    QTest::newRow("ASCII only is code page 932 all the same")
        << QByteArray("\"a.log\",\"ed\",1,\"\",\"\",\"\",\" \"\r\n")
        << record("a.log", "ed", 1, "", "", "", " ");
    QTest::newRow("NUL bytes are kept as characters")
        << QByteArray("\"a") + '\0' + QByteArray("b\",\"c\",1,\"\",\"\",\"\",\" \"")
        << record(QString::fromLatin1("a\0b", 3), "c", 1, "", "", "", " ");
}

void SettingsFormatTest::reading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(StoredSettings, expected);
    QCOMPARE(parseSettings(bytes), expected);
}

void SettingsFormatTest::unrepresentableTextIsRefusedNamingTheField_data()
{
    QTest::addColumn<StoredSettings>("settings");
    QTest::addColumn<SettingsField>("field");
    QTest::addColumn<QString>("reason");
    QTest::newRow("accent in the check file")
        << record("/tmp/café.log", "", 1, "", "", "", " ") << SettingsField::CheckFile << "é";
    QTest::newRow("emoji in display text 3")
        << record("", "", 1, "", "", "😀", " ") << SettingsField::DisplayText3 << "😀";
    QTest::newRow("yen sign, which code page 932 would store as a backslash")
        << record("", "", 1, "¥1000", "", "", " ") << SettingsField::DisplayText1 << "¥";
    QTest::newRow("overline, which code page 932 would store as a tilde")
        << record("", "ed‾", 1, "", "", "", " ") << SettingsField::Editor << "‾";
    QTest::newRow("half-width katakana whose bytes read as UTF-8")
        << record("a", "ed", 1, "", "", "ﾃｽ", " ") << SettingsField::DisplayText3 << "UTF-8";
    QTest::newRow("NUL in the check file")
        << record(QStringLiteral("a") + QChar(u'\0') + "b", "ed", 1, "", "", "", " ")
        << SettingsField::CheckFile << "NUL";
    QTest::newRow("NUL in the editor")
        << record("a", QStringLiteral("ed") + QChar(u'\0'), 1, "", "", "", " ")
        << SettingsField::Editor << "NUL";
    QTest::newRow("a record longer than data.txt may be")
        << record("a", "ed", 1, "", QString(1 << 20, u'x'), "", " ") << SettingsField::DisplayText2
        << "長すぎます";
}

void SettingsFormatTest::unrepresentableTextIsRefusedNamingTheField()
{
    QFETCH(StoredSettings, settings);
    QFETCH(SettingsField, field);
    QFETCH(QString, reason);
    QByteArray written("stale");
    SettingsField failing = SettingsField::Separator;
    const Status status = formatSettings(settings, &written, &failing);
    QVERIFY(!status.ok());
    QCOMPARE(failing, field);
    QVERIFY2(status.reason().contains(reason), qPrintable(status.reason()));
    QVERIFY(written.isEmpty());
}

void SettingsFormatTest::completeness_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("complete");
    QTest::newRow("written form") << QByteArray("\"a\",\"b\",1,\"\",\"\",\"\",\" \"\r\n") << true;
    QTest::newRow("six fields") << QByteArray("\"a\",\"b\",1,\"\",\"\",\"\"\r\n") << false;
    QTest::newRow("cut inside the last text")
        << QByteArray("\"a\",\"b\",1,\"\",\"\",\"\",\" ") << false;
    QTest::newRow("cut inside an earlier text") << QByteArray("\"a\",\"b\",1,\"xxxx") << false;
}

void SettingsFormatTest::completeness()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, complete);
    bool found = !complete;
    (void)parseSettings(bytes, &found);
    QCOMPARE(found, complete);
}

QTEST_GUILESS_MAIN(SettingsFormatTest)
#include "tst_settings_format.moc"
