// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "base/status.h"
#include "settings/settings.h"

#include <QByteArray>
#include <QByteArrayView>

namespace korrivel {

// The separator that the settings window offers first ("空白"), and the one a missing field
// falls back to, so that the editor and the file name never run together.
inline constexpr QStringView kDefaultSeparator = u" ";

// The settings that a missing or empty data.txt gives.
StoredSettings defaultSettings();

// Reads the seven stored fields from the bytes of data.txt. Never fails: fields that are
// missing keep the defaults, an interval that is not a number reads as 0 and one outside the
// 16-bit range is clamped.
//
// Quotes: a doubled quote inside a quoted text stands for one quote, as this program writes
// it. A file written with quotes left undoubled, which the doubled reading cannot split into
// exactly seven fields ending at a line end while the plain reading can (a quote always ends
// the text), is taken with the plain reading.
//
// Encoding: code page 932, unless the bytes start with a UTF-8 byte-order mark (skipped) or
// are valid UTF-8 with a sequence of three or four bytes (platform::isUtf8Text()). Bytes that
// code page 932 does not define read as U+FFFD and are kept in undefinedBytes.
//
// *complete tells whether all seven fields were found and the last one ended before the bytes
// did, so that bytes cut from a longer file are known to hold the whole record.
StoredSettings parseSettings(QByteArrayView bytes, bool *complete = nullptr);

// The bytes of data.txt for the stored fields of record: one line ended by CR LF, in code
// page 932. Fails, naming the field in *failing, when a text holds a character that code page
// 932 cannot store as itself (U+FFFD that reading made of undefined bytes named as those
// bytes), when the watched file or the editor holds NUL, when the line would read back as
// UTF-8, or when it would be longer than data.txt may be.
Status formatSettings(const StoredSettings &record, QByteArray *out,
                      SettingsField *failing = nullptr);

} // namespace korrivel
