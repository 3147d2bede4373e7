#include "platform/linux/kernel/NetworkConfigText.h"

#include <QDateTime>
#include <QList>

namespace platform {

QStringList parseResolvConf(QByteArrayView text)
{
    QStringList servers;
    for (const QByteArrayView rawLine : QByteArray(text.data(), text.size()).split('\n')) {
        const QByteArray line = rawLine.trimmed().toByteArray();
        if (!line.startsWith("nameserver"))
            continue;
        QByteArray rest = line.mid(10);
        if (rest.isEmpty() || (rest[0] != ' ' && rest[0] != '\t'))
            continue;
        rest = rest.trimmed();
        const qsizetype end = rest.indexOf(' ');
        const QByteArray address = end < 0 ? rest : rest.first(end);
        if (!address.isEmpty() && address[0] != '#' && address[0] != ';')
            servers << QString::fromLatin1(address);
    }
    return servers;
}

bool onlyLocalStubs(const QStringList &servers)
{
    if (servers.isEmpty())
        return false;
    for (const QString &s : servers)
        if (s != QLatin1String("127.0.0.53") && s != QLatin1String("127.0.0.54"))
            return false;
    return true;
}

namespace {

// "3 2024/01/10 22:45:12" (weekday, UTC date and time), "epoch 1704926712" or "never".
// Returns 0 for never, -1 for text it cannot read.
std::int64_t leaseTime(const QString &value)
{
    const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() == 1 && parts[0] == QLatin1String("never"))
        return 0;
    if (parts.size() == 2 && parts[0] == QLatin1String("epoch")) {
        bool ok = false;
        const qint64 seconds = parts[1].toLongLong(&ok);
        return ok ? seconds : -1;
    }
    if (parts.size() == 3) {
        QDateTime t = QDateTime::fromString(parts[1] + QLatin1Char(' ') + parts[2], QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        if (!t.isValid())
            return -1;
        t.setTimeSpec(Qt::UTC);
        return t.toSecsSinceEpoch();
    }
    return -1;
}

QString unquoted(QString s)
{
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2);
    return s;
}

} // namespace

std::optional<DhcpLease> parseDhclientLeases(QByteArrayView text, const QString &interfaceName)
{
    std::optional<DhcpLease> found;
    int depth = 0;
    bool inLease = false;
    QString interface, server, address;
    std::int64_t lifetime = -1, expires = -1;
    QString statement;
    bool quoted = false;  // inside "...", where ; { } and # are text
    bool escaped = false; // the character after a backslash inside quotes (\" is no end)
    bool comment = false; // from # to the end of the line

    const auto finishStatement = [&] {
        const QString s = statement.simplified();
        statement.clear();
        if (!inLease || depth != 1 || s.isEmpty())
            return;
        if (s.startsWith(QLatin1String("interface ")))
            interface = unquoted(s.mid(10));
        else if (s.startsWith(QLatin1String("fixed-address ")))
            address = s.mid(14);
        else if (s.startsWith(QLatin1String("option dhcp-server-identifier ")))
            server = s.mid(30);
        else if (s.startsWith(QLatin1String("option dhcp-lease-time "))) {
            bool ok = false;
            lifetime = s.mid(23).toLongLong(&ok);
            if (!ok)
                lifetime = -1;
        } else if (s.startsWith(QLatin1String("expire ")))
            expires = leaseTime(s.mid(7));
    };

    for (const char c : text) {
        if (comment) {
            if (c == '\n') {
                comment = false;
                statement += QLatin1Char(' ');
            }
            continue;
        }
        if (quoted) {
            statement += QLatin1Char(c);
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"') {
            quoted = true;
            statement += QLatin1Char(c);
        } else if (c == '#') {
            comment = true;
        } else if (c == ';') {
            finishStatement();
        } else if (c == '{') {
            const QString head = statement.simplified();
            statement.clear();
            if (depth == 0 && head == QLatin1String("lease")) {
                inLease = true;
                interface.clear();
                server.clear();
                address.clear();
                lifetime = expires = -1;
            }
            ++depth;
        } else if (c == '}') {
            finishStatement();
            if (depth > 0 && --depth == 0 && inLease) {
                inLease = false;
                if (interface == interfaceName) {
                    DhcpLease lease;
                    lease.server = server;
                    lease.address = address;
                    lease.expires = expires > 0 ? expires : 0;
                    lease.obtained = expires > 0 && lifetime >= 0 ? expires - lifetime : 0;
                    found = lease;
                }
            }
        } else if (c == '\n') {
            statement += QLatin1Char(' ');
        } else {
            statement += QLatin1Char(c);
        }
    }
    return found;
}

std::optional<DhcpLease> leaseFromNetworkManagerOptions(const QHash<QString, QString> &options)
{
    DhcpLease lease;
    lease.address = options.value(QStringLiteral("ip_address")).trimmed();
    if (lease.address.isEmpty())
        return std::nullopt;
    lease.server = options.value(QStringLiteral("dhcp_server_identifier")).trimmed();
    bool expiryOk = false, lifetimeOk = false;
    const qint64 expiry = options.value(QStringLiteral("expiry")).toLongLong(&expiryOk);
    const qint64 lifetime = options.value(QStringLiteral("dhcp_lease_time")).toLongLong(&lifetimeOk);
    if (expiryOk && expiry > 0) {
        lease.expires = expiry;
        lease.obtained = lifetimeOk && lifetime >= 0 ? expiry - lifetime : 0;
    }
    return lease;
}

bool leaseIsCurrent(const DhcpLease &lease, const QStringList &currentAddresses, std::int64_t now)
{
    return currentAddresses.contains(lease.address) && (lease.expires == 0 || lease.expires > now);
}

} // namespace platform
