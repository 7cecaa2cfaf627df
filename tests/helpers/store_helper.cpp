// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Runs one operation of the settings store, so that tests can run it as another user.
//   store_helper replace PATH TEXT [FILE_SIZE_LIMIT]   exit 0 when saved, 1 with the reason
//   store_helper load-save                             LoadSettings, then SaveSettings, in the
//                                                      current folder; prints both outcomes
//   store_helper measure PATH                          prints what measureFile finds
//   store_helper trust PATH                            prints whether PATH may choose programs
//                                                      (a missing file passes)
//   store_helper read PATH                             prints how many bytes of PATH were read
//                                                      as data.txt is, or why none
//   store_helper enter-config                          enters the settings folder as
//                                                      --config-folder does; prints the outcome
//                                                      and the current folder
#include "platform/file_length.h"
#include "platform/file_reading.h"
#include "platform/file_saving.h"
#include "platform/folders.h"
#include "platform/trust.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {

void print(const char *what, const korrivel::Status &status)
{
    std::printf("%s: %s\n", what, status ? "ok" : qPrintable(status.reason()));
}

// Whether the file that path leads to may choose a program: a missing one chooses nothing and
// passes.
korrivel::Status trusted(const QString &path)
{
    using namespace korrivel;
    const platform::SettingsFileRead read = platform::readSettingsFile(path, 0);
    if (read.contents.outcome == platform::FileContents::Outcome::LinkRefused)
        return Status::failure(read.contents.reason);
    if (read.untrusted)
        return Status::failure(*read.untrusted);
    return Status::success();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    using namespace korrivel;
    if (argc >= 4 && std::strcmp(argv[1], "replace") == 0) {
        if (argc >= 5) {
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(std::atoll(argv[4]));
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        const Status status =
            platform::replaceFileContents(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]));
        print("replace", status);
        return status ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "load-save") == 0) {
        print("load", LoadSettings());
        Settings.DisplayText1 = QStringLiteral("changed");
        print("save", SaveSettings(Settings));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "trust") == 0) {
        print("trust", trusted(QString::fromLocal8Bit(argv[2])));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "read") == 0) {
        const platform::SettingsFileRead read =
            platform::readSettingsFile(QString::fromLocal8Bit(argv[2]), kMaxSettingsFileBytes);
        if (read.contents.outcome == platform::FileContents::Outcome::Read)
            std::printf("read: %lld bytes\n", static_cast<long long>(read.contents.bytes.size()));
        else
            std::printf("read: none: %s\n", qPrintable(read.contents.reason));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "enter-config") == 0) {
        const Status entered = platform::enterConfigFolder();
        print("enter", entered);
        std::printf("folder: %s\n", qPrintable(QDir::currentPath()));
        return entered ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "measure") == 0) {
        const platform::FileLength length = platform::measureFile(QString::fromLocal8Bit(argv[2]));
        switch (length.kind()) {
        case platform::FileLength::Kind::Present:
            std::printf("present %lld\n", static_cast<long long>(length.bytes()));
            break;
        case platform::FileLength::Kind::Missing:
            std::printf("missing\n");
            break;
        case platform::FileLength::Kind::Unmeasurable:
            std::printf("unmeasurable\n");
            break;
        }
        return 0;
    }
    return 2;
}
