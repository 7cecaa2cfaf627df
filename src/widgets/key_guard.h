// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <chrono>

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace korrivel::widgets {

// Keeps typing meant for another program from pressing a window's buttons.
//
// A window that comes up while the user types elsewhere may get the keyboard anyway (Wayland
// compositors give every new window the focus). While the guard holds, the window's keys are
// swallowed until the user shows they mean the window:
//  - a pointer press inside it, or release() (the user picked the window's notice): from then
//    on every key acts;
//  - where the platform can show a window without activating it, an activation, but only once
//    the window has stayed inactive for kSettle after it was first drawn: the activation that
//    a window manager gives a window as it maps it is not the user's;
//  - a pause in typing: no key pressed or let go for kPause. Keys then act, except on the
//    buttons marked with needsHold(), which a key presses only when held down for kPause; and
//    a key let go that the window never saw pressed (held since before the window had the
//    keyboard) shows that typing goes on: the guard holds again.
// A key swallowed on its way down does nothing when it is let go later either: the buttons act
// only on a press they saw, and a held Return repeats nothing (PushButton).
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
    static constexpr std::chrono::milliseconds kSettle{500};

    // Watches window and the controls it holds now.
    explicit KeyGuard(QWidget *window);

    // Begins swallowing keys until the user shows they mean the window.
    void hold(Arming arming);
    bool holding() const { return m_state == State::Holding; }
    // Keys act, but only after a pause: a key presses the needsHold() buttons only when held.
    bool liftedByPause() const { return m_state == State::LiftedByPause; }
    // The user has shown they mean the window: every key acts.
    void release();

    // A button whose press by a key typed on must not happen by chance (it dismisses what the
    // user has not seen yet).
    void needsHold(QAbstractButton *button);

signals:
    // Whether keys are being held back: the window draws its buttons inactive meanwhile.
    void holdingChanged(bool holding);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class State
    {
        Open,
        Holding,
        LiftedByPause,
    };
    enum class Settle
    {
        AwaitingFirstPaint,
        Settling,
        Settled,        // left inactive: a later activation is the user's
        ActivatedAtMap, // activated before it settled: activations tell nothing
    };
    void setState(State state);
    void pauseRanOut();
    bool key(QObject *watched, QKeyEvent *event);
    bool heldKey(QKeyEvent *event);
    static quint64 identity(const QKeyEvent *event);

    QWidget *m_window;
    Arming m_arming = Arming::PointerOrPause;
    State m_state = State::Open;
    Settle m_settle = Settle::AwaitingFirstPaint;
    QTimer m_pause;
    QTimer m_settleTimer;
    QTimer m_holdTimer;
    QPointer<QAbstractButton> m_needsHold;
    QSet<quint64> m_down;    // keys the window saw pressed and not yet let go
    quint64 m_lastLetGo = 0; // the same release again is one passed on to the window
};

} // namespace korrivel::widgets
