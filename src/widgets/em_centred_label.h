// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "resources/look.h"

#include <QColor>
#include <QLabel>
#include <optional>

namespace korrivel::widgets {

// How a label of the layout tables looks. Its colours are fixed, never the theme's: a dark
// theme must not draw white text on the fixed yellow.
struct LabelLook
{
    Qt::Alignment alignment = Qt::AlignLeft;
    bool border = false;                // a single black line around it
    std::optional<QColor> background{}; // none: the window shows through
    QColor text = look::kText;
};

// A label that draws itself: its fill, its border and its text in the look's fixed colours,
// without a palette of its own (so that windows opened again and again cost nothing; see
// look::registerPalettes()). The font's em square is centred rather than its taller line box:
// a 24 pt Mincho line is 35 pixels, more than the 31 pixels inside a framed 33-pixel label, and
// QLabel would clip the tops of the glyphs or push them down.
class EmCentredLabel : public QLabel
{
    Q_OBJECT
public:
    EmCentredLabel(const QString &text, const LabelLook &look, QWidget *parent);

    // What is drawn of the text. A text wider than the label is drawn in a smaller font, down
    // to half the label's own, and below that cut at its end with "…", so that its start and
    // end are never lost outside the border; the label's text (and so what a screen reader
    // reads) stays whole. A text that fits is drawn in the label's font, as it is.
    struct Drawn
    {
        QFont font;
        QString text;
    };
    Drawn drawn() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LabelLook m_look;
};

} // namespace korrivel::widgets
