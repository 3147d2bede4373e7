#include "platform/IpAddress.h"

#include <QHash>

#include <gtest/gtest.h>

#include <net/if.h>

using platform::IpAddress;

TEST(IpAddress, TextFormsReadAndWriteBackInTheirStandardForm)
{
    struct Case { const char *in; const char *out; bool v4; };
    const Case cases[] = {
        {"10.0.0.1", "10.0.0.1", true},
        {"0.0.0.0", "0.0.0.0", true},
        {"255.255.255.255", "255.255.255.255", true},
        {"::1", "::1", false},
        {"::", "::", false},
        {"[::1]", "::1", false},
        {"2001:DB8:0:0:0:0:0:1", "2001:db8::1", false},           // lower case, longest zero run
        {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1", false},     // the first of equal runs
        {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1", false},  // a lone zero group stays
        {"2001:0db8::0001", "2001:db8::1", false},                // no leading zeros
        {"::1.2.3.4", "::102:304", false},                        // no dotted tail but for mapped
        {"::ffff:192.0.2.7", "192.0.2.7", true},                  // mapped: the IPv4 address
        {"::FFFF:c000:0207", "192.0.2.7", true},
        {"fe80::1%1", "fe80::1%lo", false},                       // scope by index, shown by name
    };
    for (const Case &c : cases) {
        const auto a = IpAddress::fromText(QString::fromLatin1(c.in));
        ASSERT_TRUE(a) << c.in;
        EXPECT_EQ(a->toString(), QString::fromLatin1(c.out)) << c.in;
        EXPECT_EQ(a->isV4(), c.v4) << c.in;
    }
}

TEST(IpAddress, AnythingButAnAddressIsRefused)
{
    const char *refused[] = {"", "10.0.0", "10.0.0.1.2", "256.0.0.1", "1.2.3.-4", " 1.2.3.4", "1.2.3.4 ",
                             "host.example", ":::", "1::2::3", "2001:db8::g", "[::1", "fe80::1%",
                             "fe80::1%no-such-interface", "12345::", "::1%0"};
    for (const char *text : refused)
        EXPECT_FALSE(IpAddress::fromText(QString::fromLatin1(text))) << '"' << text << '"';
    EXPECT_FALSE(IpAddress::fromText(QStringLiteral("::1") + QChar(0)));
}

TEST(IpAddress, MappedAndPlainIpv4AreOneValueAndScopeOnlyCountsWhereItMeansSomething)
{
    const IpAddress plain(0xC0000207);
    const IpAddress mapped = *IpAddress::fromText(u"::ffff:192.0.2.7");
    EXPECT_EQ(plain, mapped);
    EXPECT_EQ(qHash(plain), qHash(mapped));
    EXPECT_EQ(mapped.v4(), 0xC0000207u);
    EXPECT_EQ(mapped.family(), AF_INET);

    IpAddress::Bytes global{0x20, 0x01, 0x0d, 0xb8};
    global[15] = 1;
    EXPECT_EQ(IpAddress::fromV6(global, 7), IpAddress::fromV6(global)) << "no scope for a global address";
    IpAddress::Bytes linkLocal{0xfe, 0x80};
    linkLocal[15] = 1;
    EXPECT_NE(IpAddress::fromV6(linkLocal, 1), IpAddress::fromV6(linkLocal, 2));
    EXPECT_EQ(IpAddress::fromV6(linkLocal, 2).scopeId(), 2u);

    QHash<IpAddress, int> names;
    names.insert(plain, 1);
    names.insert(*IpAddress::fromText(u"::1"), 2);
    names.insert(IpAddress::anyV6(), 3);
    names.insert(IpAddress(), 4);
    EXPECT_EQ(names.size(), 4) << ":: and 0.0.0.0 are two addresses";
    EXPECT_EQ(names.value(mapped), 1);
}

TEST(IpAddress, UnknownScopeIndexIsShownAsItsNumber)
{
    IpAddress::Bytes linkLocal{0xfe, 0x80};
    linkLocal[15] = 9;
    const unsigned unused = 999999;
    ASSERT_EQ(::if_indextoname(unused, std::array<char, IF_NAMESIZE>{}.data()), nullptr);
    EXPECT_EQ(IpAddress::fromV6(linkLocal, unused).toString(), QStringLiteral("fe80::9%999999"));
    EXPECT_EQ(IpAddress::fromText(u"fe80::9%999999")->scopeId(), unused);
}
