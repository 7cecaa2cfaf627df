// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/file_length.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace korrivel::platform {

// Sorts one stat of a path into a length, missing or unmeasurable.
FileLength measureFile(const QString &path)
{
    // stat would stop at the NUL and measure another file: "a\0b" would give the length of "a".
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return FileLength::missing();
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return FileLength::of(qint64(info.st_size));
    if (errno == ENOENT || errno == ENOTDIR)
        return FileLength::missing();
    return FileLength::unmeasurable();
}

} // namespace korrivel::platform
