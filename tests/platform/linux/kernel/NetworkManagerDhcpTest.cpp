#include "platform/linux/kernel/NetworkManagerDhcp.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QThread>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using platform::NetworkManagerDhcp;

// A stand-in of NetworkManager's objects on a private bus: eth0 has a lease, lo is a device
// without DHCP, anything else is no device.
class FakeManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
public Q_SLOTS:
    QDBusObjectPath GetDeviceByIpIface(const QString &name)
    {
        if (name == QLatin1String("eth0"))
            return QDBusObjectPath(QStringLiteral("/org/freedesktop/NetworkManager/Devices/2"));
        if (name == QLatin1String("lo"))
            return QDBusObjectPath(QStringLiteral("/org/freedesktop/NetworkManager/Devices/1"));
        sendErrorReply(QStringLiteral("org.freedesktop.NetworkManager.UnknownDevice"), QStringLiteral("No such device"));
        return {};
    }
};

class FakeDevice : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Device")
    Q_PROPERTY(QDBusObjectPath Dhcp4Config READ dhcp4Config)
public:
    explicit FakeDevice(QString config) : m_config(std::move(config)) {}
    QDBusObjectPath dhcp4Config() const { return QDBusObjectPath(m_config); }

private:
    QString m_config;
};

class FakeDhcp4Config : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.DHCP4Config")
    Q_PROPERTY(QVariantMap Options READ options)
public:
    QVariantMap options() const
    {
        return {{"ip_address", "192.0.2.10"}, {"dhcp_server_identifier", "192.0.2.67"},
                {"dhcp_lease_time", "7200"}, {"expiry", "1704970800"}};
    }
};

namespace {

// A bus daemon of the test's own, in a temporary folder: the machine's buses are never asked.
class PrivateBus {
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !m_dir.isValid())
            return;
        address = QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("bus"));
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                                QStringLiteral("--address=") + address, QStringLiteral("--print-address")});
        // Ready once it prints the address it listens on.
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(5000))
            address.clear();
    }
    ~PrivateBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    QString address;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
};

// Serves the stand-in on a thread of its own: the client's calls block the test's thread.
class ManagerThread : public QThread {
public:
    ManagerThread(QString address, bool claimName) : m_address(std::move(address)), m_claimName(claimName) {}
    ~ManagerThread() override
    {
        quit();
        wait();
    }
    bool ready() const { return m_ready; }

protected:
    void run() override
    {
        {
            QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("fake-manager"));
            FakeManager manager;
            FakeDevice withLease(QStringLiteral("/org/freedesktop/NetworkManager/DHCP4Config/7"));
            FakeDevice withoutDhcp(QStringLiteral("/"));
            FakeDhcp4Config config;
            const auto options = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties;
            m_ready = bus.isConnected() && bus.registerObject(QStringLiteral("/org/freedesktop/NetworkManager"), &manager, options)
                      && bus.registerObject(QStringLiteral("/org/freedesktop/NetworkManager/Devices/2"), &withLease, options)
                      && bus.registerObject(QStringLiteral("/org/freedesktop/NetworkManager/Devices/1"), &withoutDhcp, options)
                      && bus.registerObject(QStringLiteral("/org/freedesktop/NetworkManager/DHCP4Config/7"), &config, options)
                      && (!m_claimName || bus.registerService(QStringLiteral("org.freedesktop.NetworkManager")));
            m_started.release();
            exec();
            bus.unregisterService(QStringLiteral("org.freedesktop.NetworkManager"));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-manager"));
    }

public:
    void startAndWait()
    {
        start();
        m_started.acquire();
    }

private:
    QString m_address;
    bool m_claimName;
    std::atomic<bool> m_ready = false;
    QSemaphore m_started;
};

class NetworkManagerDhcpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (bus.address.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup.sh installs it)";
    }
    // The stand-in's objects on the bus; with `claimName` it also owns NetworkManager's name.
    void serve(bool claimName)
    {
        manager = std::make_unique<ManagerThread>(bus.address, claimName);
        manager->startAndWait();
        ASSERT_TRUE(manager->ready());
    }
    // Each test's own bus: a connection's name is reused only within the test.
    QDBusConnection client() const { return QDBusConnection::connectToBus(bus.address, QStringLiteral("client")); }
    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("client")); }

    PrivateBus bus;
    std::unique_ptr<ManagerThread> manager;
};

TEST_F(NetworkManagerDhcpTest, ReadsTheOptionsOfTheDevicesLeaseOverTheBus)
{
    serve(true);
    NetworkManagerDhcp dhcp(client());
    const QHash<QString, QString> options = dhcp.dhcp4Options(QStringLiteral("eth0"));
    EXPECT_EQ(options.value("ip_address"), QStringLiteral("192.0.2.10"));
    EXPECT_EQ(options.value("dhcp_server_identifier"), QStringLiteral("192.0.2.67"));
    EXPECT_EQ(options.value("expiry"), QStringLiteral("1704970800"));
    EXPECT_TRUE(dhcp.dhcp4Options(QStringLiteral("lo")).isEmpty()) << "a device without DHCP";
    EXPECT_TRUE(dhcp.dhcp4Options(QStringLiteral("wlan9")).isEmpty()) << "no such device";
}

TEST_F(NetworkManagerDhcpTest, ABusWithoutTheManagerGivesNothing)
{
    serve(false); // the objects are there, but nobody owns the manager's name
    EXPECT_TRUE(NetworkManagerDhcp(client()).dhcp4Options(QStringLiteral("eth0")).isEmpty());
    EXPECT_TRUE(NetworkManagerDhcp(QDBusConnection(QStringLiteral("never-connected"))).dhcp4Options("eth0").isEmpty());
}

} // namespace

#include "NetworkManagerDhcpTest.moc"
