// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/file_saving.h"

#include "platform/error_text.h"
#include "platform/file_handles.h"
#include "platform/file_reading.h"
#include "platform/trust.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korrivel::platform {
namespace {

// How this program names its temporary files: target name, this, then mkstemp's six characters.
constexpr char kTemporaryInfix[] = ".korrivel-tmp-";
QByteArray encodedPath(const QString &path)
{
    return QFile::encodeName(path);
}

// A write past a file-size limit fails with EFBIG instead of killing the process with SIGXFSZ.
class IgnoreFileSizeSignal
{
public:
    IgnoreFileSizeSignal()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &m_previous);
    }
    ~IgnoreFileSizeSignal() { ::sigaction(SIGXFSZ, &m_previous, nullptr); }
    IgnoreFileSizeSignal(const IgnoreFileSizeSignal &) = delete;
    IgnoreFileSizeSignal &operator=(const IgnoreFileSizeSignal &) = delete;

private:
    struct sigaction m_previous = {};
};

// 0 on success, otherwise the errno of the failing write.
int writeAll(int fd, const QByteArray &bytes, off_t offset)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), offset + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}

// Who besides the user and root may write the folder that holds path; empty when no one.
QString othersMayWriteFolderOf(const QByteArray &path, uid_t *owner = nullptr)
{
    Descriptor folder(openFolder(AT_FDCWD, folderOf(path)));
    struct stat info = {};
    if (!folder.valid() || ::fstat(folder.get(), &info) != 0)
        return describeError(errno);
    if (owner)
        *owner = info.st_uid;
    return othersMayWrite(folder.get(), info);
}

// A save follows no link of another user's in a folder others may write, whatever the kernel
// would do: such a link could point at any file of the user's (~/.bashrc, a private key).
// Nor, as reading does not, one that is neither the user's, root's nor the folder owner's.
Status mayFollow(const QByteArray &link, const struct stat &linkInfo)
{
    if (linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == 0)
        return Status::success();
    uid_t folderOwner = 0;
    QString others = othersMayWriteFolderOf(link, &folderOwner);
    if (others.isEmpty() && linkInfo.st_uid == folderOwner)
        return Status::success();
    if (others.isEmpty())
        others = QStringLiteral("持ち主のほかのユーザー");
    return Status::failure(
        QStringLiteral("%1 は、%2も書き込めるフォルダーにほかのユーザー（%3）が置いた"
                       "シンボリックリンクです。リンク先には書き込みません")
            .arg(QFile::decodeName(link), others, userName(linkInfo.st_uid)));
}

struct Target
{
    QByteArray path; // the file itself, symbolic links followed
    bool exists = false;
    struct stat info = {};
};

// Follows symbolic links to what path finally names, which need not exist yet.
Status resolve(const QByteArray &path, Target *target)
{
    QByteArray current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        if (::lstat(current.constData(), &target->info) != 0) {
            if (errno != ENOENT)
                return Status::failure(describeError(errno));
            target->path = current;
            target->exists = false;
            return Status::success();
        }
        if (!S_ISLNK(target->info.st_mode)) {
            target->path = current;
            target->exists = true;
            return Status::success();
        }
        if (Status followed = mayFollow(current, target->info); !followed)
            return followed;
        QByteArray link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.constData(), link.data(), size_t(link.size()));
        if (n < 0)
            return Status::failure(describeError(errno));
        link.truncate(n);
        current = link.startsWith('/') ? link : folderOf(current) + '/' + link;
    }
    return Status::failure(describeError(ELOOP));
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

enum class Attempt
{
    Done,
    Failed,
    NotPossible // the folder cannot take a temporary file, or the owner could not be kept
};

// Whether a save makes someone else's file the user's own: it is then replaced, never written
// in place. Root keeps the owner of what it saves.
bool becomesUsersOwn(const Target &target)
{
    return target.exists && target.info.st_uid != ::geteuid() && ::geteuid() != 0;
}

Attempt replaceByRename(const Target &target, const QByteArray &bytes, QString *reason)
{
    QByteArray temporary;
    int made = -1;
    // Held locked while it is written, so that another run's clean-up leaves it alone; one
    // removed between its making and its lock is made anew.
    for (int attempt = 0; attempt < 3 && made < 0; ++attempt) {
        temporary = folderOf(target.path) + '/' + nameOf(target.path) + kTemporaryInfix +
                    QByteArrayLiteral("XXXXXX");
        made = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (made < 0) {
            *reason = describeError(errno);
            // Only a folder that refuses the user leaves writing in place to try.
            return errno == EACCES || errno == EPERM ? Attempt::NotPossible : Attempt::Failed;
        }
        struct stat made_info = {};
        if (::flock(made, LOCK_EX) != 0 || ::fstat(made, &made_info) != 0 ||
            made_info.st_nlink == 0) {
            ::close(made);
            made = -1;
        }
    }
    Descriptor fd(made);
    if (!fd.valid()) {
        *reason = describeError(EAGAIN);
        return Attempt::Failed;
    }
    const auto discard = [&](int error) {
        ::unlink(temporary.constData());
        *reason = describeError(error);
        return Attempt::Failed;
    };

    if (target.exists) {
        struct stat mine = {};
        if (::fstat(fd.get(), &mine) != 0)
            return discard(errno);
        if (!becomesUsersOwn(target) &&
            (mine.st_uid != target.info.st_uid || mine.st_gid != target.info.st_gid) &&
            ::fchown(fd.get(), target.info.st_uid, target.info.st_gid) != 0) {
            ::unlink(temporary.constData());
            return Attempt::NotPossible;
        }
    }
    // Set-id and sticky bits are dropped; a new file gets what the umask allows.
    const mode_t mode = target.exists ? (target.info.st_mode & 0777) : (0666 & ~currentUmask());
    if (::fchmod(fd.get(), mode) != 0)
        return discard(errno);
    if (const int error = writeAll(fd.get(), bytes, 0))
        return discard(error);
    if (::fsync(fd.get()) != 0)
        return discard(errno);
    if (fd.close() != 0)
        return discard(errno);
    if (::rename(temporary.constData(), target.path.constData()) != 0) {
        // A sticky folder keeps another user's file from being renamed over.
        const int error = errno;
        discard(error);
        return error == EACCES || error == EPERM ? Attempt::NotPossible : Attempt::Failed;
    }

    // The rename itself is durable only once the folder is synced; failing that is no error.
    Descriptor folder(
        ::open(folderOf(target.path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        ::fsync(folder.get());
    return Attempt::Done;
}

Status replaceInPlace(const Target &target, const QByteArray &bytes)
{
    // Opened as it was looked at: a link or another file put in its place meanwhile is refused.
    Descriptor fd(
        ::open(target.path.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    const QString swapped = QStringLiteral("保存の途中で、ほかのファイルに置き換えられました");
    if (!fd.valid())
        return Status::failure(errno == ELOOP ? swapped : describeError(errno));
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0)
        return Status::failure(describeError(errno));
    if (!S_ISREG(info.st_mode))
        return Status::failure(notRegular(info.st_mode));
    if (info.st_dev != target.info.st_dev || info.st_ino != target.info.st_ino)
        return Status::failure(swapped);

    // Only so much of the old file is kept for putting it back; a longer one is never read.
    const QString tooLong =
        QStringLiteral("ファイルが %1 バイトを超えていて、その場で書き換えると元に戻せないため、"
                       "保存しません")
            .arg(kLongestFileWrittenInPlace);
    if (info.st_size > kLongestFileWrittenInPlace)
        return Status::failure(tooLong);
    QByteArray old;
    bool truncated = false;
    if (const int error = readUpTo(fd.get(), kLongestFileWrittenInPlace, &old, &truncated))
        return Status::failure(describeError(error));
    if (truncated)
        return Status::failure(tooLong);

    // New bytes over the old ones first: restoring them then needs no room the file did not have.
    int error = writeAll(fd.get(), bytes, 0);
    if (!error && ::ftruncate(fd.get(), off_t(bytes.size())) != 0)
        error = errno;
    if (!error && ::fsync(fd.get()) != 0)
        error = errno;
    if (error) {
        const bool restored = writeAll(fd.get(), old, 0) == 0 &&
                              ::ftruncate(fd.get(), off_t(old.size())) == 0 &&
                              ::fsync(fd.get()) == 0;
        if (restored)
            return Status::failure(describeError(error));
        struct stat now = {};
        const qint64 size = ::fstat(fd.get(), &now) == 0 ? qint64(now.st_size) : -1;
        return Status::failure(
            QStringLiteral(
                "%1。元の内容に戻すこともできなかったため、ファイルは壊れているかもしれません"
                "（今の大きさ %2 バイト: 新しい内容の後に元の内容の残りが続いているか、"
                "書きかけです）。中身を確かめてください")
                .arg(describeError(error))
                .arg(size));
    }
    if (fd.close() != 0)
        return Status::failure(
            QStringLiteral("%1。新しい内容は書き込まれたかもしれません。ファイルを確かめてください")
                .arg(describeError(errno)));
    return Status::success();
}

} // namespace

void removeSaveLeftovers(const QString &path)
{
    Target target;
    if (!resolve(encodedPath(path), &target))
        return;
    const QByteArray prefix = nameOf(target.path) + kTemporaryInfix;
    const QByteArray folder = folderOf(target.path);
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (!name.startsWith(prefix) || name.size() != prefix.size() + 6)
            continue;
        const QByteArrayView suffix = name.sliced(prefix.size());
        if (!std::all_of(suffix.begin(), suffix.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            }))
            continue;
        const QByteArray full = folder + '/' + name.toByteArray();
        // One that a save still writes is locked by it: left alone.
        Descriptor leftover(
            ::open(full.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
        struct stat info = {};
        if (leftover.valid() && ::fstat(leftover.get(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(leftover.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlink(full.constData());
    }
    ::closedir(dir);
}

Status replaceFileContents(const QString &path, const QByteArray &bytes)
{
    const IgnoreFileSizeSignal noSignal;
    removeSaveLeftovers(path);

    Target target;
    if (Status resolved = resolve(encodedPath(path), &target); !resolved)
        return resolved;
    if (target.exists) {
        if (!S_ISREG(target.info.st_mode))
            return Status::failure(notRegular(target.info.st_mode));
        // Read-only means read-only, for root too.
        if (!(target.info.st_mode & S_IWUSR))
            return Status::failure(QStringLiteral("読み取り専用のファイルです"));
    }

    // A second name (hard link) would be cut off by a rename, unless the file is someone
    // else's, which is never written in place, or its folder is one others may write: there
    // the second name may be another's way into a file of the user's (~/.bashrc), so the
    // name is given a file of its own.
    const bool ownFolder = othersMayWriteFolderOf(target.path).isEmpty();
    const bool mayWriteInPlace = target.exists && !becomesUsersOwn(target) && ownFolder;
    if (!mayWriteInPlace || target.info.st_nlink <= 1) {
        QString reason;
        switch (replaceByRename(target, bytes, &reason)) {
        case Attempt::Done:
            return Status::success();
        case Attempt::Failed:
            return Status::failure(reason);
        case Attempt::NotPossible:
            if (!mayWriteInPlace && target.exists && becomesUsersOwn(target))
                return Status::failure(
                    QStringLiteral("%1 の持ち主がほかのユーザー（%2）です。"
                                   "そのフォルダーに書き込めないため、置き換えられません")
                        .arg(QString::fromLocal8Bit(nameOf(target.path)),
                             userName(target.info.st_uid)));
            if (!mayWriteInPlace && target.exists && target.info.st_nlink > 1 && !ownFolder)
                return Status::failure(
                    QStringLiteral("%1 にはほかの名前（ハードリンク）があり、ほかのユーザーも"
                                   "書き込めるフォルダーにあります。その場では書き換えず、"
                                   "置き換えることもできないため、保存しません")
                        .arg(QString::fromLocal8Bit(nameOf(target.path))));
            if (!mayWriteInPlace && !target.exists)
                return Status::failure(reason);
            break;
        }
    }
    return replaceInPlace(target, bytes);
}

} // namespace korrivel::platform
