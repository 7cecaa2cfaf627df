// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// What the display-server probe must find: a window that talks to Xlib and rewrites the
// environment itself. Never compiled.
#pragma once

#include <X11/Xlib.h>

inline void forward()
{
    qputenv("XDG_ACTIVATION_TOKEN", "token");
}
