// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

class QString;
class QWidget;

namespace korrivel::widgets {

// Has a screen reader say text at once for window, whichever program has the focus: a window
// that opens without the focus is otherwise read out only once the user switches to it. With
// Qt 6.8 and later an accessibility announcement; before that, a notification shown inside
// window, which Orca reads from a program in the background too, and which goes again once
// window has the focus (the window itself is read then).
void announce(QWidget *window, const QString &text);

} // namespace korrivel::widgets
