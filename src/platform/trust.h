// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "base/status.h"
#include "platform/file_reading.h"

#include <QString>
#include <sys/stat.h>
#include <sys/types.h>

namespace korrivel::platform {

// The settings file as it was read through one descriptor, and what that descriptor says of
// whose it is.
struct SettingsFileRead
{
    FileContents contents;
    // Why these bytes may not choose a program for this user to run; empty when they may.
    QString untrusted;
    // A symbolic link that was not followed, so that nothing was read: which, whose and why.
    QString linkRefused;
};

// Reads path (a bare name is in the current folder) once: each name is opened with O_NOFOLLOW,
// a symbolic link is followed only when it is the user's, root's or its folder's owner's (as
// the kernel's fs.protected_symlinks does in shared folders), at most 40 of them, and only a
// regular file is read, at most maxBytes of it. The bytes may choose a program, by the rules
// of git's safe.directory and OpenSSH's StrictModes, only when
//   - the folder that holds the name is the user's or root's and, if all may write it, sticky;
//   - every link on the way is the user's or root's;
//   - the file read is the user's or root's, and no one else may write it: no o+w, no g+w
//     unless the group is the user's private group, no write for others in its access ACL;
//   - a file with a second name (hard link) is in a folder no one else may write.
// All of this is judged by fstat of the descriptors that were read, never by a second look-up.
SettingsFileRead readSettingsFile(const QString &path, qint64 maxBytes);

// readSettingsFile()'s judgement alone: a file that does not exist chooses nothing and passes.
Status mayChooseProgramsToRun(const QString &path);

// Whether anyone other than this user and root may write what fd is open on (a file or a
// folder): it is another's, or its mode or its access ACL lets others write. Empty when no
// one may; otherwise who, in Japanese.
QString othersMayWrite(int fd, const struct stat &info);

// Opens a folder (relative to the folder at, or AT_FDCWD) to look at and to open names in:
// for reading, or with O_PATH where the user may pass through it but not list it. flags are
// added (O_NOFOLLOW). -1 with errno when it cannot be opened.
int openFolder(int at, const QByteArray &path, int flags = 0);

// The user's private group: their primary group, of their name, with no other members and
// no other account having it as its primary group.
bool isPrivateGroupOf(gid_t gid, uid_t uid);

} // namespace korrivel::platform
