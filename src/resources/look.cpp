// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "resources/look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QPalette>
#include <QStringList>
#include <algorithm>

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

namespace {

// family where the font database has it, otherwise its first installed substitute, otherwise
// family all the same. Asking fontconfig for a name it lacks costs its alias and substitute
// rules, and a fallback search, before the first paint; what is installed is looked up once.
QString installedFace(const QString &family)
{
    static QHash<QString, QString> chosen;
    if (const auto it = chosen.constFind(family); it != chosen.cend())
        return *it;
    const QStringList installed = QFontDatabase::families();
    // As the database spells it: substitutes() gives the names in lower case.
    const auto spelled = [&installed](const QString &name) {
        const auto found =
            std::find_if(installed.begin(), installed.end(), [&name](const QString &f) {
                return f.compare(name, Qt::CaseInsensitive) == 0;
            });
        return found == installed.end() ? QString() : *found;
    };
    QString face = spelled(family);
    const QStringList substitutes = QFont::substitutes(family);
    for (auto it = substitutes.begin(); face.isEmpty() && it != substitutes.end(); ++it)
        face = spelled(*it);
    if (face.isEmpty())
        face = family;
    chosen.insert(family, face);
    return face;
}

} // namespace

QFont minchoFont(const QString &family, qreal points, bool bold)
{
    QFont font(installedFace(family));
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
