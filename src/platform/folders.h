// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "base/status.h"

#include <QString>

namespace korrivel::platform {

// The folder of the user's own where a program started from the desktop menu keeps data.txt:
// $XDG_CONFIG_HOME/korrivel, normally ~/.config/korrivel.
QString configFolder();

// Makes configFolder() when it is missing and makes it the current folder, opening it from /
// one folder at a time without following links; refuses, naming the folder and its owner or
// who else may write it, a folder on the way that is not the user's or root's, or that others
// may write and is not sticky.
Status enterConfigFolder();

} // namespace korrivel::platform
