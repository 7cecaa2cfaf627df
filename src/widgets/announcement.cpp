// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "widgets/announcement.h"

#include "widgets/accessibility.h"

#include <QAccessible>
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QAccessibleAnnouncementEvent>
#endif
#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <QWindow>

namespace korrivel::widgets {
namespace {

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
constexpr char kNoticeName[] = "announcement";

// An empty pixel in the window's corner that a screen reader sees as a notification while it is
// shown; it draws nothing and takes no focus. It leaves when the window gets the focus.
QWidget *noticeOf(QWidget *window)
{
    if (auto *made = window->findChild<QWidget *>(QString::fromLatin1(kNoticeName),
                                                  Qt::FindDirectChildrenOnly))
        return made;
    auto *notice = new QWidget(window);
    notice->setObjectName(QString::fromLatin1(kNoticeName));
    notice->setGeometry(0, 0, 1, 1);
    setAccessibleRole(notice, QAccessible::Notification);
    notice->hide();
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, notice,
                     [notice](QWindow *focus) {
                         if (focus && focus == notice->window()->windowHandle())
                             notice->hide();
                     });
    return notice;
}
#endif

} // namespace

void announce(QWidget *window, const QString &text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(window, text);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
    QAccessible::updateAccessibility(&event);
#else
    QWidget *notice = noticeOf(window);
    // Shown anew, so that a second announcement is read too.
    notice->hide();
    notice->setAccessibleName(text);
    notice->show();
    notice->raise();
#endif
}

} // namespace korrivel::widgets
