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

// Checks parseSettings and formatSettings against exact bytes, with no data.txt involved. Most
// data slots build their rows from record() and from bytes spelled out in place or fetched by
// readingCase(), and the slot of the same name without _data then runs once per row. The rows for
// written bytes serve twice, once for the bytes and once for reading them back, so both functions
// must agree on quoting and encoding. Records read from undefined bytes are edited and passed to
// formatSettings, which must still name those bytes.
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
    // A missing file ends the whole run here. An empty array returned instead would parse as the
    // defaults, and a row that expects defaults would pass without its data.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", name);
    return file.readAll();
}

} // namespace

// Lets a test table hold a SettingsField as a column type. The macro has to stand at global scope,
// outside the unnamed namespace above.
Q_DECLARE_METATYPE(korrivel::SettingsField)

class SettingsFormatTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs these slots by name: the one ending in _data fills the table, then its
    // namesake runs for each row. Rename both together, or the test loses its rows.
    void writtenBytes_data();
    void writtenBytes();
    void writtenFormReadsBack_data();
    void writtenFormReadsBack();
    void reading_data();
    void reading();
    void unrepresentableTextIsRefusedNamingTheField_data();
    void unrepresentableTextIsRefusedNamingTheField();
    void undefinedBytesAreNamedWhereTheBoxHoldsThem_data();
    void undefinedBytesAreNamedWhereTheBoxHoldsThem();
    void completeness_data();
    void completeness();
};

void SettingsFormatTest::writtenBytes_data()
{
    QTest::addColumn<StoredSettings>("settings");
    QTest::addColumn<QByteArray>("bytes");
    // The interval is the one field written without quotes. An empty text still gets its pair of
    // quotes, so the number of fields stays seven.
    QTest::newRow("code page 932 texts, an empty text and the one-space separator")
        << record("/var/log/a.log", "gedit", 5, "検査", "", "終わり", " ")
        << QByteArray("\"/var/log/a.log\",\"gedit\",5,\"") + cp932("検査") + "\",\"\",\"" +
               cp932("終わり") + "\",\" \"\r\n";
    // An empty separator is written as "" and has to come back empty, since these rows are also
    // read back. The one-space default is for a field that is absent.
    QTest::newRow("zero interval is the single digit 0")
        << record("", "", 0, "", "", "", "") << QByteArray("\"\",\"\",0,\"\",\"\",\"\",\"\"\r\n");
    QTest::newRow("negative interval has a hyphen-minus")
        << record("a", "b", -5, "c", "d", "e", " -")
        << QByteArray("\"a\",\"b\",-5,\"c\",\"d\",\"e\",\" -\"\r\n");
    // -32768 is the lowest value a qint16 holds, so its six characters are the longest an interval
    // can get.
    QTest::newRow("extreme intervals")
        << record("a", "b", -32768, "", "", "", " /")
        << QByteArray("\"a\",\"b\",-32768,\"\",\"\",\"\",\" /\"\r\n");
    // A text that is one quote becomes four: the outer pair and the quote doubled between them.
    QTest::newRow("quotes inside a text are doubled")
        << record("a", "b", 1, "say \"hi\"", "\"", "", " ")
        << QByteArray("\"a\",\"b\",1,\"say \"\"hi\"\"\",\"\"\"\",\"\",\" \"\r\n");
    // C3 BD and C4 B0 are each a valid two-byte UTF-8 sequence, yet the text must be stored and
    // must read back as katakana.
    QTest::newRow("half-width katakana, though their bytes are also valid UTF-8")
        << record("ﾃｽﾄｰ", "ed", 1, "", "", "", " ")
        << QByteArray("\"\xc3\xbd\xc4\xb0\",\"ed\",1,\"\",\"\",\"\",\" \"\r\n");
    // The kanji is 97 70, so C4 97 looks like a UTF-8 pair followed by the letter p. In the second
    // text C3 83 looks like a pair followed by A (41).
    QTest::newRow("half-width katakana before a kanji and a kana, as Windows writes them")
        << record("ﾃｽﾄ用", "ed", 1, "ﾃア", "", "", " ")
        << QByteArray("\"\xc3\xbd\xc4\x97p\",\"ed\",1,\"\xc3\x83\x41\",\"\",\"\",\" \"\r\n");
    // E3 81 83 is one valid three-byte UTF-8 character, which would make the file read as UTF-8.
    // The byte 8C of the first text cannot start a UTF-8 character, so the line as a whole is not
    // valid UTF-8 and the record can be stored.
    QTest::newRow("kanji E3 81 before a kana, where another text keeps the line from UTF-8")
        << record("検査", "ed", 1, "", "", "縺ア", " ")
        << QByteArray("\"\x8c\x9f\x8d\xb8\",\"ed\",1,\"\",\"\",\"\xe3\x81\x83\x41\",\" \"\r\n");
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
    // Any row added for the written bytes is read back as well, so it must be a record that
    // survives the round trip unchanged. The bytes column goes unused there.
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
        // The title shown in test output and the file's base name are separate, so a row can be
        // reworded without renaming its data.
        QTest::newRow(name) << readingCase(file) << expected;
    };
    // One expected record shared by several layouts: line ends, quoting and surplus lines must
    // make no difference to what is read.
    const StoredSettings full = record("/tmp/a.log", "gedit", 5, "検査", "x", "終わり", " -");
    row("one-line form", "one-line", full);
    row("seven lines", "seven-lines", full);
    row("LF line ends", "lf-line-ends", full);
    row("CR line ends", "cr-line-ends", full);
    row("unquoted texts lose the spaces before them", "unquoted", full);
    row("spaces after a closing quote are skipped to the comma", "spaces-after-quote", full);
    row("lines after the seventh field are ignored", "extra-lines", full);
    // With no fields at all the separator becomes one space, not an empty text as the other texts
    // do.
    row("empty file gives the defaults, separator one space", "empty",
        record("", "", 0, "", "", "", " "));
    row("three fields only: the rest take the defaults", "three-fields",
        record("/tmp/a.log", "gedit", 7, "", "", "", " "));
    // The counterpart of the empty file: a seventh field that is there but empty stays empty, and
    // the one-space default does not replace it.
    row("an unquoted empty seventh field is read as empty", "unquoted-empty-seventh",
        record("a", "b", 1, "c", "d", "e", ""));
    row("interval that is not a number reads as 0", "interval-not-a-number",
        record("a", "b", 0, "c", "d", "e", " "));
    // Digits before the junk are not kept: the interval has to be a number as a whole or it counts
    // as 0.
    row("interval with trailing junk reads as 0", "interval-trailing-junk",
        record("a", "b", 0, "c", "d", "e", " "));
    row("interval with a plus sign", "interval-plus", record("a", "b", 12, "c", "d", "e", " "));
    // The limits are those of qint16, 32767 and -32768. A value out of range stops at the nearer
    // limit and neither wraps round nor falls back to 0.
    row("interval above the range is clamped", "interval-above",
        record("a", "b", 32767, "c", "d", "e", " "));
    row("interval below the range is clamped", "interval-below",
        record("a", "b", -32768, "c", "d", "e", " "));
    row("quoted interval", "interval-quoted", record("a", "b", 15, "c", "d", "e", " "));
    row("doubled quotes read back as one quote", "doubled-quotes",
        record("a", "b", 1, "say \"hi\"", "\"", "", " "));
    // The space in "say " stays, as it stands before the closing quote. The skip stops at the next
    // comma, so t2 and t3 still land in their own fields.
    row("an undoubled quote ends the text, the rest up to the comma is skipped",
        "undoubled-quote-ends-text", record("a", "b", 1, "say ", "t2", "t3", " "));
    row("quoted text may hold commas and line ends", "quoted-commas-and-line-ends",
        record("a,b", "c\r\nd", 1, "", "", "", " "));
    // Commas and line ends after the open quote no longer part fields, so the fields that would
    // have followed take their defaults.
    row("unterminated quote runs to the end of the file", "unterminated-quote",
        record("a", "b", 0, "", "", "", " "));
    // Each undefined byte gives one U+FFFD, so FF FE gives two. The lead byte 81 has no trail here
    // and must not swallow the character after it.
    row("invalid code page 932 bytes become U+FFFD", "invalid-cp932",
        record("a\uFFFD", "\uFFFD\uFFFD", 1, "", "", "", " "));
    // This row and the next two settle how quotes are read. Taking a pair of quotes as one quote
    // is preferred when it yields seven fields, as in the next row, where the text becomes a "b.
    // It loses to the plain reading when its seventh field ends at a comma.
    row("quotes left undoubled, a text ending in one: the plain reading",
        "undoubled-text-ending-in-quote", record("w.log", "ed", 1, "he said ", "x", "y", " -"));
    row("both readings give seven fields: the doubled one wins", "both-readings-seven",
        record("w.log", "ed", 1, "a \"b", "x", "y", " -"));
    // Read with doubled quotes it has seven fields too, the last ending at a comma.
    row("seven doubled fields that end at a comma: the plain reading",
        "doubled-reading-ends-at-a-comma", record("w.log", "ed", 1, "", ",,a", "", " "));
    // The mark selects UTF-8 and is dropped: the expected path starts with its first letter, not
    // with U+FEFF.
    row("UTF-8 with a byte-order mark", "utf8-bom",
        record("ログ.log", "ed", 1, "警告", "", "", " "));
    // A yen sign can be read from a UTF-8 file though formatSettings refuses to write one, so a
    // record that was read is not bound to be storable.
    row("UTF-8 without a byte-order mark", "utf8",
        record("ログ.log", "ed", 1, "¥1000", "", "", " "));
    // Three-byte characters are not the only sign of UTF-8: a single four-byte one among ASCII is
    // enough.
    row("UTF-8 of four bytes alone", "utf8-four-byte-only",
        record("a😀.log", "ed", 1, "", "", "", " "));
    // Valid UTF-8 of two-byte sequences alone is what code page 932 makes of half-width katakana
    // before other characters: the format's own code page wins.
    row("half-width katakana that is also valid UTF-8 reads as code page 932",
        "katakana-that-is-also-utf8", record("ﾃｽﾄｰ", "ed", 1, "", "", "", " "));
    row("Windows' half-width katakana before a kanji (C3 BD C4 97 70)",
        "windows-katakana-before-kanji", record("ﾃｽﾄ用.log", "ed", 1, "", "", "", " "));
    row("Windows' half-width katakana before a kana (C3 83 41)", "windows-katakana-before-kana",
        record("a.log", "ed", 1, "ﾃア", "", "", " "));
    // Pairs come apart in two ways. C3 A9 is two katakana, while in C3 84 72 the byte 84 is a lead
    // byte that takes the following r, giving ﾃ and в.
    row("UTF-8 of accented Latin alone reads as code page 932", "utf8-accented-latin",
        record("/home/josﾃｩ/naﾃｯve.txt", "gedit", 1, "Grﾃｶﾃ歹 ﾃвger", "", "", " "));
    row("UTF-8 é (C3 A9) is half-width katakana in code page 932", "utf8-latin-only-reads-as-cp932",
        record("cafﾃｩ", "ed", 1, "", "", "", " "));
    // Here 84 ends the text, so it has no trail byte and becomes U+FFFD, while C3 alone is still
    // ﾃ.
    row("UTF-8 Ä (C3 84) is a katakana and a lead byte without its trail", "utf8-two-byte-below-a1",
        record("cafﾃ\uFFFD", "ed", 1, "", "", "", " "));
    row("ASCII only is code page 932 all the same", "ascii-only",
        record("a.log", "ed", 1, "", "", "", " "));
    // The length 3 is needed because a plain C string would end at the NUL and leave only "a".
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
    // A part of the message, not the whole of it: the slot looks for it with contains().
    QTest::addColumn<QString>("reason");
    QTest::newRow("accent in the check file")
        << record("/tmp/café.log", "", 1, "", "", "", " ") << SettingsField::CheckFile << "é";
    QTest::newRow("emoji in display text 3")
        << record("", "", 1, "", "", "😀", " ") << SettingsField::DisplayText3 << "😀";
    // Stored as 5C it would read back as a backslash, so the user's text would change without a
    // word. Refusing it keeps what is saved equal to what is read.
    QTest::newRow("yen sign, which code page 932 would store as a backslash")
        << record("", "", 1, "¥1000", "", "", " ") << SettingsField::DisplayText1 << "¥";
    QTest::newRow("overline, which code page 932 would store as a tilde")
        << record("", "ed‾", 1, "", "", "", " ") << SettingsField::Editor << "‾";
    // Alone in the record, E3 81 83 41 would come back as one hiragana and an A. The same text is
    // accepted in the written-bytes rows, where a kanji in another field rules UTF-8 out.
    QTest::newRow("kanji E3 81 before a kana: the bytes would read as UTF-8")
        << record("a", "ed", 1, "", "", "縺ア", " ") << SettingsField::DisplayText3 << "UTF-8";
    QTest::newRow("NUL in the check file")
        << record(QStringLiteral("a") + QChar(u'\0') + "b", "ed", 1, "", "", "", " ")
        << SettingsField::CheckFile << "NUL";
    QTest::newRow("NUL in the editor")
        << record("a", QStringLiteral("ed") + QChar(u'\0'), 1, "", "", "", " ")
        << SettingsField::Editor << "NUL";
    // The x's alone are 1,048,576 bytes. The error names the field that holds them, though the
    // limit is on the whole record.
    QTest::newRow("a record longer than data.txt may be")
        << record("a", "ed", 1, "", QString(1 << 20, u'x'), "", " ") << SettingsField::DisplayText2
        << "長すぎます";
}

void SettingsFormatTest::unrepresentableTextIsRefusedNamingTheField()
{
    QFETCH(StoredSettings, settings);
    QFETCH(SettingsField, field);
    QFETCH(QString, reason);
    // Both start with values no row expects: a refusal has to empty the output and set the field,
    // and leaving either untouched fails the test.
    QByteArray written("stale");
    SettingsField failing = SettingsField::Separator;
    const Status status = formatSettings(settings, &written, &failing);
    QVERIFY(!status.ok());
    QCOMPARE(failing, field);
    QVERIFY2(status.reason().contains(reason), qPrintable(status.reason()));
    QVERIFY(written.isEmpty());
}

void SettingsFormatTest::undefinedBytesAreNamedWhereTheBoxHoldsThem_data()
{
    QTest::addColumn<StoredSettings>("settings");
    QTest::addColumn<SettingsField>("field");
    QTest::addColumn<QString>("reason"); // empty: saves
    // "a" 81 as the watched file, FF FE as the editor.
    const StoredSettings read = parseSettings(readingCase("invalid-cp932"));
    // The advice that closes the message. Only the first row checks it, with the full sentence
    // before it.
    const QString removeThem = QStringLiteral("この欄からそれを消すと、ＯＫで保存できます。");
    QTest::newRow("as read: the first box, its byte and where it stands")
        << read << SettingsField::CheckFile
        << "コードページ932（Shift_JIS）で定義されていないバイト 81（2 文字目）があり、"
           "「\uFFFD」と表示されています。" +
               removeThem;
    // Starting from the record that was read matters: U+FFFD looks the same for any byte, so the
    // values FF and FE can only come from the reading.
    StoredSettings fixedFirst = read;
    fixedFirst.CheckFile = QStringLiteral("a");
    QTest::newRow("a run of bytes, with its first and last character")
        << fixedFirst << SettingsField::Editor << "バイト FF FE（1～2 文字目）があり";
    // The emoji is two UTF-16 units but one character to the user, so the place is 4 and not 5.
    // The byte is reported although the emoji cannot be stored either.
    StoredSettings edited = read;
    edited.CheckFile = QStringLiteral("😀/x\uFFFDy");
    QTest::newRow("edited around the byte: the place counts the box's characters")
        << edited << SettingsField::CheckFile << "バイト 81（4 文字目）があり";
    // The bytes are matched to the U+FFFD in order: FF to the first character, FE to the fourth.
    // Neighbours would be joined into one range.
    StoredSettings apart = read;
    apart.CheckFile = QStringLiteral("a");
    apart.Editor = QStringLiteral("\uFFFDed\uFFFD");
    QTest::newRow("bytes apart are named apart")
        << apart << SettingsField::Editor << "バイト FF（1 文字目）、FE（4 文字目）があり";
    // Two marks stand against one byte read, so it is unclear which is the byte's. The message
    // falls back to the one for a character that cannot be stored.
    StoredSettings typed = read;
    typed.CheckFile = QStringLiteral("a\uFFFD\uFFFD");
    QTest::newRow("one more U+FFFD than were read: the character is named")
        << typed << SettingsField::CheckFile << "文字「\uFFFD」はコードページ932";
    StoredSettings removed = read;
    removed.CheckFile = QStringLiteral("a");
    removed.Editor = QStringLiteral("ed");
    QTest::newRow("removed from every box: saves")
        << removed << SettingsField::Separator << QString();
}

void SettingsFormatTest::undefinedBytesAreNamedWhereTheBoxHoldsThem()
{
    QFETCH(StoredSettings, settings);
    QFETCH(SettingsField, field);
    QFETCH(QString, reason);
    QByteArray written;
    SettingsField failing = SettingsField::Separator;
    const Status status = formatSettings(settings, &written, &failing);
    // In the row that saves, the field column has no meaning. What was written must also read back
    // as the edited record.
    if (reason.isEmpty()) {
        QVERIFY2(status.ok(), qPrintable(status.reason()));
        QCOMPARE(parseSettings(written), settings);
        return;
    }
    QVERIFY(!status.ok());
    QCOMPARE(failing, field);
    QVERIFY2(status.reason().contains(reason), qPrintable(status.reason()));
}

void SettingsFormatTest::completeness_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("complete");
    QTest::newRow("written form") << QByteArray("\"a\",\"b\",1,\"\",\"\",\"\",\" \"\r\n") << true;
    // The absent separator defaults to one space, so this parses to the same values as the written
    // form. Only the flag tells the two apart.
    QTest::newRow("six fields") << QByteArray("\"a\",\"b\",1,\"\",\"\",\"\"\r\n") << false;
    // Seven fields have begun, but the last quote never closes, and that must count as incomplete
    // too.
    QTest::newRow("cut inside the last text")
        << QByteArray("\"a\",\"b\",1,\"\",\"\",\"\",\" ") << false;
    QTest::newRow("cut inside an earlier text") << QByteArray("\"a\",\"b\",1,\"xxxx") << false;
}

void SettingsFormatTest::completeness()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, complete);
    // Starts as the opposite of the expected answer, so parseSettings has to set it in both cases.
    bool found = !complete;
    (void)parseSettings(bytes, &found);
    QCOMPARE(found, complete);
}

QTEST_GUILESS_MAIN(SettingsFormatTest)
#include "tst_settings_format.moc"
