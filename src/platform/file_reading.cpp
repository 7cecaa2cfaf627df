// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/file_reading.h"

#include "platform/error_text.h"
#include "platform/trust.h"
#include "platform/walk.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace korrivel::platform {

// Reads a settings file through one descriptor and judges whether its bytes may choose a program
// to run. readSettingsFile() walks to the file, reopens what was found, checks its type again and
// reads it with readUpTo(). The stamp and the later trust tests use the fstat of that descriptor,
// so they speak of the file that was read. Walk, file and mount are judged in that order, and the
// first objection stands.
Status readUpTo(int fd, qint64 maxBytes, QByteArray *out, bool *truncated)
{
    out->clear();
    *truncated = false;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Status::failure(describeError(errno));
        }
        if (n == 0)
            return Status::success();
        // A file of exactly maxBytes is not truncated: with a limit of 10 and 10 bytes held, room
        // is 0, and only one more byte read sets *truncated.
        const qint64 room = maxBytes - out->size();
        if (n > room) {
            out->append(buffer, qsizetype(room));
            *truncated = true;
            return Status::success();
        }
        out->append(buffer, n);
    }
}

FileStamp stampOf(const struct stat &info)
{
    return {true,
            quint64(info.st_dev),
            quint64(info.st_ino),
            qint64(info.st_size),
            qint64(info.st_mtim.tv_sec),
            qint64(info.st_mtim.tv_nsec)};
}

FileStamp stampOf(const QString &path)
{
    struct stat info = {};
    // Whatever the error, the result is the default stamp, so an unreachable file compares equal
    // to a removed one.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return stampOf(info);
}

SettingsFileRead readSettingsFile(const QString &path, qint64 maxBytes)
{
    SettingsFileRead read;
    FileContents &contents = read.contents;
    // Bytes read before a failure stay in contents.bytes, so callers must look at outcome first.
    const auto ended = [&](FileContents::Outcome outcome, QString reason) {
        contents.outcome = outcome;
        contents.reason = std::move(reason);
        return read;
    };
    const auto failedWith = [&](int error) {
        return ended(error == ENOENT || error == ENOTDIR ? FileContents::Outcome::Missing
                                                         : FileContents::Outcome::Unreadable,
                     describeError(error));
    };

    Walked walked = walkTo(path, WalkPurpose::Reading);
    switch (walked.outcome) {
    case Walked::Outcome::Absent:
        return ended(FileContents::Outcome::Missing, describeError(ENOENT));
    case Walked::Outcome::Failed:
        // With an error number, failedWith() can still answer Missing; zero means that only the
        // walk's own text explains the failure.
        return walked.error ? failedWith(walked.error)
                            : ended(FileContents::Outcome::Unreadable, walked.reason);
    case Walked::Outcome::LinkRefused:
        return ended(FileContents::Outcome::LinkRefused, walked.reason);
    case Walked::Outcome::Found:
        break;
    }
    // Looked at before it is opened: opening a FIFO or a device may block or act on it.
    if (!S_ISREG(walked.info.st_mode))
        return ended(FileContents::Outcome::Unreadable, notRegular(walked.info.st_mode));
    const Descriptor file = reopen(walked, O_RDONLY);
    if (!file.valid())
        return failedWith(errno);
    struct stat info = {};
    if (::fstat(file.get(), &info) != 0)
        return failedWith(errno);
    // Asked again of the open descriptor, since the first answer dates from the walk.
    if (!S_ISREG(info.st_mode))
        return ended(FileContents::Outcome::Unreadable, notRegular(info.st_mode));
    if (Status done = readUpTo(file.get(), maxBytes, &contents.bytes, &contents.truncated); !done)
        return ended(FileContents::Outcome::Unreadable, done.reason());
    contents.outcome = FileContents::Outcome::Read;
    // info was taken before the read, so a write during it can still show against a later stamp.
    contents.stamp = stampOf(info);
    read.untrusted = std::move(walked.untrusted);
    if (!read.untrusted)
        read.untrusted = untrustedFile(path, file.get(), info, walked.folderShown,
                                       walked.folder.get(), walked.folderInfo);
    if (!read.untrusted) {
        const std::optional<QByteArray> mounts = []() -> std::optional<QByteArray> {
            QFile mountinfo(QStringLiteral("/proc/self/mountinfo"));
            if (!mountinfo.open(QIODevice::ReadOnly))
                return std::nullopt;
            return mountinfo.readAll();
        }();
        // The mount is looked up by the open file's device number, so path is not resolved again.
        if (mounts)
            read.untrusted = untrustedMount(info.st_dev, *mounts);
    }
    return read;
}

} // namespace korrivel::platform
