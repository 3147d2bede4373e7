#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <arpa/inet.h>
#include <net/if.h>

#include <array>
#include <compare>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace platform {

// An IPv4 or IPv6 address as a value: comparable, hashable, printable. IPv4 addresses are held in
// their IPv6-mapped form (::ffff:a.b.c.d), so an IPv4-mapped IPv6 address read from a dual-stack
// socket is the same value as the IPv4 address, and is shown as one. A link-local IPv6 address
// keeps the scope (interface index) it is only meaningful with.
class IpAddress {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // 0.0.0.0.
    constexpr IpAddress() = default;
    // An IPv4 address in host byte order: what the suite's IPv4 numbers have always been.
    constexpr IpAddress(std::uint32_t ipv4)
        : m_bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, std::uint8_t(ipv4 >> 24), std::uint8_t(ipv4 >> 16),
                  std::uint8_t(ipv4 >> 8), std::uint8_t(ipv4)}
    {
    }
    // The 16 bytes of an IPv6 address in network order; a mapped one becomes the IPv4 address.
    // The scope is kept for a link-local address only: elsewhere it names nothing.
    static IpAddress fromV6(const Bytes &bytes, std::uint32_t scopeId = 0)
    {
        IpAddress a;
        a.m_bytes = bytes;
        a.m_scope = a.isLinkLocal() ? scopeId : 0;
        return a;
    }
    static IpAddress fromV6(const void *sixteenBytes, std::uint32_t scopeId = 0)
    {
        Bytes b;
        std::memcpy(b.data(), sixteenBytes, b.size());
        return fromV6(b, scopeId);
    }
    static IpAddress anyV6() { return fromV6(Bytes{}); }

    // A strict dotted quad ("10.0.0.1") or an IPv6 address in any standard text form, with an
    // optional "%scope" (an interface name or index) and optionally inside brackets ("[::1]").
    // Anything else, host names included, is no address.
    static std::optional<IpAddress> fromText(QStringView text)
    {
        QString t = text.toString();
        if (t.size() > 2 && t.front() == QLatin1Char('[') && t.back() == QLatin1Char(']'))
            t = t.mid(1, t.size() - 2);
        if (!t.contains(QLatin1Char(':')))
            return dottedQuad(t);
        if (t.size() > 64 + IF_NAMESIZE)
            return std::nullopt;
        std::uint32_t scope = 0;
        if (const qsizetype percent = t.indexOf(QLatin1Char('%')); percent >= 0) {
            const QString zone = t.mid(percent + 1);
            t.truncate(percent);
            bool numeric = false;
            scope = zone.toUInt(&numeric, 10);
            if (!numeric || !zone.front().isDigit())
                scope = zone.isEmpty() ? 0 : ::if_nametoindex(zone.toLocal8Bit().constData());
            if (scope == 0)
                return std::nullopt;
        }
        Bytes b;
        if (::inet_pton(AF_INET6, t.toLatin1().constData(), b.data()) != 1 || t.contains(QChar(0)))
            return std::nullopt;
        return fromV6(b, scope);
    }

    bool isV4() const
    {
        static constexpr std::uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        return std::memcmp(m_bytes.data(), mapped, sizeof mapped) == 0;
    }
    bool isV6() const { return !isV4(); }
    // AF_INET or AF_INET6.
    int family() const { return isV4() ? AF_INET : AF_INET6; }
    // The IPv4 address in host byte order; 0 for an IPv6 address.
    std::uint32_t v4() const
    {
        if (!isV4())
            return 0;
        return std::uint32_t(m_bytes[12]) << 24 | std::uint32_t(m_bytes[13]) << 16 | std::uint32_t(m_bytes[14]) << 8 |
               m_bytes[15];
    }
    // The IPv6 form (IPv4 addresses mapped), network order.
    const Bytes &bytes() const { return m_bytes; }
    std::uint32_t scopeId() const { return m_scope; }
    // fe80::/10, or a link-local multicast group (ff02::/16).
    bool isLinkLocal() const
    {
        return (m_bytes[0] == 0xfe && (m_bytes[1] & 0xc0) == 0x80) || (m_bytes[0] == 0xff && (m_bytes[1] & 0x0f) == 2);
    }
    // 0.0.0.0 or ::.
    bool isUnspecified() const { return isV4() ? v4() == 0 : m_bytes == Bytes{}; }

    // Dotted quad, or the RFC 5952 form ("2001:db8::1", "fe80::1%eth0").
    QString toString() const
    {
        if (isV4()) {
            const std::uint32_t a = v4();
            return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xff).arg((a >> 8) & 0xff).arg(a & 0xff);
        }
        // RFC 5952: lower-case hex without leading zeros; the longest run of two or more zero
        // groups (the first of equal ones) shortened to "::".
        std::uint16_t groups[8];
        for (int i = 0; i < 8; ++i)
            groups[i] = std::uint16_t(m_bytes[2 * i] << 8 | m_bytes[2 * i + 1]);
        int runStart = -1, runLength = 0;
        for (int i = 0; i < 8;) {
            int j = i;
            while (j < 8 && groups[j] == 0)
                ++j;
            if (j - i > runLength && j - i >= 2) {
                runStart = i;
                runLength = j - i;
            }
            i = j == i ? i + 1 : j;
        }
        QString out;
        for (int i = 0; i < 8; ++i) {
            if (i == runStart) {
                out += QStringLiteral("::");
                i += runLength - 1;
                continue;
            }
            if (!out.isEmpty() && !out.endsWith(QLatin1Char(':')))
                out += QLatin1Char(':');
            out += QString::number(groups[i], 16);
        }
        if (m_scope != 0) {
            char name[IF_NAMESIZE] = {};
            out += QLatin1Char('%') + (::if_indextoname(m_scope, name) ? QString::fromLocal8Bit(name)
                                                                       : QString::number(m_scope));
        }
        return out;
    }

    // Readable in test failure messages (found by GoogleTest through the argument's namespace).
    friend void PrintTo(const IpAddress &a, std::ostream *os) { *os << a.toString().toStdString(); }

    friend bool operator==(const IpAddress &, const IpAddress &) = default;
    friend auto operator<=>(const IpAddress &, const IpAddress &) = default;

private:
    static std::optional<IpAddress> dottedQuad(const QString &text)
    {
        const QStringList parts = text.split(QLatin1Char('.'));
        if (parts.size() != 4)
            return std::nullopt;
        std::uint32_t address = 0;
        for (const QString &part : parts) {
            bool ok = false;
            const uint byte = part.toUInt(&ok, 10);
            // toUInt takes signs and spaces; an address part is one to three digits.
            if (!ok || part.isEmpty() || part.size() > 3 || !part.front().isDigit() || !part.back().isDigit() ||
                byte > 255)
                return std::nullopt;
            address = (address << 8) | byte;
        }
        return IpAddress(address);
    }

    Bytes m_bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0};
    std::uint32_t m_scope = 0;
};

inline size_t qHash(const IpAddress &a, size_t seed = 0)
{
    return qHashBits(a.bytes().data(), a.bytes().size(), seed) ^ a.scopeId();
}

} // namespace platform

template <>
struct std::hash<platform::IpAddress> {
    size_t operator()(const platform::IpAddress &a) const noexcept { return platform::qHash(a, 0); }
};
