// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/error_text.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace korrivel::platform {
namespace {

// Turns errno values and file modes into Japanese messages. describeError() looks a number up in a
// fixed table and adds the system's own text, while notRegular() builds a refusal around the kind
// that kindOf() reads from the mode's type bits. Neither reads errno itself: the caller passes the
// number in.
QString systemText(int error)
{
    // strerror() answers in the locale's encoding and may reuse its buffer, so the text is
    // converted and copied at once.
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a file system object that is not a regular file is.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("フォルダーです");
    if (S_ISFIFO(mode))
        return QStringLiteral("名前付きパイプ（FIFO）です");
    if (S_ISSOCK(mode))
        return QStringLiteral("ソケットです");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("デバイスです");
    return QStringLiteral("特殊なファイルです");
}

} // namespace

QString notRegular(mode_t mode)
{
    return QStringLiteral("通常のファイルではありません（%1）").arg(kindOf(mode));
}

QString describeError(int error)
{
    static const struct
    {
        int error;
        const char16_t *reason;
    } reasons[] = {
        {ENOSPC, u"ディスクの空きが足りません"},
        {EDQUOT, u"ディスクの空きが足りません"},
        {EFBIG, u"ディスクの空きが足りません"},
        {EACCES, u"アクセスする権限がありません"},
        {EPERM, u"アクセスする権限がありません"},
        {ENOENT, u"ファイルまたはフォルダーがありません"},
        {ENOTDIR, u"ファイルまたはフォルダーがありません"},
        {EROFS, u"読み取り専用のファイルシステムです"},
        {EISDIR, u"フォルダーです"},
        {ELOOP, u"シンボリックリンクが循環しています"},
        {ENAMETOOLONG, u"名前が長すぎます"},
        {EIO, u"入出力エラーが起きました"},
        {ETXTBSY, u"ほかのプログラムが使用中です"},
        {EBUSY, u"ほかのプログラムが使用中です"},
    };
    // Stands for a number the table lacks: EINVAL gets this general reason, and only the bracketed
    // system text tells it apart.
    const char16_t *reason = u"エラーが起きました";
    for (const auto &entry : reasons) {
        if (entry.error == error)
            reason = entry.reason;
    }
    return QStringLiteral("%1（%2）").arg(QString::fromUtf16(reason), systemText(error));
}

} // namespace korrivel::platform
