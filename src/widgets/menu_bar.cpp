// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "widgets/menu_bar.h"

#include <QKeyEvent>

namespace korrivel::widgets {

void MenuBar::keyPressEvent(QKeyEvent *event)
{
    QMenuBar::keyPressEvent(event);
    const bool sideways = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
    if (sideways && m_spacer && activeAction() == m_spacer) {
        QKeyEvent onwards(event->type(), event->key(), event->modifiers());
        QMenuBar::keyPressEvent(&onwards);
    }
}

} // namespace korrivel::widgets
