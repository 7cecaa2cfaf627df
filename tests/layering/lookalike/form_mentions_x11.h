// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// What the display-server probe must let pass: names that only look like its calls, and a
// comment that says why getenv("DISPLAY") is not called here. Never compiled.
#pragma once

#include "desktop/window_system.h"

inline int budgetenv(int given) // not an environment call
{
    return given;
}
