#pragma once

#include "platform/status.h"
#include "settings/settings.h"

#include <QByteArray>
#include <QByteArrayView>

namespace korrivel {

// The separator that the settings window offers first ("空白"), and the one a missing field
// falls back to, so that the editor and the file name never run together.
inline const QString kDefaultSeparator = QStringLiteral(" ");

// The settings that a missing or empty data.txt gives.
SettingsRecord defaultSettings();

// Reads the seven stored fields from the bytes of data.txt. Never fails: fields that are
// missing keep the defaults, an interval that is not a number reads as 0 and one outside the
// 16-bit range is clamped. EditorCommand is left empty.
SettingsRecord parseSettings(QByteArrayView bytes);

// The bytes of data.txt for the stored fields of record: one line ended by CR LF. Fails,
// naming the field, when a text holds a character that code page 932 cannot represent.
Status formatSettings(const SettingsRecord &record, QByteArray *out);

} // namespace korrivel
