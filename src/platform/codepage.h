// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "base/status.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace korrivel::platform {

// Code page 932 (Windows-31J) is the encoding of data.txt. All conversion goes through here.

// Never fails: a byte sequence that is not valid code page 932 becomes U+FFFD and decoding
// goes on with the next byte.
QString decodeCp932(QByteArrayView bytes);

// text as code page 932 holds it: the characters that Linux input methods type for 〜 − ‖ — ¢
// £ ¬ in the forms that Windows reads back from the same bytes (～ － ∥ ― ￠ ￡ ￢). To the user
// it is the same text; encodeCp932() stores this form and counts it as reading back the same.
QString asStored(QStringView text);

// Fails on the first character that code page 932 cannot store as itself, naming it in
// *badChar: one it cannot represent, or one it would turn into another (¥ into \\), instead of
// writing a substitute.
Status encodeCp932(QStringView text, QByteArray *out, QString *badChar = nullptr);

// Whether bytes are to be read as UTF-8: valid UTF-8 that holds a sequence no run of
// half-width katakana in code page 932 can form (one of three or four bytes, or of two whose
// second byte is below A1). Where the bytes could be either, the format's own code page wins.
bool isUtf8Text(QByteArrayView bytes);

} // namespace korrivel::platform
