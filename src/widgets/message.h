// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QString>

class QWidget;

namespace korrivel::widgets {

// A warning over parent that blocks nothing: every window of the program goes on working,
// Exit included. text is shown as plain text, whatever the user typed into it.
void showWarning(QWidget *parent, const char *name, const QString &title, const QString &text);

} // namespace korrivel::widgets
