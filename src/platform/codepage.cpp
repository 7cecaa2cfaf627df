// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/codepage.h"

#include <QStringList>
#include <cerrno>
#include <iconv.h>

namespace korrivel::platform {
namespace {

constexpr char kCodePage[] = "CP932";

class Converter
{
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // (iconv_t)-1 is iconv_open's documented failure value.
    bool valid() const
    {
        return m_cd != reinterpret_cast<iconv_t>(-1); // NOLINT(performance-no-int-to-ptr)
    }
    iconv_t handle() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Converts as much as it can; returns false at an input sequence it cannot convert
// (errno EILSEQ or EINVAL) with *in pointing at it.
bool convert(iconv_t cd, const char **in, size_t *inLeft, QByteArray *out)
{
    while (*inLeft > 0) {
        const qsizetype used = out->size();
        const size_t room = *inLeft * 4 + 16;
        out->resize(used + qsizetype(room));
        char *outPtr = out->data() + used;
        size_t outLeft = room;
        const size_t rc = iconv(cd, const_cast<char **>(in), inLeft, &outPtr, &outLeft);
        out->resize(used + qsizetype(room - outLeft));
        if (rc != size_t(-1))
            continue;
        if (errno != E2BIG)
            return false;
    }
    return true;
}

} // namespace

QString decodeCp932(QByteArrayView bytes, QByteArray *undefined)
{
    if (undefined)
        undefined->clear();
    Converter converter("UTF-8", kCodePage);
    if (!converter.valid())
        return QString(bytes.size(), QChar::ReplacementCharacter);

    QByteArray utf8;
    utf8.reserve(bytes.size() * 3);
    const char *in = bytes.data();
    size_t inLeft = size_t(bytes.size());
    while (!convert(converter.handle(), &in, &inLeft, &utf8)) {
        utf8.append("\xEF\xBF\xBD"); // U+FFFD
        if (undefined)
            undefined->append(*in);
        ++in;
        --inLeft;
        iconv(converter.handle(), nullptr, nullptr, nullptr, nullptr);
    }
    return QString::fromUtf8(utf8);
}

namespace {

// Linux input methods (Mozc, Anthy) type the JIS forms of these characters; code page 932
// holds the bytes that Windows reads as the forms on the right. Each pair is one character to
// the user: it is stored as the Windows form and counts as the same text when it reads back.
constexpr struct
{
    char16_t typed;
    char16_t stored;
} kWindowsForms[] = {
    {u'\u301C', u'\uFF5E'}, // 〜 WAVE DASH → ～ FULLWIDTH TILDE (81 60)
    {u'\u2212', u'\uFF0D'}, // − MINUS SIGN → － FULLWIDTH HYPHEN-MINUS (81 7C)
    {u'\u2016', u'\u2225'}, // ‖ DOUBLE VERTICAL LINE → ∥ PARALLEL TO (81 61)
    {u'\u2014', u'\u2015'}, // — EM DASH → ― HORIZONTAL BAR (81 5C)
    {u'\u00A2', u'\uFFE0'}, // ¢ → ￠ (81 91)
    {u'\u00A3', u'\uFFE1'}, // £ → ￡ (81 92)
    {u'\u00AC', u'\uFFE2'}, // ¬ → ￢ (81 CA)
};

} // namespace

QString asStored(QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out) {
        for (const auto &pair : kWindowsForms) {
            if (c == QChar(pair.typed))
                c = QChar(pair.stored);
        }
    }
    return out;
}

namespace {

// What encoding text alone gives, or a null array when a character cannot be represented.
QByteArray encodeExactly(iconv_t cd, QStringView text)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const QByteArray utf8 = text.toUtf8();
    const char *in = utf8.constData();
    size_t inLeft = size_t(utf8.size());
    QByteArray out;
    if (!convert(cd, &in, &inLeft, &out))
        return QByteArray();
    return out.isNull() ? QByteArray("") : out;
}

// The code points of text, each as its own string (a surrogate pair stays whole).
QStringList codePoints(QStringView text)
{
    QStringList points;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        points.append(text.mid(i, length).toString());
        i += length - 1;
    }
    return points;
}

// How a refusal shows one character: an invisible one (a control, a format mark such as
// U+200F, a space other than the plain one) by its code point, a combining mark on a dotted
// circle with its code point, any other as itself.
QString shown(const QString &point)
{
    const char32_t c = point.toUcs4().value(0);
    QString code = QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return QStringLiteral("\u25CC%1（%2）").arg(point, code);
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_NotAssigned:
    case QChar::Other_PrivateUse:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return code;
    case QChar::Separator_Space:
        return c == U' ' ? point : code;
    default:
        return point;
    }
}

} // namespace

Status encodeCp932(QStringView text, QByteArray *out, QString *badChar)
{
    out->clear();
    Converter converter(kCodePage, "UTF-8");
    if (!converter.valid())
        return Status::failure(QStringLiteral("この環境ではコードページ932を扱えません。"));

    const QString stored = asStored(text);
    const QByteArray encoded = encodeExactly(converter.handle(), stored);
    // Some characters are taken without an error but stored as others (¥ as \, ‾ as ~): only
    // bytes that read back as the same text count as stored.
    if (!encoded.isNull() && decodeCp932(encoded) == stored) {
        *out = encoded;
        return Status::success();
    }

    const QStringList points = codePoints(text);
    for (const QString &point : points) {
        const QByteArray one = encodeExactly(converter.handle(), asStored(point));
        if (badChar)
            *badChar = point;
        if (one.isNull())
            return Status::failure(
                QStringLiteral("文字「%1」はコードページ932（Shift_JIS）で表せません。")
                    .arg(shown(point)));
        if (const QString back = decodeCp932(one); back != asStored(point))
            return Status::failure(
                QStringLiteral("文字「%1」はコードページ932（Shift_JIS）で保存すると"
                               "「%2」に変わってしまいます。")
                    .arg(shown(point), back.size() == 1 ? shown(back) : back));
    }
    // Every character alone is fine, but the whole is not: cannot happen in a stateless code
    // page; refuse rather than store something else.
    return Status::failure(QStringLiteral("コードページ932（Shift_JIS）で正しく保存できません。"));
}

bool isUtf8Text(QByteArrayView bytes)
{
    bool longSequence = false;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto lead = uchar(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t point = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > bytes.size())
            return false;
        for (int k = 1; k < length; ++k) {
            const auto trail = uchar(bytes[i + k]);
            if ((trail & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (trail & 0x3F);
        }
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        longSequence = longSequence || length > 2;
        i += length;
    }
    return longSequence;
}

} // namespace korrivel::platform
