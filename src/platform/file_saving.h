// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "base/status.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace korrivel::platform {

// The longest file a save writes in place: its old bytes are kept in memory to put back.
inline constexpr qint64 kLongestFileWrittenInPlace = qint64(1) << 20;

// Replaces the contents of the regular file that path names (following symbolic links; the
// links stay), or creates it. The file is reached by the walk of walk.h for saving, which follows
// only links of the user's or root's, and every later call goes through the descriptor of the
// folder it found: no name is resolved twice. The file keeps its mode and, where the process
// may set them, its owner and group; a hard link stays linked.
//
// Where the folder can be written and the owner kept, the bytes go to a temporary file beside
// the target that is renamed over it only once every byte is written and synced, so a crash
// leaves the old or the new file whole. Otherwise the file is written in place, and a failed
// write puts the old bytes back; a file longer than kLongestFileWrittenInPlace is never
// written in place, nor one with a second name in a folder others may write (it is replaced
// or refused). Never replaces what is not a regular file, nor a file whose owner has no write
// permission. A file-size limit fails the write instead of ending the process. Leftovers of a
// save killed midway are removed first. A refusal names the file only by what it is ("the
// file"): the caller, who knows the file by its own name, says which.
Status replaceFileContents(const QString &path, const QByteArray &bytes);

// Removes what killed saves of path left behind (files named only as this program names its
// temporary files). Nothing else is touched.
void removeSaveLeftovers(const QString &path);

} // namespace korrivel::platform
