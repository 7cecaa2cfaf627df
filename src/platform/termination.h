// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

namespace korrivel::platform {

// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C, a closed terminal) end the event loop as Exit
// does, so that the program takes its notice down and its windows go as at Exit, instead of
// vanishing and leaving the notice of a closed alert on the desktop. Call once, from the
// thread that runs the event loop, after the application exists.
void endTheEventLoopOnTermination();

// The last signal that ended the event loop, or 0. Once the program has cleaned up, it ends by
// that signal (endBySignal), so that whoever started it sees why it ended.
int terminationSignal();
[[noreturn]] void endBySignal(int signal);

} // namespace korrivel::platform
