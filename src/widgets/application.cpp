// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "widgets/application.h"

#include "resources/look.h"
#include "widgets/accessibility.h"

#include <QGuiApplication>

namespace korrivel::widgets {
namespace {

// The menu entry the program's windows and notices are known by, as packaging installs it.
constexpr char kDesktopEntry[] = "org.korrivel.korrivel";

} // namespace

void bootstrapApplication()
{
    look::registerFontSubstitutes();
    look::registerPalettes();
    installAccessibility();
    // The Wayland app id and the X11 hints that shells match to the menu entry's name and icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopEntry));
}

} // namespace korrivel::widgets
