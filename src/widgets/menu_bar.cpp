// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "widgets/menu_bar.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QToolTip>

namespace korrivel::widgets {
namespace {

constexpr char kSpacerProperty[] = "korrivelMenuSpacer";

// The spacer as a screen reader sees it: a separator in the menu bar, nameless, with nothing to
// do. (Qt's own item would be an enabled menu item whose name is the spaces of its caption.)
class SpacerItem final : public QAccessibleInterface
{
public:
    explicit SpacerItem(QAction *action) : m_action(action) {}
    Q_DISABLE_COPY_MOVE(SpacerItem)
    ~SpacerItem() override = default;

    bool isValid() const override { return m_action && bar(); }
    QObject *object() const override { return m_action; }
    QWindow *window() const override
    {
        const QMenuBar *owner = bar();
        return owner ? owner->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(bar());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        const QMenuBar *owner = bar();
        if (!owner)
            return {};
        const QRect local = owner->actionGeometry(m_action);
        return QRect(owner->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Separator; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const QMenuBar *owner = bar();
        state.invisible = !owner || !owner->isVisible() || !m_action->isVisible();
        return state;
    }

private:
    QMenuBar *bar() const
    {
        if (!m_action)
            return nullptr;
        const QList<QObject *> owners = m_action->associatedObjects();
        for (QObject *owner : owners) {
            if (auto *menuBar = qobject_cast<QMenuBar *>(owner))
                return menuBar;
        }
        return nullptr;
    }

    QPointer<QAction> m_action;
};

QAccessibleInterface *spacerItem(const QString &, QObject *object)
{
    auto *action = qobject_cast<QAction *>(object);
    if (!action || !action->property(kSpacerProperty).toBool())
        return nullptr;
    return new SpacerItem(action);
}

} // namespace

void MenuBar::setSpacer(QAction *spacer)
{
    m_spacer = spacer;
    spacer->setProperty(kSpacerProperty, true);
    QAccessible::installFactory(spacerItem); // once: Qt keeps a factory only once
    // Only a screen reader at work has had an interface made for the item already.
    if (QAccessible::isActive()) {
        if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(spacer);
            made && made->role() != QAccessible::Separator)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

QString MenuBar::toolTipFor(const QAction *action)
{
    if (!action || action->shortcut().isEmpty())
        return {};
    return action->text() + QStringLiteral("  ") +
           action->shortcut().toString(QKeySequence::NativeText);
}

bool MenuBar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        QAction *action = actionAt(help->pos());
        if (const QString tip = toolTipFor(action); !tip.isEmpty())
            QToolTip::showText(help->globalPos(), tip, this, actionGeometry(action));
        else
            QToolTip::hideText();
        return true;
    }
    return QMenuBar::event(event);
}

bool MenuBar::eventFilter(QObject *watched, QEvent *event)
{
    // Qt's bar watches Alt as the window system delivers it to the window. With a screen reader
    // running, Qt's AT-SPI bridge takes every key there, asks the reader whether it wants it,
    // and posts a copy for the widgets afterwards: the real Alt opened the bar while the other
    // keys came later as copies, and the copy of Alt, taken as Alt again, closed it at once
    // (or the copy of the key before Alt came between Alt's press and release). So only keys
    // as they reach a widget count here, real or copied, in the order the bar gets them too.
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (key && !watched->isWidgetType())
        return false; // kept from Qt's bar on purpose. clazy:exclude=base-class-event
    const bool taken = QMenuBar::eventFilter(watched, event);
    // Opened by Alt, Qt's bar stands on its first item even when that is disabled, and a screen
    // reader says nothing of it: it goes on to the first item that can be chosen, as the arrows
    // do.
    if (QAction *current = activeAction(); current && !current->isEnabled()) {
        QKeyEvent onwards(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QMenuBar::keyPressEvent(&onwards);
    }
    return taken;
}

void MenuBar::keyPressEvent(QKeyEvent *event)
{
    QMenuBar::keyPressEvent(event);
    const bool sideways = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
    if (sideways && m_spacer && activeAction() == m_spacer) {
        QKeyEvent onwards(event->type(), event->key(), event->modifiers());
        QMenuBar::keyPressEvent(&onwards);
    }
}

} // namespace korrivel::widgets
