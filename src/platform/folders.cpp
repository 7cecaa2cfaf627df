// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/folders.h"

#include "platform/files.h"

#include <QDir>
#include <QStandardPaths>
#include <cerrno>

namespace korrivel::platform {

QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/korrivel");
}

Status enterConfigFolder()
{
    const QString folder = configFolder();
    errno = 0;
    if (!QDir().mkpath(folder) || !QDir::setCurrent(folder))
        return Status::failure(QStringLiteral("フォルダー %1 に入れません: %2")
                                   .arg(folder, describeError(errno ? errno : EACCES)));
    return Status::success();
}

} // namespace korrivel::platform
