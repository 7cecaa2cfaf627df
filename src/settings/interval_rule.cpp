// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "settings/interval_rule.h"

#include <algorithm>
#include <limits>

namespace korrivel {
namespace {

// A Japanese input method types full-width forms (１０, －, ．); for the rule they are the
// digits, sign and point they look like.
QChar narrow(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0xFF01 && u <= 0xFF5E)
        return QChar(char16_t(u - 0xFF01 + 0x21));
    if (u == 0x3000)
        return QChar(u' ');
    return c;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

std::optional<qint16> parseTypedInterval(QStringView typed)
{
    QString text(typed.size(), Qt::Uninitialized);
    std::transform(typed.begin(), typed.end(), text.begin(), narrow);

    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';

    // Past this every value is out of range; stop growing so long texts cannot overflow.
    constexpr qint64 kCeiling = qint64(1) << 20;
    qint64 whole = 0;
    bool anyDigit = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        whole = std::min(whole * 10 + (text[i].unicode() - u'0'), kCeiling);
        anyDigit = true;
    }

    // Rounding half to even needs the first fraction digit and whether any other is non-zero.
    int firstFraction = 0;
    bool restNonZero = false;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        for (qsizetype start = i; i < text.size() && isDigit(text[i]); ++i) {
            anyDigit = true;
            const int digit = text[i].unicode() - u'0';
            if (i == start)
                firstFraction = digit;
            else if (digit != 0)
                restNonZero = true;
        }
    }
    if (!anyDigit)
        return qint16(0);

    const bool roundUp =
        firstFraction > 5 || (firstFraction == 5 && (restNonZero || whole % 2 == 1));
    const qint64 magnitude = whole + (roundUp ? 1 : 0);
    const qint64 value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return qint16(value);
}

} // namespace korrivel
