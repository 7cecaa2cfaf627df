// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// How long 確認 takes to plan the editor's start (split the command line, look the program up)
// for editor texts of 1 KiB, 64 KiB and 1 MiB of short words, the longest a data.txt may hold.
#include "platform/launcher.h"

#include <QElapsedTimer>
#include <cstdio>

int main()
{
    using namespace korrivel;
    for (const int bytes : {1 << 10, 64 << 10, 1 << 20}) {
        QString editor;
        editor.reserve(bytes);
        while (editor.size() + 3 <= bytes)
            editor.append(QStringLiteral("zq ")); // no program of that name: every run is tried
        const QString file = QStringLiteral("/var/log/watched.log");
        platform::LaunchPlan plan;
        QElapsedTimer timer;
        timer.start();
        const Status status = platform::planLaunch(editor + file, editor, file, &plan);
        std::printf("editor text of %7d bytes: planned in %8.3f ms (%s)\n", bytes,
                    double(timer.nsecsElapsed()) / 1e6, status ? "found" : "no program");
    }
    return 0;
}
