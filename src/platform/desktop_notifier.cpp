// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace korrivel::platform {
namespace {

constexpr QLatin1String kService("org.freedesktop.Notifications");
constexpr QLatin1String kPath("/org/freedesktop/Notifications");
constexpr QLatin1String kInterface("org.freedesktop.Notifications");
constexpr QLatin1String kDefaultAction("default");

// Every call is asynchronous: with no notification server on the bus the calls fail in the
// background and nothing is shown, and the windows never wait for the bus.
class DesktopNotifier final : public QObject, public Notifier
{
    Q_OBJECT
public:
    // The bus is reached at the first notice, not before: a run without alerts never uses it.
    DesktopNotifier(std::function<QDBusConnection()> bus, QString desktopEntry,
                    QObject *parent = nullptr)
        : QObject(parent), m_reachBus(std::move(bus)), m_desktopEntry(std::move(desktopEntry))
    {
    }

    // A notice still up when the program ends goes with it.
    ~DesktopNotifier() override { withdraw(); }

    void show(const Notice &notice, std::function<void()> picked) override
    {
        if (!m_bus)
            reachBus();
        m_wanted = notice;
        m_picked = std::move(picked);
        if (!m_inFlight)
            send();
    }

    void withdraw() override
    {
        m_wanted.reset();
        m_picked = nullptr;
        if (m_inFlight || m_id == 0)
            return; // an answer still to come takes it down (see send())
        QDBusMessage close = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                            QStringLiteral("CloseNotification"));
        close << m_id;
        m_bus->send(close);
        m_id = 0;
    }

private:
    void reachBus()
    {
        m_bus = m_reachBus();
        m_bus->connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                       SLOT(actionInvoked(uint, QString)));
        m_bus->connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                       SLOT(activationToken(uint, QString)));
        m_bus->connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                       SLOT(notificationClosed(uint, uint)));
    }

private slots:
    void actionInvoked(uint id, const QString &action)
    {
        if (id == m_id && id != 0 && action == kDefaultAction && m_picked)
            m_picked();
    }
    // Sent just before the action: the token that lets the window picked take the focus.
    void activationToken(uint id, const QString &token) const
    {
        if (id == m_id && id != 0 && !token.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    }
    void notificationClosed(uint id, uint /*reason*/)
    {
        if (id == m_id)
            m_id = 0; // the next notice is a new one
    }

private:
    // The server's capabilities are asked once, before the first notice: whether it reads
    // markup in the body, which the user's texts must then not be taken for.
    void send()
    {
        m_inFlight = true;
        if (!m_markupKnown) {
            call(QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                QStringLiteral("GetCapabilities")),
                 [this](const QDBusMessage &reply) {
                     if (reply.type() != QDBusMessage::ReplyMessage) {
                         m_inFlight = false; // no server: try again with the next notice
                         return;
                     }
                     m_markupKnown = true;
                     m_markup = reply.arguments().value(0).toStringList().contains(
                         QStringLiteral("body-markup"));
                     send();
                 });
            return;
        }
        if (!m_wanted) {
            m_inFlight = false;
            return;
        }
        QDBusMessage notify =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
        const QVariantMap hints{
            {QStringLiteral("desktop-entry"), m_desktopEntry},
            {QStringLiteral("urgency"), QVariant::fromValue<uchar>(2)}, // critical: stays up
        };
        const Notice sent = *m_wanted;
        notify << QStringLiteral("Korrivel") << m_id << m_desktopEntry << sent.summary
               << (m_markup ? sent.body.toHtmlEscaped() : sent.body)
               << QStringList{kDefaultAction, QStringLiteral("表示")} << hints << qint32(-1);
        call(notify, [this, sent](const QDBusMessage &reply) {
            m_inFlight = false;
            if (reply.type() == QDBusMessage::ReplyMessage)
                m_id = reply.arguments().value(0).toUInt();
            // What was asked for meanwhile: taken down, or another notice.
            if (!m_wanted)
                withdraw();
            else if (m_wanted->summary != sent.summary || m_wanted->body != sent.body)
                send();
        });
    }

    template <typename Then> void call(const QDBusMessage &message, Then then)
    {
        auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(message), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [then](QDBusPendingCallWatcher *finished) {
                    finished->deleteLater();
                    then(finished->reply());
                });
    }

    std::function<QDBusConnection()> m_reachBus;
    QString m_desktopEntry;
    std::optional<QDBusConnection> m_bus;
    std::optional<Notice> m_wanted;
    std::function<void()> m_picked;
    uint m_id = 0; // the notice that is up, by the server's number
    bool m_inFlight = false;
    bool m_markupKnown = false;
    bool m_markup = false;
};

} // namespace

std::unique_ptr<Notifier> makeDesktopNotifier(const QDBusConnection &bus,
                                              const QString &desktopEntry)
{
    return std::make_unique<DesktopNotifier>([bus] { return bus; }, desktopEntry);
}

std::unique_ptr<Notifier> makeDesktopNotifier(const QString &desktopEntry)
{
    return std::make_unique<DesktopNotifier>([] { return QDBusConnection::sessionBus(); },
                                             desktopEntry);
}

} // namespace korrivel::platform

#include "desktop_notifier.moc"
