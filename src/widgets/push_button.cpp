// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "widgets/push_button.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace korrivel::widgets {

PushButton::PushButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    // Qt makes push buttons in a QDialog auto-default; Enter is left to keyPressEvent() instead.
    setAutoDefault(false);
    setDefault(false);
}

void PushButton::keyPressEvent(QKeyEvent *event)
{
    // The keypad's Enter carries KeypadModifier, so that bit is masked off; Ctrl+Enter, say, goes
    // to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A held key presses once, as Space does: no editor per key repeat.
        if (!event->isAutoRepeat())
            click();
        // Repeats are accepted too, so that they do not pass on to the parent widget.
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void PushButton::setDrawnInactive(bool inactive)
{
    if (m_drawnInactive == inactive)
        return;
    m_drawnInactive = inactive;
    update();
}

void PushButton::paintEvent(QPaintEvent *event)
{
    if (!m_drawnInactive) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Only this copy of the state changes: isEnabled() stays true, so focus and clicks still work.
    option.state &= ~QStyle::State_Enabled;
    option.palette.setCurrentColorGroup(QPalette::Disabled);
    painter.drawControl(QStyle::CE_PushButton, option);
}

} // namespace korrivel::widgets
