// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The desktop's notifications as the program speaks them, on a private bus of the test's own
// with a stand-in notification server.
#include "platform/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

using namespace korrivel;

namespace {

struct Received
{
    QString appName;
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

// Answers as a desktop's notification server does and keeps what it was sent; told to, it
// holds its answers to Notify until the test gives them, as a stalled server does. Its numbers
// start at firstId: those below belong to notices of other programs.
class StandInServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit StandInServer(QStringList capabilities, uint firstId = 41)
        : m_capabilities(std::move(capabilities)), m_lastId(firstId - 1)
    {
    }

    QList<Received> notified;
    QList<uint> closed;
    bool holdsAnswers = false;
    // When not negative, each Notify is answered that many milliseconds later, on the server's
    // own thread (a server in another process, slow to answer).
    int answersAfter = -1;
    std::atomic<int> notifyCalls{0};
    QList<QDBusMessage> held;
    // While set, the capabilities are told only by answerHeldCapabilities(), as a busy server
    // answers late.
    bool holdsCapabilities = false;
    qsizetype heldCapabilityCalls() const { return m_heldCapabilities.size(); }
    void answerHeldCapabilities()
    {
        for (auto &[bus, call] : m_heldCapabilities)
            bus.send(call.createReply(m_capabilities));
        m_heldCapabilities.clear();
    }

    // Gives the answer held first: the number of the notice it showed.
    void answerHeld(QDBusConnection &bus, uint id)
    {
        bus.send(held.takeFirst().createReply(QVariant::fromValue(id)));
    }

public slots:
    QStringList GetCapabilities()
    {
        if (holdsCapabilities) {
            setDelayedReply(true);
            m_heldCapabilities.append({connection(), message()});
        }
        return m_capabilities;
    }
    uint Notify(const QString &appName, uint replacesId, const QString &icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout)
    {
        notified.append({appName, replacesId, icon, summary, body, actions, hints, timeout});
        ++notifyCalls;
        const uint id = replacesId != 0 ? replacesId : ++m_lastId;
        if (answersAfter >= 0) {
            setDelayedReply(true);
            QTimer::singleShot(answersAfter, this,
                               [bus = connection(), reply = message().createReply(id)]() mutable {
                                   bus.send(reply);
                               });
            return 0;
        }
        if (holdsAnswers) {
            setDelayedReply(true);
            held.append(message());
            return 0;
        }
        return id;
    }
    void CloseNotification(uint id) { closed.append(id); }

private:
    QStringList m_capabilities;
    uint m_lastId;
    QList<std::pair<QDBusConnection, QDBusMessage>> m_heldCapabilities;
};

const char kService[] = "org.freedesktop.Notifications";
const char kPath[] = "/org/freedesktop/Notifications";
const char kDesktopEntry[] = "org.korrivel.korrivel";

// A connection of the test's own to the bus, given up when the test ends.
class Connection
{
public:
    Connection(const QString &address, const QString &name)
        : bus(QDBusConnection::connectToBus(address, name))
    {
    }
    ~Connection() { QDBusConnection::disconnectFromBus(bus.name()); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    QDBusConnection bus;
};

// A bus daemon of the test's own, which starts no service of the machine's, at an address
// that stays the same when it is restarted.
class PrivateBus
{
public:
    PrivateBus()
    {
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        m_socket = m_dir.filePath(QStringLiteral("bus"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the bus configuration");
        file.write(QStringLiteral("<busconfig><type>session</type>"
                                  "<listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                                  "<policy context=\"default\"><allow send_destination=\"*\"/>"
                                  "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy>"
                                  "</busconfig>")
                       .arg(m_socket)
                       .toUtf8());
        file.close();
        m_config = config;
        start();
    }
    ~PrivateBus() { stop(); }
    // The address without the daemon's own guid, as a session's address is given.
    QString socketAddress() const { return QStringLiteral("unix:path=") + m_socket; }
    // The bus goes away and comes back at the same address, as a session bus restarted.
    bool restart()
    {
        stop();
        return start();
    }
    QString address;

    // The bus comes up, or goes down, at the same address.
    bool start()
    {
        QFile::remove(m_socket);
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + m_config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000))
            return false;
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        return !address.isEmpty();
    }
    void stop()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

private:
    QTemporaryDir m_dir;
    QString m_config;
    QString m_socket;
    QProcess m_daemon;
};

} // namespace

class DesktopNotifierTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void speaksTheNotificationsProtocol_data();
    void speaksTheNotificationsProtocol();
    void withoutAServerNothingHappensAndNothingWaits();
    void activationTokenComesWithThePick_data();
    void activationTokenComesWithThePick();
    void aLateAnswerTakesDownANoticeNoLongerWanted();
    void noticesComeAgainOnceTheBusIsBack();
    void aSlowServerIsNeverWaitedFor();
    void oneNotifyIsInFlightAtATime();
    void aBusThatWasDownAtTheFirstNoticeIsFoundLater();
    void aRestartedServerKeepsItsOwnNotices();
    void aGoneServersLateAnswerIsNotTaken();
    void theEndTakesDownANoticeStillBeingShown_data();
    void theEndTakesDownANoticeStillBeingShown();

private:
    std::unique_ptr<PrivateBus> m_bus;
    int m_connections = 0;
    std::unique_ptr<Connection> connect(const QString &role)
    {
        return std::make_unique<Connection>(m_bus->address,
                                            role + QString::number(++m_connections));
    }
};

void DesktopNotifierTest::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        QFAIL("dbus-daemon is missing (package dbus-daemon)");
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY2(!m_bus->address.isEmpty(), "the private bus did not start");
}

void DesktopNotifierTest::speaksTheNotificationsProtocol_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("bodySent");
    QTest::newRow("plain-text server") << QStringList{"body", "actions"} << "<b>ログ</b> & 確認"
                                       << "<b>ログ</b> & 確認";
    QTest::newRow("server reading markup: texts are not taken for it")
        << QStringList{"body", "body-markup", "actions"} << "<b>ログ</b> & 確認"
        << "&lt;b&gt;ログ&lt;/b&gt; &amp; 確認";
}

void DesktopNotifierTest::speaksTheNotificationsProtocol()
{
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);
    QFETCH(QString, bodySent);
    const std::unique_ptr<Connection> serverConnection = connect(QStringLiteral("server"));
    QDBusConnection &serverBus = serverConnection->bus;
    StandInServer server(capabilities);
    QVERIFY(serverBus.registerObject(kPath, &server, QDBusConnection::ExportAllSlots));
    QVERIFY(serverBus.registerService(kService));

    const std::unique_ptr<Connection> client = connect(QStringLiteral("client"));
    std::unique_ptr<platform::Notifier> notifier =
        platform::makeDesktopNotifier(client->bus, kDesktopEntry);
    int picked = 0;
    notifier->show({QStringLiteral("Caution"), body}, [&picked](const QByteArray &) { ++picked; });
    QTRY_COMPARE(server.notified.size(), 1);
    const Received &first = server.notified[0];
    QCOMPARE(first.appName, QStringLiteral("Korrivel"));
    QCOMPARE(first.replacesId, 0u);
    QCOMPARE(first.icon, QStringLiteral("org.korrivel.korrivel"));
    QCOMPARE(first.summary, QStringLiteral("Caution"));
    QCOMPARE(first.body, bodySent);
    QCOMPARE(first.actions.value(0), QStringLiteral("default"));
    QCOMPARE(first.hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("org.korrivel.korrivel"));
    QCOMPARE(first.timeout, -1);

    // Shown again, it replaces the notice that is up.
    notifier->show({QStringLiteral("Caution"), QStringLiteral("二度目")},
                   [&picked](const QByteArray &) { ++picked; });
    QTRY_COMPARE(server.notified.size(), 2);
    QCOMPARE(server.notified[1].replacesId, 41u);

    // The user picks it: the default action of our notice, not another's.
    for (uint id : {7u, 41u}) {
        QDBusMessage invoked =
            QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
        invoked << id << QStringLiteral("default");
        QVERIFY(serverBus.send(invoked));
    }
    QTRY_COMPARE(picked, 1);

    notifier->withdraw();
    QTRY_COMPARE(server.closed, QList<uint>{41u});

    // Withdrawn, it is shown as a new notice next time.
    notifier->show({QStringLiteral("Caution"), body}, [](const QByteArray &) {});
    QTRY_COMPARE(server.notified.size(), 3);
    QCOMPARE(server.notified[2].replacesId, 0u);
    notifier.reset();
    serverBus.unregisterService(kService);
}

void DesktopNotifierTest::withoutAServerNothingHappensAndNothingWaits()
{
    const std::unique_ptr<Connection> client = connect(QStringLiteral("client"));
    std::unique_ptr<platform::Notifier> notifier =
        platform::makeDesktopNotifier(client->bus, kDesktopEntry);
    notifier->show({QStringLiteral("Caution"), QStringLiteral("ログ")}, [](const QByteArray &) {});
    notifier->withdraw();
    notifier->show({QStringLiteral("Caution"), QStringLiteral("ログ")}, [](const QByteArray &) {});
    // A server that comes later gets the next notice.
    const std::unique_ptr<Connection> serverConnection = connect(QStringLiteral("server"));
    QDBusConnection &serverBus = serverConnection->bus;
    StandInServer server({QStringLiteral("body")});
    QVERIFY(serverBus.registerObject(kPath, &server, QDBusConnection::ExportAllSlots));
    QVERIFY(serverBus.registerService(kService));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            notifier->show({QStringLiteral("Caution"), QStringLiteral("後から")},
                           [](const QByteArray &) {});
            return !server.notified.isEmpty();
        }(),
        5000);
    QCOMPARE(server.notified.last().body, QStringLiteral("後から"));
    serverBus.unregisterService(kService);
}

void DesktopNotifierTest::activationTokenComesWithThePick_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("forOurNotice");
    QTest::addColumn<QByteArray>("given");
    const QString longest(256, u'x');
    QTest::newRow("Plasma's kind") << "kwin-1234_ABC" << true << QByteArray("kwin-1234_ABC");
    QTest::newRow("256 bytes") << longest << true << longest.toLatin1();
    QTest::newRow("257 bytes") << longest + u'x' << true << QByteArray();
    QTest::newRow("300 000 bytes") << QString(300000, u'x') << true << QByteArray();
    QTest::newRow("a space") << "kwin 1234" << true << QByteArray();
    QTest::newRow("a control character") << "kwin\n1234" << true << QByteArray();
    QTest::newRow("not ASCII") << QStringLiteral("トークン") << true << QByteArray();
    QTest::newRow("another notice's") << "kwin-1234" << false << QByteArray();
}

void DesktopNotifierTest::activationTokenComesWithThePick()
{
    QFETCH(QString, token);
    QFETCH(bool, forOurNotice);
    QFETCH(QByteArray, given);
    const std::unique_ptr<Connection> serverConnection = connect(QStringLiteral("server"));
    QDBusConnection &serverBus = serverConnection->bus;
    StandInServer server({QStringLiteral("body"), QStringLiteral("actions")});
    QVERIFY(serverBus.registerObject(kPath, &server, QDBusConnection::ExportAllSlots));
    QVERIFY(serverBus.registerService(kService));
    const std::unique_ptr<Connection> client = connect(QStringLiteral("client"));
    std::unique_ptr<platform::Notifier> notifier =
        platform::makeDesktopNotifier(client->bus, kDesktopEntry);
    QList<QByteArray> picks;
    notifier->show({QStringLiteral("Caution"), QStringLiteral("ログ")},
                   [&picks](const QByteArray &activationToken) { picks.append(activationToken); });
    QTRY_COMPARE(server.notified.size(), 1);

    // As the desktop sends them: the token first, then the action.
    QDBusMessage tokenSent =
        QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActivationToken"));
    tokenSent << (forOurNotice ? 41u : 7u) << token;
    QVERIFY(serverBus.send(tokenSent));
    QDBusMessage invoked =
        QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
    invoked << 41u << QStringLiteral("default");
    QVERIFY(serverBus.send(invoked));
    QTRY_COMPARE(picks.size(), 1);
    QCOMPARE(picks[0], given);
    QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));

    // A token is for the one pick it came before.
    QVERIFY(serverBus.send(invoked));
    QTRY_COMPARE(picks.size(), 2);
    QCOMPARE(picks[1], QByteArray());
    notifier.reset();
    serverBus.unregisterService(kService);
}

void DesktopNotifierTest::aLateAnswerTakesDownANoticeNoLongerWanted()
{
    const std::unique_ptr<Connection> serverConnection = connect(QStringLiteral("server"));
    QDBusConnection &serverBus = serverConnection->bus;
    StandInServer server({QStringLiteral("body")});
    QVERIFY(serverBus.registerObject(kPath, &server, QDBusConnection::ExportAllSlots));
    QVERIFY(serverBus.registerService(kService));
    server.holdsAnswers = true; // stalled
    const std::unique_ptr<Connection> client = connect(QStringLiteral("client"));
    std::unique_ptr<platform::Notifier> notifier =
        platform::makeDesktopNotifier(client->bus, kDesktopEntry);
    notifier->show({QStringLiteral("Caution"), QStringLiteral("ログ")}, [](const QByteArray &) {});
    QTRY_COMPARE(server.held.size(), 1);
    notifier->withdraw(); // the alert closed meanwhile

    // The server shows the notice at last, and says its number.
    server.answerHeld(serverBus, 90);
    QTRY_COMPARE(server.closed, QList<uint>{90u});
    QCOMPARE(server.notified.size(), 1);
    notifier.reset();
    serverBus.unregisterService(kService);
}

void DesktopNotifierTest::noticesComeAgainOnceTheBusIsBack()
{
    std::unique_ptr<platform::Notifier> notifier =
        platform::makeDesktopNotifierAt(m_bus->socketAddress(), kDesktopEntry);
    const auto serve = [this](StandInServer &server) {
        auto connection = connect(QStringLiteral("server"));
        const bool up =
            connection->bus.registerObject(kPath, &server, QDBusConnection::ExportAllSlots) &&
            connection->bus.registerService(kService);
        return up ? std::move(connection) : nullptr;
    };
    StandInServer before({QStringLiteral("body")});
    std::unique_ptr<Connection> first = serve(before);
    QVERIFY(first);
    notifier->show({QStringLiteral("Caution"), QStringLiteral("一度目")},
                   [](const QByteArray &) {});
    QTRY_COMPARE(before.notified.size(), 1);

    QVERIFY(m_bus->restart());
    QTRY_VERIFY(!first->bus.isConnected());
    StandInServer after({QStringLiteral("body")});
    std::unique_ptr<Connection> second = serve(after);
    QVERIFY(second);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            notifier->show({QStringLiteral("Caution"), QStringLiteral("二度目")},
                           [](const QByteArray &) {});
            return !after.notified.isEmpty();
        }(),
        10000);
    QCOMPARE(after.notified.last().body, QStringLiteral("二度目"));
    QCOMPARE(after.notified.last().replacesId, 0u); // the old bus's number means nothing here
    notifier.reset();
    second->bus.unregisterService(kService);
}

void DesktopNotifierTest::aSlowServerIsNeverWaitedFor()
{
    const std::unique_ptr<Connection> serverConnection = connect(QStringLiteral("server"));
    QDBusConnection &serverBus = serverConnection->bus;
    StandInServer server({QStringLiteral("body")});
    server.holdsCapabilities = true;
    QVERIFY(serverBus.registerObject(kPath, &server, QDBusConnection::ExportAllSlots));
    QVERIFY(serverBus.registerService(kService));

    const std::unique_ptr<Connection> client = connect(QStringLiteral("client"));
    std::unique_ptr<platform::Notifier> notifier =
        platform::makeDesktopNotifier(client->bus, kDesktopEntry);
    // The server answers on this thread: a show() that waited for it would wait until the bus
    // gave up, and the answer that comes after would find no one.
    notifier->show({QStringLiteral("Caution"), QStringLiteral("遅い")}, [](const QByteArray &) {});
    QTRY_COMPARE(server.heldCapabilityCalls(), 1);
    QVERIFY(server.notified.isEmpty()); // nothing is sent before the server has answered
    server.answerHeldCapabilities();
    QTRY_COMPARE(server.notified.size(), 1);
    QCOMPARE(server.notified[0].body, QStringLiteral("遅い"));
    notifier.reset();
    serverBus.unregisterService(kService);
}

// Whatever client sent before this returns has reached the server and been handled: the
// server handles its calls in the order they came.
static bool handledSoFar(QDBusConnection &client)
{
    const QDBusPendingCall ping = client.asyncCall(QDBusMessage::createMethodCall(
        kService, kPath, kService, QStringLiteral("GetCapabilities")));
    return QTest::qWaitFor([&ping] { return ping.isFinished(); }, 5000);
}

void DesktopNotifierTest::oneNotifyIsInFlightAtATime()
{
    const std::unique_ptr<Connection> serverConnection = connect(QStringLiteral("server"));
    QDBusConnection &serverBus = serverConnection->bus;
    StandInServer server({QStringLiteral("body")});
    QVERIFY(serverBus.registerObject(kPath, &server, QDBusConnection::ExportAllSlots));
    QVERIFY(serverBus.registerService(kService));
    server.holdsAnswers = true;
    const std::unique_ptr<Connection> client = connect(QStringLiteral("client"));
    std::unique_ptr<platform::Notifier> notifier =
        platform::makeDesktopNotifier(client->bus, kDesktopEntry);
    notifier->show({QStringLiteral("Caution"), QStringLiteral("一")}, [](const QByteArray &) {});
    QTRY_COMPARE(server.held.size(), 1);

    // Two more alerts before the server has said the first one's number: a Notify sent now
    // could not replace it, and the desktop would stack up notices.
    notifier->show({QStringLiteral("Caution"), QStringLiteral("二")}, [](const QByteArray &) {});
    notifier->show({QStringLiteral("Caution"), QStringLiteral("三")}, [](const QByteArray &) {});
    QVERIFY(handledSoFar(client->bus));
    QCOMPARE(server.notified.size(), 1);

    // Once the number comes, the latest notice replaces it, and only that one is sent.
    server.holdsAnswers = false;
    server.answerHeld(serverBus, 90);
    QTRY_COMPARE(server.notified.size(), 2);
    QCOMPARE(server.notified[1].replacesId, 90u);
    QCOMPARE(server.notified[1].body, QStringLiteral("三"));
    QVERIFY(handledSoFar(client->bus));
    QCOMPARE(server.notified.size(), 2);
    notifier.reset();
    serverBus.unregisterService(kService);
}

void DesktopNotifierTest::aBusThatWasDownAtTheFirstNoticeIsFoundLater()
{
    std::unique_ptr<platform::Notifier> notifier =
        platform::makeDesktopNotifierAt(m_bus->socketAddress(), kDesktopEntry);
    m_bus->stop();
    // A day of alerts while the bus is down asks nothing of it: a call there may never be
    // answered (Qt 6.8), and what waits for its answer would pile up, one per alert.
    for (int i = 0; i < 50; ++i) {
        notifier->show({QStringLiteral("Caution"), QStringLiteral("バスなし")},
                       [](const QByteArray &) {});
        notifier->withdraw();
    }
    const auto *object = dynamic_cast<const QObject *>(notifier.get());
    QVERIFY(object);
    QCOMPARE(object->findChildren<QDBusPendingCallWatcher *>().size(), 0);

    QVERIFY(m_bus->start());
    const std::unique_ptr<Connection> serverConnection = connect(QStringLiteral("server"));
    StandInServer server({QStringLiteral("body")});
    QVERIFY(serverConnection->bus.registerObject(kPath, &server, QDBusConnection::ExportAllSlots));
    QVERIFY(serverConnection->bus.registerService(kService));
    notifier->show({QStringLiteral("Caution"), QStringLiteral("バスあり")},
                   [](const QByteArray &) {});
    QTRY_COMPARE(server.notified.size(), 1);
    QCOMPARE(server.notified[0].body, QStringLiteral("バスあり"));
    notifier.reset();
    serverConnection->bus.unregisterService(kService);
}

void DesktopNotifierTest::aRestartedServerKeepsItsOwnNotices()
{
    const std::unique_ptr<Connection> client = connect(QStringLiteral("client"));
    std::unique_ptr<platform::Notifier> notifier =
        platform::makeDesktopNotifier(client->bus, kDesktopEntry);
    const std::unique_ptr<Connection> firstConnection = connect(QStringLiteral("server"));
    StandInServer first({QStringLiteral("body")});
    QVERIFY(firstConnection->bus.registerObject(kPath, &first, QDBusConnection::ExportAllSlots));
    QVERIFY(firstConnection->bus.registerService(kService));
    notifier->show({QStringLiteral("Caution"), QStringLiteral("一度目")},
                   [](const QByteArray &) {});
    QTRY_COMPARE(first.notified.size(), 1); // number 41 on the first server

    // The server restarts, and the new one's 41 is another program's notice.
    QVERIFY(firstConnection->bus.unregisterService(kService));
    const std::unique_ptr<Connection> secondConnection = connect(QStringLiteral("server"));
    StandInServer second({QStringLiteral("body")}, 42);
    QVERIFY(secondConnection->bus.registerObject(kPath, &second, QDBusConnection::ExportAllSlots));
    QVERIFY(secondConnection->bus.registerService(kService));

    // The alert still stands: its notice comes up on the new server as a new one.
    QTRY_COMPARE(second.notified.size(), 1);
    QCOMPARE(second.notified[0].replacesId, 0u);
    QCOMPARE(second.notified[0].body, QStringLiteral("一度目"));
    notifier->show({QStringLiteral("Caution"), QStringLiteral("二度目")},
                   [](const QByteArray &) {});
    QTRY_COMPARE(second.notified.size(), 2);
    QCOMPARE(second.notified[1].replacesId, 42u);
    notifier->withdraw();
    QTRY_COMPARE(second.closed, QList<uint>{42u});
    QVERIFY(first.closed.isEmpty());
    notifier.reset();
    secondConnection->bus.unregisterService(kService);
}

void DesktopNotifierTest::aGoneServersLateAnswerIsNotTaken()
{
    const std::unique_ptr<Connection> client = connect(QStringLiteral("client"));
    std::unique_ptr<platform::Notifier> notifier =
        platform::makeDesktopNotifier(client->bus, kDesktopEntry);
    const std::unique_ptr<Connection> firstConnection = connect(QStringLiteral("server"));
    StandInServer first({QStringLiteral("body")});
    first.holdsAnswers = true; // stalled, then gone from the name
    QVERIFY(firstConnection->bus.registerObject(kPath, &first, QDBusConnection::ExportAllSlots));
    QVERIFY(firstConnection->bus.registerService(kService));
    notifier->show({QStringLiteral("Caution"), QStringLiteral("ログ")}, [](const QByteArray &) {});
    QTRY_COMPARE(first.held.size(), 1);
    QVERIFY(firstConnection->bus.unregisterService(kService));

    const std::unique_ptr<Connection> secondConnection = connect(QStringLiteral("server"));
    StandInServer second({QStringLiteral("body")}, 60);
    QVERIFY(secondConnection->bus.registerObject(kPath, &second, QDBusConnection::ExportAllSlots));
    QVERIFY(secondConnection->bus.registerService(kService));
    QTRY_COMPARE(second.notified.size(), 1); // number 60 there

    // The old server answers at last, with a number that means nothing on the new one.
    first.answerHeld(firstConnection->bus, 61);
    QVERIFY(handledSoFar(client->bus));
    notifier->show({QStringLiteral("Caution"), QStringLiteral("二度目")},
                   [](const QByteArray &) {});
    QTRY_COMPARE(second.notified.size(), 2);
    QCOMPARE(second.notified[1].replacesId, 60u);
    notifier->withdraw();
    QTRY_COMPARE(second.closed, QList<uint>{60u});
    notifier.reset();
    secondConnection->bus.unregisterService(kService);
}

void DesktopNotifierTest::theEndTakesDownANoticeStillBeingShown_data()
{
    QTest::addColumn<int>("answersAfter");
    QTest::addColumn<bool>("takenDown");
    QTest::newRow("number within the wait: taken down") << 50 << true;
    QTest::newRow("number after the wait: the end does not wait for it") << 3000 << false;
}

void DesktopNotifierTest::theEndTakesDownANoticeStillBeingShown()
{
    QFETCH(int, answersAfter);
    QFETCH(bool, takenDown);
    // The server runs on a thread of its own, as in a process of its own: it answers while
    // the notifier's end waits.
    QThread serverThread;
    const std::unique_ptr<Connection> serverConnection = connect(QStringLiteral("server"));
    auto *server = new StandInServer({QStringLiteral("body")});
    server->answersAfter = answersAfter;
    server->moveToThread(&serverThread);
    QObject::connect(&serverThread, &QThread::finished, server, &QObject::deleteLater);
    serverThread.start();
    QVERIFY(serverConnection->bus.registerObject(kPath, server, QDBusConnection::ExportAllSlots));
    QVERIFY(serverConnection->bus.registerService(kService));

    const std::unique_ptr<Connection> client = connect(QStringLiteral("client"));
    std::unique_ptr<platform::Notifier> notifier =
        platform::makeDesktopNotifier(client->bus, kDesktopEntry);
    notifier->show({QStringLiteral("Caution"), QStringLiteral("終わり")},
                   [](const QByteArray &) {});
    QTRY_COMPARE(server->notifyCalls.load(), 1);
    QElapsedTimer ending;
    ending.start();
    notifier.reset(); // the program ends
    const qint64 endedIn = ending.elapsed();

    serverConnection->bus.unregisterService(kService);
    serverConnection->bus.unregisterObject(kPath);
    QList<uint> closed;
    QMetaObject::invokeMethod(
        server, [server, &closed] { closed = server->closed; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    QCOMPARE(closed, takenDown ? QList<uint>{41u} : QList<uint>{});
    QVERIFY2(endedIn < 1000, qPrintable(QStringLiteral("the end took %1 ms").arg(endedIn)));
}

QTEST_GUILESS_MAIN(DesktopNotifierTest)
#include "tst_desktop_notifier.moc"
