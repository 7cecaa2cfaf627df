// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "base/status.h"

#include <QByteArray>
#include <QString>

namespace korrivel::platform {

// What one stat of a watched file found. Missing (no such file) is a state the watch compares
// like a length; Unmeasurable (no permission on a folder, a link loop, an I/O error) says
// nothing about the file and must never be taken for a change.
class FileLength
{
public:
    enum class Kind
    {
        Present,
        Missing,
        Unmeasurable
    };

    constexpr FileLength() = default;
    static constexpr FileLength of(qint64 bytes) { return FileLength(Kind::Present, bytes); }
    static constexpr FileLength missing() { return FileLength(Kind::Missing, 0); }
    static constexpr FileLength unmeasurable() { return FileLength(Kind::Unmeasurable, 0); }

    constexpr Kind kind() const { return m_kind; }
    constexpr bool isPresent() const { return m_kind == Kind::Present; }
    constexpr bool isMeasured() const { return m_kind != Kind::Unmeasurable; }
    constexpr qint64 bytes() const { return m_bytes; }

    friend constexpr bool operator==(const FileLength &, const FileLength &) = default;

private:
    constexpr FileLength(Kind kind, qint64 bytes) : m_kind(kind), m_bytes(bytes) {}

    Kind m_kind = Kind::Present;
    qint64 m_bytes = 0;
};

// The size in bytes that the file system reports for path, from one stat call: the file is
// never opened or read. Only "no such file" (ENOENT, ENOTDIR, an empty name or one holding
// NUL) is Missing.
FileLength measureFile(const QString &path);

// A Japanese reason for errno, with the system's own text after it in brackets.
QString describeError(int error);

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
    bool cut = false; // the file is longer than the bytes read
    QString reason;   // why it could not be read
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

// Reads at most maxBytes from the start of a regular file without ever blocking: a FIFO, a
// device, a socket or a folder is refused before it is opened for reading.
FileContents readRegularFile(const QString &path, qint64 maxBytes);

// Replaces the contents of the regular file that path names (following symbolic links; the
// links stay), or creates it. The file keeps its mode and, where the process may set them,
// its owner and group; a hard link stays linked.
//
// Where the folder can be written and the owner kept, the bytes go to a temporary file beside
// the target that is renamed over it only once every byte is written and synced, so a crash
// leaves the old or the new file whole. Otherwise the file is written in place, and a failed
// write puts the old bytes back. Never replaces what is not a regular file, nor a file whose
// owner has no write permission. A file-size limit fails the write instead of ending the
// process. Leftovers of a save killed midway are removed first.
Status replaceFileContents(const QString &path, const QByteArray &bytes);

// Removes what killed saves of path left behind (files named only as this program names its
// temporary files). Nothing else is touched.
void removeSaveLeftovers(const QString &path);

} // namespace korrivel::platform
