// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "base/status.h"

#include <QString>

namespace korrivel::platform {

// The folder of the user's own where a program started from the desktop menu keeps data.txt:
// $XDG_CONFIG_HOME/korrivel, normally ~/.config/korrivel.
QString configFolder();

// Makes configFolder() when it is missing and makes it the current folder.
Status enterConfigFolder();

} // namespace korrivel::platform
