// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "widgets/key_guard.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace korrivel::widgets {
namespace {

// The keys that press a focused button: Space whatever the modifiers (QAbstractButton looks at
// none), Return and Enter alone (PushButton).
bool pressesButtons(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Select:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    default:
        return false;
    }
}

} // namespace

KeyGuard::KeyGuard(QWidget *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("keyGuard"));
    const struct
    {
        QTimer *timer;
        const char *name;
        std::chrono::milliseconds interval;
        void (KeyGuard::*then)();
    } timers[] = {
        {&m_pause, "keyGuardPause", kPause, &KeyGuard::pauseRanOut},
        {&m_holdTimer, "keyGuardHeldKey", kPause, nullptr},
    };
    for (const auto &t : timers) {
        t.timer->setObjectName(QString::fromLatin1(t.name));
        t.timer->setParent(this);
        t.timer->setSingleShot(true);
        t.timer->setInterval(t.interval);
        if (t.then)
            connect(t.timer, &QTimer::timeout, this, t.then);
    }
    connect(&m_holdTimer, &QTimer::timeout, this, [this] {
        if (!m_needsHold || !m_needsHold->isDown())
            return;
        m_needsHold->setDown(false);
        m_needsHold->click();
    });
    window->installEventFilter(this);
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (QWidget *child : children)
        child->installEventFilter(this);
}

void KeyGuard::hold(KeysDown keysDown)
{
    m_keysDown = std::move(keysDown);
    setState(State::Holding);
    m_hasKeyboard = m_window->isActiveWindow();
    if (m_hasKeyboard)
        keyboardEntered();
    else
        m_pause.stop(); // begins once it has the keyboard
}

void KeyGuard::keyboardEntered()
{
    m_hasKeyboard = true;
    if (m_state == State::Open)
        return;
    // Typing meant for another window may go on into this one, however late the platform
    // hands it the keyboard: keys act again only after a pause heard here.
    setState(State::Holding);
    // What is down is known anew: a key let go while another window had the keyboard sent
    // this one nothing, and one seen going down before may be held since.
    m_down.clear();
    m_lastLetGo = 0;
    m_before.clear();
    if (m_keysDown) {
        const QList<quint32> down = m_keysDown();
        for (quint32 code : down) {
            if (code != 0)
                m_before.insert(code);
        }
    }
    if (m_before.isEmpty())
        m_pause.start();
    else
        m_pause.stop(); // begins once the last of them is let go
}

void KeyGuard::keyboardLeft()
{
    m_hasKeyboard = false;
    // Typing it cannot hear is no pause.
    if (m_state == State::Holding)
        m_pause.stop();
}

void KeyGuard::release()
{
    m_pause.stop();
    m_holdTimer.stop();
    m_before.clear();
    if (m_needsHold)
        m_needsHold->setDown(false);
    setState(State::Open);
    emit userTurnedTo();
}

void KeyGuard::needsHold(QAbstractButton *button)
{
    m_needsHold = button;
}

void KeyGuard::setState(State state)
{
    const bool wasHolding = holding();
    m_state = state;
    if (state == State::Holding) {
        // A key held on a button since the pause no longer counts: the marked button's hold
        // stops (its release, now swallowed, would not), and a button a key holds down is let
        // up, so that the key's release, once a pause has gone by, clicks nothing.
        m_holdTimer.stop();
        const QList<QAbstractButton *> buttons = m_window->findChildren<QAbstractButton *>();
        for (QAbstractButton *button : buttons) {
            if (button->isDown())
                button->setDown(false);
        }
    }
    if (wasHolding != holding())
        emit holdingChanged(holding());
}

void KeyGuard::pauseRanOut()
{
    if (m_state == State::Holding && m_before.isEmpty())
        setState(State::LiftedByPause);
}

quint64 KeyGuard::identity(const QKeyEvent *event)
{
    // The scan code names the physical key on every platform that gives one; synthetic events
    // have none and are told apart by their key.
    if (event->nativeScanCode() != 0)
        return event->nativeScanCode();
    return (quint64(1) << 32) | quint64(uint(event->key()));
}

bool KeyGuard::key(QObject *watched, QKeyEvent *event)
{
    // A key that reaches the window shows it has the keyboard, whatever Qt has told so far.
    if (!m_hasKeyboard)
        keyboardEntered();
    // Which keys are down, as far as this window saw them go down since it last got the
    // keyboard. An event a control leaves passes on to the window, so the same release may
    // come here twice.
    const quint64 id = identity(event);
    bool seen = m_down.contains(id);
    if (!event->isAutoRepeat()) {
        if (event->type() == QEvent::KeyPress) {
            m_down.insert(id);
            seen = true;
            if (m_lastLetGo == id)
                m_lastLetGo = 0;
            if (m_state != State::Open)
                learnKeysHeldFromBefore();
        } else if (m_down.remove(id)) {
            m_lastLetGo = id;
        } else {
            seen = id == m_lastLetGo;
            // Let go unseen, yet still down: held from before and repeating, where the keys
            // read as the window got the keyboard did not list it yet (Xwayland may take the
            // compositor's list after it tells the window of the focus).
            if (!seen && m_state != State::Open && stillDown(event))
                m_before.insert(id);
        }
        if (event->type() == QEvent::KeyRelease && m_before.contains(id) && !stillDown(event))
            m_before.remove(id);
    }

    switch (m_state) {
    case State::Open:
        return false;
    case State::Holding:
        // Still typing: the pause begins anew, on the way down or up, once no key held from
        // before is down.
        if (m_before.isEmpty())
            m_pause.start();
        return true;
    case State::LiftedByPause:
        if (!seen) {
            // Let go, or repeating, without having gone down here: typing meant elsewhere.
            setState(State::Holding);
            if (m_before.isEmpty())
                m_pause.start();
            return true;
        }
        if (event->type() == QEvent::KeyPress && !event->isAutoRepeat())
            emit userTurnedTo(); // a key typed after the pause is the user's
        if (watched == m_needsHold && pressesButtons(event))
            return heldKey(event);
        return false;
    }
    return false;
}

bool KeyGuard::stillDown(const QKeyEvent *release) const
{
    // X11 repeats a held key as a release and a press, which Qt marks as repeats only when
    // both have come in by then (not on a loaded machine, nor through Xwayland at times): a
    // release of a key the platform still lists as down is such a repeat.
    const quint32 code = release->nativeScanCode();
    return code != 0 && m_keysDown && m_keysDown().contains(code);
}

void KeyGuard::learnKeysHeldFromBefore()
{
    // The platform may list the keys down only after it has told of the focus (a compositor
    // tells the program's keyboards one after the other, and Qt may act on its own first): a
    // key down that this window never saw go down was held from before, however late it is
    // heard of, and the key pressed now is pressed during its hold.
    if (!m_keysDown)
        return;
    const QList<quint32> down = m_keysDown();
    for (quint32 code : down) {
        if (code != 0 && !m_down.contains(code))
            m_before.insert(code);
    }
    if (!m_before.isEmpty() && m_state == State::LiftedByPause) {
        setState(State::Holding);
        m_pause.stop(); // begins once the last of them is let go
    }
}

bool KeyGuard::heldKey(QKeyEvent *event)
{
    if (event->isAutoRepeat())
        return true;
    if (event->type() == QEvent::KeyPress) {
        if (!m_holdTimer.isActive()) {
            m_needsHold->setDown(true); // drawn pressed while it is held
            m_holdTimer.start();
        }
    } else {
        if (stillDown(event))
            return true;
        m_holdTimer.stop(); // let go too soon: nothing
        m_needsHold->setDown(false);
    }
    return true;
}

bool KeyGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return key(watched, static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        if (m_state != State::Open)
            release();
        break;
    case QEvent::WindowActivate:
        if (watched == m_window)
            keyboardEntered();
        break;
    case QEvent::WindowDeactivate:
        if (watched == m_window)
            keyboardLeft();
        break;
    case QEvent::FocusOut:
        if (watched == m_needsHold && m_holdTimer.isActive()) {
            m_holdTimer.stop();
            m_needsHold->setDown(false);
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace korrivel::widgets
