#include "settings/settings_format.h"

#include "platform/codepage.h"

#include <array>
#include <limits>
#include <optional>

namespace korrivel {
namespace {

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// Walks the bytes of data.txt field by field. Commas and line ends (CR LF, LF or CR) both end
// a field, so the fields may stand on one line or on several.
class FieldReader
{
public:
    explicit FieldReader(QByteArrayView bytes) : m_bytes(bytes) {}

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
        return token;
    }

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
        if (atEnd())
            return;
        const char c = peek();
        ++m_pos;
        if (c == '\r' && !atEnd() && peek() == '\n')
            ++m_pos;
    }

    // Everything up to the closing quote; a doubled quote inside stands for one quote. What
    // follows the closing quote up to the next comma or line end is skipped.
    QByteArray readQuoted()
    {
        ++m_pos;
        QByteArray text;
        while (!atEnd()) {
            const char c = peek();
            ++m_pos;
            if (c != '"') {
                text.append(c);
                continue;
            }
            if (atEnd() || peek() != '"')
                break;
            text.append('"');
            ++m_pos;
        }
        takeUntil([](char c) { return c == ',' || isLineEnd(c); });
        consumeSeparator();
        return text;
    }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

// An optional sign and decimal digits, nothing else; clamped to the 16-bit range.
qint16 parseInterval(QByteArrayView token)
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
    QString SettingsRecord::*member;
    const char16_t *caption; // how the settings window names it
};

constexpr std::array kTextFieldsBeforeInterval{
    TextField{&SettingsRecord::CheckFile, u"チェックファイル"},
    TextField{&SettingsRecord::Editor, u"使用するエディタ"},
};
constexpr std::array kTextFieldsAfterInterval{
    TextField{&SettingsRecord::DisplayText1, u"表示文字列（１）"},
    TextField{&SettingsRecord::DisplayText2, u"表示文字列（２）"},
    TextField{&SettingsRecord::DisplayText3, u"表示文字列（３）"},
    TextField{&SettingsRecord::Separator, u"エディターにファイルを渡すときのオプション"},
};

Status appendQuoted(const SettingsRecord &record, const TextField &field, QByteArray *line)
{
    QString text = record.*field.member;
    text.replace(u'"', QStringLiteral("\"\""));
    QByteArray encoded;
    QString bad;
    if (!platform::encodeCp932(text, &encoded, &bad))
        return Status::failure(
            QStringLiteral(
                "「%1」の文字「%2」はコードページ932（Shift_JIS）で表せないため、保存できません。")
                .arg(QString::fromUtf16(field.caption), bad));
    line->append('"').append(encoded).append('"');
    return Status::success();
}

} // namespace

SettingsRecord defaultSettings()
{
    SettingsRecord record;
    record.Separator = kDefaultSeparator;
    return record;
}

SettingsRecord parseSettings(QByteArrayView bytes)
{
    SettingsRecord record = defaultSettings();
    FieldReader reader(bytes);
    const auto readTexts = [&](const auto &fields) {
        for (const TextField &field : fields) {
            if (const auto text = reader.readText())
                record.*field.member = platform::decodeCp932(*text);
        }
    };
    readTexts(kTextFieldsBeforeInterval);
    if (const auto token = reader.readNumber())
        record.IntervalMinutes = parseInterval(*token);
    readTexts(kTextFieldsAfterInterval);
    return record;
}

Status formatSettings(const SettingsRecord &record, QByteArray *out)
{
    out->clear();
    QByteArray line;
    for (const TextField &field : kTextFieldsBeforeInterval) {
        if (Status status = appendQuoted(record, field, &line); !status)
            return status;
        line.append(',');
    }
    line.append(QByteArray::number(record.IntervalMinutes));
    for (const TextField &field : kTextFieldsAfterInterval) {
        line.append(',');
        if (Status status = appendQuoted(record, field, &line); !status)
            return status;
    }
    line.append("\r\n");
    *out = line;
    return Status::success();
}

} // namespace korrivel
