// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "platform/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>
#include <QThread>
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
// How long the end of the program waits for the number of a notice still being shown, so as to
// take it down: short enough that Exit still ends the program at once.
constexpr int kExitWaitMilliseconds = 200;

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

    // A notice still up when the program ends goes with it. One whose number has not come yet
    // is waited for a little (its answer comes on the bus's own thread), then taken down too; a
    // server slower than that shows it after the program has gone, and nothing can be done.
    ~DesktopNotifier() override
    {
        m_wanted.reset();
        m_picked = nullptr;
        if (m_bus && m_inFlight && m_pendingNotify) {
            const QDeadlineTimer deadline(kExitWaitMilliseconds);
            while (!m_pendingNotify->isFinished() && !deadline.hasExpired())
                QThread::msleep(5);
            if (m_pendingNotify->isFinished()) {
                const QDBusMessage reply = m_pendingNotify->reply();
                if (reply.type() == QDBusMessage::ReplyMessage && fromTheServer(reply))
                    m_id = reply.arguments().value(0).toUInt();
            }
        }
        if (m_bus && m_id != 0) {
            // Sent and answered before the connection goes, or a queued close could go with it.
            QDBusMessage close = QDBusMessage::createMethodCall(
                kService, kPath, kInterface, QStringLiteral("CloseNotification"));
            close << m_id;
            m_bus->call(close, QDBus::Block, kExitWaitMilliseconds);
        }
        if (m_bus && m_reach == Reach::OwnAgainWhenLost)
            QDBusConnection::disconnectFromBus(m_bus->name());
    }

    void show(const Notice &notice, Picked picked) override
    {
        // A bus that went, or was not there yet, is looked for again at each notice until
        // one is found: a session bus restarted, or one that came up after the program.
        if (m_bus && !m_bus->isConnected() && m_reach == Reach::OwnAgainWhenLost)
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
        m_owners.reset();
        m_owner.clear();
        forgetTheServer();
    }

    // The server's numbers and capabilities are its own: a server that went (or one that
    // took its place) knows none of them, and a notice of its number there is another's.
    void forgetTheServer()
    {
        ++m_generation;
        m_inFlight = false;
        m_pendingNotify.reset();
        m_id = 0;
        m_markupKnown = false;
        m_token.clear();
    }

    // An answer from the server of the moment, or one from before it took the name. Qt 6.8
    // leaves the sender of a pending call's reply empty: the generation of the call, which a
    // change of server moves on, is then all that tells.
    bool fromTheServer(const QDBusMessage &reply) const
    {
        return m_owner.isEmpty() || reply.service().isEmpty() || reply.service() == m_owner;
    }

    void reachBus()
    {
        m_bus = m_reachBus();
        m_owners = std::make_unique<QDBusServiceWatcher>(kService, *m_bus,
                                                         QDBusServiceWatcher::WatchForOwnerChange);
        connect(m_owners.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
                &DesktopNotifier::serverChanged);
        m_bus->connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                       SLOT(actionInvoked(uint, QString)));
        m_bus->connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                       SLOT(activationToken(uint, QString)));
        m_bus->connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                       SLOT(notificationClosed(uint, uint)));
    }

private slots:
    // The server went, or another took its name (restarted): what the notifier knew of the
    // old one is forgotten, and the notice still wanted is shown on the new one.
    void serverChanged(const QString & /*name*/, const QString & /*oldOwner*/,
                       const QString &newOwner)
    {
        m_owner = newOwner;
        // A Notify that reached the new server before the change was seen still answers:
        // from the server that holds the name now, its notice is not left behind.
        if (m_inFlight && m_pendingNotify && !newOwner.isEmpty())
            closeWhenAnswered(*m_pendingNotify, newOwner);
        forgetTheServer();
        if (m_wanted && !newOwner.isEmpty())
            send();
    }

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
        m_pendingNotify = call(notify, [this, sent](const QDBusMessage &reply) {
            m_inFlight = false;
            m_pendingNotify.reset();
            if (reply.type() == QDBusMessage::ReplyMessage && fromTheServer(reply))
                m_id = reply.arguments().value(0).toUInt();
            // What was asked for meanwhile: taken down, or another notice.
            if (!m_wanted)
                withdraw();
            else if (m_wanted->summary != sent.summary || m_wanted->body != sent.body)
                send();
        });
    }

    template <typename Then>
    std::optional<QDBusPendingCall> call(const QDBusMessage &message, const Then &then)
    {
        // Nothing is asked of a bus that is not there: Qt 6.8 never finishes such a call, and
        // a watcher a notice, waiting for ever, would pile up for as long as the bus is down.
        if (!m_bus || !m_bus->isConnected()) {
            m_inFlight = false; // the next notice looks for the bus again
            return std::nullopt;
        }
        QDBusPendingCall pending = m_bus->asyncCall(message, kNoTimeout); // moved out
        auto *watcher = new QDBusPendingCallWatcher(pending, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, then, generation = m_generation](QDBusPendingCallWatcher *finished) {
                    finished->deleteLater();
                    // Not an answer from a bus since lost, nor from a server since replaced.
                    if (generation == m_generation)
                        then(finished->reply());
                });
        return pending;
    }

    // A notice shown by owner for a Notify whose answer is no longer awaited is taken down.
    void closeWhenAnswered(const QDBusPendingCall &pending, const QString &owner)
    {
        auto *watcher = new QDBusPendingCallWatcher(pending, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, owner, generation = m_generation](QDBusPendingCallWatcher *finished) {
                    finished->deleteLater();
                    const QDBusMessage reply = finished->reply();
                    if (generation + 1 != m_generation || !m_bus || owner != m_owner ||
                        reply.type() != QDBusMessage::ReplyMessage ||
                        (!reply.service().isEmpty() && reply.service() != owner))
                        return;
                    QDBusMessage close = QDBusMessage::createMethodCall(
                        kService, kPath, kInterface, QStringLiteral("CloseNotification"));
                    close << reply.arguments().value(0).toUInt();
                    m_bus->send(close);
                });
    }

    std::function<QDBusConnection()> m_reachBus;
    QString m_desktopEntry;
    Reach m_reach;
    std::optional<QDBusConnection> m_bus;
    // Of the connection and the server: one more each time either changes.
    int m_generation = 0;
    std::unique_ptr<QDBusServiceWatcher> m_owners;
    QString m_owner; // the server's unique name, once a change of server has told it
    std::optional<QDBusPendingCall> m_pendingNotify; // the Notify in flight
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
