// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QColor>
#include <QWidget>

namespace korrivel::widgets {

// A window (or the client area of one) filled with one fixed colour. It paints the colour
// rather than carrying a palette of its own, so that its children keep the application's
// palette and a window opened 10 000 times costs no more than one.
class SolidWindow : public QWidget
{
    Q_OBJECT
public:
    SolidWindow(const QColor &colour, QWidget *parent, Qt::WindowFlags flags = {});

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
};

} // namespace korrivel::widgets
