// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/file_saving.h"

#include "platform/error_text.h"
#include "platform/file_handles.h"
#include "platform/file_reading.h"
#include "platform/trust.h"
#include "platform/walk.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korrivel::platform {
namespace {

// How this program names its temporary files: target name, this, then six letters or digits.
constexpr char kTemporaryInfix[] = ".korrivel-tmp-";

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

Status writeAll(int fd, const QByteArray &bytes, off_t offset)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), offset + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Status::failure(describeError(errno));
        }
        if (n == 0)
            return Status::failure(describeError(EIO));
        done += n;
    }
    return Status::success();
}

Status failure(int error)
{
    return Status::failure(describeError(error));
}

// The file a save writes, as the walk for saving reached it: its folder's descriptor, its name
// there, and what it was when looked at.
struct Target
{
    Walked walked;
    bool exists() const { return walked.outcome == Walked::Outcome::Found; }
    const struct stat &info() const { return walked.info; }
    int folder() const { return walked.folder.get(); }
    const char *name() const { return walked.name.constData(); }
};

// Walks to what path finally names (which need not exist yet) as a save does: a link of
// another user's is never followed, so that no one can point the save at a file of the user's
// (~/.bashrc, a private key).
Status resolve(const QString &path, Target *target)
{
    target->walked = walkTo(path, WalkPurpose::Saving);
    switch (target->walked.outcome) {
    case Walked::Outcome::Found:
    case Walked::Outcome::Absent:
        return Status::success();
    case Walked::Outcome::Failed:
    case Walked::Outcome::LinkRefused:
        break;
    }
    return Status::failure(target->walked.reason);
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Whether a save makes someone else's file the user's own: it is then replaced, never written
// in place. Root keeps the owner of what it saves.
bool becomesUsersOwn(const Target &target)
{
    return target.exists() && target.info().st_uid != ::geteuid() && ::geteuid() != 0;
}

// A name for a temporary file beside name: this program's infix and six random letters or
// digits, as removeSaveLeftovers() knows them.
QByteArray temporaryName(const QByteArray &name)
{
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray made = name + kTemporaryInfix;
    for (int i = 0; i < 6; ++i)
        made += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
    return made;
}

// Syncs the folder, so that a rename or a new name in it is durable; failing that is no error.
void syncFolder(int folder)
{
    const Descriptor synced(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (synced.valid())
        ::fsync(synced.get());
}

// Replaces the target by a temporary file made in its folder (by descriptor) and renamed over
// it. None when the folder refuses the user (it cannot take the file, or the file cannot be
// renamed over) or the owner cannot be kept: nothing was changed. Otherwise how it went.
std::optional<Status> replaceByRename(const Target &target, const QByteArray &bytes)
{
    QByteArray temporary;
    Descriptor fd;
    // Held locked while it is written, so that another run's clean-up leaves it alone; one
    // removed between its making and its lock is made anew.
    for (int attempt = 0; attempt < 3 && !fd.valid(); ++attempt) {
        temporary = temporaryName(target.walked.name);
        fd.reset(::openat(target.folder(), temporary.constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            // Only a folder that refuses the user leaves writing in place to try.
            if (errno == EACCES || errno == EPERM)
                return std::nullopt;
            return failure(errno);
        }
        struct stat made = {};
        if (::flock(fd.get(), LOCK_EX) != 0 || ::fstat(fd.get(), &made) != 0 || made.st_nlink == 0)
            fd.reset();
    }
    if (!fd.valid())
        return failure(EAGAIN);
    const auto removeTemporary = [&] { ::unlinkat(target.folder(), temporary.constData(), 0); };
    const auto discard = [&](const Status &why) {
        removeTemporary();
        return why;
    };

    if (target.exists()) {
        struct stat mine = {};
        if (::fstat(fd.get(), &mine) != 0)
            return discard(failure(errno));
        if (!becomesUsersOwn(target) &&
            (mine.st_uid != target.info().st_uid || mine.st_gid != target.info().st_gid) &&
            ::fchown(fd.get(), target.info().st_uid, target.info().st_gid) != 0) {
            removeTemporary();
            return std::nullopt;
        }
    }
    // Set-id and sticky bits are dropped. A new file never lets group or others write,
    // whatever the umask: data.txt that others may write chooses no editor, and a group
    // project folder (umask 002) is to keep working with the program's own files.
    const mode_t mode = target.exists() ? (target.info().st_mode & 0777) : (0644 & ~currentUmask());
    if (::fchmod(fd.get(), mode) != 0)
        return discard(failure(errno));
    if (Status written = writeAll(fd.get(), bytes, 0); !written)
        return discard(written);
    if (::fsync(fd.get()) != 0)
        return discard(failure(errno));
    if (fd.close() != 0)
        return discard(failure(errno));
    if (::renameat(target.folder(), temporary.constData(), target.folder(), target.name()) != 0) {
        // A sticky folder keeps another user's file from being renamed over.
        const int error = errno;
        removeTemporary();
        if (error == EACCES || error == EPERM)
            return std::nullopt;
        return failure(error);
    }
    syncFolder(target.folder());
    return Status::success();
}

// Writes the file in place so that a kill at any moment leaves it reading back as the old record
// or the new one: a shorter record is first written padded with spaces to the old length (the
// reader ignores what follows the seventh field), synced, and only then cut to its length; the
// next save writes over the padding. A failed write puts the old bytes back.
Status replaceInPlace(const Target &target, const QByteArray &bytes)
{
    // Opened as it was looked at: a link or another file put in its place meanwhile is refused.
    Descriptor fd(::openat(target.folder(), target.name(),
                           O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    const QString swapped = QStringLiteral("保存の途中で、ほかのファイルに置き換えられました");
    if (!fd.valid())
        return errno == ELOOP ? Status::failure(swapped) : failure(errno);
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0)
        return failure(errno);
    if (!S_ISREG(info.st_mode))
        return Status::failure(notRegular(info.st_mode));
    if (info.st_dev != target.info().st_dev || info.st_ino != target.info().st_ino)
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
    if (Status done = readUpTo(fd.get(), kLongestFileWrittenInPlace, &old, &truncated); !done)
        return done;
    if (truncated)
        return Status::failure(tooLong);

    // New bytes over the old ones first: restoring them then needs no room the file did not have.
    QByteArray padded = bytes;
    if (padded.size() < old.size())
        padded.append(old.size() - padded.size(), ' ');
    Status written = writeAll(fd.get(), padded, 0);
    if (written && ::fsync(fd.get()) != 0)
        written = failure(errno);
    if (written && padded.size() != bytes.size() &&
        (::ftruncate(fd.get(), off_t(bytes.size())) != 0 || ::fsync(fd.get()) != 0))
        written = failure(errno);
    if (!written) {
        const bool restored = writeAll(fd.get(), old, 0) &&
                              ::ftruncate(fd.get(), off_t(old.size())) == 0 &&
                              ::fsync(fd.get()) == 0;
        if (restored)
            return written;
        struct stat now = {};
        const qint64 size = ::fstat(fd.get(), &now) == 0 ? qint64(now.st_size) : -1;
        return Status::failure(
            QStringLiteral(
                "%1。元の内容に戻すこともできなかったため、ファイルは壊れているかもしれません"
                "（今の大きさ %2 バイト: 新しい内容の後に元の内容の残りが続いているか、"
                "書きかけです）。中身を確かめてください")
                .arg(written.reason())
                .arg(size));
    }
    if (fd.close() != 0)
        return Status::failure(
            QStringLiteral("%1。新しい内容は書き込まれたかもしれません。ファイルを確かめてください")
                .arg(describeError(errno)));
    return Status::success();
}

// How a save goes, decided once from what the walk found.
struct SavePlan
{
    bool inPlaceFirst = false; // written in place, never renamed
    bool inPlaceAfter = false; // renamed, or written in place where the folder refuses that
    QString refusal;           // otherwise, why a rename that the folder refuses ends the save
};

SavePlan planSave(const Target &target)
{
    if (!target.exists())
        return {false, false, describeError(EACCES)};
    // Another's file, the save may not write; and a second name in a folder others may write
    // may be another's way into a file of the user's (~/.bashrc): the name is given a file of
    // its own. A second name elsewhere would be cut off by a rename.
    const bool ownFolder = !otherWriters(target.folder(), target.walked.folderInfo);
    const QString name = QFile::decodeName(target.walked.name);
    // In a sticky folder only the owners of a file and of the folder may rename over it.
    if (becomesUsersOwn(target) && (target.walked.folderInfo.st_mode & S_ISVTX))
        return {
            false, false,
            QStringLiteral("%1 の持ち主がほかのユーザー（%2）です。そのフォルダーには"
                           "スティッキービットがあり、ほかのユーザーのファイルは置き換えられない"
                           "ため、保存しません。自分のフォルダーで保存してください")
                .arg(name, userName(target.info().st_uid))};
    if (becomesUsersOwn(target))
        return {false, false,
                QStringLiteral("%1 の持ち主がほかのユーザー（%2）です。"
                               "そのフォルダーに書き込めないため、置き換えられません")
                    .arg(name, userName(target.info().st_uid))};
    if (target.info().st_nlink > 1 && !ownFolder)
        return {false, false,
                QStringLiteral("%1 にはほかの名前（ハードリンク）があり、ほかのユーザーも"
                               "書き込めるフォルダーにあります。その場では書き換えず、"
                               "置き換えることもできないため、保存しません")
                    .arg(name)};
    if (target.info().st_nlink > 1)
        return {true, false, {}};
    return {false, true, {}};
}

// Removes what killed saves left in the folder the walk found, beside its last name.
void removeLeftovers(const Target &target)
{
    const QByteArray prefix = target.walked.name + kTemporaryInfix;
    Descriptor listed(::openat(target.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR *dir = listed.valid() ? ::fdopendir(listed.get()) : nullptr;
    if (!dir)
        return;
    listed.release(); // the stream owns it now
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (!name.startsWith(prefix) || name.size() != prefix.size() + 6)
            continue;
        const QByteArrayView suffix = name.sliced(prefix.size());
        if (!std::all_of(suffix.begin(), suffix.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            }))
            continue;
        // One that a save still writes is locked by it: left alone.
        const Descriptor leftover(
            ::openat(target.folder(), entry->d_name,
                     O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
        struct stat info = {};
        if (leftover.valid() && ::fstat(leftover.get(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(leftover.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(target.folder(), entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

void removeSaveLeftovers(const QString &path)
{
    Target target;
    if (resolve(path, &target))
        removeLeftovers(target);
}

Status replaceFileContents(const QString &path, const QByteArray &bytes)
{
    const IgnoreFileSizeSignal noSignal;
    // One walk for the whole save: the leftovers are cleared in the folder that is written.
    Target target;
    if (Status resolved = resolve(path, &target); !resolved)
        return resolved;
    removeLeftovers(target);
    if (target.exists()) {
        if (!S_ISREG(target.info().st_mode))
            return Status::failure(notRegular(target.info().st_mode));
        // Read-only means read-only, for root too.
        if (!(target.info().st_mode & S_IWUSR))
            return Status::failure(QStringLiteral("読み取り専用のファイルです"));
    }
    const SavePlan plan = planSave(target);
    if (plan.inPlaceFirst)
        return replaceInPlace(target, bytes);
    if (std::optional<Status> replaced = replaceByRename(target, bytes))
        return *replaced;
    if (plan.inPlaceAfter)
        return replaceInPlace(target, bytes);
    return Status::failure(plan.refusal);
}

} // namespace korrivel::platform
