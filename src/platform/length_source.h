// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "platform/file_length.h"

#include <QString>
#include <functional>
#include <memory>

namespace korrivel::platform {

// Where the check cycle gets the watched file's length from. Asked for one, a source answers
// later, on the thread that asked and through its event loop, so that a slow or hung file
// system never holds up the windows.
class LengthSource
{
public:
    using Answer = std::function<void(FileLength)>;
    LengthSource() = default;
    Q_DISABLE_COPY_MOVE(LengthSource)
    virtual ~LengthSource() = default;

    // One stat of path. An answer still outstanding when the source is destroyed is dropped.
    virtual void measure(const QString &path, const Answer &answer) = 0;
    // Why the source cannot measure at all, once an answer has come Unmeasurable for want of
    // it rather than for anything of the file's; empty while it can.
    virtual QString failure() const { return {}; }
};

// Measures each length with measure (by default measureFile(): one stat, the file never
// opened) on a thread of its own. Nothing waits for that thread: a stat that never returns (a
// dead network share) leaves the program free to end. One thread made with the source stands
// by for when no new thread can be had (a limit on threads or on memory): the checks then
// take turns on it.
using Measure = std::function<FileLength(const QString &path)>;
std::unique_ptr<LengthSource> makeThreadedLengthSource(Measure measure = measureFile);

} // namespace korrivel::platform
