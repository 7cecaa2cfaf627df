// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "widgets/accessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace korrivel::widgets {
namespace {

constexpr char kRoleProperty[] = "korrivelAccessibleRole";

QAccessibleInterface *byRole(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(kRoleProperty);
    if (!role.isValid())
        return nullptr; // Qt's own interface
    return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
}

} // namespace

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    widget->setProperty(kRoleProperty, int(role));
    // An interface made before the role was set (Qt 6.8 makes one as soon as a window's title
    // is set, a label makes one when its text is set) is made anew, with the role. Qt forgets
    // all of the widget's interfaces here but deletes only this one: one made while the widget
    // was still being constructed, as its base class, would live on after the widget. So no
    // widget given a role may make one before its own constructor's body (see EmCentredLabel).
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
        made && made->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void installAccessibility()
{
    QAccessible::installFactory(byRole);
}

} // namespace korrivel::widgets
