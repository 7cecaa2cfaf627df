// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "widgets/key_guard.h"

#include <QEvent>
#include <QWidget>

namespace korrivel::widgets {

KeyGuard::KeyGuard(QWidget *window)
    : QObject(window), m_window(window), m_arming(Arming::PointerOrPause)
{
    setObjectName(QStringLiteral("keyGuard"));
    m_pause.setObjectName(QStringLiteral("keyGuardPause"));
    m_pause.setParent(this);
    m_pause.setSingleShot(true);
    m_pause.setInterval(kPause);
    connect(&m_pause, &QTimer::timeout, this, &KeyGuard::release);
    window->installEventFilter(this);
    for (QWidget *child : window->findChildren<QWidget *>())
        child->installEventFilter(this);
}

void KeyGuard::hold(Arming arming)
{
    m_arming = arming;
    m_holding = true;
    m_pause.start();
}

void KeyGuard::release()
{
    m_holding = false;
    m_pause.stop();
}

bool KeyGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!m_holding)
            return false;
        m_pause.start(); // still typing: the pause begins anew
        return true;
    case QEvent::KeyRelease:
        return m_holding;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        release();
        break;
    case QEvent::WindowActivate:
        if (watched == m_window && m_arming == Arming::AlsoByActivation)
            release();
        break;
    default:
        break;
    }
    return false;
}

} // namespace korrivel::widgets
