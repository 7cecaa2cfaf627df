// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "widgets/em_centred_label.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace korrivel::widgets {
namespace {

bool hasRealBold(const QFont &font)
{
    const QString family = QFontInfo(font).family();
    const QStringList styles = QFontDatabase::styles(family);
    return std::any_of(styles.begin(), styles.end(), [&](const QString &style) {
        return QFontDatabase::weight(family, style) >= QFont::DemiBold;
    });
}

} // namespace

EmCentredLabel::EmCentredLabel(const QString &text, const LabelLook &look, QWidget *parent)
    : QLabel(parent), m_look(look)
{
    // Texts from data.txt, another user's too, are text: rich text would load what an <img>
    // names (a FIFO, /dev/zero) as soon as the label lays out or the pointer moves over it.
    // (The text given here is the program's own caption.)
    setTextFormat(Qt::PlainText);
    // Set here, not by QLabel's constructor: setting a text makes the label's accessible
    // interface, and one made while this is still a QLabel is kept beside the label's own and
    // outlives the label once setAccessibleRole() replaces that one.
    setText(text);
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
    if (font().bold() && devicePixelRatioF() > 1 && !hasRealBold(font())) {
        // A face without bold on a scaled screen: Qt's drawing of the text there loses its
        // synthetic bold (seen at 2×, for 18 pt and 24 pt alike), the outline it makes of the
        // text keeps it.
        QPainterPath outline;
        outline.addText(QPointF(x, baseline), font(), text());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(outline, m_look.text);
        return;
    }
    painter.drawText(QPoint(x, baseline), text());
}

} // namespace korrivel::widgets
