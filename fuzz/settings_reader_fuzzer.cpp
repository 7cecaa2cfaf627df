// Feeds arbitrary bytes to the data.txt reader. Besides crashes and leaks it checks that
// whatever the reader makes of the bytes survives a save and a load unchanged.
#include "settings/settings_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace korrivel;
    const SettingsRecord record =
        parseSettings(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    QByteArray written;
    if (!formatSettings(record, &written))
        return 0; // holds characters code page 932 cannot store; refusing is the right answer
    if (!(parseSettings(written) == record)) {
        std::fprintf(stderr, "record changed by a save and a load\n");
        std::abort();
    }
    return 0;
}
