// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "widgets/application.h"

#include "resources/look.h"
#include "widgets/accessibility.h"

#include <QGuiApplication>

namespace korrivel::widgets {

void bootstrapApplication()
{
    look::registerFontSubstitutes();
    look::registerPalettes();
    installAccessibility();
    // The Wayland app id and the X11 hints that shells match to the menu entry's name and icon.
    // KORRIVEL_APP_ID is the menu entry's name, as packaging installs it.
    QGuiApplication::setDesktopFileName(QStringLiteral(KORRIVEL_APP_ID));
}

} // namespace korrivel::widgets
