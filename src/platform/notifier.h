// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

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

    // Shows notice in place of the one shown before, if that is still up; picked runs when
    // the user picks it. Never waits and never fails aloud: a desktop without notifications
    // simply shows none.
    virtual void show(const Notice &notice, std::function<void()> picked) = 0;
    // Takes the notice down, if one is up.
    virtual void withdraw() = 0;
};

// The notifications of the desktop session (org.freedesktop.Notifications on the session bus),
// under the name and icon of desktopEntry, the menu entry the program's windows are known by.
std::unique_ptr<Notifier> makeDesktopNotifier(const QString &desktopEntry);

} // namespace korrivel::platform
