// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Feeds arbitrary bytes to the data.txt reader. Besides crashes and leaks it checks that
// whatever the reader makes of the bytes, by either quote reading and either encoding,
// survives a save and a load unchanged and whole.
#include "platform/codepage.h"
#include "settings/settings_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The record as data.txt keeps it: the input-method forms of a few characters become the
// Windows forms, which are the same text to the user.
korrivel::StoredSettings asStored(korrivel::StoredSettings record)
{
    using korrivel::platform::asStored;
    for (QString *text : {&record.CheckFile, &record.Editor, &record.DisplayText1,
                          &record.DisplayText2, &record.DisplayText3, &record.Separator})
        *text = asStored(*text);
    return record;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace korrivel;
    bool complete = false;
    const StoredSettings record = parseSettings(
        QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), &complete);
    QByteArray written;
    if (!formatSettings(record, &written))
        return 0; // holds what code page 932 cannot store as itself; refusing is the answer
    bool writtenComplete = false;
    if (!(parseSettings(written, &writtenComplete) == asStored(record)) || !writtenComplete) {
        std::fprintf(stderr, "record changed by a save and a load\n");
        std::abort();
    }
    return 0;
}
