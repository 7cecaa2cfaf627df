// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "settings/settings_format.h"

#include "platform/codepage.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace korrivel {
namespace {

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// What ended a field.
enum class Ending
{
    Comma,
    LineEnd,
    EndOfBytes
};

// Walks the bytes of data.txt field by field. Commas and line ends (CR LF, LF or CR) both end
// a field, so the fields may stand on one line or on several.
class FieldReader
{
public:
    FieldReader(QByteArrayView bytes, bool doubledQuotes)
        : m_bytes(bytes), m_doubledQuotes(doubledQuotes)
    {
    }

    // nullopt when the file ends before the field starts.
    std::optional<QByteArray> readText()
    {
        skipSpaces();
        if (atEnd())
            return std::nullopt;
        if (peek() == '"')
            return readQuoted();
        QByteArray text = takeUntil([](char c) { return c == ',' || isLineEnd(c); });
        consumeSeparator();
        return text;
    }

    // A decimal integer, ended by a comma, a space or a line end.
    std::optional<QByteArray> readNumber()
    {
        skipSpaces();
        if (atEnd())
            return std::nullopt;
        if (peek() == '"')
            return readQuoted();
        QByteArray token = takeUntil([](char c) { return c == ',' || c == ' ' || isLineEnd(c); });
        skipSpaces();
        if (!atEnd() && (peek() == ',' || isLineEnd(peek())))
            consumeSeparator();
        else
            m_ending = atEnd() ? Ending::EndOfBytes : Ending::Comma;
        return token;
    }

    Ending lastEnding() const { return m_ending; }
    // A quoted text that the end of the bytes closed.
    bool ranOut() const { return m_ranOut; }

private:
    bool atEnd() const { return m_pos >= m_bytes.size(); }
    char peek() const { return m_bytes[m_pos]; }

    template <typename Stop> QByteArray takeUntil(Stop stop)
    {
        const qsizetype start = m_pos;
        while (!atEnd() && !stop(peek()))
            ++m_pos;
        return m_bytes.sliced(start, m_pos - start).toByteArray();
    }

    void skipSpaces()
    {
        while (!atEnd() && peek() == ' ')
            ++m_pos;
    }

    void consumeSeparator()
    {
        if (atEnd()) {
            m_ending = Ending::EndOfBytes;
            return;
        }
        const char c = peek();
        ++m_pos;
        m_ending = c == ',' ? Ending::Comma : Ending::LineEnd;
        if (c == '\r' && !atEnd() && peek() == '\n')
            ++m_pos;
    }

    // Everything up to the closing quote; with doubled quotes, "" inside stands for one quote.
    // What follows the closing quote up to the next comma or line end is skipped.
    QByteArray readQuoted()
    {
        ++m_pos;
        QByteArray text;
        bool closed = false;
        while (!atEnd()) {
            const char c = peek();
            ++m_pos;
            if (c != '"') {
                text.append(c);
                continue;
            }
            if (!m_doubledQuotes || atEnd() || peek() != '"') {
                closed = true;
                break;
            }
            text.append('"');
            ++m_pos;
        }
        m_ranOut = m_ranOut || !closed;
        takeUntil([](char c) { return c == ',' || isLineEnd(c); });
        consumeSeparator();
        return text;
    }

    QByteArrayView m_bytes;
    bool m_doubledQuotes;
    qsizetype m_pos = 0;
    Ending m_ending = Ending::EndOfBytes;
    bool m_ranOut = false;
};

// An optional sign and decimal digits, nothing else; clamped to the 16-bit range. This is the
// file's rule; the settings window reads what is typed by a rule of its own.
qint16 parseStoredInterval(QByteArrayView token)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        negative = token[i++] == '-';
    if (i == token.size())
        return 0;
    qint64 value = 0;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        if (c < '0' || c > '9')
            return 0;
        value = std::min<qint64>(value * 10 + (c - '0'), qint64(1) << 20);
    }
    value = negative ? -value : value;
    return qint16(std::clamp<qint64>(value, std::numeric_limits<qint16>::min(),
                                     std::numeric_limits<qint16>::max()));
}

struct TextField
{
    QString StoredSettings::*member;
    SettingsField field;
    bool path; // names a file or a program: a NUL would cut it short
};

// The text fields in the order data.txt stores them; the interval stands between the second
// and the third.
constexpr std::array kTextFields{
    TextField{&StoredSettings::CheckFile, SettingsField::CheckFile, true},
    TextField{&StoredSettings::Editor, SettingsField::Editor, true},
    TextField{&StoredSettings::DisplayText1, SettingsField::DisplayText1, false},
    TextField{&StoredSettings::DisplayText2, SettingsField::DisplayText2, false},
    TextField{&StoredSettings::DisplayText3, SettingsField::DisplayText3, false},
    TextField{&StoredSettings::Separator, SettingsField::Separator, false},
};
constexpr size_t kIntervalPosition = 2;

// Where the text field at index stands among the seven.
constexpr size_t positionOf(size_t index)
{
    return index < kIntervalPosition ? index : index + 1;
}

// The seven fields as bytes, before decoding.
struct RawRecord
{
    std::array<std::optional<QByteArray>, 7> fields;
    Ending lastEnding = Ending::EndOfBytes;
    bool ranOut = false;

    bool allSeven() const
    {
        return std::all_of(fields.begin(), fields.end(),
                           [](const auto &f) { return f.has_value(); });
    }
    bool endsAtLineEnd() const { return allSeven() && lastEnding != Ending::Comma; }
};

RawRecord readRaw(QByteArrayView bytes, bool doubledQuotes)
{
    FieldReader reader(bytes, doubledQuotes);
    RawRecord raw;
    for (size_t i = 0; i < raw.fields.size(); ++i)
        raw.fields[i] = i == kIntervalPosition ? reader.readNumber() : reader.readText();
    raw.lastEnding = reader.lastEnding();
    raw.ranOut = reader.ranOut();
    return raw;
}

// Why text cannot be saved when its U+FFFD are what reading made of bytes that code page 932
// does not define (one byte each, in order): which bytes and at which characters of the box,
// runs of them together. None when text holds no U+FFFD, or holds others than those.
std::optional<QString> undefinedBytesReason(QStringView text, QByteArrayView undefined)
{
    QList<qsizetype> positions; // 1-based, in characters as the box counts them
    qsizetype position = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())
            continue;
        ++position;
        if (text[i] == QChar::ReplacementCharacter)
            positions.append(position);
    }
    if (positions.isEmpty() || positions.size() != undefined.size())
        return std::nullopt;

    QStringList runs;
    for (qsizetype start = 0; start < positions.size();) {
        qsizetype end = start + 1;
        while (end < positions.size() && positions[end] == positions[end - 1] + 1)
            ++end;
        const QString hex =
            QString::fromLatin1(undefined.sliced(start, end - start).toByteArray().toHex(' '))
                .toUpper();
        const QString first = QString::number(positions[start]);
        runs.append(end - start == 1 ? QStringLiteral("%1（%2 文字目）").arg(hex, first)
                                     : QStringLiteral("%1（%2～%3 文字目）")
                                           .arg(hex, first, QString::number(positions[end - 1])));
        start = end;
    }
    return QStringLiteral("data.txt のこの欄には、コードページ932（Shift_JIS）で定義されていない"
                          "バイト %1があり、「\uFFFD」と表示されています。"
                          "この欄からそれを消すと、ＯＫで保存できます。")
        .arg(runs.join(QStringLiteral("、")));
}

} // namespace

StoredSettings defaultSettings()
{
    StoredSettings record;
    record.Separator = kDefaultSeparator.toString();
    return record;
}

StoredSettings parseSettings(QByteArrayView bytes, bool *complete)
{
    bool utf8 = false;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes = bytes.sliced(3);
        utf8 = true;
    }
    utf8 = utf8 || platform::isUtf8Text(bytes);

    RawRecord raw = readRaw(bytes, true);
    if (!raw.endsAtLineEnd()) {
        RawRecord plain = readRaw(bytes, false);
        if (plain.endsAtLineEnd())
            raw = std::move(plain);
    }

    StoredSettings record = defaultSettings();
    for (size_t i = 0; i < kTextFields.size(); ++i) {
        const auto &text = raw.fields[positionOf(i)];
        if (!text)
            continue;
        if (utf8) {
            record.*kTextFields[i].member = QString::fromUtf8(*text);
            continue;
        }
        QByteArray undefined;
        record.*kTextFields[i].member = platform::decodeCp932(*text, &undefined);
        if (!undefined.isEmpty())
            record.undefinedBytes.insert(kTextFields[i].field, undefined);
    }
    if (const auto &interval = raw.fields[kIntervalPosition])
        record.IntervalMinutes = parseStoredInterval(*interval);

    if (complete)
        *complete = raw.allSeven() && !raw.ranOut && raw.lastEnding != Ending::EndOfBytes;
    return record;
}

Status formatSettings(const StoredSettings &record, QByteArray *out, SettingsField *failing)
{
    out->clear();
    const auto refuse = [failing](SettingsField field, QString reason) {
        if (failing)
            *failing = field;
        return Status::failure(std::move(reason));
    };

    // Each text, its quotes doubled, in code page 932.
    std::array<QByteArray, kTextFields.size()> encoded;
    for (size_t i = 0; i < kTextFields.size(); ++i) {
        const TextField &field = kTextFields[i];
        QString text = record.*field.member;
        // A path cut at a NUL would measure or start something other than what the box shows.
        if (field.path && text.contains(QChar(u'\0')))
            return refuse(field.field, QStringLiteral("NUL 文字（コード 0）は使えません。"));
        // The U+FFFD that reading made are the file's bytes, not the user's text: name those.
        if (std::optional<QString> reason =
                undefinedBytesReason(text, record.undefinedBytes.value(field.field)))
            return refuse(field.field, *std::move(reason));
        text.replace(u'"', QStringLiteral("\"\""));
        if (Status status = platform::encodeCp932(text, &encoded[i]); !status)
            return refuse(field.field, status.reason());
    }

    QByteArray line;
    for (size_t i = 0; i < kTextFields.size(); ++i) {
        if (i == kIntervalPosition)
            line.append(QByteArray::number(record.IntervalMinutes)).append(',');
        line.append('"').append(encoded[i]).append('"');
        line.append(i + 1 < kTextFields.size() ? "," : "\r\n");
    }

    // Code page 932 bytes that happen to be UTF-8 the reader takes (a kanji with lead byte E0..EF
    // before a kana can be) would read back as other characters: refuse them like any text
    // that cannot be stored.
    if (platform::isUtf8Text(line)) {
        const auto culprit = std::find_if(encoded.begin(), encoded.end(), [](const QByteArray &b) {
            return platform::isUtf8Text(b);
        });
        return refuse(kTextFields[size_t(culprit - encoded.begin())].field,
                      QStringLiteral("この文字の並びは、保存すると UTF-8 として読まれ、"
                                     "別の文字に変わってしまいます。"));
    }
    if (line.size() > kMaxSettingsFileBytes) {
        const auto longest = std::max_element(
            encoded.begin(), encoded.end(),
            [](const QByteArray &a, const QByteArray &b) { return a.size() < b.size(); });
        return refuse(kTextFields[size_t(longest - encoded.begin())].field,
                      QStringLiteral("長すぎます（data.txt は %1 バイトまでです）。")
                          .arg(kMaxSettingsFileBytes));
    }
    *out = line;
    return Status::success();
}

} // namespace korrivel
