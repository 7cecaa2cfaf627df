// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "base/status.h"
#include "platform/file_length.h"

#include <QByteArray>
#include <QString>

namespace korrivel::platform {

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

// What one stat of a file (links followed) tells of which file it is and of its last change:
// enough to see that another program wrote it, replaced it or removed it since.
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

// The longest file a save writes in place: its old bytes are kept in memory to put back.
inline constexpr qint64 kLongestFileWrittenInPlace = qint64(1) << 20;

// Reads fd to its end, keeping at most maxBytes (*truncated when there was more). 0, or the
// errno of the failing read.
int readUpTo(int fd, qint64 maxBytes, QByteArray *out, bool *truncated);

// Replaces the contents of the regular file that path names (following symbolic links; the
// links stay), or creates it. The file keeps its mode and, where the process may set them,
// its owner and group; a hard link stays linked.
//
// Where the folder can be written and the owner kept, the bytes go to a temporary file beside
// the target that is renamed over it only once every byte is written and synced, so a crash
// leaves the old or the new file whole. Otherwise the file is written in place, and a failed
// write puts the old bytes back; a file longer than kLongestFileWrittenInPlace is never
// written in place, nor one with a second name in a folder others may write (it is replaced
// or refused). A symbolic link of another user's in a folder others may write is never
// followed. Never replaces what is not a regular file, nor a file whose
// owner has no write permission. A file-size limit fails the write instead of ending the
// process. Leftovers of a save killed midway are removed first.
Status replaceFileContents(const QString &path, const QByteArray &bytes);

// Removes what killed saves of path left behind (files named only as this program names its
// temporary files). Nothing else is touched.
void removeSaveLeftovers(const QString &path);

} // namespace korrivel::platform
