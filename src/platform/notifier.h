// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace korrivel::platform {

// What a desktop notification says.
struct Notice
{
    QString summary;
    QString body;
};

// Tells the desktop that a window wants the user, beside the window itself: a notice in the
// desktop's own list, which the user can pick to go to the window.
class Notifier
{
public:
    Notifier() = default;
    Q_DISABLE_COPY_MOVE(Notifier)
    virtual ~Notifier() = default;

    // What picked() gets: the desktop's permission for the window to take the focus (an
    // activation token), or nothing.
    using Picked = std::function<void(const QByteArray &activationToken)>;

    // Shows notice in place of the one shown before, if that is still up; picked runs when
    // the user picks it. Never waits and never fails aloud: a desktop without notifications
    // simply shows none.
    virtual void show(const Notice &notice, Picked picked) = 0;
    // Takes the notice down, if one is up.
    virtual void withdraw() = 0;
};

// The notifications of the desktop session (org.freedesktop.Notifications on the session bus),
// under the name and icon of desktopEntry, the menu entry the program's windows are known by.
std::unique_ptr<Notifier> makeDesktopNotifier(const QString &desktopEntry);

// token as an activation token, if it is one: at most 256 bytes of visible ASCII. Anything
// else gives an empty token: a window system knows nothing of it, and a longer one would only
// be carried along.
QByteArray usableActivationToken(const QString &token);

} // namespace korrivel::platform
