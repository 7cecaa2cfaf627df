// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "platform/account.h" // userName(), for the messages that name an owner

#include <QString>
#include <sys/types.h>

namespace korrivel::platform {

// A Japanese reason for errno, with the system's own text after it in brackets.
QString describeError(int error);

// The refusal of a file system object that is not a regular file, naming what it is.
QString notRegular(mode_t mode);

} // namespace korrivel::platform
