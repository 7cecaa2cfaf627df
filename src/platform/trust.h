// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace korrivel::platform {

// Whose files may choose a program for this user to run, by the rules of git's safe.directory,
// OpenSSH's StrictModes and the kernel's fs.protected_symlinks, judged on descriptors that the
// walk (walk.h) opened, never on a name looked up again. One rule for reading, saving and the
// approval alike:
//   - every folder a name is looked up in is the user's or root's and, if all may write it,
//     sticky;
//   - every symbolic link on the way is the user's or root's; one of the folder owner's is
//     followed for reading only, and chooses nothing;
//   - the file is the user's or root's, and no one else may write it: no o+w, no g+w unless
//     the group is the user's private group, no write for others in its access ACL;
//   - a file that is not the user's own (for root: any file, as every root-owned file an
//     attacker might rename in is root's own) lies in a folder no one but the user and root may
//     write, whatever its sticky bit; so does a file with a second name (hard link);
//   - a file on a FUSE mount is on one mounted by the user or root.
// Each reason ends with what to do about it.

// Whether uid is this user's or root's: the only owners who may choose what the user runs.
bool isUsersOrRoots(uid_t uid);

// Who besides the user and root may write what fd is open on (a file or a folder): its owner
// when that is another, or whom its mode or its access ACL lets write. None when no one.
std::optional<QString> otherWriters(int fd, const struct stat &info);

// The user's private group: their primary group, of their name, with no other members in any
// entry of that number and no other account having it as its primary group.
bool isPrivateGroupOf(gid_t gid, uid_t uid);

// Why a name found in this folder (shown as shown) may not choose a program; none when it may.
std::optional<QString> untrustedFolder(const QString &shown, int fd, const struct stat &folder);

// Why a folder may not be entered as the settings folder, which no one else may change: the
// folder rule above, and no writer but the user and root unless it is sticky.
std::optional<QString> unsafeSettingsFolder(int fd, const struct stat &folder);

// Why a symbolic link (shown as shown) in a folder owned by folderOwner is not followed at
// all: another user's link, unless that user owns the folder and the walk only reads. None when
// it is followed.
std::optional<QString> refusedLink(const QString &shown, uid_t linkOwner, uid_t folderOwner,
                                   bool forSaving);

// Why a followed link may not choose a program; none when it may.
std::optional<QString> untrustedLink(const QString &shown, uid_t linkOwner);

// Why the regular file that fd is open on, named shown (the name a command should use), may not
// choose a program, judged with the folder that holds it (shown as folderShown); none when it
// may.
std::optional<QString> untrustedFile(const QString &shown, int fd, const struct stat &file,
                                     const QString &folderShown, int folderFd,
                                     const struct stat &folder);

// Why a file on device (as /proc/self/mountinfo, given as mountinfo, lists the mounts) may not
// choose a program: a FUSE mount that neither the user nor root mounted. None when it may.
std::optional<QString> untrustedMount(dev_t device, const QByteArray &mountinfo);

} // namespace korrivel::platform
