// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "widgets/solid_window.h"

#include <QPaintEvent>
#include <QPainter>

namespace korrivel::widgets {

SolidWindow::SolidWindow(const QColor &colour, QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_colour(colour)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SolidWindow::paintEvent(QPaintEvent *event)
{
    QPainter(this).fillRect(event->rect(), m_colour);
}

} // namespace korrivel::widgets
