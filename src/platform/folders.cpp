// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/folders.h"

#include "platform/account.h"
#include "platform/error_text.h"

#include <QDir>
#include <cerrno>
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
