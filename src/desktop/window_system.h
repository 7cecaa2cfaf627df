// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QByteArray>
#include <QList>
#include <QStringView>
#include <QtGlobal>

class QWidget;

namespace korrivel::desktop {

// What the window system lets a window do as it opens while another program has the focus,
// and the few requests the alert makes of it. The program uses desktopWindowSystem(); tests
// choose what the platform can do.
class WindowSystem
{
public:
    struct Abilities
    {
        // A window can be kept above the others (X11's above state; Wayland offers an ordinary
        // window nothing of the kind).
        bool keepsAbove = false;
        // A window with a parent is kept with it and stacked as the window manager likes (X11's
        // transient hint). Elsewhere (Wayland) it is a dialog of its parent to the compositor:
        // sway floats it over every tiled window, the editor 確認 starts among them.
        bool keepsTransientsAsWindows = false;
    };
    // What the platform named (QGuiApplication::platformName()) can do; any platform not
    // known to keep windows above others is taken as Wayland is.
    static Abilities abilitiesOf(QStringView platformName);

    explicit WindowSystem(Abilities abilities) : m_abilities(abilities) {}
    Q_DISABLE_COPY_MOVE(WindowSystem)
    virtual ~WindowSystem() = default;

    const Abilities &abilities() const { return m_abilities; }

    // Whether a window of this program has the focus now.
    virtual bool programHasFocus() const;
    // The native scan codes of the keys down now, as far as the window system tells: on X11
    // the server's keymap; on Wayland the keys that were down as a window of the program last
    // got the keyboard, less those let go since (the compositor tells no more); elsewhere none.
    virtual QList<quint32> keysDown() const;
    // Asks the desktop to draw the user's attention to window (its task bar entry).
    virtual void askForAttention(QWidget *window);
    // Keeps window, shown, above the other windows, or lets it be stacked as any other, where
    // the window system can (abilities().keepsAbove).
    virtual void keepAbove(QWidget *window, bool above);
    // Makes window, which has a parent, a window of its own to the window system where a parent
    // would make it a dialog (abilities().keepsTransientsAsWindows false). Before it is shown.
    virtual void openOnItsOwn(QWidget *window);
    // Brings window to the front with the focus. token, if not empty, is the desktop's
    // permission for it (Wayland's activation token); it is used for this window only and
    // never left in the environment, which the programs started later inherit.
    virtual void bringForward(QWidget *window, const QByteArray &token);
    // A window of the program has closed. On X11 the client library keeps a record of every
    // request sent for it until it next waits for an answer itself, which Qt's plugin never
    // has it do: the record grew with every alert. A round trip lets it drop them.
    virtual void windowClosed();

private:
    Abilities m_abilities;
};

// The window system the program runs on.
WindowSystem &desktopWindowSystem();

} // namespace korrivel::desktop
