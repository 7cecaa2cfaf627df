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

// Never fails: a byte that code page 932 does not define (80, A0, FD..FF, a lead byte without
// its trail) becomes U+FFFD and decoding goes on with the next byte. *undefined, when given,
// gets those bytes in order, one for each U+FFFD of the text.
QString decodeCp932(QByteArrayView bytes, QByteArray *undefined = nullptr);

// text as code page 932 holds it: the characters that Linux input methods type for 〜 − ‖ — ¢
// £ ¬ in the forms that Windows reads back from the same bytes (～ － ∥ ― ￠ ￡ ￢). To the user
// it is the same text; encodeCp932() stores this form and counts it as reading back the same.
QString asStored(QStringView text);

// Fails on the first character that code page 932 cannot store as itself, naming it in
// *badChar: one it cannot represent, or one it would turn into another (¥ into \\), instead of
// writing a substitute.
Status encodeCp932(QStringView text, QByteArray *out, QString *badChar = nullptr);

// Whether bytes are to be read as UTF-8: valid UTF-8 that holds a sequence of three or four
// bytes, which all Japanese in UTF-8 is. Two-byte sequences alone never count: code page 932
// text makes them all the time (a half-width katakana before another one, a kana or a kanji),
// while UTF-8 that has nothing but them is accented Latin, which the format never held.
bool isUtf8Text(QByteArrayView bytes);

} // namespace korrivel::platform
