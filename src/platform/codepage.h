#pragma once

#include "platform/status.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace korrivel::platform {

// Code page 932 (Windows-31J) is the encoding of data.txt. All conversion goes through here.

// Never fails: a byte sequence that is not valid code page 932 becomes U+FFFD and decoding
// goes on with the next byte.
QString decodeCp932(QByteArrayView bytes);

// Fails on the first character that code page 932 cannot represent, naming it in *badChar,
// instead of writing a substitute.
Status encodeCp932(QStringView text, QByteArray *out, QString *badChar = nullptr);

} // namespace korrivel::platform
