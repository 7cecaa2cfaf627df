// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace korrivel::platform {

// What reading a file gave: its bytes, or whether it was missing or why it could not be read.
struct FileContents
{
    enum class Outcome
    {
        Read,
        Missing,
        Unreadable
    };
    Outcome outcome = Outcome::Missing;
    QByteArray bytes;
    bool truncated = false; // the file is longer than the bytes read
    QString reason;         // why it could not be read
};

// Reads fd to its end, keeping at most maxBytes (*truncated when there was more). 0, or the
// errno of the failing read.
int readUpTo(int fd, qint64 maxBytes, QByteArray *out, bool *truncated);

// What one stat of a file (links followed) tells of which file it is and of its last change:
// enough to see that another program wrote it, replaced it or removed it since it was read.
struct FileStamp
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};
FileStamp stampOf(const QString &path);

} // namespace korrivel::platform
