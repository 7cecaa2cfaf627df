// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "platform/notifier.h"

#include <QDBusConnection>

namespace korrivel::platform {

// Desktop notifications through bus, which is the session bus in the program.
std::unique_ptr<Notifier> makeDesktopNotifier(const QDBusConnection &bus,
                                              const QString &desktopEntry);

// Desktop notifications through the bus at address, on a connection of the notifier's own
// that it makes anew when the bus has gone, as the program's does with the session bus.
std::unique_ptr<Notifier> makeDesktopNotifierAt(const QString &address,
                                                const QString &desktopEntry);

} // namespace korrivel::platform
