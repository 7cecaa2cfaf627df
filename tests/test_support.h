// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

// Fixtures shared by the tests: a fresh current folder, a settable clock, and data.txt bytes.

#include "monitor/monitor_state.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "settings/settings.h"
#include "settings/settings_format.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstring>
#include <optional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace korrivel::testing {

#ifdef STORE_HELPER
// The store helper where any user may run it: tests run it as other users, and the build tree
// may lie in a folder only its owner may enter (root's home is 0700). Copied once per run.
inline QString storeHelper()
{
    static const QString copy = [] {
        static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/korrivel-helper-XXXXXX"));
        QString path = dir.filePath(QStringLiteral("store_helper"));
        if (!dir.isValid() || ::chmod(QFile::encodeName(dir.path()).constData(), 0755) != 0 ||
            !QFile::copy(QStringLiteral(STORE_HELPER), path) ||
            ::chmod(QFile::encodeName(path).constData(), 0755) != 0)
            qFatal("cannot put the store helper where other users may run it");
        return path;
    }();
    return copy;
}
#endif

// Empties the program's shared records, as a new run starts with them: Settings, MonitorState
// and what the settings store learnt of data.txt.
inline void resetSharedRecords()
{
    Settings = {};
    MonitorState = {};
    forgetSettingsFile();
}

// Makes a fresh temporary folder the current one for the life of the object.
class TempCwd
{
public:
    TempCwd() : m_previous(QDir::currentPath())
    {
        // No test can go on without its folder: stop the run rather than the constructor.
        if (!m_dir.isValid() || !QDir::setCurrent(m_dir.path()))
            qFatal("cannot make and enter a temporary folder");
    }
    ~TempCwd() { QDir::setCurrent(m_previous); }
    TempCwd(const TempCwd &) = delete;
    TempCwd &operator=(const TempCwd &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};

class FakeClock final : public platform::Clock
{
public:
    QTime currentTime() const override { return now; }
    QTime now{9, 5};
};

inline QByteArray cp932(const QString &text)
{
    QByteArray bytes;
    if (!platform::encodeCp932(text, &bytes))
        qFatal("test text not representable in code page 932");
    return bytes;
}

// The file's bytes; none when it cannot be opened.
inline std::optional<QByteArray> readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Lowers the file-size limit for its life, so that writes past it fail with EFBIG as on a full
// disk. SIGXFSZ keeps whatever disposition it has: the code under test must survive it.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    bool m_ok = false;
};

// Sets a signal's disposition for its life.
class SignalDisposition
{
public:
    SignalDisposition(int signal, void (*handler)(int)) : m_signal(signal)
    {
        m_previous = std::signal(signal, handler);
    }
    ~SignalDisposition() { std::signal(m_signal, m_previous); }
    SignalDisposition(const SignalDisposition &) = delete;
    SignalDisposition &operator=(const SignalDisposition &) = delete;

private:
    int m_signal;
    void (*m_previous)(int);
};

// Gives a path other permissions for its life, then the ones it had.
class PermissionRestorer
{
public:
    PermissionRestorer(QString path, QFile::Permissions permissions)
        : m_path(std::move(path)), m_found(QFile::permissions(m_path))
    {
        m_ok = QFile::setPermissions(m_path, permissions);
    }
    ~PermissionRestorer() { QFile::setPermissions(m_path, m_found); }
    PermissionRestorer(const PermissionRestorer &) = delete;
    PermissionRestorer &operator=(const PermissionRestorer &) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_path;
    QFile::Permissions m_found;
    bool m_ok = false;
};

// Makes a file system object of the kind named at path; false where this process cannot.
inline bool makeSpecial(const QString &kind, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == "fifo")
        return ::mkfifo(name.constData(), 0644) == 0;
    if (kind == "folder")
        return ::mkdir(name.constData(), 0755) == 0;
    if (kind == "device")
        return ::mknod(name.constData(), S_IFCHR | 0644, makedev(1, 3)) == 0;
    if (kind == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    return false;
}

// chmod; false when it fails.
inline bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Whether the build runs under AddressSanitizer, whose shadow memory some limits cannot allow.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kAddressSanitizer = false;
#endif

inline bool runningAsRoot()
{
    return geteuid() == 0;
}

// The command line that runs program as the user uid (and their group of the same number),
// with no other groups, through setpriv. Empty when there is no setpriv.
inline QStringList asUser(uid_t uid, const QStringList &program)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        return {};
    return QStringList{setpriv, QStringLiteral("--reuid=%1").arg(uid),
                       QStringLiteral("--regid=%1").arg(uid), QStringLiteral("--clear-groups")} +
           program;
}

// The command line that runs program as an unprivileged user: as nobody through setpriv when
// this process is root, as itself otherwise. Empty when root has no setpriv.
inline QStringList asUnprivileged(const QStringList &program)
{
    return runningAsRoot() ? asUser(65534, program) : program;
}

// Hands path to the user asUnprivileged() runs as.
inline bool giveToUnprivileged(const QString &path)
{
    return !runningAsRoot() || ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
}

struct Outcome
{
    int exitCode = -1;
    QString output;
};

// Runs a command to its end and gathers its standard output and error.
inline Outcome run(QStringList command)
{
    Outcome outcome;
    if (command.isEmpty())
        return outcome;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command.takeFirst(), command);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return outcome;
    outcome.exitCode = process.exitCode();
    outcome.output = QString::fromUtf8(process.readAll());
    return outcome;
}

} // namespace korrivel::testing

namespace korrivel::platform {

inline char *toString(FileLength length)
{
    switch (length.kind()) {
    case FileLength::Kind::Present:
        return qstrdup(QByteArray::number(length.bytes()).constData());
    case FileLength::Kind::Missing:
        return qstrdup("missing");
    case FileLength::Kind::Unmeasurable:
        return qstrdup("unmeasurable");
    }
    return nullptr;
}

} // namespace korrivel::platform

// Lets QCOMPARE print a file's bytes, or that it is missing.
template <> inline char *QTest::toString(const std::optional<QByteArray> &bytes)
{
    return bytes ? QTest::toString(*bytes) : qstrdup("<missing>");
}

namespace korrivel {

// Lets QCOMPARE print both records when they differ.
inline char *toString(const StoredSettings &r)
{
    const QString text =
        QStringLiteral("{CheckFile=[%1] Editor=[%2] Interval=%3 Text1=[%4] Text2=[%5] Text3=[%6] "
                       "Separator=[%7]}")
            .arg(r.CheckFile, r.Editor, QString::number(r.IntervalMinutes), r.DisplayText1,
                 r.DisplayText2, r.DisplayText3, r.Separator);
    return qstrdup(text.toUtf8().constData());
}

} // namespace korrivel
