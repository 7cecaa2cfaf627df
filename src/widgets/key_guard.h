// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <functional>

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
//    on every key acts. An activation alone is no sign: a window manager may give the window
//    the focus as it maps it, however late a loaded machine lets that come, and which
//    activation is the user's no platform tells;
//  - a pause in typing that the window heard: no key pressed or let go for kPause while it has
//    the keyboard. Time before the platform hands it the keyboard, or after it takes it away,
//    is no pause, and each time the window gets the keyboard (its activation, or a key
//    reaching it first) the guard holds and the pause begins anew. Keys then act, except on
//    the buttons marked with needsHold(), which a key presses only when held down for kPause;
//    and a key let go that the window never saw pressed since it last got the keyboard (held
//    since before) shows that typing goes on: the guard holds again.
// Keys already down as the window gets the keyboard (which the platform tells, see hold())
// were pressed for another program: while one of them is still down, and for kPause after the
// last is let go, the guard holds, whatever else is pressed meanwhile.
// A key swallowed on its way down does nothing when it is let go later either: the buttons act
// only on a press they saw, and a held Return repeats nothing (PushButton).
class KeyGuard final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPause{1000};

    // Watches window and the controls it holds now.
    explicit KeyGuard(QWidget *window);

    // The native scan codes of the keys down now, as the platform's keyboard knows them.
    using KeysDown = std::function<QList<quint32>()>;

    // Begins swallowing keys until the user shows they mean the window. keysDown is asked
    // each time the window gets the keyboard, and at keys, while the guard is not released.
    void hold(KeysDown keysDown);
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
    // The user turned to the window: a pointer press in it, release(), or a key pressed after
    // a pause. The window need no longer stand out above the others.
    void userTurnedTo();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class State
    {
        Open,
        Holding,
        LiftedByPause,
    };
    void setState(State state);
    void pauseRanOut();
    void keyboardEntered();
    void keyboardLeft();
    bool key(QObject *watched, QKeyEvent *event);
    bool heldKey(QKeyEvent *event);
    bool stillDown(const QKeyEvent *release) const;
    void learnKeysHeldFromBefore();
    static quint64 identity(const QKeyEvent *event);

    QWidget *m_window;
    State m_state = State::Open;
    bool m_hasKeyboard = false;
    QTimer m_pause;
    QTimer m_holdTimer;
    KeysDown m_keysDown;
    QPointer<QAbstractButton> m_needsHold;
    QSet<quint64> m_down;    // keys seen pressed, and not yet let go, since it got the keyboard
    QSet<quint64> m_before;  // keys down before it had the keyboard and not yet let go
    quint64 m_lastLetGo = 0; // the same release again is one passed on to the window
};

} // namespace korrivel::widgets
