// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "settings/settings_format.h"

#include "platform/codepage.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>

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
};

constexpr std::array kTextFieldsBeforeInterval{
    TextField{&StoredSettings::CheckFile, SettingsField::CheckFile},
    TextField{&StoredSettings::Editor, SettingsField::Editor},
};
constexpr std::array kTextFieldsAfterInterval{
    TextField{&StoredSettings::DisplayText1, SettingsField::DisplayText1},
    TextField{&StoredSettings::DisplayText2, SettingsField::DisplayText2},
    TextField{&StoredSettings::DisplayText3, SettingsField::DisplayText3},
    TextField{&StoredSettings::Separator, SettingsField::Separator},
};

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
    raw.fields[0] = reader.readText();
    raw.fields[1] = reader.readText();
    raw.fields[2] = reader.readNumber();
    for (size_t i = 3; i < raw.fields.size(); ++i)
        raw.fields[i] = reader.readText();
    raw.lastEnding = reader.lastEnding();
    raw.ranOut = reader.ranOut();
    return raw;
}

Status appendQuoted(const QString &value, SettingsField field, QByteArray *line,
                    SettingsField *failing)
{
    QString text = value;
    text.replace(u'"', QStringLiteral("\"\""));
    QByteArray encoded;
    if (Status status = platform::encodeCp932(text, &encoded); !status) {
        if (failing)
            *failing = field;
        return status;
    }
    line->append('"').append(encoded).append('"');
    return Status::success();
}

} // namespace

StoredSettings defaultSettings()
{
    StoredSettings record;
    record.Separator = kDefaultSeparator;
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
    const auto decode = [utf8](const QByteArray &text) {
        return utf8 ? platform::decodeUtf8(text) : platform::decodeCp932(text);
    };

    RawRecord raw = readRaw(bytes, true);
    if (!raw.endsAtLineEnd()) {
        RawRecord plain = readRaw(bytes, false);
        if (plain.endsAtLineEnd())
            raw = std::move(plain);
    }

    StoredSettings record = defaultSettings();
    const auto take = [&](const auto &fields, size_t first) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (const auto &text = raw.fields[first + i])
                record.*fields[i].member = decode(*text);
        }
    };
    take(kTextFieldsBeforeInterval, 0);
    if (raw.fields[2])
        record.IntervalMinutes = parseStoredInterval(*raw.fields[2]);
    take(kTextFieldsAfterInterval, 3);

    if (complete)
        *complete = raw.allSeven() && !raw.ranOut && raw.lastEnding != Ending::EndOfBytes;
    return record;
}

Status formatSettings(const StoredSettings &record, QByteArray *out, SettingsField *failing)
{
    out->clear();
    // A path cut at a NUL would measure or start something other than what the box shows.
    for (const TextField &path : kTextFieldsBeforeInterval) {
        if ((record.*path.member).contains(QChar(u'\0'))) {
            if (failing)
                *failing = path.field;
            return Status::failure(QStringLiteral("NUL 文字（コード 0）は使えません。"));
        }
    }

    QByteArray line;
    for (const TextField &field : kTextFieldsBeforeInterval) {
        if (Status status = appendQuoted(record.*field.member, field.field, &line, failing);
            !status)
            return status;
        line.append(',');
    }
    line.append(QByteArray::number(record.IntervalMinutes));
    for (const TextField &field : kTextFieldsAfterInterval) {
        line.append(',');
        if (Status status = appendQuoted(record.*field.member, field.field, &line, failing);
            !status)
            return status;
    }
    line.append("\r\n");

    // Code page 932 bytes that happen to be valid UTF-8 (pairs of half-width katakana can be)
    // would read back as other characters: refuse them like any text that cannot be stored.
    if (platform::isUtf8Text(line)) {
        if (failing) {
            for (const auto &fields : {std::span<const TextField>(kTextFieldsBeforeInterval),
                                       std::span<const TextField>(kTextFieldsAfterInterval)}) {
                for (const TextField &field : fields) {
                    QByteArray encoded;
                    if (platform::encodeCp932(record.*field.member, &encoded) &&
                        platform::isUtf8Text(encoded))
                        *failing = field.field;
                }
            }
        }
        return Status::failure(QStringLiteral("この文字の並びは、保存すると UTF-8 として読まれ、"
                                              "別の文字に変わってしまいます。"));
    }

    if (line.size() > kMaxSettingsFileBytes) {
        if (failing) {
            const auto longer = [&](const TextField &a, const TextField &b) {
                return (record.*a.member).size() < (record.*b.member).size();
            };
            const TextField first = *std::max_element(kTextFieldsBeforeInterval.begin(),
                                                      kTextFieldsBeforeInterval.end(), longer);
            const TextField second = *std::max_element(kTextFieldsAfterInterval.begin(),
                                                       kTextFieldsAfterInterval.end(), longer);
            *failing = longer(first, second) ? second.field : first.field;
        }
        return Status::failure(QStringLiteral("長すぎます（data.txt は %1 バイトまでです）。")
                                   .arg(kMaxSettingsFileBytes));
    }
    *out = line;
    return Status::success();
}

} // namespace korrivel
