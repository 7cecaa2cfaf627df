// Usage: save_as_other_user PATH TEXT. Exit 0 when saved, 1 with the reason on stderr.
#include "platform/files.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const korrivel::Status status = korrivel::platform::writeFileAtomically(
        QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]));
    if (!status) {
        std::fprintf(stderr, "%s\n", qPrintable(status.reason()));
        return 1;
    }
    return 0;
}
