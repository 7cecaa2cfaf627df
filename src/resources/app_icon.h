// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QIcon>

namespace korrivel::look {

// The main window's own 32 x 32, 16-colour icon.
QIcon appIcon();

} // namespace korrivel::look
