// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "base/status.h"

#include <QString>

namespace korrivel::platform {

// Whether the file that path names (links followed) may choose a program for this user to
// run, by the rules of git's safe.directory and OpenSSH's StrictModes: it is the user's own
// (or root's), no one else may write it (no o+w; no g+w unless the group is the user's own
// private group), and no one else may swap it in its folder (a folder others may write must
// be sticky). A file that does not exist chooses nothing and passes. The reason of a failure
// says which rule, in Japanese.
Status mayChooseProgramsToRun(const QString &path);

} // namespace korrivel::platform
