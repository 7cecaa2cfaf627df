// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/file_reading.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace korrivel::platform {

int readUpTo(int fd, qint64 maxBytes, QByteArray *out, bool *truncated)
{
    out->clear();
    *truncated = false;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        const qint64 room = maxBytes - out->size();
        if (n > room) {
            out->append(buffer, qsizetype(room));
            *truncated = true;
            return 0;
        }
        out->append(buffer, n);
    }
}

FileStamp stampOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true,
            quint64(info.st_dev),
            quint64(info.st_ino),
            qint64(info.st_size),
            qint64(info.st_mtim.tv_sec),
            qint64(info.st_mtim.tv_nsec)};
}

} // namespace korrivel::platform
