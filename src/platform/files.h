#pragma once

#include "platform/status.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace korrivel::platform {

// The size in bytes that the file system reports for path, from one stat call: the file is
// never opened or read. nullopt when the file is missing or cannot be measured.
std::optional<qint64> fileLength(const QString &path);

// Reads at most maxBytes from the start of the file.
Status readFile(const QString &path, qint64 maxBytes, QByteArray *out);

// Replaces the file's contents atomically: the bytes go to a temporary file beside it, which
// is renamed over it only once every byte is written and flushed. On failure the previous
// file is left whole. A symbolic link is kept and its target is replaced.
Status writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace korrivel::platform
