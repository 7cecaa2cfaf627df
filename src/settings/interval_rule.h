// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace korrivel {

// The check interval typed into the settings window: the number at the start of the text
// (spaces before it skipped; an optional sign, digits, an optional decimal point and digits),
// rounded half to even. A text that does not start with a number gives 0, so "5分" is 5 and
// "" is 0. Full-width digits, signs, point and spaces, as a Japanese input method types them,
// count as their ASCII forms, so "１０分" is 10. nullopt when the rounded number lies outside
// -32768..32767.
std::optional<qint16> parseTypedInterval(QStringView text);

} // namespace korrivel
