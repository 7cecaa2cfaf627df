// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Usage: length_limit_helper before|after FILE
// Lowers its own RLIMIT_AS with prlimit to a little above what it uses, so that no new thread
// can be had, before or after making the threaded length source; then measures FILE three
// times, one after another. Prints one line per answer (the length, or "unmeasurable") and a
// last line "failure: " with what the source says of itself.
#include "platform/length_source.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

qint64 addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// Room for small allocations, and not for a thread's stack, even the measuring threads' small
// ones (half a MiB).
bool lowerTheLimit()
{
    constexpr qint64 room = qint64(192) * 1024;
    const qint64 limit = addressSpaceInUse() + room;
    return limit > 0 && QProcess::execute(QStringLiteral("prlimit"),
                                          {QStringLiteral("--pid"), QString::number(::getpid()),
                                           QStringLiteral("--as=%1:").arg(limit)}) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace korrivel::platform;
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    const bool before = arguments[1] == QLatin1String("before");
    if (before && !lowerTheLimit())
        return 3;
    std::unique_ptr<LengthSource> source = makeThreadedLengthSource();
    if (!before && !lowerTheLimit())
        return 3;
    int left = 3;
    std::function<void()> next = [&] {
        source->measure(arguments[2], [&](FileLength length) {
            std::printf("%s\n", length.isMeasured() ? qPrintable(QString::number(length.bytes()))
                                                    : "unmeasurable");
            if (--left > 0)
                next();
            else
                QCoreApplication::quit();
        });
    };
    next();
    QCoreApplication::exec();
    std::printf("failure: %s\n", qPrintable(source->failure()));
    return 0;
}
