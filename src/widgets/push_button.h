// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QPushButton>

namespace korrivel::widgets {

// A push button that Enter and Return press as well as Space, without being any window's
// default button. A held key presses it once.
class PushButton : public QPushButton
{
    Q_OBJECT
public:
    PushButton(const QString &text, QWidget *parent);

    // Drawn as a disabled button would be, while it still takes the focus, the pointer and a
    // screen reader's press: keys are being held back from it.
    void setDrawnInactive(bool inactive);
    bool drawnInactive() const { return m_drawnInactive; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_drawnInactive = false;
};

} // namespace korrivel::widgets
