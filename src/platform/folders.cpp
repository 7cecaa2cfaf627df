// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/folders.h"

#include "platform/account.h"
#include "platform/error_text.h"
#include "platform/trust.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korrivel::platform {

namespace {

// $HOME, or the account's home when it is unset or empty.
QString homeFolder()
{
    if (QString home = qEnvironmentVariable("HOME"); !home.isEmpty())
        return home;
    const std::optional<Account> account = accountOf(::getuid());
    return account ? account->home : QString();
}

} // namespace

// By the XDG Base Directory rules: a relative XDG_CONFIG_HOME is ignored.
QString configFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = homeFolder();
        if (home.isEmpty())
            return QString(); // no folder of the user's own to name
        base = home + QStringLiteral("/.config");
    }
    return QDir::cleanPath(base + QStringLiteral("/korrivel"));
}

// Opened from / one folder at a time, each with O_NOFOLLOW, made (0700) when missing, and
// judged by the descriptor as OpenSSH's StrictModes judges the folders above a key: the
// user's or root's, and writable by no one else unless sticky (as /tmp). Then entered by that
// descriptor, so that no name is looked up twice.
Status enterConfigFolder()
{
    const QString folder = configFolder();
    if (folder.isEmpty())
        return Status::failure(
            QStringLiteral("設定のフォルダーが決まりません（HOME "
                           "が未設定で、アカウントにもホームフォルダーがありません）"));
    if (!QDir::isAbsolutePath(folder))
        return Status::failure(
            QStringLiteral("設定のフォルダー %1 が / から始まっていません").arg(folder));
    const auto refused = [&](const QString &at, const QString &why) {
        return Status::failure(QStringLiteral("フォルダー %1 に入りません: %2").arg(at, why));
    };
    int fd = openFolder(AT_FDCWD, "/");
    QString at = QStringLiteral("/");
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0;; ++i) {
        if (fd < 0)
            return refused(at, describeError(errno));
        struct stat info = {};
        if (::fstat(fd, &info) != 0) {
            const int error = errno;
            ::close(fd);
            return refused(at, describeError(error));
        }
        if (info.st_uid != ::geteuid() && info.st_uid != 0) {
            ::close(fd);
            return refused(
                at, QStringLiteral("持ち主がほかのユーザー（%1）です").arg(userName(info.st_uid)));
        }
        if (const QString others = othersMayWrite(fd, info);
            !others.isEmpty() && !(info.st_mode & S_ISVTX)) {
            ::close(fd);
            return refused(at, QStringLiteral("%1も書き込めます").arg(others));
        }
        if (i == parts.size())
            break;
        const QByteArray name = QFile::encodeName(parts[i]);
        at = (at == QStringLiteral("/") ? at : at + QLatin1Char('/')) + parts[i];
        int next = openFolder(fd, name, O_NOFOLLOW);
        if (next < 0 && errno == ENOENT && ::mkdirat(fd, name.constData(), 0700) == 0)
            next = openFolder(fd, name, O_NOFOLLOW);
        const int error = errno;
        ::close(fd);
        if (next < 0 && (error == ELOOP || error == ENOTDIR)) {
            struct stat entry = {};
            const bool link =
                ::lstat(QFile::encodeName(at).constData(), &entry) == 0 && S_ISLNK(entry.st_mode);
            return refused(at, link ? QStringLiteral("シンボリックリンクです（たどりません）")
                                    : QStringLiteral("フォルダーではありません"));
        }
        errno = error;
        fd = next;
    }
    const int entered = ::fchdir(fd);
    const int error = errno;
    ::close(fd);
    if (entered != 0)
        return refused(folder, describeError(error));
    return Status::success();
}

} // namespace korrivel::platform
