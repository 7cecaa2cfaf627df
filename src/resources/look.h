// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace korrivel::look {

// Layouts are drawn in twips, 15 to a pixel at 96 dots per inch.
constexpr int kTwipsPerPixel = 15;
constexpr int px(int twips)
{
    return twips / kTwipsPerPixel;
}
QRect twipsRect(int left, int top, int width, int height);
QSize twipsSize(int width, int height);
QPoint twipsPoint(int left, int top);

inline const QColor kGreen{0x00, 0xFF, 0x00};
inline const QColor kRed{0xFF, 0x00, 0x00};
inline const QColor kCyan{0x00, 0xFF, 0xFF};
inline const QColor kYellow{0xFF, 0xFF, 0x00};
inline const QColor kBlue{0x00, 0x00, 0xFF};
// Text on the fixed backgrounds: the windows' own, whatever the theme says.
inline const QColor kText{0x00, 0x00, 0x00};

// The two Mincho faces the windows ask for by name; registerFontSubstitutes() maps them onto
// what is installed, and minchoFont() asks for the installed face directly.
inline const QString kProportionalMincho = QStringLiteral("ＭＳ Ｐ明朝");
inline const QString kMincho = QStringLiteral("ＭＳ 明朝");
void registerFontSubstitutes();
QFont minchoFont(const QString &family, qreal points, bool bold);

// The option buttons and their frame sit on the settings window's fixed cyan: their text is
// kText under any theme. Set once for the whole application, as a palette per window would
// cost memory with every window opened (Fusion keys its pixmap cache by palette).
void registerPalettes();

} // namespace korrivel::look
