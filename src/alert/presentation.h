// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

namespace korrivel {

class Form2;
struct AlertServices;

// How an alert comes up. Keys typed into another program must stay there: only while this
// program has the focus does the alert take it (on 確認), and the notice of an earlier alert
// is taken down, since the user is here. Otherwise the alert comes up without the focus and
// stays above the other windows until the user turns to it (where the window system can show
// it so), the desktop is asked to draw the user's attention to it and posts its notice, and
// its keys wait until the user shows they mean the alert (see widgets::KeyGuard): an
// activation is no sign of it, since a window system that gives a new window the keyboard
// anyway may do so at any time after it maps.
void presentAlert(Form2 *alert, const AlertServices &services);

} // namespace korrivel
