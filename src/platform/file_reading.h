// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "base/status.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <sys/stat.h>

namespace korrivel::platform {

// What one stat of a file tells of which file it is and of its last change: enough to see that
// another program wrote it, replaced it or removed it since it was read.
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
// By one stat of path, links followed.
FileStamp stampOf(const QString &path);
FileStamp stampOf(const struct stat &info);

// What reading a file gave: its bytes, or whether it was missing or why it could not be read.
struct FileContents
{
    enum class Outcome
    {
        Read,
        Missing,
        Unreadable,
        LinkRefused // a symbolic link on the way was not followed: reason says which and whose
    };
    Outcome outcome = Outcome::Missing;
    QByteArray bytes;
    bool truncated = false; // the file is longer than the bytes read
    QString reason;         // why it could not be read, or which link was refused
    FileStamp stamp;        // Read: the file that was read, by its descriptor
};

// Reads fd to its end, keeping at most maxBytes (*truncated when there was more).
Status readUpTo(int fd, qint64 maxBytes, QByteArray *out, bool *truncated);

// The settings file as it was read through one descriptor, and what the walk to it and that
// descriptor say of whose it is.
struct SettingsFileRead
{
    FileContents contents;
    // Why these bytes may not choose a program for this user to run (trust.h), and what to do
    // about it; none when they may.
    std::optional<QString> untrusted;
};

// Reads path (a bare name is in the current folder) once, reached by the walk of walk.h for
// reading and judged by the rule of trust.h on the descriptors it opened: only a regular file is
// read, never by a call that can block, and at most maxBytes of it.
SettingsFileRead readSettingsFile(const QString &path, qint64 maxBytes);

} // namespace korrivel::platform
