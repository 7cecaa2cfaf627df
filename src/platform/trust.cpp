// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/trust.h"

#include "platform/account.h"
#include "platform/error_text.h"
#include "platform/file_handles.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace korrivel::platform {
namespace {

QString modeText(mode_t mode)
{
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

QString groupName(gid_t gid)
{
    std::vector<char> buffer(65536);
    group entry{};
    group *found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

// Whether any account but uid has gid as its primary group.
bool primaryGroupOfAnother(gid_t gid, uid_t uid)
{
    bool another = false;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    ::setpwent();
    while (!another && ::getpwent_r(&entry, buffer.data(), buffer.size(), &found) == 0 && found)
        another = found->pw_gid == gid && found->pw_uid != uid;
    ::endpwent();
    return another;
}

// Who a POSIX access ACL lets write besides the owner and the owning group: named users
// other than this one and named groups other than their private group, as the mask allows.
QString aclWriters(int fd)
{
    constexpr std::uint16_t kUser = 0x02, kGroup = 0x08, kMask = 0x10, kWrite = 0x02;
    // A folder opened with O_PATH (one the user may pass but not list) is read by its name
    // under /proc, which names that very descriptor.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const auto get = [&](char *into, size_t room) {
        const ssize_t got = ::fgetxattr(fd, "system.posix_acl_access", into, room);
        return got < 0 && errno == EBADF
                   ? ::getxattr(self.constData(), "system.posix_acl_access", into, room)
                   : got;
    };
    std::vector<char> buffer(4096);
    ssize_t size = get(buffer.data(), buffer.size());
    if (size < 0 && errno == ERANGE) {
        size = get(nullptr, 0);
        if (size > 0) {
            buffer.resize(size_t(size));
            size = get(buffer.data(), buffer.size());
        }
    }
    if (size < 4)
        return {}; // none (ENODATA), or a file system without ACLs
    struct Entry
    {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    std::vector<Entry> entries((size_t(size) - 4) / sizeof(Entry));
    std::memcpy(entries.data(), buffer.data() + 4, entries.size() * sizeof(Entry));
    std::uint16_t mask = 07;
    for (const Entry &entry : entries) {
        if (entry.tag == kMask)
            mask = entry.permissions;
    }
    const uid_t me = ::geteuid();
    for (const Entry &entry : entries) {
        if (!(entry.permissions & mask & kWrite))
            continue;
        if (entry.tag == kUser && entry.id != me)
            return QStringLiteral("ユーザー %1").arg(userName(entry.id));
        if (entry.tag == kGroup && !isPrivateGroupOf(entry.id, me))
            return QStringLiteral("グループ %1").arg(groupName(entry.id));
    }
    return {};
}

bool mineOrRoot(uid_t uid)
{
    return uid == ::geteuid() || uid == 0;
}

// Why a file, judged by its descriptor, may not choose a program; empty when it may.
QString untrustedFile(const QString &shown, int fd, const struct stat &file, int folderFd,
                      const struct stat &folder)
{
    if (!mineOrRoot(file.st_uid))
        return QStringLiteral("%1 の持ち主がほかのユーザー（%2）です")
            .arg(shown, userName(file.st_uid));
    if (file.st_mode & S_IWOTH)
        return QStringLiteral("%1 はほかのユーザーも書き換えられます（モード %2）")
            .arg(shown, modeText(file.st_mode));
    if (const QString writers = aclWriters(fd); !writers.isEmpty())
        return QStringLiteral("%1 はアクセス制御リスト（ACL）で%2にも書き込みが許されていて、"
                              "ほかのユーザーも書き換えられます")
            .arg(shown, writers);
    if ((file.st_mode & S_IWGRP) && !isPrivateGroupOf(file.st_gid, ::geteuid()))
        return QStringLiteral(
                   "%1 はグループのほかのユーザーも書き換えられます（グループ %2、モード %3）")
            .arg(shown, groupName(file.st_gid), modeText(file.st_mode));
    if (file.st_nlink > 1) {
        if (const QString others = othersMayWrite(folderFd, folder); !others.isEmpty())
            return QStringLiteral(
                       "%1 にはほかの名前（ハードリンク）があり、そのフォルダーは%2も書き込めます。"
                       "ほかのユーザーのファイルかもしれません")
                .arg(shown, others);
    }
    return {};
}

} // namespace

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
    return !primaryGroupOfAnother(gid, uid);
}

int openFolder(int at, const QByteArray &path, int flags)
{
    const int fd = ::openat(at, path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    if (fd >= 0 || errno != EACCES)
        return fd;
    return ::openat(at, path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC | flags);
}

QString othersMayWrite(int fd, const struct stat &info)
{
    if (!mineOrRoot(info.st_uid))
        return QStringLiteral("持ち主のほかのユーザー（%1）").arg(userName(info.st_uid));
    if (info.st_mode & S_IWOTH)
        return QStringLiteral("すべてのユーザー（モード %1）").arg(modeText(info.st_mode));
    if ((info.st_mode & S_IWGRP) && !isPrivateGroupOf(info.st_gid, ::geteuid()))
        return QStringLiteral("グループ %1 のユーザー（モード %2）")
            .arg(groupName(info.st_gid), modeText(info.st_mode));
    if (const QString writers = aclWriters(fd); !writers.isEmpty())
        return QStringLiteral("アクセス制御リスト（ACL）で%1").arg(writers);
    return {};
}

SettingsFileRead readSettingsFile(const QString &path, qint64 maxBytes)
{
    SettingsFileRead read;
    FileContents &contents = read.contents;
    const auto unreadable = [&](QString reason) {
        contents.outcome = FileContents::Outcome::Unreadable;
        contents.reason = std::move(reason);
        return read;
    };
    const auto failedWith = [&](int error) {
        unreadable(describeError(error));
        if (error == ENOENT || error == ENOTDIR)
            contents.outcome = FileContents::Outcome::Missing;
        return read;
    };
    const auto distrust = [&](QString reason) {
        if (read.untrusted.isEmpty())
            read.untrusted = std::move(reason);
    };

    QByteArray current = QFile::encodeName(path);
    Descriptor folder(openFolder(AT_FDCWD, folderOf(current)));
    if (!folder.valid())
        return failedWith(errno);
    struct stat folderInfo = {};
    if (::fstat(folder.get(), &folderInfo) != 0)
        return failedWith(errno);
    // The folder that holds the name: its owner, or anyone when it is not sticky, could put
    // another file under the name.
    const QString holding = QDir(QFile::decodeName(folderOf(current))).absolutePath();
    if (!mineOrRoot(folderInfo.st_uid))
        distrust(QStringLiteral("%1 のあるフォルダー %2 の持ち主がほかのユーザー（%3）です。"
                                "このファイルは自分のフォルダーに置いてください")
                     .arg(path, holding, userName(folderInfo.st_uid)));
    else if ((folderInfo.st_mode & S_IWOTH) && !(folderInfo.st_mode & S_ISVTX))
        distrust(QStringLiteral("%1 のあるフォルダー %2 では、ほかのユーザーがファイルを置き換えら"
                                "れます（モード %3）")
                     .arg(path, holding, modeText(folderInfo.st_mode)));

    QByteArray name = nameOf(current);
    Descriptor file;
    for (int hop = 0;; ++hop) {
        struct stat entry = {};
        // Looked at before it is opened: opening a FIFO or a device may block or act on it.
        if (::fstatat(folder.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            return failedWith(errno);
        if (!S_ISLNK(entry.st_mode)) {
            if (!S_ISREG(entry.st_mode))
                return unreadable(notRegular(entry.st_mode));
            file.reset(::openat(folder.get(), name.constData(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
            if (file.valid())
                break;
            if (errno != ELOOP)
                return failedWith(errno);
            // Swapped for a link since it was looked at: looked at again.
            if (::fstatat(folder.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
                return failedWith(errno);
        }
        if (hop >= kMaxLinkHops)
            return failedWith(ELOOP);
        const QString link = QFile::decodeName(current);
        if (!mineOrRoot(entry.st_uid) && entry.st_uid != folderInfo.st_uid) {
            read.linkRefused =
                QStringLiteral("%1 はほかのユーザー（%2）のシンボリックリンクで、そのフォルダーの"
                               "持ち主のものでもないため、たどりません（読み込みも保存もしません）")
                    .arg(link, userName(entry.st_uid));
            contents.outcome = FileContents::Outcome::Missing;
            return read;
        }
        if (!mineOrRoot(entry.st_uid))
            distrust(QStringLiteral("%1 はほかのユーザー（%2）のシンボリックリンクです")
                         .arg(link, userName(entry.st_uid)));
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n =
            ::readlinkat(folder.get(), name.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return failedWith(errno);
        target.truncate(n);
        // The target's folder, opened from the link's own: the kernel follows links on the way
        // with its own rules.
        Descriptor next(openFolder(folder.get(), folderOf(target)));
        if (!next.valid())
            return failedWith(errno);
        if (::fstat(next.get(), &folderInfo) != 0)
            return failedWith(errno);
        folder.reset(next.release());
        name = nameOf(target);
        current = target.startsWith('/') ? target : folderOf(current) + '/' + target;
    }

    struct stat info = {};
    if (::fstat(file.get(), &info) != 0)
        return failedWith(errno);
    if (!S_ISREG(info.st_mode))
        return unreadable(notRegular(info.st_mode));
    if (const int error = readUpTo(file.get(), maxBytes, &contents.bytes, &contents.truncated))
        return failedWith(error);
    contents.outcome = FileContents::Outcome::Read;
    distrust(untrustedFile(path, file.get(), info, folder.get(), folderInfo));
    return read;
}

Status mayChooseProgramsToRun(const QString &path)
{
    const SettingsFileRead read = readSettingsFile(path, 0);
    if (!read.linkRefused.isEmpty())
        return Status::failure(read.linkRefused);
    if (read.contents.outcome == FileContents::Outcome::Missing || read.untrusted.isEmpty())
        return Status::success();
    return Status::failure(read.untrusted);
}

} // namespace korrivel::platform
