// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/trust.h"

#include "platform/account.h"
#include "platform/error_text.h"

#include <QFile>
#include <QFileInfo>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korrivel::platform {
namespace {

// The user's private group: their primary group, named as they are, with no other members.
bool isPrivateGroupOf(gid_t gid, uid_t uid)
{
    const std::optional<Account> user = accountOf(uid);
    if (!user || user->group != gid)
        return false;
    std::vector<char> groupBuffer(65536);
    group entry{};
    group *found = nullptr;
    if (::getgrgid_r(gid, &entry, groupBuffer.data(), groupBuffer.size(), &found) != 0 || !found)
        return false;
    if (user->name != found->gr_name)
        return false;
    for (char **member = found->gr_mem; *member; ++member) {
        if (user->name != *member)
            return false;
    }
    return true;
}

} // namespace

Status mayChooseProgramsToRun(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat file
    {
    };
    if (::stat(name.constData(), &file) != 0)
        return Status::success();
    const uid_t me = ::geteuid();
    if (file.st_uid != me && file.st_uid != 0)
        return Status::failure(QStringLiteral("%1 の持ち主がほかのユーザー（%2）です")
                                   .arg(path, userName(file.st_uid)));
    if (file.st_mode & S_IWOTH)
        return Status::failure(QStringLiteral("%1 はほかのユーザーも書き換えられます（モード %2）")
                                   .arg(path)
                                   .arg(file.st_mode & 07777, 4, 8, QLatin1Char('0')));
    if ((file.st_mode & S_IWGRP) && !isPrivateGroupOf(file.st_gid, me))
        return Status::failure(
            QStringLiteral("%1 はグループのほかのユーザーも書き換えられます（モード %2）")
                .arg(path)
                .arg(file.st_mode & 07777, 4, 8, QLatin1Char('0')));

    // The folder the file is in, links followed, as the file was.
    const QString folder = QFileInfo(QFileInfo(path).canonicalFilePath()).path();
    struct stat dir
    {
    };
    if (::stat(QFile::encodeName(folder).constData(), &dir) != 0)
        return Status::success();
    const bool othersMayWrite = (dir.st_mode & S_IWOTH) ||
                                ((dir.st_mode & S_IWGRP) && !isPrivateGroupOf(dir.st_gid, me)) ||
                                (dir.st_uid != me && dir.st_uid != 0);
    if (othersMayWrite && !(dir.st_mode & S_ISVTX))
        return Status::failure(
            QStringLiteral(
                "%1 のあるフォルダー %2 では、ほかのユーザーがファイルを置き換えられます")
                .arg(path, folder));
    return Status::success();
}

} // namespace korrivel::platform
