// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QAccessible>

class QWidget;

namespace korrivel::widgets {

// What a screen reader is told a widget is, where Qt's own guess would be wrong: a window
// drawn by hand (SolidWindow) is no "filler", and a row of stars is decoration with nothing to
// read out. Kept on the widget and applied by the factory installAccessibility() installs.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

// Installs the factory that honours setAccessibleRole(); once, after the QApplication.
void installAccessibility();

} // namespace korrivel::widgets
