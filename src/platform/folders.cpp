// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/folders.h"

#include "platform/error_text.h"

#include <QDir>
#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace korrivel::platform {

namespace {

// $HOME, or the account's home when it is unset or empty.
QString homeFolder()
{
    if (QString home = qEnvironmentVariable("HOME"); !home.isEmpty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return QFile::decodeName(found->pw_dir);
    return QString();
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

Status enterConfigFolder()
{
    const QString folder = configFolder();
    if (folder.isEmpty())
        return Status::failure(
            QStringLiteral("設定のフォルダーが決まりません（HOME "
                           "が未設定で、アカウントにもホームフォルダーがありません）"));
    errno = 0;
    if (!QDir().mkpath(folder) || !QDir::setCurrent(folder))
        return Status::failure(QStringLiteral("フォルダー %1 に入れません: %2")
                                   .arg(folder, describeError(errno ? errno : EACCES)));
    return Status::success();
}

} // namespace korrivel::platform
