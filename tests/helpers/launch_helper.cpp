// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Plans and starts one editor command line in the current folder, as 確認 does, so that tests
// can start it where the folder's name no longer leads to the folder.
//   launch_helper COMMAND_LINE    exit 0 once started, 1 with the reason
#include "platform/launcher.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    const QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: launch_helper COMMAND_LINE\n", stderr);
        return 2;
    }
    using namespace korrivel;
    const QString command = QString::fromLocal8Bit(argv[1]);
    platform::LaunchPlan plan;
    Status status = platform::planLaunch(command, command, QString(), &plan);
    if (status)
        status = platform::launchDetached(plan);
    if (!status) {
        std::fprintf(stderr, "%s\n", qPrintable(status.reason()));
        return 1;
    }
    return 0;
}
