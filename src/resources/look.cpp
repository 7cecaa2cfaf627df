// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "resources/look.h"

#include <QApplication>
#include <QPalette>
#include <QStringList>

namespace korrivel::look {

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

QSize twipsSize(int width, int height)
{
    return QSize(px(width), px(height));
}

QPoint twipsPoint(int left, int top)
{
    return QPoint(px(left), px(top));
}

void registerFontSubstitutes()
{
    // IPA's Mincho faces (fonts-ipafont-mincho) first, then other Japanese serif faces that
    // may be installed, and last Japanese sans-serif faces, so that Japanese text never shows
    // as boxes.
    const QStringList japaneseFallbacks{QStringLiteral("IPAexMincho"),
                                        QStringLiteral("Noto Serif CJK JP"),
                                        QStringLiteral("TakaoMincho"), QStringLiteral("IPAPGothic"),
                                        QStringLiteral("Noto Sans CJK JP")};
    QFont::insertSubstitutions(kProportionalMincho,
                               QStringList{QStringLiteral("IPAPMincho")} + japaneseFallbacks);
    QFont::insertSubstitutions(kMincho,
                               QStringList{QStringLiteral("IPAMincho")} + japaneseFallbacks);
}

QFont minchoFont(const QString &family, qreal points, bool bold)
{
    QFont font(family);
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void registerPalettes()
{
    // Frames fill with the Window colour, buttons with Button: both are the cyan.
    QPalette onCyan = QApplication::palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        onCyan.setColor(group, QPalette::WindowText, kText);
        onCyan.setColor(group, QPalette::Window, kCyan);
        onCyan.setColor(group, QPalette::Button, kCyan);
    }
    QApplication::setPalette(onCyan, "QRadioButton");
    QApplication::setPalette(onCyan, "QGroupBox");
}

} // namespace korrivel::look
