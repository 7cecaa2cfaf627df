// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QMenuBar>

namespace korrivel::widgets {

// A menu bar whose keyboard navigation steps over a blank spacer item: the spacer stays an
// ordinary enabled item for the mouse, but the arrow keys never stop on it, and a screen
// reader is told it is a separator with no name, not an item named with its spaces. An item's
// shortcut key, which a menu bar does not draw, shows in the item's tool tip. Alt opens it
// for the keys with a screen reader running too (see eventFilter()).
class MenuBar : public QMenuBar
{
    Q_OBJECT
public:
    using QMenuBar::QMenuBar;
    void setSpacer(QAction *spacer);
    QAction *spacer() const { return m_spacer; }

    // What the tool tip over action says: its caption and its shortcut, or nothing.
    static QString toolTipFor(const QAction *action);

    // Where Qt's menu bar answers Alt: also for the application, as it watches every key.
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QAction *m_spacer = nullptr;
};

} // namespace korrivel::widgets
