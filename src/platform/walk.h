// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "platform/file_handles.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/stat.h>

namespace korrivel::platform {

// What a walk is for: the policy it applies to the links and folders it passes.
enum class WalkPurpose
{
    Reading,        // links of the user's, root's or the folder owner's are followed
    Saving,         // only links of the user's or root's are followed
    EnteringFolder, // no link is followed, a missing folder is made (0700), and a folder
                    // others may change ends the walk
};

// Where a walk ended.
struct Walked
{
    enum class Outcome
    {
        Found,       // the last name exists: node, info
        Absent,      // the last name does not exist, its folder does (a save may make it)
        Failed,      // error, reason
        LinkRefused, // a link that is not followed: reason says which and whose
    };
    Outcome outcome = Outcome::Failed;
    int error = 0;  // Failed: the errno, or 0 for a finding of the walk's own
    QString reason; // Failed, LinkRefused: why, in Japanese

    Descriptor folder; // Found, Absent: the folder that holds the last name (O_PATH)
    struct stat folderInfo = {};
    QString folderShown; // that folder as the walk reached it, for messages
    QByteArray name;     // Found, Absent: the last name, in folder
    Descriptor node;     // Found: what the name is (O_PATH; never a link)
    struct stat info = {};
    // The first folder or link on the way that may not choose a program (trust.h); none when
    // every one may.
    std::optional<QString> untrusted;
};

// Walks path (relative to the current folder, or absolute) one name at a time from the
// starting folder's descriptor, as systemd's chase() does: each name is opened with
// O_PATH|O_NOFOLLOW in the folder before it, each symbolic link is read and resolved by the walk
// itself (at most kMaxLinkHops of them), and every folder and link passed is judged by the one
// rule of trust.h. No name is looked up twice: what the walk yields is what it judged.
Walked walkTo(const QString &path, WalkPurpose purpose);

// Opens what an O_PATH descriptor names for reading or writing (flags), as that very file: by
// /proc/self/fd, or, without /proc, by its name in folder, refusing another file found there.
Descriptor reopen(const Walked &walked, int flags);

} // namespace korrivel::platform
