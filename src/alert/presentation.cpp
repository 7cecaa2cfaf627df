// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "alert/presentation.h"

#include "alert/form2.h"
#include "widgets/announcement.h"

#include <QAccessible>
#include <QPointer>

namespace korrivel {

void presentAlert(Form2 *alert, const AlertServices &services)
{
    const bool ourFocus = services.windows.programHasFocus();
    alert->setAttribute(Qt::WA_ShowWithoutActivating, !ourFocus);
    if (!ourFocus)
        alert->holdKeys([&windows = services.windows] { return windows.keysDown(); });
    alert->setWindowState(alert->windowState() & ~Qt::WindowMinimized);
    services.windows.openOnItsOwn(alert); // not a dialog of the main window that floats over all
    alert->show();
    alert->raise();
    desktop::WindowSystem &windows = services.windows;
    if (ourFocus) {
        windows.keepAbove(alert, false); // stacked as any window: the editor comes up over it
        alert->activateWindow();
        services.notifier.withdraw(); // the user is here
    } else {
        // In view until the user turns to it, whatever has the focus; then stacked as any
        // other window, so that the editor 確認 starts comes up over it.
        windows.keepAbove(alert, true);
        QObject::connect(
            &alert->keys(), &widgets::KeyGuard::userTurnedTo, alert,
            [alert, windows = &windows] { windows->keepAbove(alert, false); },
            Qt::SingleShotConnection);
        windows.askForAttention(alert);
        // Read out now, not only once the user has switched to it.
        const platform::Notice notice = alert->notice();
        widgets::announce(alert, notice.body.isEmpty()
                                     ? notice.summary
                                     : notice.summary + QLatin1Char('\n') + notice.body);
        services.notifier.show(alert->notice(),
                               [alert = QPointer<Form2>(alert)](const QByteArray &token) {
                                   if (alert)
                                       alert->comeForward(token);
                               });
    }
    QAccessibleEvent announce(alert, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
}

} // namespace korrivel
