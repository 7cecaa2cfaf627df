// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <utility>

class QWidget;

namespace korrivel::widgets {

// Makes a control of the layout tables: constructed with args and parent, named as the tables
// name it, placed and given its font.
template <typename Widget, typename... Args>
Widget *place(QWidget *parent, const char *name, QRect geometry, const QFont &font, Args &&...args)
{
    auto *widget = new Widget(std::forward<Args>(args)..., parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    widget->setFont(font);
    return widget;
}

} // namespace korrivel::widgets
