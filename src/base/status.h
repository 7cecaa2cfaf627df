// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QString>

namespace korrivel {

// The one error convention of the whole program: success, or failure with a reason a user can
// read.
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
