// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace korrivel::widgets {

// A warning over parent that blocks nothing: every window of the program goes on working,
// Exit included. text is shown as plain text, whatever the user typed into it; a line longer
// than 240 characters (a long text of the user's) is shown as its first and last 100,
// so that the message fits the screen and opens at once. A warning of the same name still
// open over parent is reused, raised and updated, instead of a second one.
void showWarning(QWidget *parent, const char *name, const QString &title, const QString &text);

// A question over parent that blocks nothing, with text in full (long runs only given break
// points) as plain text, and the buttons はい and いいえ, いいえ the default: yes runs only when
// the user presses はい.
void askWithAllShown(QWidget *parent, const char *name, const QString &title, const QString &text,
                     std::function<void()> yes);

} // namespace korrivel::widgets
