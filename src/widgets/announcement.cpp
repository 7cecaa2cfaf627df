// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "widgets/announcement.h"

#include "widgets/accessibility.h"

#include <QAccessible>
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QAccessibleAnnouncementEvent>
#endif
#include <QEvent>
#include <QString>
#include <QWidget>

namespace korrivel::widgets {
namespace {

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
constexpr char kNoticeName[] = "announcement";

// An empty pixel in the window's corner that a screen reader sees as a notification while it is
// shown; it draws nothing and takes no focus. It leaves when the window gets the focus.
class Notice final : public QWidget
{
public:
    explicit Notice(QWidget *window) : QWidget(window)
    {
        setObjectName(QString::fromLatin1(kNoticeName));
        setGeometry(0, 0, 1, 1);
        setAccessibleRole(this, QAccessible::Notification);
        hide();
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate && watched == parent())
            hide();
        return false;
    }
};
#endif

} // namespace

void announce(QWidget *window, const QString &text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(window, text);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
    QAccessible::updateAccessibility(&event);
#else
    auto *notice =
        window->findChild<Notice *>(QString::fromLatin1(kNoticeName), Qt::FindDirectChildrenOnly);
    if (!notice)
        notice = new Notice(window);
    // Shown anew, so that a second announcement is read too.
    notice->hide();
    notice->setAccessibleName(text);
    notice->show();
    notice->raise();
#endif
}

} // namespace korrivel::widgets
