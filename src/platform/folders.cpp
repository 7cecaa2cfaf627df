// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/folders.h"

#include "platform/account.h"
#include "platform/error_text.h"
#include "platform/walk.h"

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

// Reached by the walk of walk.h from / one folder at a time, no link followed, a missing
// folder made (0700), each folder judged by its descriptor as OpenSSH's StrictModes judges the
// folders above a key: the user's or root's, and writable by no one else unless sticky (as
// /tmp). Then entered by that descriptor, so that no name is looked up twice.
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
    const Walked walked = walkTo(folder, WalkPurpose::EnteringFolder);
    if (walked.outcome != Walked::Outcome::Found)
        return Status::failure(walked.reason);
    if (::fchdir(walked.node.get()) != 0)
        return Status::failure(
            QStringLiteral("フォルダー %1 に入りません: %2").arg(folder, describeError(errno)));
    return Status::success();
}

} // namespace korrivel::platform
