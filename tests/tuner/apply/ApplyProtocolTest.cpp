// The settings helper's request reader: what it takes, and every way a request is refused whole.
#include "tuner/apply/ApplyProtocol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string request(const std::string &body) { return "qelvor-apply 1\n" + body + "drop-in write\nend\n"; }

TEST(ApplyRequest, ReadsEveryKindOfLineAndWritesTheSameTextBack)
{
    const std::string text = "qelvor-apply 1\n"
                             "set net.ipv4.tcp_rmem 4096 742520 6291456\n"
                             "set net.ipv4.ip_default_ttl 128\n"
                             "set net.ipv6.conf.all.hop_limit 128\n"
                             "set net.ipv6.conf.eth0.hop_limit 128\n"
                             "set net.ipv4.ip_no_pmtu_disc 0\n"
                             "set net.ipv4.tcp_sack 1\n"
                             "set net.ipv4.tcp_retries2 15\n"
                             "mtu eth0 1500\n"
                             "mtu wlp2s0 576\n"
                             "drop-in write\n"
                             "end\n";
    const apply::Parsed parsed = apply::parseRequest(text);
    ASSERT_TRUE(parsed.request) << parsed.line << ' ' << parsed.reason;
    const apply::Request &r = *parsed.request;
    ASSERT_EQ(r.settings.size(), 7u);
    EXPECT_EQ(r.settings[0].values, (std::vector<long long>{4096, 742520, 6291456}));
    EXPECT_EQ(r.settings[3].link, "eth0");
    EXPECT_TRUE(r.settings[2].link.empty()) << "all is no link";
    ASSERT_EQ(r.mtus.size(), 2u);
    EXPECT_EQ(r.mtus[1].link, "wlp2s0");
    EXPECT_EQ(r.mtus[1].mtu, 576);
    EXPECT_EQ(r.mtus[1].line, 10);
    EXPECT_EQ(r.dropIn, apply::DropIn::Write);
    EXPECT_EQ(apply::formatRequest(r), text);

    const apply::Parsed remove = apply::parseRequest("qelvor-apply 1\ndrop-in remove\nend\n");
    ASSERT_TRUE(remove.request);
    EXPECT_EQ(remove.request->dropIn, apply::DropIn::Remove);
}

struct Refused {
    const char *what;
    std::string text;
    int line;
    const char *reason;
};

TEST(ApplyRequest, RefusesMalformedUnknownAndOutOfRangeRequestsWhole)
{
    const std::string links = [] {
        std::string body;
        for (int i = 0; i < apply::MaxLinks + 1; ++i)
            body += "mtu l" + std::to_string(i) + " 1500\n";
        return body;
    }();
    const Refused cases[] = {
        {"empty", "", 1, "no-header"},
        {"garbage", "\x7f" "ELF\x02\x01\n", 1, "malformed"},
        {"another language", "qelvor-apply 2\ndrop-in write\nend\n", 1, "no-header"},
        {"no end", "qelvor-apply 1\ndrop-in write\n", 3, "no-end"},
        {"no drop-in line", "qelvor-apply 1\nend\n", 2, "no-drop-in"},
        {"last line unterminated", "qelvor-apply 1\ndrop-in write\nend", 3, "no-newline"},
        {"after end", request("") + "set net.ipv4.tcp_sack 1\n", 4, "after-end"},
        {"unknown command", request("reboot now\n"), 2, "unknown-command"},
        {"unknown setting", request("set net.core.rmem_max 1\n"), 2, "unknown-setting"},
        {"a path in a per-link key", request("set net.ipv6.conf.../../../x.hop_limit 1\n"), 2, "unknown-setting"},
        {"a dotted link in a per-link key", request("set net.ipv6.conf.eth0.5.hop_limit 1\n"), 2, "unknown-setting"},
        {"too few numbers", request("set net.ipv4.tcp_rmem 4096 8192\n"), 2, "malformed"},
        {"too many numbers", request("set net.ipv4.tcp_sack 1 1\n"), 2, "malformed"},
        {"a sign", request("set net.ipv4.ip_default_ttl -1\n"), 2, "malformed"},
        {"a TTL of 0", request("set net.ipv4.ip_default_ttl 0\n"), 2, "out-of-range"},
        {"a TTL of 256", request("set net.ipv4.ip_default_ttl 256\n"), 2, "out-of-range"},
        {"a huge number", request("set net.ipv4.tcp_retries2 99999999999999999999\n"), 2, "malformed"},
        {"a buffer over INT_MAX", request("set net.ipv4.tcp_rmem 1 2147483648 3\n"), 2, "out-of-range"},
        {"SACK of 2", request("set net.ipv4.tcp_sack 2\n"), 2, "out-of-range"},
        {"an MTU below 68", request("mtu eth0 67\n"), 2, "out-of-range"},
        {"an MTU above 65535", request("mtu eth0 65536\n"), 2, "out-of-range"},
        {"a link with a slash", request("mtu ../etc 1500\n"), 2, "bad-link"},
        {"a link too long", request("mtu abcdefghijklmnop 1500\n"), 2, "bad-link"},
        {"two spaces", request("mtu eth0  1500\n"), 2, "malformed"},
        {"a carriage return", request("set net.ipv4.tcp_sack 1\r\n"), 2, "malformed"},
        {"a tab", request("mtu\teth0 1500\n"), 2, "malformed"},
        {"the same setting twice", request("set net.ipv4.tcp_sack 1\nset net.ipv4.tcp_sack 0\n"), 3, "duplicate"},
        {"the same link twice", request("mtu eth0 1500\nmtu eth0 1400\n"), 3, "duplicate"},
        {"two drop-in lines", "qelvor-apply 1\ndrop-in write\ndrop-in remove\nend\n", 3, "duplicate"},
        {"a drop-in elsewhere", "qelvor-apply 1\ndrop-in /tmp/x\nend\n", 2, "malformed"},
        {"an overlong line", request("mtu " + std::string(300, 'e') + " 1500\n"), 2, "too-long"},
        {"an overlong request", request(std::string(apply::MaxRequestBytes, '\n')), 0, "too-long"},
        {"too many links", request(links), apply::MaxLinks + 2, "too-many-links"},
    };
    for (const Refused &c : cases) {
        const apply::Parsed parsed = apply::parseRequest(c.text);
        EXPECT_FALSE(parsed.request) << c.what;
        EXPECT_EQ(parsed.line, c.line) << c.what;
        EXPECT_EQ(parsed.reason, c.reason) << c.what;
    }
}

TEST(ApplyAnswer, ReadsWhatTheHelperSays)
{
    const auto set = apply::parseAnswer("set net.ipv4.tcp_rmem 4096 8576 6291456 was 4096 131072 6291456");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->kind, apply::Answer::Kind::Set);
    EXPECT_EQ(set->subject, "net.ipv4.tcp_rmem");
    EXPECT_EQ(set->values, (std::vector<long long>{4096, 8576, 6291456}));
    EXPECT_EQ(set->was, (std::vector<long long>{4096, 131072, 6291456}));

    const auto refused = apply::parseAnswer("refused mtu tap0 above-maximum 65521");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, apply::Answer::Kind::Refused);
    EXPECT_EQ(refused->subject, "mtu tap0");
    EXPECT_EQ(refused->word, "above-maximum");
    EXPECT_EQ(refused->number, 65521);

    const auto invalid = apply::parseAnswer("invalid 3 unknown-link");
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->kind, apply::Answer::Kind::Invalid);
    EXPECT_EQ(invalid->number, 3);

    for (const char *bad : {"", "set net.ipv4.tcp_sack 1", "set net.ipv4.tcp_sack was 1", "mtu eth0 x was 1500",
                            "refused mtu", "drop-in", "invalid x y", "done now", "ready"})
        EXPECT_FALSE(apply::parseAnswer(bad)) << bad;
}

} // namespace
