// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The desktop's notifications as the program speaks them, on a private bus of the test's own
// with a stand-in notification server.
#include "platform/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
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

// Answers as a desktop's notification server does and keeps what it was sent.
class StandInServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit StandInServer(QStringList capabilities) : m_capabilities(std::move(capabilities)) {}

    QList<Received> notified;
    QList<uint> closed;
    // While set, the capabilities are told only by answerHeld(), as a busy server answers late.
    bool holdCapabilities = false;
    qsizetype heldCalls() const { return m_held.size(); }
    void answerHeld()
    {
        for (auto &[bus, call] : m_held)
            bus.send(call.createReply(m_capabilities));
        m_held.clear();
    }

public slots:
    QStringList GetCapabilities()
    {
        if (holdCapabilities) {
            setDelayedReply(true);
            m_held.append({connection(), message()});
        }
        return m_capabilities;
    }
    uint Notify(const QString &appName, uint replacesId, const QString &icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout)
    {
        notified.append({appName, replacesId, icon, summary, body, actions, hints, timeout});
        return replacesId != 0 ? replacesId : ++m_lastId;
    }
    void CloseNotification(uint id) { closed.append(id); }

private:
    QStringList m_capabilities;
    uint m_lastId = 40;
    QList<std::pair<QDBusConnection, QDBusMessage>> m_held;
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

// A bus daemon of the test's own, which starts no service of the machine's.
class PrivateBus
{
public:
    PrivateBus()
    {
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the bus configuration");
        file.write(QStringLiteral("<busconfig><type>session</type>"
                                  "<listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                                  "<policy context=\"default\"><allow send_destination=\"*\"/>"
                                  "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy>"
                                  "</busconfig>")
                       .arg(m_dir.path())
                       .toUtf8());
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(10000))
            address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }
    QString address;

private:
    QTemporaryDir m_dir;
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
    void aSlowServerIsNeverWaitedFor();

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
    notifier->show({QStringLiteral("Caution"), body}, [&picked] { ++picked; });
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
    notifier->show({QStringLiteral("Caution"), QStringLiteral("二度目")}, [&picked] { ++picked; });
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
    notifier->show({QStringLiteral("Caution"), body}, [] {});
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
    notifier->show({QStringLiteral("Caution"), QStringLiteral("ログ")}, [] {});
    notifier->withdraw();
    notifier->show({QStringLiteral("Caution"), QStringLiteral("ログ")}, [] {});
    // A server that comes later gets the next notice.
    const std::unique_ptr<Connection> serverConnection = connect(QStringLiteral("server"));
    QDBusConnection &serverBus = serverConnection->bus;
    StandInServer server({QStringLiteral("body")});
    QVERIFY(serverBus.registerObject(kPath, &server, QDBusConnection::ExportAllSlots));
    QVERIFY(serverBus.registerService(kService));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            notifier->show({QStringLiteral("Caution"), QStringLiteral("後から")}, [] {});
            return !server.notified.isEmpty();
        }(),
        5000);
    QCOMPARE(server.notified.last().body, QStringLiteral("後から"));
    serverBus.unregisterService(kService);
}

void DesktopNotifierTest::aSlowServerIsNeverWaitedFor()
{
    const std::unique_ptr<Connection> serverConnection = connect(QStringLiteral("server"));
    QDBusConnection &serverBus = serverConnection->bus;
    StandInServer server({QStringLiteral("body")});
    server.holdCapabilities = true;
    QVERIFY(serverBus.registerObject(kPath, &server, QDBusConnection::ExportAllSlots));
    QVERIFY(serverBus.registerService(kService));

    const std::unique_ptr<Connection> client = connect(QStringLiteral("client"));
    std::unique_ptr<platform::Notifier> notifier =
        platform::makeDesktopNotifier(client->bus, kDesktopEntry);
    // The server answers on this thread: a show() that waited for it would wait until the bus
    // gave up, and the answer that comes after would find no one.
    notifier->show({QStringLiteral("Caution"), QStringLiteral("遅い")}, [] {});
    QTRY_COMPARE(server.heldCalls(), 1);
    QVERIFY(server.notified.isEmpty()); // nothing is sent before the server has answered
    server.answerHeld();
    QTRY_COMPARE(server.notified.size(), 1);
    QCOMPARE(server.notified[0].body, QStringLiteral("遅い"));
    notifier.reset();
    serverBus.unregisterService(kService);
}

QTEST_GUILESS_MAIN(DesktopNotifierTest)
#include "tst_desktop_notifier.moc"
