// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QString>

namespace korrivel {

// Success, or failure with a reason a user can read: what every operation that can fail
// returns (reading, saving, entering the settings folder, planning and starting the editor,
// formatting a record). The program says "may fail" in two ways, and only these:
// - an operation that can fail returns Status (or a record with an outcome and a reason, where
//   callers tell several kinds of failure apart: FileContents, Walked);
// - a judgement that finds a reason against something, if there is one, returns
//   std::optional<QString>, named for the reason (untrustedFile, otherWriters,
//   untrustedEditorReason, undefinedBytesReason): none means nothing is against it.
// A step that may decline before it changes anything, so that its caller tries another way,
// returns std::optional<Status>: none when it declined (the save's rename, which falls back to
// writing in place).
// Never an empty QString for success, nor an errno, nor a bool with the reason elsewhere.
class [[nodiscard]] Status
{
public:
    static Status success() { return Status(true, {}); }
    static Status failure(QString reason) { return Status(false, std::move(reason)); }

    bool ok() const { return m_ok; }
    const QString &reason() const { return m_reason; }
    explicit operator bool() const { return m_ok; }

private:
    Status(bool ok, QString reason) : m_ok(ok), m_reason(std::move(reason)) {}

    bool m_ok;
    QString m_reason;
};

} // namespace korrivel
