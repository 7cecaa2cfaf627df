// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "widgets/menu_bar.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>

namespace korrivel::widgets {

QString MenuBar::toolTipFor(const QAction *action)
{
    if (!action || action->shortcut().isEmpty())
        return {};
    return action->text() + QStringLiteral("  ") +
           action->shortcut().toString(QKeySequence::NativeText);
}

bool MenuBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        QAction *action = actionAt(help->pos());
        if (const QString tip = toolTipFor(action); !tip.isEmpty())
            QToolTip::showText(help->globalPos(), tip, this, actionGeometry(action));
        else
            QToolTip::hideText();
        return true;
    }
    return QMenuBar::event(event);
}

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
