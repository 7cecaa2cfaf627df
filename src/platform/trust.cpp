// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/trust.h"

#include "platform/account.h"

#include <QRegularExpression>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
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

// A name as a shell command takes it, so that the way out a message gives can be pasted.
QString shellWord(const QString &word)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._/@%+=:,-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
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

// Whether any entry of the group file with this number lists a member but name: a second entry
// of the same number gives its members the same group.
bool groupListsAnother(gid_t gid, const QByteArray &name)
{
    bool another = false;
    std::vector<char> buffer(65536);
    group entry{};
    group *found = nullptr;
    ::setgrent();
    while (!another && ::getgrent_r(&entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        if (found->gr_gid != gid)
            continue;
        for (char **member = found->gr_mem; *member && !another; ++member)
            another = name != *member;
    }
    ::endgrent();
    return another;
}

// What a POSIX access ACL says of who may write, besides the owner.
struct AclWriter
{
    bool user = false;
    QString name;      // as a message names them
    QString qualifier; // as setfacl takes them: the name, or the number where there is none
};
struct AclWriters
{
    bool extended = false;    // it has a mask: the mode's group bits are the mask, not the group's
    bool owningGroup = false; // the owning group may write, as its entry and the mask allow
    // A named user other than this one or a named group other than their private group who
    // may write, as the mask allows.
    std::optional<AclWriter> named;
};

AclWriters aclWriters(int fd)
{
    constexpr std::uint16_t kUser = 0x02, kGroupObject = 0x04, kGroup = 0x08, kMask = 0x10,
                            kWrite = 0x02;
    // A descriptor opened with O_PATH (as the walk opens every folder) is read by its name under
    // /proc, which names that very descriptor.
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
    AclWriters writers;
    if (size < 4)
        return writers; // none (ENODATA), or a file system without ACLs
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
        if (entry.tag == kMask) {
            mask = entry.permissions;
            writers.extended = true;
        }
    }
    const uid_t me = ::geteuid();
    for (const Entry &entry : entries) {
        if (!(entry.permissions & mask & kWrite))
            continue;
        if (entry.tag == kGroupObject)
            writers.owningGroup = true;
        else if (writers.named)
            continue;
        else if (entry.tag == kUser && entry.id != me)
            writers.named =
                AclWriter{true, userName(entry.id),
                          accountOf(entry.id) ? userName(entry.id) : QString::number(entry.id)};
        else if (entry.tag == kGroup && !isPrivateGroupOf(entry.id, me))
            writers.named = AclWriter{false, groupName(entry.id), groupName(entry.id)};
    }
    return writers;
}

// Whether the owning group may write: by the mode, or, where an ACL has a mask (and the mode's
// group bits show that mask), by the group's own entry.
bool owningGroupWrites(const struct stat &info, const AclWriters &acl)
{
    return acl.extended ? acl.owningGroup : bool(info.st_mode & S_IWGRP);
}

QString aclWriterText(const AclWriter &writer)
{
    return writer.user ? QStringLiteral("ユーザー %1").arg(writer.name)
                       : QStringLiteral("グループ %1").arg(writer.name);
}

// What lifts a refusal that the user's own save cures: ＯＫ replaces the file with one of the
// user's own, then はい.
QString saveThenApprove()
{
    return QStringLiteral(
        "設定ウィンドウのＯＫで保存すると、このユーザーのファイルに置き換わります。"
        "そのあと表示されるプログラムと引数を確かめて「はい」を選ぶと起動できます");
}

QString ownFolderInstead()
{
    return QStringLiteral("data.txt は自分だけが書き込めるフォルダーに置いてください");
}

} // namespace

bool isUsersOrRoots(uid_t uid)
{
    return uid == ::geteuid() || uid == 0;
}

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
    return !groupListsAnother(gid, user->name) && !primaryGroupOfAnother(gid, uid);
}

std::optional<QString> otherWriters(int fd, const struct stat &info)
{
    if (!isUsersOrRoots(info.st_uid))
        return QStringLiteral("持ち主のほかのユーザー（%1）").arg(userName(info.st_uid));
    if (info.st_mode & S_IWOTH)
        return QStringLiteral("すべてのユーザー（モード %1）").arg(modeText(info.st_mode));
    const AclWriters acl = aclWriters(fd);
    if (owningGroupWrites(info, acl) && !isPrivateGroupOf(info.st_gid, ::geteuid()))
        return QStringLiteral("グループ %1 のユーザー（モード %2）")
            .arg(groupName(info.st_gid), modeText(info.st_mode));
    if (acl.named)
        return QStringLiteral("アクセス制御リスト（ACL）で%1").arg(aclWriterText(*acl.named));
    return std::nullopt;
}

std::optional<QString> untrustedFolder(const QString &shown, int, const struct stat &folder)
{
    // Its owner, or anyone when all may write it and it is not sticky, could put another file
    // under any name in it.
    if (!isUsersOrRoots(folder.st_uid))
        return QStringLiteral("フォルダー %1 の持ち主がほかのユーザー（%2）です。%3")
            .arg(shown, userName(folder.st_uid), ownFolderInstead());
    if ((folder.st_mode & S_IWOTH) && !(folder.st_mode & S_ISVTX))
        return QStringLiteral("フォルダー %1 では、ほかのユーザーがファイルを置き換えられます"
                              "（モード %2）。`chmod o-w %3` を実行するか、%4")
            .arg(shown, modeText(folder.st_mode), shellWord(shown), ownFolderInstead());
    return std::nullopt;
}

std::optional<QString> unsafeSettingsFolder(int fd, const struct stat &folder)
{
    if (!isUsersOrRoots(folder.st_uid))
        return QStringLiteral("持ち主がほかのユーザー（%1）です").arg(userName(folder.st_uid));
    if (folder.st_mode & S_ISVTX)
        return std::nullopt;
    if (const std::optional<QString> others = otherWriters(fd, folder))
        return QStringLiteral("%1も書き込めます").arg(*others);
    return std::nullopt;
}

std::optional<QString> refusedLink(const QString &shown, uid_t linkOwner, uid_t folderOwner,
                                   bool forSaving)
{
    if (isUsersOrRoots(linkOwner))
        return std::nullopt;
    if (!forSaving && linkOwner == folderOwner)
        return std::nullopt;
    return QStringLiteral(
               "%1 はほかのユーザー（%2）のシンボリックリンクで、たどりません"
               "（読み込みも保存もしません）。自分のリンクか、自分のファイルにしてください")
        .arg(shown, userName(linkOwner));
}

std::optional<QString> untrustedLink(const QString &shown, uid_t linkOwner)
{
    if (isUsersOrRoots(linkOwner))
        return std::nullopt;
    return QStringLiteral("%1 はほかのユーザー（%2）のシンボリックリンクです。"
                          "自分のリンクか、自分のファイルにしてください")
        .arg(shown, userName(linkOwner));
}

std::optional<QString> untrustedFile(const QString &shown, int fd, const struct stat &file,
                                     const QString &folderShown, int folderFd,
                                     const struct stat &folder)
{
    const uid_t me = ::geteuid();
    const QString name = shellWord(shown);
    // The user's own save replaces another's file by rename with one of the user's: in a folder
    // of the user's own (a sticky one too, as its owner); root's save keeps the owner.
    const bool saveMakesItTheirs = me != 0 && folder.st_uid == me && (folder.st_mode & S_IWUSR);
    if (!isUsersOrRoots(file.st_uid)) {
        QString wayOut = ownFolderInstead();
        if (saveMakesItTheirs)
            wayOut = saveThenApprove();
        else if (me == 0)
            wayOut = QStringLiteral("`chown root %1` で持ち主を変えてから、"
                                    "プログラムを起動し直してください")
                         .arg(name);
        return QStringLiteral("%1 の持ち主がほかのユーザー（%2）です。%3")
            .arg(shown, userName(file.st_uid), wayOut);
    }
    if (file.st_mode & S_IWOTH)
        return QStringLiteral("%1 はほかのユーザーも書き換えられます（モード %2）。"
                              "`chmod o-w %3` を実行してから、プログラムを起動し直してください")
            .arg(shown, modeText(file.st_mode), name);
    const AclWriters acl = aclWriters(fd);
    if (const std::optional<AclWriter> &writer = acl.named)
        return QStringLiteral(
                   "%1 はアクセス制御リスト（ACL）で%2にも書き込みが許されていて、"
                   "ほかのユーザーも書き換えられます。`setfacl -x %3:%4 %5` を実行してから、"
                   "プログラムを起動し直してください")
            .arg(shown, aclWriterText(*writer),
                 writer->user ? QStringLiteral("u") : QStringLiteral("g"),
                 shellWord(writer->qualifier), name);
    if (owningGroupWrites(file, acl) && !isPrivateGroupOf(file.st_gid, me))
        return QStringLiteral(
                   "%1 はグループのほかのユーザーも書き換えられます（グループ %2、モード %3）。"
                   "`chmod g-w %4` を実行してから、プログラムを起動し直してください")
            .arg(shown, groupName(file.st_gid), modeText(file.st_mode), name);
    const std::optional<QString> folderWriters = otherWriters(folderFd, folder);
    if (folderWriters && (file.st_uid != me || me == 0))
        return QStringLiteral("%1 は %2 のファイルで、そのフォルダー %3 には%4も書き込めます。"
                              "ほかのユーザーが置いたファイルかもしれません。%5")
            .arg(shown, userName(file.st_uid), folderShown, *folderWriters,
                 saveMakesItTheirs ? saveThenApprove() : ownFolderInstead());
    if (folderWriters && file.st_nlink > 1)
        return QStringLiteral("%1 にはほかの名前（ハードリンク）があり、そのフォルダー %2 は%3も"
                              "書き込めます。ほかのユーザーのファイルかもしれません。%4")
            .arg(shown, folderShown, *folderWriters,
                 // A save gives the name a file of its own.
                 me != 0 ? saveThenApprove() : ownFolderInstead());
    return std::nullopt;
}

std::optional<QString> untrustedMount(dev_t device, const QByteArray &mountinfo)
{
    // "36 35 0:45 / /mnt/x rw,nosuid - fuse.sshfs host: rw,user_id=1000,group_id=1000"
    const QByteArray number =
        QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
    const QList<QByteArray> lines = mountinfo.split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 3 >= fields.size() || fields[2] != number)
            continue;
        const QByteArray &type = fields[dash + 1];
        if (type != "fuse" && type != "fuseblk" && !type.startsWith("fuse."))
            continue;
        const QList<QByteArray> options = fields[dash + 3].split(',');
        for (const QByteArray &option : options) {
            if (!option.startsWith("user_id="))
                continue;
            bool ok = false;
            const uint mounter = option.mid(8).toUInt(&ok);
            if (ok && isUsersOrRoots(uid_t(mounter)))
                return std::nullopt;
            // The mount point as mountinfo escapes it (\040 for a space) is plain enough to read.
            return QStringLiteral("ファイルのある FUSE のマウント %1 は、ほかのユーザー（%2）が"
                                  "マウントしたもので、どのファイルがだれのものかはそのユーザーが"
                                  "決められます。%3")
                .arg(QString::fromLocal8Bit(fields[4]),
                     ok ? userName(uid_t(mounter)) : QString::fromLatin1(option),
                     ownFolderInstead());
        }
    }
    return std::nullopt;
}

} // namespace korrivel::platform
