// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/walk.h"

#include "platform/error_text.h"
#include "platform/trust.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <unistd.h>

namespace korrivel::platform {
namespace {

// The names of path, in order; "." and empty ones (from "//") are nothing to walk.
void prependNames(const QByteArray &path, std::deque<QByteArray> *names)
{
    const QList<QByteArray> parts = path.split('/');
    // Going backwards with push_front keeps the order and puts these names before those still
    // waiting: with c left, a link target x/y gives x, y, c.
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        if (!part->isEmpty() && *part != ".")
            names->push_front(*part);
    }
}

QString joined(const QString &folder, const QByteArray &name)
{
    // Only the root ends in a slash, so "/" and "etc" give "/etc", not "//etc".
    return (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) +
           QFile::decodeName(name);
}

// The folder above shown, for messages: as a path string, never looked up.
QString parentShown(const QString &shown)
{
    if (shown == QStringLiteral("/"))
        return shown;
    const qsizetype slash = shown.lastIndexOf(QLatin1Char('/'));
    // "/usr/lib" gives "/usr"; "/usr" has its only slash at 0 and gives "/", as left(0) would be
    // empty.
    return slash <= 0 ? QStringLiteral("/") : shown.left(slash);
}

// Serves one run only: the result is built up in m_walked, whose folder is also the walk's current
// position, and each way out of run() moves it away.
class Walker
{
public:
    explicit Walker(WalkPurpose purpose) : m_purpose(purpose) {}

    Walked run(const QString &path)
    {
        const QByteArray encoded = QFile::encodeName(path);
        // Without this, an empty path would have no names to walk and would be found as the
        // current folder.
        if (encoded.isEmpty())
            return failed(ENOENT);
        const bool absolute = encoded.startsWith('/');
        // The starting folder goes through enter() too, so it is judged like those below it.
        if (!enter(Descriptor(
                       ::openat(AT_FDCWD, absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC)),
                   absolute ? QStringLiteral("/") : QDir::currentPath()))
            return std::move(m_walked);
        std::deque<QByteArray> names;
        prependNames(encoded, &names);
        int links = 0;
        while (!names.empty()) {
            const QByteArray name = names.front();
            names.pop_front();
            // Looked up from the folder really reached, so after a link to a folder it leads above
            // the link's target, not back to where the link lies.
            if (name == "..") {
                if (!enter(Descriptor(::openat(m_walked.folder.get(), "..",
                                               O_PATH | O_DIRECTORY | O_CLOEXEC)),
                           parentShown(m_walked.folderShown)))
                    return std::move(m_walked);
                continue;
            }
            const QString shown = joined(m_walked.folderShown, name);
            m_at = shown;
            Descriptor node(
                ::openat(m_walked.folder.get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            // Applies to every missing name, not just the last: for a/b/c, all three may be made.
            // When mkdirat() fails, errno is its own, and that is what gets reported below.
            if (!node.valid() && errno == ENOENT && m_purpose == WalkPurpose::EnteringFolder &&
                ::mkdirat(m_walked.folder.get(), name.constData(), 0700) == 0)
                node.reset(::openat(m_walked.folder.get(), name.constData(),
                                    O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (!node.valid()) {
                // Only the last name may be absent; with names left, as in missing/file, it is a
                // failure. After a dangling link, folder and name are those of the link's target,
                // so a save makes the target and leaves the link alone.
                if (errno == ENOENT && names.empty() && m_purpose != WalkPurpose::EnteringFolder) {
                    m_walked.outcome = Walked::Outcome::Absent;
                    m_walked.name = name;
                    return std::move(m_walked);
                }
                return failed(errno);
            }
            struct stat info = {};
            if (::fstat(node.get(), &info) != 0)
                return failed(errno);
            // O_PATH with O_NOFOLLOW opens a link itself instead of failing, so fstat() describes
            // the link and not its target.
            if (S_ISLNK(info.st_mode)) {
                if (m_purpose == WalkPurpose::EnteringFolder)
                    return refused(shown, QStringLiteral("シンボリックリンクです（たどりません）"));
                // Judged before the target is read: a refused link leads nowhere, and folder stays
                // the one that holds it.
                if (std::optional<QString> refusal =
                        refusedLink(shown, info.st_uid, m_walked.folderInfo.st_uid,
                                    m_purpose == WalkPurpose::Saving)) {
                    m_walked.outcome = Walked::Outcome::LinkRefused;
                    m_walked.reason = std::move(*refusal);
                    return std::move(m_walked);
                }
                // A link that is followed may still be one that must not choose a program; this is
                // noted and the walk goes on.
                distrust(untrustedLink(shown, info.st_uid));
                // The 41st link is one too many, as for the kernel.
                if (++links > kMaxLinkHops)
                    return failed(ELOOP);
                QByteArray target(PATH_MAX, '\0');
                // The empty name reads the link that node holds, so it is the one just judged even
                // if the name has since been replaced. readlinkat() adds no terminator; n is the
                // length.
                const ssize_t n =
                    ::readlinkat(node.get(), "", target.data(), size_t(target.size()));
                if (n < 0)
                    return failed(errno);
                target.truncate(n);
                if (target.isEmpty())
                    return failed(ENOENT);
                // The current folder is unchanged here, so a relative target is resolved from the
                // folder that holds the link. An absolute one starts again at the root, which is
                // judged anew.
                prependNames(target, &names);
                if (target.startsWith('/') &&
                    !enter(Descriptor(::openat(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC)),
                           QStringLiteral("/")))
                    return std::move(m_walked);
                continue;
            }
            // EnteringFolder skips this, as its last name must be entered and judged too.
            if (names.empty() && m_purpose != WalkPurpose::EnteringFolder) {
                m_walked.outcome = Walked::Outcome::Found;
                m_walked.name = name;
                m_walked.node = std::move(node);
                m_walked.info = info;
                return std::move(m_walked);
            }
            // Something must still be looked up inside this name, or it is to be entered itself,
            // so only a folder will do.
            if (!S_ISDIR(info.st_mode)) {
                if (m_purpose == WalkPurpose::EnteringFolder)
                    return refused(shown, QStringLiteral("フォルダーではありません"));
                return failed(ENOTDIR);
            }
            // Opened again as a folder: an O_PATH look-up alone does not trigger an automount
            // (a home folder on autofs). What that gives is what enter() judges.
            node.reset(::openat(m_walked.folder.get(), name.constData(),
                                O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!enter(std::move(node), shown))
                return std::move(m_walked);
        }
        // The path names a folder ("/", "a/.."): the folder itself is what was found.
        m_walked.outcome = Walked::Outcome::Found;
        // With ".", the pair of folder and name still leads to what was found, as reopen() needs.
        // EnteringFolder ends here whenever it succeeds.
        m_walked.name = ".";
        m_walked.node.reset(::openat(m_walked.folder.get(), ".", O_PATH | O_CLOEXEC));
        m_walked.info = m_walked.folderInfo;
        if (!m_walked.node.valid())
            return failed(errno);
        return std::move(m_walked);
    }

private:
    // Makes folder the one the next name is looked up in, judged first. False when the walk
    // ends here (m_walked says why).
    bool enter(Descriptor folder, const QString &shown)
    {
        m_at = shown;
        struct stat info = {};
        if (!folder.valid() || ::fstat(folder.get(), &info) != 0) {
            // Kept before the messages are built, since those calls may change errno.
            const int error = errno;
            m_walked.outcome = Walked::Outcome::Failed;
            m_walked.error = error;
            m_walked.reason = m_purpose == WalkPurpose::EnteringFolder
                                  ? refusal(shown, describeError(error))
                                  : describeError(error);
            return false;
        }
        if (m_purpose == WalkPurpose::EnteringFolder) {
            // Here the policies part: EnteringFolder stops at the first unsafe folder, while the
            // others note the reason and walk on.
            if (std::optional<QString> unsafe = unsafeSettingsFolder(folder.get(), info)) {
                m_walked.outcome = Walked::Outcome::Failed;
                m_walked.error = 0;
                m_walked.reason = refusal(shown, *unsafe);
                return false;
            }
        } else {
            distrust(untrustedFolder(shown, folder.get(), info));
        }
        // The three change together, and only after the checks, so a failed step leaves the last
        // accepted folder in place.
        m_walked.folder = std::move(folder);
        m_walked.folderInfo = info;
        m_walked.folderShown = shown;
        return true;
    }

    void distrust(std::optional<QString> reason)
    {
        // The first reason stays; later ones are dropped.
        if (reason && !m_walked.untrusted)
            m_walked.untrusted = std::move(reason);
    }

    Walked failed(int error)
    {
        m_walked.outcome = Walked::Outcome::Failed;
        m_walked.error = error;
        m_walked.reason = m_purpose == WalkPurpose::EnteringFolder
                              ? refusal(m_at, describeError(error))
                              : describeError(error);
        return std::move(m_walked);
    }

    Walked refused(const QString &at, const QString &why)
    {
        // Used only when entering a folder; error 0 tells a rule of the walk from a failed system
        // call.
        m_walked.outcome = Walked::Outcome::Failed;
        m_walked.error = 0;
        m_walked.reason = refusal(at, why);
        return std::move(m_walked);
    }

    static QString refusal(const QString &at, const QString &why)
    {
        return QStringLiteral("フォルダー %1 に入りません: %2").arg(at, why);
    }

    WalkPurpose m_purpose;
    Walked m_walked;
    QString m_at = QStringLiteral("/"); // the name the walk works on, for messages
};

} // namespace

Walked walkTo(const QString &path, WalkPurpose purpose)
{
    return Walker(purpose).run(path);
}

Descriptor reopen(const Walked &walked, int flags)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO with no other end, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(walked.node.get());
    Descriptor fd(::open(self.constData(), flags));
    // Any other error, such as EACCES, is final and left in errno for the caller.
    if (fd.valid() || errno != ENOENT)
        return fd;
    // No /proc: by name, without following a link, and only the very file the walk found.
    fd.reset(::openat(walked.folder.get(), walked.name.constData(), flags | O_NOFOLLOW));
    struct stat info = {};
    // The name may have come to mean another file since the walk; device and inode together tell.
    if (fd.valid() && (::fstat(fd.get(), &info) != 0 || info.st_dev != walked.info.st_dev ||
                       info.st_ino != walked.info.st_ino)) {
        // Closed first, as closing may change errno.
        fd.reset();
        errno = ESTALE;
    }
    return fd;
}

} // namespace korrivel::platform
