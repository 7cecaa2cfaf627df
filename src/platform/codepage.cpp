#include "platform/codepage.h"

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

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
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

QString decodeCp932(QByteArrayView bytes)
{
    Converter converter("UTF-8", kCodePage);
    if (!converter.valid())
        return QString(bytes.size(), QChar::ReplacementCharacter);

    QByteArray utf8;
    utf8.reserve(bytes.size() * 3);
    const char *in = bytes.data();
    size_t inLeft = size_t(bytes.size());
    while (!convert(converter.handle(), &in, &inLeft, &utf8)) {
        utf8.append("\xEF\xBF\xBD"); // U+FFFD
        ++in;
        --inLeft;
        iconv(converter.handle(), nullptr, nullptr, nullptr, nullptr);
    }
    return QString::fromUtf8(utf8);
}

Status encodeCp932(QStringView text, QByteArray *out, QString *badChar)
{
    out->clear();
    Converter converter(kCodePage, "UTF-8");
    if (!converter.valid())
        return Status::failure(QStringLiteral("この環境ではコードページ932を扱えません。"));

    const QByteArray utf8 = text.toUtf8();
    const char *in = utf8.constData();
    size_t inLeft = size_t(utf8.size());
    if (convert(converter.handle(), &in, &inLeft, out))
        return Status::success();

    // Name the character the conversion stopped at.
    const QString rest = QString::fromUtf8(in, qsizetype(inLeft));
    const QString bad =
        rest.isEmpty() ? QString() : rest.left(rest.at(0).isHighSurrogate() ? 2 : 1);
    if (badChar)
        *badChar = bad;
    out->clear();
    return Status::failure(
        QStringLiteral("「%1」はコードページ932（Shift_JIS）で表せない文字です。").arg(bad));
}

} // namespace korrivel::platform
