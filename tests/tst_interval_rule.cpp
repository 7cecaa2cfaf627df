// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "settings/interval_rule.h"

#include <QTest>

using korrivel::parseTypedInterval;

// Checks how text typed for an interval becomes whole minutes that fit a qint16. The rows of
// rule_data feed rule, which calls parseTypedInterval and compares first whether a value came
// back, then which one. Together they pin down the reading of leading blanks, signs, full-width
// characters and trailing text, the rounding, and both ends of the range.
class IntervalRuleTest : public QObject
{
    Q_OBJECT
private slots:
    void rule_data();
    void rule();
};

void IntervalRuleTest::rule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("inRange");
    QTest::addColumn<int>("minutes");
    QTest::newRow("plain number") << "5" << true << 5;
    QTest::newRow("number then a unit") << "5分" << true << 5;
    QTest::newRow("10分") << "10分" << true << 10;
    QTest::newRow("empty text") << "" << true << 0;
    // Text without a readable number still gives a value, 0. A result without a value is kept for
    // numbers out of range.
    QTest::newRow("not a number") << "abc" << true << 0;
    QTest::newRow("spaces before the number are skipped") << "   7" << true << 7;
    QTest::newRow("reading stops at the first other character") << "12 34" << true << 12;
    // An exact half goes to the even neighbour, so 1.5 and 2.5 both give 2 while 3.5 gives 4.
    QTest::newRow("1.5 rounds up to even 2") << "1.5" << true << 2;
    QTest::newRow("2.5 rounds down to even 2") << "2.5" << true << 2;
    QTest::newRow("3.5 rounds up to even 4") << "3.5" << true << 4;
    QTest::newRow("-2.5 rounds to even -2") << "-2.5" << true << -2;
    QTest::newRow("2.51 is past halfway") << "2.51" << true << 3;
    QTest::newRow("2.49999 is below halfway") << "2.49999" << true << 2;
    QTest::newRow("-0.4 is zero") << "-0.4" << true << 0;
    QTest::newRow("decimal point without whole part") << ".6" << true << 1;
    QTest::newRow("plus sign") << "+9" << true << 9;
    QTest::newRow("lone sign") << "-" << true << 0;
    QTest::newRow("lone point") << "." << true << 0;
    QTest::newRow("negative") << "-5" << true << -5;
    QTest::newRow("largest") << "32767" << true << 32767;
    QTest::newRow("smallest") << "-32768" << true << -32768;
    // The range applies after rounding: 32767.5 would go to the even 32768, one past the largest
    // qint16.
    QTest::newRow("rounding past the top") << "32767.5" << false << 0;
    QTest::newRow("above the range") << "40000" << false << 0;
    QTest::newRow("below the range") << "-32769" << false << 0;
    QTest::newRow("full-width digits") << "１０" << true << 10;
    QTest::newRow("full-width digits then a unit") << "１０分" << true << 10;
    QTest::newRow("full-width sign and point") << "－２．５" << true << -2;
    QTest::newRow("full-width plus") << "＋７" << true << 7;
    QTest::newRow("ideographic space before the number") << "\u3000３" << true << 3;
    QTest::newRow("full-width digits above the range") << "４００００" << false << 0;
    QTest::newRow("very long number") << "99999999999999999999999999" << false << 0;
}

void IntervalRuleTest::rule()
{
    QFETCH(QString, text);
    QFETCH(bool, inRange);
    QFETCH(int, minutes);
    const std::optional<qint16> result = parseTypedInterval(text);
    QCOMPARE(result.has_value(), inRange);
    // Out-of-range rows hold 0 in minutes just to fill the column; it is not compared.
    if (result)
        QCOMPARE(int(*result), minutes);
}

QTEST_GUILESS_MAIN(IntervalRuleTest)
#include "tst_interval_rule.moc"
