#include "monitor/info/NetstatList.h"
#include "platform/IpAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(NetstatList, StateNamesCoverOneToTwelveOnly)
{
    const std::pair<int, const char *> cases[] = {
        {1, "CLOSED"},     {2, "LISTEN"},  {3, "SYN_SENT"},   {4, "SYN_RCVD"},   {5, "ESTAB"},
        {6, "FIN_WAIT1"},  {7, "FIN_WAIT2"}, {8, "CLOSE_WAIT"}, {9, "CLOSING"},  {10, "LAST_ACK"},
        {11, "TIME_WAIT"}, {12, "DELETE_TCB"}, {0, ""},       {13, ""},          {-1, ""}};
    for (const auto &[state, name] : cases)
        EXPECT_EQ(info::TcpStateName(state), QString::fromLatin1(name)) << state;
}

TEST(NetstatList, AddressesAreDottedFromHostOrder)
{
    EXPECT_EQ(platform::IpAddress(std::uint32_t(0x7F000001)).toString(), "127.0.0.1");
    EXPECT_EQ(platform::IpAddress(std::uint32_t(0)).toString(), "0.0.0.0");
    EXPECT_EQ(platform::IpAddress(std::uint32_t(0xC0A800FF)).toString(), "192.168.0.255");
}

TEST(NetstatList, PositionsHaveAtLeastTwoDigits)
{
    std::vector<info::NetstatRow> rows(100, info::NetstatRow{"1.2.3.4", "", "80", "0.0.0.0", "", "0", "LISTEN"});
    const QStringList lines = info::netstatSaveLines("status", rows);
    ASSERT_EQ(lines.size(), 4 + 8 * 100);
    EXPECT_EQ(lines[2], "Total Connections: 100");
    EXPECT_EQ(lines[4], "Connection: 01\tStatus: LISTEN");
    EXPECT_EQ(lines[4 + 8 * 9], "Connection: 10\tStatus: LISTEN");
    EXPECT_EQ(lines[4 + 8 * 99], "Connection: 100\tStatus: LISTEN");
    EXPECT_EQ(info::netstatSaveLines("status", {}), (QStringList{"status", "", "Total Connections: 0", ""}));
}

} // namespace
