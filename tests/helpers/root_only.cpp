// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Linked into the test executables whose every case acts as other users or changes owners.
// Those need root; run by anyone else the executable says so and ends with the status CTest
// takes for "Skipped" (SKIP_RETURN_CODE), before Qt Test runs a case, so that a run without
// root shows them as skipped and never as passed.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

[[maybe_unused]] const bool checkedForRoot = [] {
    if (geteuid() != 0) {
        std::fputs("SKIPPED: these cases act as other users and change owners; they need root\n",
                   stderr);
        std::_Exit(77);
    }
    return true;
}();

} // namespace
