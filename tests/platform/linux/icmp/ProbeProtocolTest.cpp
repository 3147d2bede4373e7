#include "platform/linux/icmp/wire/ProbeProtocol.h"

#include <gtest/gtest.h>

#include <string>

namespace probe = platform::probe;
using namespace std::string_literals;

TEST(ProbeProtocol, RequestRoundTripsThroughItsLine)
{
    const probe::Request sent{42, 0x7f000001, 255, 65500, 60000};
    const std::string line = probe::formatRequest(sent);
    ASSERT_EQ(line, "42 send-probe ip-4 127.0.0.1 ttl 255 size 65500 timeout 60000\n");
    const probe::ParsedRequest parsed = probe::parseRequest(line.substr(0, line.size() - 1));
    ASSERT_TRUE(parsed.request.has_value()) << parsed.refusal;
    EXPECT_EQ(parsed.request->token, 42u);
    EXPECT_EQ(parsed.request->address, 0x7f000001u);
    EXPECT_EQ(parsed.request->ttl, 255);
    EXPECT_EQ(parsed.request->size, 65500);
    EXPECT_EQ(parsed.request->timeoutMs, 60000);
}

TEST(ProbeProtocol, Ipv6RequestsAndRepliesRoundTripWithTheirScope)
{
    struct Case {
        const char *text;            // as written on the line
        std::uint32_t scope;
    };
    const Case cases[] = {{"2001:db8::1", 0}, {"::1", 0}, {"fe80::1%2", 2}, {"::", 0},
                          {"2001:db8:0:3:4:5:6:7", 0}, {"fe80::aa:bb%999999999", 999999999}};
    for (const Case &c : cases) {
        const std::string line = "5 send-probe ip-6 "s + c.text + " ttl 1 size 0 timeout 1";
        const probe::ParsedRequest parsed = probe::parseRequest(line);
        ASSERT_TRUE(parsed.request.has_value()) << line;
        EXPECT_TRUE(parsed.request->v6) << line;
        EXPECT_EQ(parsed.request->address6.scope, c.scope) << line;
        EXPECT_EQ(probe::formatRequest(*parsed.request), line + "\n") << "written as read";

        probe::Reply reply{5, 0, 11013, 3, 0, 62};
        reply.v6 = true;
        reply.from6 = parsed.request->address6;
        const std::string answer = probe::formatReply(reply);
        EXPECT_EQ(answer, "5 reply ip-6 "s + c.text + " status 11013 round-trip-ms 3 size 0 ttl 62\n");
        const auto read = probe::parseAnswer(answer.substr(0, answer.size() - 1));
        ASSERT_TRUE(read && read->reply) << answer;
        EXPECT_TRUE(read->reply->v6);
        EXPECT_EQ(read->reply->from6.bytes, reply.from6.bytes);
        EXPECT_EQ(read->reply->from6.scope, c.scope);
        EXPECT_EQ(read->reply->ttl, 62);
    }
    // The other forms inet_pton reads come back in the short one.
    const auto longForm = probe::parseRequest("5 send-probe ip-6 2001:0DB8:0000::0001 ttl 1 size 0 timeout 1");
    ASSERT_TRUE(longForm.request.has_value());
    EXPECT_EQ(probe::formatRequest(*longForm.request), "5 send-probe ip-6 2001:db8::1 ttl 1 size 0 timeout 1\n");
}

TEST(ProbeProtocol, MalformedAndOutOfRangeRequestsAreRefusedWithTheirToken)
{
    struct Case {
        std::string line;
        std::uint32_t token;     // echoed in the refusal; 0 when unreadable
        const char *refusal;
    };
    const std::string ok = " send-probe ip-4 10.0.0.1 ttl 1 size 0 timeout 1";
    const Case cases[] = {
        {"", 0, "invalid-argument"},
        {"hello", 0, "invalid-argument"},
        {"0" + ok, 0, "invalid-argument"},                        // token 0 is the helper's own
        {"-1" + ok, 0, "invalid-argument"},
        {"+1" + ok, 0, "invalid-argument"},
        {"1000000000" + ok, 0, "invalid-argument"},               // ten digits
        {"7 ping 10.0.0.1", 7, "unknown-command"},
        {"7 send-probe", 7, "invalid-argument"},
        {"7" + ok + " extra", 7, "invalid-argument"},
        {"7" + ok + " ", 7, "invalid-argument"},                  // trailing blank
        {"7 " + ok, 7, "invalid-argument"},                       // two blanks
        {"7\tsend-probe ip-4 10.0.0.1 ttl 1 size 0 timeout 1", 0, "invalid-argument"},
        {"7" + ok + "\r", 0, "invalid-argument"},
        {"7 send-probe ip-4 10.0.0.1\0 ttl 1 size 0 timeout 1"s, 0, "invalid-argument"},
        {"7 send-probe ip-6 10.0.0.1 ttl 1 size 0 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-4 ::1 ttl 1 size 0 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-5 10.0.0.1 ttl 1 size 0 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-6 [::1] ttl 1 size 0 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-6 2001:db8:::1 ttl 1 size 0 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-6 1:2:3:4:5:6:7:8:9 ttl 1 size 0 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-6 ::1% ttl 1 size 0 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-6 fe80::1%0 ttl 1 size 0 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-6 fe80::1%lo ttl 1 size 0 timeout 1", 7, "invalid-argument"},   // names stay out
        {"7 send-probe ip-6 fe80::1%1%1 ttl 1 size 0 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-6 fe80::1%1000000000 ttl 1 size 0 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-6 %1 ttl 1 size 0 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-6 " + std::string(60, '0') + "::1 ttl 1 size 0 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-4 10.0.0.256 ttl 1 size 0 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-4 10.0.1 ttl 1 size 0 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-4 example.org ttl 1 size 0 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-4 10.0.0.1 ttl 0 size 0 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-4 10.0.0.1 ttl 256 size 0 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-4 10.0.0.1 ttl 1 size 65501 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-4 10.0.0.1 ttl 1 size -1 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-4 10.0.0.1 ttl 1 size 0 timeout 0", 7, "invalid-argument"},
        {"7 send-probe ip-4 10.0.0.1 ttl 1 size 0 timeout 60001", 7, "invalid-argument"},
        {"7 send-probe ip-4 10.0.0.1 ttl 4294967297 size 0 timeout 1", 7, "invalid-argument"},
        {"7 send-probe ip-4 10.0.0.1 size 0 ttl 1 timeout 1", 7, "invalid-argument"},   // names swapped
        {"7 send-probe ip-4 10.0.0.1 ttl 1 size 0 timeout 1 ttl 1 size 0 timeout 1", 7, "invalid-argument"},
        {"7" + ok + std::string(probe::MaxLineBytes, '0'), 0, "invalid-argument"},
    };
    for (const Case &c : cases) {
        const probe::ParsedRequest parsed = probe::parseRequest(c.line);
        EXPECT_FALSE(parsed.request.has_value()) << c.line;
        EXPECT_EQ(parsed.token, c.token) << c.line;
        EXPECT_EQ(parsed.refusal, c.refusal) << c.line;
    }
    // The same line with everything in range is taken.
    EXPECT_TRUE(probe::parseRequest("7" + ok).request.has_value());
}

TEST(ProbeProtocol, AnswersAreReadBackAndNonsenseIsIgnored)
{
    const probe::Reply reply{9, 0xc6120302, 11013, 2700, 32, 61};
    const std::string line = probe::formatReply(reply);
    const auto read = probe::parseAnswer(line.substr(0, line.size() - 1));
    ASSERT_TRUE(read && read->reply);
    EXPECT_EQ(read->token, 9u);
    EXPECT_EQ(read->reply->from, 0xc6120302u);
    EXPECT_EQ(read->reply->status, 11013);
    EXPECT_EQ(read->reply->roundTripMs, 2700);
    EXPECT_EQ(read->reply->size, 32);
    EXPECT_EQ(read->reply->ttl, 61);

    const auto refused = probe::parseAnswer("0 raw-socket-refused 1");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->word, "raw-socket-refused");
    EXPECT_EQ(refused->number, 1);
    for (const char *nonsense : {"", "ready", "x ready", "9 reply ip-4 1.2.3.4 status 0", "9 reply",
                                 "9 reply ip-4 1.2.3.4 status 0 round-trip-ms 1 size 70000 ttl 1",
                                 "9 reply ip-6 1.2.3.4 status 0 round-trip-ms 1 size 0 ttl 1",
                                 "9 reply ip-4 ::1 status 0 round-trip-ms 1 size 0 ttl 1",
                                 "0 raw-socket-refused one", "0 ready now please"})
        EXPECT_FALSE(probe::parseAnswer(nonsense)) << nonsense;
}

TEST(ProbeProtocol, SplitterDropsOverlongLinesWholeAndKeepsTheNext)
{
    probe::LineSplitter lines;
    std::string line;
    // A line arriving in pieces, an overlong one fed in chunks without its end yet, then its end
    // together with a good line.
    lines.append("1 a");
    EXPECT_EQ(lines.next(line), probe::LineSplitter::Next::None);
    lines.append("b\n");
    ASSERT_EQ(lines.next(line), probe::LineSplitter::Next::Line);
    EXPECT_EQ(line, "1 ab");
    int overlong = 0;
    for (int i = 0; i < 10; ++i) {
        lines.append(std::string(1000, 'x'));
        for (auto n = lines.next(line); n != probe::LineSplitter::Next::None; n = lines.next(line))
            overlong += n == probe::LineSplitter::Next::Overlong;
    }
    EXPECT_EQ(overlong, 1) << "reported once, however long it goes on";
    lines.append("xxx\n2 next\n");
    ASSERT_EQ(lines.next(line), probe::LineSplitter::Next::Line);
    EXPECT_EQ(line, "2 next") << "the overlong line's tail must not become a line of its own";
    EXPECT_EQ(lines.next(line), probe::LineSplitter::Next::None);

    // Exactly the limit is a line; one more byte is not.
    lines.append(std::string(probe::MaxLineBytes, 'y') + "\n" + std::string(probe::MaxLineBytes + 1, 'z') + "\n");
    EXPECT_EQ(lines.next(line), probe::LineSplitter::Next::Line);
    EXPECT_EQ(line.size(), probe::MaxLineBytes);
    EXPECT_EQ(lines.next(line), probe::LineSplitter::Next::Overlong);
    EXPECT_EQ(lines.next(line), probe::LineSplitter::Next::None);
}

TEST(ProbeProtocol, BudgetAllowsABurstThenTheRateAndNeverMoreThanItHolds)
{
    // Three at once, then two a second (one every 500 ms).
    probe::ProbeBudget budget(3, 2, 1'000'000);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(budget.take(1'000'000)) << i;
    EXPECT_FALSE(budget.take(1'000'000));
    EXPECT_FALSE(budget.take(1'499'999));
    EXPECT_TRUE(budget.take(1'500'000));
    EXPECT_FALSE(budget.take(1'500'000));
    // A clock that goes back gives nothing.
    EXPECT_FALSE(budget.take(0));
    // A long quiet spell refills up to the burst, not beyond it.
    const std::int64_t later = 1'500'000 + 3'600'000'000LL * 5;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(budget.take(later)) << i;
    EXPECT_FALSE(budget.take(later));
}

TEST(ProbeProtocol, EmptyBudgetFillsAtItsRateAndChargesByAmount)
{
    // 1000 bytes at most, 4000 a second: empty at 0, full after 250 ms.
    probe::ProbeBudget bytes(1000, 4000, 0, probe::ProbeBudget::Start::Empty);
    EXPECT_EQ(bytes.untilFullUs(0), 250'000);
    EXPECT_EQ(bytes.untilFullUs(100'000), 150'000) << "time passed counts without a take";
    EXPECT_FALSE(bytes.take(0, 1)) << "an empty budget sends nothing at once";
    EXPECT_TRUE(bytes.take(0, 0)) << "a probe without data costs no bytes";
    EXPECT_FALSE(bytes.take(100'000, 401));
    EXPECT_TRUE(bytes.take(100'000, 400));
    EXPECT_EQ(bytes.untilFullUs(100'000), 250'000);
    EXPECT_EQ(bytes.untilFullUs(10'000'000), 0);
    EXPECT_FALSE(bytes.take(10'000'000, 1001)) << "more than the budget holds never goes";
    EXPECT_TRUE(bytes.take(10'000'000, 1000));
}
