// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QString>
#include <sys/types.h>

namespace korrivel::platform {

// A Japanese reason for errno, with the system's own text after it in brackets.
QString describeError(int error);

// How a message names a user: the account's name, or its number when it has none.
QString userName(uid_t uid);

// What a file system object that is not a regular file is, and the refusal that names it.
QString kindOf(mode_t mode);
QString notRegular(mode_t mode);

} // namespace korrivel::platform
