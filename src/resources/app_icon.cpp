// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "resources/app_icon.h"

#include "resources/korrivel_icon.xpm"

#include <QPixmap>

namespace korrivel::look {

QIcon appIcon()
{
    return QIcon(QPixmap(korrivel_icon_xpm));
}

} // namespace korrivel::look
