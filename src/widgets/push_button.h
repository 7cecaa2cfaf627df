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

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace korrivel::widgets
