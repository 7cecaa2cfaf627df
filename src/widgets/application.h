// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

namespace korrivel::widgets {

// What the program sets up once its QApplication exists and before its first window: the
// Mincho substitutes, the palettes of the fixed colours, the accessibility factory, and the
// desktop entry its windows are known by. The tests, the screenshots and the benchmarks run
// the same, so that they see what the program shows.
void bootstrapApplication();

} // namespace korrivel::widgets
