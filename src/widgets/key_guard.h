// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

class QWidget;

namespace korrivel::widgets {

// Keeps typing meant for another program from pressing a window's buttons.
//
// A window that comes up while the user types elsewhere may get the keyboard anyway (Wayland
// compositors give every new window the focus). While the guard holds, the window's keys are
// swallowed until the user shows they mean the window: a pointer press inside it, a pause in
// typing (no key for kPause, restarted by every key that arrives meanwhile) or, where the
// platform can show a window without activating it, a later activation, which only the
// user's click or switch brings. A key swallowed on its way down does nothing when it is let
// go later either: the buttons act only on a press they saw, and a held Return repeats
// nothing (PushButton).
class KeyGuard final : public QObject
{
    Q_OBJECT
public:
    enum class Arming
    {
        PointerOrPause,
        AlsoByActivation, // the window was shown without being activated
    };
    static constexpr std::chrono::milliseconds kPause{1000};

    // Watches window and the controls it holds now.
    explicit KeyGuard(QWidget *window);

    // Begins swallowing keys until the user shows they mean the window.
    void hold(Arming arming);
    bool holding() const { return m_holding; }
    // The user has shown they mean the window.
    void release();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    Arming m_arming;
    bool m_holding = false;
    QTimer m_pause;
};

} // namespace korrivel::widgets
