// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "desktop/window_system.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <optional>

#ifdef KORRIVEL_WAYLAND
#include "desktop/wayland_keyboard.h"
#endif

#ifdef KORRIVEL_XLIB
#include <QGuiApplication>
#include <X11/Xlib.h>
#endif

namespace korrivel::desktop {
namespace {

constexpr char kActivationToken[] = "XDG_ACTIVATION_TOKEN";

#ifdef KORRIVEL_WAYLAND
// Bound as the program starts, so that it hears every window of the program get the keyboard.
QPointer<WaylandKeyboard> &waylandKeyboard()
{
    static QPointer<WaylandKeyboard> keyboard;
    return keyboard;
}
#endif

} // namespace

WindowSystem::Abilities WindowSystem::abilitiesOf(QStringView platformName)
{
    if (platformName == u"xcb")
        return {.keepsAbove = true, .keepsTransientsAsWindows = true};
    return {};
}

bool WindowSystem::programHasFocus() const
{
    return QApplication::activeWindow() != nullptr;
}

QList<quint32> WindowSystem::keysDown() const
{
#ifdef KORRIVEL_XLIB
    if (QGuiApplication::platformName() == u"xcb") {
        auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->display())
            return {};
        // One bit per key code, which is what Qt gives as a key event's native scan code.
        char keymap[32] = {};
        XQueryKeymap(x11->display(), keymap);
        QList<quint32> down;
        for (int byte = 0; byte < 32; ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                if (uchar(keymap[byte]) & (1u << bit))
                    down.append(quint32(byte * 8 + bit));
            }
        }
        return down;
    }
#endif
#ifdef KORRIVEL_WAYLAND
    if (WaylandKeyboard *keyboard = waylandKeyboard())
        return keyboard->keysHeldSinceEntry();
#endif
    return {};
}

void WindowSystem::askForAttention(QWidget *window)
{
    // X11: the window manager's demands-attention state. Wayland from Qt 6.8: an activation
    // request without the user's token, which compositors show as a request for attention.
    QApplication::alert(window);
}

void WindowSystem::keepAbove(QWidget *window, bool above)
{
#ifdef KORRIVEL_XLIB
    if (!m_abilities.keepsAbove || !window->isVisible())
        return;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display() || QGuiApplication::platformName() != u"xcb")
        return;
    Display *display = x11->display();
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom aboveState = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    // Asked after Qt asked for the window's map: the window manager reads the two in order.
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = Window(window->winId());
    request.xclient.message_type = state;
    request.xclient.format = 32;
    request.xclient.data.l[0] = above ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
    request.xclient.data.l[1] = long(aboveState);
    request.xclient.data.l[3] = 1; // from an application
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
#else
    Q_UNUSED(window);
    Q_UNUSED(above);
#endif
}

void WindowSystem::openOnItsOwn(QWidget *window)
{
    if (m_abilities.keepsTransientsAsWindows)
        return;
    window->winId(); // the native window, which takes its parent's as its transient parent
    if (QWindow *handle = window->windowHandle())
        handle->setTransientParent(nullptr);
}

void WindowSystem::bringForward(QWidget *window, const QByteArray &token)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    // Qt's Wayland plugin takes the activation token from the environment as it asks the
    // compositor to activate the window, within activateWindow().
    std::optional<QByteArray> before;
    if (qEnvironmentVariableIsSet(kActivationToken))
        before = qgetenv(kActivationToken);
    if (!token.isEmpty())
        qputenv(kActivationToken, token);
    window->activateWindow();
    if (before)
        qputenv(kActivationToken, *before);
    else
        qunsetenv(kActivationToken);
}

void WindowSystem::windowClosed()
{
#ifdef KORRIVEL_XLIB
    // The offscreen platform answers for X11 too, without a display.
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->display() && QGuiApplication::platformName() == u"xcb")
        XSync(x11->display(), False);
#endif
}

WindowSystem &desktopWindowSystem()
{
    static WindowSystem running(WindowSystem::abilitiesOf(QGuiApplication::platformName()));
#ifdef KORRIVEL_WAYLAND
    static const bool bound = [] {
        waylandKeyboard() = WaylandKeyboard::onQtsSeat(QCoreApplication::instance());
        return true;
    }();
    Q_UNUSED(bound);
#endif
    return running;
}

} // namespace korrivel::desktop
