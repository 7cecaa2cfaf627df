// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <limits>
#include <optional>
#include <utility>

namespace korrivel::platform {
namespace {

constexpr QLatin1String kService("org.freedesktop.Notifications");
constexpr QLatin1String kPath("/org/freedesktop/Notifications");
constexpr QLatin1String kInterface("org.freedesktop.Notifications");
constexpr QLatin1String kDefaultAction("default");
// No call gives up waiting (libdbus takes INT_MAX for no timeout): a server that stalls for
// minutes still answers in the end, and its answer is what lets an unwanted notice be taken
// down (see send()).
constexpr int kNoTimeout = std::numeric_limits<int>::max();

// A name for a connection of a notifier's own, which no other connection of the process has.
QString connectionName()
{
    static std::atomic<int> made{0};
    return QStringLiteral("korrivel-notices-%1").arg(++made);
}

// Every call is asynchronous: with no notification server on the bus the calls fail in the
// background and nothing is shown, and the windows never wait for the bus.
class DesktopNotifier final : public QObject, public Notifier
{
    Q_OBJECT
public:
    // How the bus is reached: the connection given, always; or a connection of the notifier's
    // own, made anew when the bus has gone (a session bus restarted).
    enum class Reach
    {
        Given,
        OwnAgainWhenLost,
    };

    // The bus is reached at the first notice, not before: a run without alerts never uses it.
    DesktopNotifier(std::function<QDBusConnection()> bus, QString desktopEntry, Reach reach,
                    QObject *parent = nullptr)
        : QObject(parent), m_reachBus(std::move(bus)), m_desktopEntry(std::move(desktopEntry)),
          m_reach(reach)
    {
    }

    // A notice still up when the program ends goes with it.
    ~DesktopNotifier() override
    {
        withdraw();
        if (m_bus && m_reach == Reach::OwnAgainWhenLost)
            QDBusConnection::disconnectFromBus(m_bus->name());
    }

    void show(const Notice &notice, Picked picked) override
    {
        // A bus that was there and went has been restarted, or soon will be: try again at each
        // notice. One that was never there is not looked for again.
        if (m_bus && m_hadBus && !m_bus->isConnected() && m_reach == Reach::OwnAgainWhenLost)
            loseBus();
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
        m_token.clear();
        if (m_inFlight || m_id == 0 || !m_bus)
            return; // an answer still to come takes it down (see send())
        QDBusMessage close = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                            QStringLiteral("CloseNotification"));
        close << m_id;
        m_bus->send(close);
        m_id = 0;
    }

private:
    // What was asked of the bus that went is gone with it, and so are the notices it showed.
    void loseBus()
    {
        if (m_bus)
            QDBusConnection::disconnectFromBus(m_bus->name());
        m_bus.reset();
        ++m_generation;
        m_inFlight = false;
        m_id = 0;
        m_markupKnown = false;
        m_token.clear();
    }

    void reachBus()
    {
        m_bus = m_reachBus();
        m_hadBus = m_hadBus || m_bus->isConnected();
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
            m_picked(std::exchange(m_token, QByteArray()));
    }
    // Sent just before the action: the token that lets the window picked take the focus.
    void activationToken(uint id, const QString &token)
    {
        if (id == m_id && id != 0)
            m_token = usableActivationToken(token);
    }
    void notificationClosed(uint id, uint /*reason*/)
    {
        if (id == m_id) {
            m_id = 0; // the next notice is a new one
            m_token.clear();
        }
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

    template <typename Then> void call(const QDBusMessage &message, const Then &then)
    {
        if (!m_bus) { // never so once a notice is shown; nothing is then in flight
            m_inFlight = false;
            return;
        }
        auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(message, kNoTimeout), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, then, generation = m_generation](QDBusPendingCallWatcher *finished) {
                    finished->deleteLater();
                    if (generation == m_generation) // not an answer from a bus since lost
                        then(finished->reply());
                });
    }

    std::function<QDBusConnection()> m_reachBus;
    QString m_desktopEntry;
    Reach m_reach;
    std::optional<QDBusConnection> m_bus;
    int m_generation = 0; // of the connection: one more each time the bus is reached anew
    bool m_hadBus = false;
    std::optional<Notice> m_wanted;
    Picked m_picked;
    QByteArray m_token; // for the action that follows
    uint m_id = 0;      // the notice that is up, by the server's number
    bool m_inFlight = false;
    bool m_markupKnown = false;
    bool m_markup = false;
};

} // namespace

QByteArray usableActivationToken(const QString &token)
{
    constexpr qsizetype kLongest = 256;
    if (token.isEmpty() || token.size() > kLongest)
        return {};
    for (QChar c : token) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return {};
    }
    return token.toLatin1();
}

std::unique_ptr<Notifier> makeDesktopNotifier(const QDBusConnection &bus,
                                              const QString &desktopEntry)
{
    return std::make_unique<DesktopNotifier>([bus] { return bus; }, desktopEntry,
                                             DesktopNotifier::Reach::Given);
}

std::unique_ptr<Notifier> makeDesktopNotifierAt(const QString &address, const QString &desktopEntry)
{
    return std::make_unique<DesktopNotifier>(
        [address] { return QDBusConnection::connectToBus(address, connectionName()); },
        desktopEntry, DesktopNotifier::Reach::OwnAgainWhenLost);
}

std::unique_ptr<Notifier> makeDesktopNotifier(const QString &desktopEntry)
{
    return std::make_unique<DesktopNotifier>(
        [] { return QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName()); },
        desktopEntry, DesktopNotifier::Reach::OwnAgainWhenLost);
}

} // namespace korrivel::platform

#include "desktop_notifier.moc"
