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

EmCentredLabel::Drawn EmCentredLabel::drawn() const
{
    const int room = contentsRect().width();
    QFont smaller = font();
    if (QFontMetrics(smaller).horizontalAdvance(text()) <= room)
        return {font(), text()};
    // A pixel at a time, so that the text keeps as much of its size as the label allows.
    const int full = QFontInfo(font()).pixelSize();
    const int least = (full + 1) / 2;
    for (int pixels = full - 1; pixels >= least; --pixels) {
        smaller.setPixelSize(pixels);
        if (QFontMetrics(smaller).horizontalAdvance(text()) <= room)
            return {smaller, text()};
    }
    return {smaller, QFontMetrics(smaller).elidedText(text(), Qt::ElideRight, room)};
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
    const Drawn shown = drawn();
    painter.setFont(shown.font);
    painter.setPen(m_look.text);

    const QFontMetrics metrics(shown.font);
    const int em = QFontInfo(shown.font).pixelSize();
    const int baseline = area.top() + (area.height() - em) / 2 + metrics.ascent();
    const int width = metrics.horizontalAdvance(shown.text);
    int x = area.left();
    if (alignment() & Qt::AlignHCenter)
        x += (area.width() - width) / 2;
    else if (alignment() & Qt::AlignRight)
        x = area.right() + 1 - width;
    if (shown.font.bold() && devicePixelRatioF() > 1 && !hasRealBold(shown.font)) {
        // A face without bold on a scaled screen: Qt's drawing of the text there loses its
        // synthetic bold (seen at 2×, for 18 pt and 24 pt alike), the outline it makes of the
        // text keeps it.
        QPainterPath outline;
        outline.addText(QPointF(x, baseline), shown.font, shown.text);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(outline, m_look.text);
        return;
    }
    painter.drawText(QPoint(x, baseline), shown.text);
}

} // namespace korrivel::widgets
