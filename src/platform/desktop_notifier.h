// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "platform/notifier.h"

#include <QDBusConnection>

namespace korrivel::platform {

// Desktop notifications through bus, which is the session bus in the program.
std::unique_ptr<Notifier> makeDesktopNotifier(const QDBusConnection &bus,
                                              const QString &desktopEntry);

} // namespace korrivel::platform
