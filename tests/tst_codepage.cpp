// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/codepage.h"

#include <QTest>

using namespace korrivel::platform;

// Between them the four cases cover text that survives both directions, bytes that can only be
// decoded, characters stored as a near equivalent, and characters refused.
class CodepageTest : public QObject
{
    Q_OBJECT
private slots:
    void bothWays_data();
    void bothWays();
    void invalidBytesDecodeAsReplacement_data();
    void invalidBytesDecodeAsReplacement();
    void inputMethodFormsAreStoredAsWindowsReadsThem_data();
    void inputMethodFormsAreStoredAsWindowsReadsThem();
    void unrepresentableCharactersAreNamed_data();
    void unrepresentableCharactersAreNamed();
};

void CodepageTest::bothWays_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QStringLiteral("gedit /tmp/a.log") << QByteArray("gedit /tmp/a.log");
    QTest::newRow("kanji") << QStringLiteral("検査") << QByteArray("\x8c\x9f\x8d\xb8");
    QTest::newRow("hiragana") << QStringLiteral("終わり") << QByteArray("\x8f\x49\x82\xed\x82\xe8");
    QTest::newRow("NEC special: circled one") << QStringLiteral("①") << QByteArray("\x87\x40");
    // The bytes 81 60 decode to U+FF5E and not to the wave dash U+301C. The wave dash has its own
    // row further down, since it does not come back as it was typed.
    QTest::newRow("fullwidth tilde is 81 60") << QStringLiteral("\uFF5E") << QByteArray("\x81\x60");
    QTest::newRow("fullwidth minus is 81 7C") << QStringLiteral("－") << QByteArray("\x81\x7c");
    QTest::newRow("0x5C is the backslash") << QStringLiteral("C:\\LOG") << QByteArray("C:\\LOG");
    QTest::newRow("control codes map to themselves")
        << QStringLiteral("\x01\x1a\x1c\x7f\t") << QByteArray("\x01\x1a\x1c\x7f\t");
    QTest::newRow("halfwidth katakana") << QStringLiteral("ｱｲ") << QByteArray("\xb1\xb2");
    // The second byte equals the ASCII backslash. Code that looked at single bytes would split the
    // character or find a path separator in it.
    QTest::newRow("trail byte 0x5C stays in its character")
        << QStringLiteral("表") << QByteArray("\x95\x5c");
    QTest::newRow("empty") << QString() << QByteArray();
}

// Both directions are checked from one row, so a row may hold only characters that come back
// unchanged.
void CodepageTest::bothWays()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(decodeCp932(bytes), text);
    QByteArray encoded;
    QVERIFY(encodeCp932(text, &encoded).ok());
    QCOMPARE(encoded, bytes);
}

void CodepageTest::invalidBytesDecodeAsReplacement_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("lead byte cut off at the end")
        << QByteArray("ab\x81") << QStringLiteral("ab\uFFFD");
    // 0x22 cannot be a trail byte, so only the lead byte is replaced. Taking both bytes as one bad
    // character would swallow the quote, and a quoted string would lose its end.
    QTest::newRow("lead byte before a quote keeps the quote")
        << QByteArray("\x81\"x") << QStringLiteral("\uFFFD\"x");
    // Only the bad byte is lost: the pairs 8C 9F before it and 8D B8 after it still decode.
    QTest::newRow("invalid byte in the middle, decoding goes on")
        << QByteArray("\x8c\x9f\xff\x8d\xb8") << QStringLiteral("検\uFFFD査");
}

// Decoding only: the replacement character has no bytes of its own, so these texts cannot be
// encoded back.
void CodepageTest::invalidBytesDecodeAsReplacement()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeCp932(bytes), text);
}

void CodepageTest::inputMethodFormsAreStoredAsWindowsReadsThem_data()
{
    QTest::addColumn<QString>("typed");    // as Mozc and Anthy type it on Linux
    QTest::addColumn<QByteArray>("bytes"); // what Windows' code page 932 holds for it
    QTest::addColumn<QString>("read");     // what those bytes read as, here and on Windows
    // The byte literal is split after \x60 because a hex escape takes every hex digit that
    // follows, and the 5 would become part of it.
    QTest::newRow("〜 wave dash") << "9時\u301C5時"
                                  << QByteArray("9\x8e\x9e\x81\x60"
                                                "5\x8e\x9e")
                                  << "9時\uFF5E5時";
    QTest::newRow("− minus sign") << "\u2212" << QByteArray("\x81\x7c") << "\uFF0D";
    QTest::newRow("‖ double vertical line") << "\u2016" << QByteArray("\x81\x61") << "\u2225";
    QTest::newRow("— em dash") << "\u2014" << QByteArray("\x81\x5c") << "\u2015";
    QTest::newRow("¢ cent") << "\u00A2" << QByteArray("\x81\x91") << "\uFFE0";
    QTest::newRow("£ pound") << "\u00A3" << QByteArray("\x81\x92") << "\uFFE1";
    QTest::newRow("¬ not") << "\u00AC" << QByteArray("\x81\xca") << "\uFFE2";
    // The Windows forms give the same bytes as the typed ones above, but they also read back
    // unchanged.
    QTest::newRow("the Windows forms themselves")
        << "\uFF5E\uFF0D\u2225\u2015\uFFE0\uFFE1\uFFE2"
        << QByteArray("\x81\x60\x81\x7c\x81\x61\x81\x5c\x81\x91\x81\x92\x81\xca")
        << "\uFF5E\uFF0D\u2225\u2015\uFFE0\uFFE1\uFFE2";
}

// The way back is deliberately not the identity: U+301C is stored as 81 60, which reads as U+FF5E.
// Saving that text again gives the same bytes, so it changes once at most.
void CodepageTest::inputMethodFormsAreStoredAsWindowsReadsThem()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, read);
    QByteArray out;
    const korrivel::Status status = encodeCp932(typed, &out);
    QVERIFY2(status.ok(), qPrintable(status.reason()));
    QCOMPARE(out, bytes);
    QCOMPARE(decodeCp932(bytes), read);
}

void CodepageTest::unrepresentableCharactersAreNamed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("shown"); // how the reason shows it
    QTest::newRow("accented latin")
        << QStringLiteral("café") << QStringLiteral("é") << QStringLiteral("「é」");
    // The emoji takes two UTF-16 units, and the name must hold both: half a surrogate pair is not
    // a character.
    QTest::newRow("emoji outside the BMP")
        << QStringLiteral("ok😀!") << QStringLiteral("😀") << QStringLiteral("「😀」");
    // Text decoded from invalid bytes contains this character, so it is refused rather than
    // written back with the damage in it.
    QTest::newRow("replacement character")
        << QStringLiteral("a\uFFFD") << QStringLiteral("\uFFFD") << QStringLiteral("「\uFFFD」");
    QTest::newRow("invisible mark, by code point")
        << QStringLiteral("ab\u200Fc") << QStringLiteral("\u200F") << QStringLiteral("「U+200F」");
    // Only the mark is refused, not the e before it. In the reason it sits on a dotted circle, as
    // it would otherwise attach to the opening bracket.
    QTest::newRow("combining mark, on a dotted circle")
        << QStringLiteral("e\u0301") << QStringLiteral("\u0301")
        << QStringLiteral("「\u25CC\u0301（U+0301）」");
    QTest::newRow("no-break space, by code point")
        << QStringLiteral("a\u00A0b") << QStringLiteral("\u00A0") << QStringLiteral("「U+00A0」");
}

void CodepageTest::unrepresentableCharactersAreNamed()
{
    QFETCH(QString, text);
    QFETCH(QString, bad);
    QFETCH(QString, shown);
    // Filled beforehand so that the last check proves a failed call empties the output, leaving no
    // old or partial bytes for a caller to store.
    QByteArray out("stale");
    QString named;
    const korrivel::Status status = encodeCp932(text, &out, &named);
    QVERIFY(!status.ok());
    QCOMPARE(named, bad);
    QVERIFY2(status.reason().contains(shown), qPrintable(status.reason()));
    QVERIFY(out.isEmpty());
}

// Runs on a QCoreApplication, so these cases need no display.
QTEST_GUILESS_MAIN(CodepageTest)
#include "tst_codepage.moc"
