// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

// A machine shared with other users, for the tests that act as two of them (as root): whose
// folders and files these are, and the helpers that make them so.

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <sys/stat.h>
#include <unistd.h>

namespace korrivel::testing {

inline constexpr uid_t kOther = 65534;  // nobody: another user, who plants files
inline constexpr uid_t kVictim = 65533; // the user who runs the program, when the test is root

inline QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

inline bool own(const QString &path, uid_t uid, gid_t gid)
{
    return ::lchown(encoded(path).constData(), uid, gid) == 0;
}

inline bool chmodTo(const QString &path, mode_t mode)
{
    return ::chmod(encoded(path).constData(), mode) == 0;
}

inline bool symlinkAs(const QString &target, const QString &link, uid_t owner)
{
    return ::symlink(encoded(target).constData(), encoded(link).constData()) == 0 &&
           own(link, owner, owner);
}

inline constexpr char kRecord[] = "\"w.log\",\"ed\",1,\"\",\"\",\"\",\" \"\r\n";

// Folders as a victim finds them on a shared machine, under a folder all may pass through:
// home (the victim's own), other (another user's own), tmp (sticky, all may write, like
// /tmp) and project (the victim's group project folder, 2775, a group of others).
struct SharedMachine
{
    explicit SharedMachine(const QString &base)
        : home(base + "/home"), other(base + "/other"), tmp(base + "/tmp"),
          project(base + "/project"), rootFile(base + "/root-file"), bashrc(home + "/.bashrc")
    {
        ok = chmodTo(base, 0755);
        for (const QString &folder : {home, other, tmp, project})
            ok = ok && QDir().mkdir(folder);
        ok = ok && own(home, kVictim, kVictim) && chmodTo(home, 0755) &&
             own(other, kOther, kOther) && chmodTo(other, 0755) && chmodTo(tmp, 01777) &&
             own(project, kVictim, kOther) && chmodTo(project, 02775);
        // A root-owned file whose bytes another user chose (as /proc/PID/cmdline of a
        // set-user-id program they started).
        ok =
            ok && writeBytes(rootFile, "\"w.log\",\"/home/other/evil\",1,\"\",\"\",\"\",\" \"\r\n");
        ok = ok && writeBytes(bashrc, "alias ll='ls -l'\n") && own(bashrc, kVictim, kVictim);
    }
    // A data.txt of the victim's own in folder.
    bool victimsFile(const QString &path, mode_t mode = 0644) const
    {
        return writeBytes(path, kRecord) && own(path, kVictim, kVictim) && chmodTo(path, mode);
    }

    QString home, other, tmp, project, rootFile, bashrc;
    bool ok = false;
};

} // namespace korrivel::testing
