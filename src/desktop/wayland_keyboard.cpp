// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "desktop/wayland_keyboard.h"

#include <QGuiApplication>
#include <unistd.h>
#include <wayland-client.h>

#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#include <qpa/qplatformnativeinterface.h>
#endif

namespace korrivel::desktop {
namespace {

// The offset from the compositor's key codes (evdev's) to the XKB key codes Qt passes on.
constexpr quint32 kXkbOffset = 8;

WaylandKeyboard *keyboardOf(void *data)
{
    return static_cast<WaylandKeyboard *>(data);
}

const wl_keyboard_listener kListener = {
    // Qt's own keyboard reads the keymap; this one only closes what it was given.
    .keymap = [](void *, wl_keyboard *, uint32_t, int32_t fd, uint32_t) { close(fd); },
    .enter =
        [](void *data, wl_keyboard *, uint32_t, wl_surface *, wl_array *keys) {
            QList<quint32> down;
            const auto *codes = static_cast<const uint32_t *>(keys->data);
            for (size_t i = 0; i < keys->size / sizeof(uint32_t); ++i)
                down.append(codes[i] + kXkbOffset);
            keyboardOf(data)->entered(down);
        },
    .leave = [](void *data, wl_keyboard *, uint32_t, wl_surface *) { keyboardOf(data)->left(); },
    .key =
        [](void *data, wl_keyboard *, uint32_t, uint32_t, uint32_t key, uint32_t state) {
            if (state == WL_KEYBOARD_KEY_STATE_RELEASED)
                keyboardOf(data)->letGo(key + kXkbOffset);
        },
    .modifiers = [](void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {},
    .repeat_info = [](void *, wl_keyboard *, int32_t, int32_t) {},
};

// Qt's seat, if it has a keyboard (asking a seat without one for a keyboard is an error).
wl_seat *qtsSeat()
{
    if (!QGuiApplication::platformName().startsWith(u"wayland"))
        return nullptr;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#if QT_CONFIG(wayland)
    auto *wayland = qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>();
    if (!wayland || !wayland->keyboard())
        return nullptr;
    return wayland->seat();
#else
    return nullptr; // a Qt built without Wayland
#endif
#else
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!native || !native->nativeResourceForIntegration("wl_keyboard"))
        return nullptr;
    return static_cast<wl_seat *>(native->nativeResourceForIntegration("wl_seat"));
#endif
}

} // namespace

WaylandKeyboard *WaylandKeyboard::onQtsSeat(QObject *parent)
{
    wl_seat *seat = qtsSeat();
    if (!seat)
        return nullptr;
    // On the seat's queue, Qt's: its events come in the same dispatch as Qt's own keyboard's,
    // before Qt activates the window they are for.
    wl_keyboard *keyboard = wl_seat_get_keyboard(seat);
    if (!keyboard)
        return nullptr;
    return new WaylandKeyboard(keyboard, parent);
}

WaylandKeyboard::WaylandKeyboard(wl_keyboard *keyboard, QObject *parent)
    : QObject(parent), m_keyboard(keyboard)
{
    wl_keyboard_add_listener(m_keyboard, &kListener, this);
}

WaylandKeyboard::~WaylandKeyboard()
{
    if (wl_keyboard_get_version(m_keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(m_keyboard);
    else
        wl_keyboard_destroy(m_keyboard);
}

} // namespace korrivel::desktop
