// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QString>
#include <QtGlobal>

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
    constexpr bool isMeasured() const { return m_kind != Kind::Unmeasurable; }
    constexpr qint64 bytes() const { return m_bytes; }

    friend constexpr bool operator==(FileLength, FileLength) = default;

private:
    constexpr FileLength(Kind kind, qint64 bytes) : m_kind(kind), m_bytes(bytes) {}

    Kind m_kind = Kind::Present;
    qint64 m_bytes = 0;
};

// The size in bytes that the file system reports for path, from one stat call: the file is
// never opened or read. Only "no such file" (ENOENT, ENOTDIR, an empty name or one holding
// NUL) is Missing.
FileLength measureFile(const QString &path);

} // namespace korrivel::platform
