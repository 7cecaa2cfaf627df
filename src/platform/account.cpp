// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/account.h"

#include <QFile>
#include <pwd.h>
#include <vector>

namespace korrivel::platform {

// Looks up user ids in the password database for userName() and other callers; an error, an
// unknown id or an entry too large for the buffer gives nullopt.
std::optional<Account> accountOf(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    // The strings of entry point into buffer, so they are copied before it is freed.
    return Account{QByteArray(found->pw_name),
                   QFile::decodeName(found->pw_dir ? found->pw_dir : ""), found->pw_gid};
}

QString userName(uid_t uid)
{
    if (const std::optional<Account> account = accountOf(uid))
        return QString::fromLocal8Bit(account->name);
    return QStringLiteral("ID %1").arg(uid);
}

} // namespace korrivel::platform
