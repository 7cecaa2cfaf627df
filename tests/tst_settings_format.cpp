// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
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

QByteArray readingCase(const char *name)
{
    QFile file(QStringLiteral(TEST_DATA "/reading/%1.txt").arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", name);
    return file.readAll();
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
    QTest::newRow("half-width katakana, though their bytes are also valid UTF-8")
        << record("ﾃｽﾄｰ", "ed", 1, "", "", "", " ")
        << QByteArray("\"\xc3\xbd\xc4\xb0\",\"ed\",1,\"\",\"\",\"\",\" \"\r\n");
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
    // The bytes are files under tests/data/reading/, which seed the fuzzer too.
    const auto row = [](const char *name, const char *file, const StoredSettings &expected) {
        QTest::newRow(name) << readingCase(file) << expected;
    };
    const StoredSettings full = record("/tmp/a.log", "gedit", 5, "検査", "x", "終わり", " -");
    row("one-line form", "one-line", full);
    row("seven lines", "seven-lines", full);
    row("LF line ends", "lf-line-ends", full);
    row("CR line ends", "cr-line-ends", full);
    row("unquoted texts lose the spaces before them", "unquoted", full);
    row("spaces after a closing quote are skipped to the comma", "spaces-after-quote", full);
    row("lines after the seventh field are ignored", "extra-lines", full);
    row("empty file gives the defaults, separator one space", "empty",
        record("", "", 0, "", "", "", " "));
    row("three fields only: the rest take the defaults", "three-fields",
        record("/tmp/a.log", "gedit", 7, "", "", "", " "));
    row("an unquoted empty seventh field is read as empty", "unquoted-empty-seventh",
        record("a", "b", 1, "c", "d", "e", ""));
    row("interval that is not a number reads as 0", "interval-not-a-number",
        record("a", "b", 0, "c", "d", "e", " "));
    row("interval with trailing junk reads as 0", "interval-trailing-junk",
        record("a", "b", 0, "c", "d", "e", " "));
    row("interval with a plus sign", "interval-plus", record("a", "b", 12, "c", "d", "e", " "));
    row("interval above the range is clamped", "interval-above",
        record("a", "b", 32767, "c", "d", "e", " "));
    row("interval below the range is clamped", "interval-below",
        record("a", "b", -32768, "c", "d", "e", " "));
    row("quoted interval", "interval-quoted", record("a", "b", 15, "c", "d", "e", " "));
    row("doubled quotes read back as one quote", "doubled-quotes",
        record("a", "b", 1, "say \"hi\"", "\"", "", " "));
    row("an undoubled quote ends the text, the rest up to the comma is skipped",
        "undoubled-quote-ends-text", record("a", "b", 1, "say ", "t2", "t3", " "));
    row("quoted text may hold commas and line ends", "quoted-commas-and-line-ends",
        record("a,b", "c\r\nd", 1, "", "", "", " "));
    row("unterminated quote runs to the end of the file", "unterminated-quote",
        record("a", "b", 0, "", "", "", " "));
    row("invalid code page 932 bytes become U+FFFD", "invalid-cp932",
        record("a\uFFFD", "\uFFFD\uFFFD", 1, "", "", "", " "));
    row("quotes left undoubled, a text ending in one: the plain reading",
        "undoubled-text-ending-in-quote", record("w.log", "ed", 1, "he said ", "x", "y", " -"));
    row("both readings give seven fields: the doubled one wins", "both-readings-seven",
        record("w.log", "ed", 1, "a \"b", "x", "y", " -"));
    row("UTF-8 with a byte-order mark", "utf8-bom",
        record("ログ.log", "ed", 1, "警告", "", "", " "));
    row("UTF-8 without a byte-order mark", "utf8",
        record("ログ.log", "ed", 1, "¥1000", "", "", " "));
    // Where the bytes are valid UTF-8 and could also be half-width katakana, the format's own
    // code page wins.
    row("half-width katakana that is also valid UTF-8 reads as code page 932",
        "katakana-that-is-also-utf8", record("ﾃｽﾄｰ", "ed", 1, "", "", "", " "));
    row("UTF-8 of two bytes, the second below A1, is no katakana: UTF-8", "utf8-two-byte-below-a1",
        record("cafÄ", "ed", 1, "", "", "", " "));
    row("UTF-8 of two bytes that katakana can form reads as code page 932",
        "utf8-latin-only-reads-as-cp932", record("cafﾃｩ", "ed", 1, "", "", "", " "));
    row("ASCII only is code page 932 all the same", "ascii-only",
        record("a.log", "ed", 1, "", "", "", " "));
    row("NUL bytes are kept as characters", "nul-bytes",
        record(QString::fromLatin1("a\0b", 3), "c", 1, "", "", "", " "));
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
    QTest::newRow("half-width katakana before a kana: the bytes would read as UTF-8")
        << record("a", "ed", 1, "", "", "ﾃア", " ") << SettingsField::DisplayText3 << "UTF-8";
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
