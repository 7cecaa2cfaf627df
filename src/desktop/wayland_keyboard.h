// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QList>
#include <QObject>
#include <QSet>

struct wl_keyboard;

namespace korrivel::desktop {

// Which keys were down as a window of this program last got the keyboard on Wayland, and are
// still. The compositor lists them as it gives a window the keyboard; Qt reads that list and
// drops it. This is a keyboard of the program's own on Qt's seat, which the compositor tells
// the same as Qt's.
class WaylandKeyboard final : public QObject
{
    Q_OBJECT
public:
    // A keyboard on Qt's seat, child of parent (the application: it goes before Qt's
    // connection to the compositor does); none unless the program runs on Qt's Wayland plugin
    // with a keyboard.
    static WaylandKeyboard *onQtsSeat(QObject *parent);
    ~WaylandKeyboard() override;
    Q_DISABLE_COPY_MOVE(WaylandKeyboard)

    // As Qt names keys in its events' native scan codes: the compositor's codes plus 8.
    QList<quint32> keysHeldSinceEntry() const { return m_held.values(); }

    // What the compositor tells.
    void entered(const QList<quint32> &down) { m_held = QSet<quint32>(down.begin(), down.end()); }
    void letGo(quint32 key) { m_held.remove(key); }
    void left() { m_held.clear(); }

private:
    WaylandKeyboard(wl_keyboard *keyboard, QObject *parent);

    wl_keyboard *m_keyboard;
    QSet<quint32> m_held;
};

} // namespace korrivel::desktop
