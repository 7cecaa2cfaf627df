// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "widgets/em_centred_label.h"

#include <QFontInfo>
#include <QPainter>

namespace korrivel::widgets {

EmCentredLabel::EmCentredLabel(const QString &text, const LabelLook &look, QWidget *parent)
    : QLabel(text, parent), m_look(look)
{
    setAlignment(look.alignment | Qt::AlignVCenter);
    if (look.border) {
        setFrameShape(QFrame::Box);
        setLineWidth(1);
    }
}

void EmCentredLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_look.background)
        painter.fillRect(rect(), *m_look.background);
    if (m_look.border) {
        painter.setPen(look::kText); // the border
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    const QRect area = contentsRect();
    painter.setClipRect(area);
    painter.setFont(font());
    painter.setPen(m_look.text);

    const QFontMetrics metrics(font());
    const int em = QFontInfo(font()).pixelSize();
    const int baseline = area.top() + (area.height() - em) / 2 + metrics.ascent();
    const int width = metrics.horizontalAdvance(text());
    int x = area.left();
    if (alignment() & Qt::AlignHCenter)
        x += (area.width() - width) / 2;
    else if (alignment() & Qt::AlignRight)
        x = area.right() + 1 - width;
    painter.drawText(QPoint(x, baseline), text());
}

} // namespace korrivel::widgets
