// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>

namespace korrivel::platform {

// What the password file says of an account.
struct Account
{
    QByteArray name;
    QString home;
    gid_t group = 0; // its primary group
};
std::optional<Account> accountOf(uid_t uid);

// How a message names a user: the account's name, or its number when it has none.
QString userName(uid_t uid);

} // namespace korrivel::platform
