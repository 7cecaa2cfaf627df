// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

// What the trust tests share: the judgement of a path as the program makes it, access ACLs
// written by hand, second names, and accounts of a test's own.

#include "platform/file_reading.h"
#include "shared_machine.h"

#include <QStringList>
#include <cstdint>
#include <cstring>
#include <grp.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace korrivel::testing {

// Whether the file that path leads to may choose a program; a missing one chooses nothing.
inline Status mayChooseProgramsToRun(const QString &path)
{
    const platform::SettingsFileRead read = platform::readSettingsFile(path, 0);
    if (read.contents.outcome == platform::FileContents::Outcome::LinkRefused)
        return Status::failure(read.contents.reason);
    if (read.untrusted)
        return Status::failure(*read.untrusted);
    return Status::success();
}

// Whether gid is root's private group, as the account data says.
inline bool rootHasPrivateGroup()
{
    const group *g = ::getgrgid(0);
    return g && qstrcmp(g->gr_name, "root") == 0 && !g->gr_mem[0];
}

// Gives path an access ACL that lets user do what permissions allow besides its owner, under
// mask, as setfacl -m u:USER:rw(x) and -m m::PERMS do: the mode's group bits then show the
// mask.
inline bool grantByAcl(const QString &path, uid_t user, std::uint16_t permissions = 07,
                       std::uint16_t mask = 07)
{
    struct Entry
    {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    constexpr std::uint32_t kNoId = 0xffffffff;
    const Entry entries[] = {{0x01, 07, kNoId},
                             {0x02, permissions, user},
                             {0x04, 05, kNoId},
                             {0x10, mask, kNoId},
                             {0x20, 05, kNoId}};
    QByteArray value(4, '\0');
    const std::uint32_t version = 2;
    std::memcpy(value.data(), &version, 4);
    value.append(reinterpret_cast<const char *>(entries), sizeof entries);
    return ::lsetxattr(encoded(path).constData(), "system.posix_acl_access", value.constData(),
                       size_t(value.size()), 0) == 0;
}

inline bool grantWriteByAcl(const QString &path, uid_t user)
{
    return grantByAcl(path, user);
}

inline bool hardLink(const QString &from, const QString &to)
{
    return ::link(encoded(from).constData(), encoded(to).constData()) == 0;
}

// Runs command in a mount namespace of its own where /etc/passwd and /etc/group are the
// given files: accounts for one test, the system's own files untouched.
inline QStringList withAccounts(const QString &passwd, const QString &group,
                                const QStringList &command)
{
    // $0 and $1 are the two files; the command follows.
    const QString script = QStringLiteral("mount --bind \"$0\" /etc/passwd && mount --bind \"$1\" "
                                          "/etc/group && shift && exec \"$@\"");
    return QStringList{"unshare", "-m",   "--propagation", "private", "sh",
                       "-c",      script, passwd,          group} +
           command;
}

} // namespace korrivel::testing
