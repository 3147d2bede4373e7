#include "platform/ReverseLookupRun.h"

#include "tests/fakes/FakeNameService.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using platform::HostLookup;
using platform::ReverseLookupRun;
using testing_support::waitUntil;

namespace {

struct Answer {
    std::uint32_t asked;
    HostLookup got;
};

} // namespace

// A run that names 1,000 rows from 4 known hosts and one unknown: each address is asked once,
// every row gets the answer for its own address, failures included.
TEST(ReverseLookupRun, EachAddressIsAskedOnceAndEveryAskGetsItsAnswer)
{
    fakes::FakeNameService names;
    const std::uint32_t known[] = {0x0a000001, 0x0a000002, 0x0a000003, 0x0a000004};
    for (const std::uint32_t a : known)
        names.addReverse(a, QStringLiteral("host-%1").arg(a & 0xff));
    constexpr std::uint32_t Unknown = 0x0a0000ff;

    ReverseLookupRun run(names);
    QObject context;
    std::vector<Answer> answers;
    constexpr int Rows = 1000;
    for (int i = 0; i < Rows; ++i) {
        const std::uint32_t address = i % 5 == 4 ? Unknown : known[i % 5];
        run.lookupAddress(address, &context, [&answers, address](const HostLookup &r) {
            answers.push_back({address, r});
        });
        // Half the asks come after the first answers are in.
        if (i == Rows / 2) {
            ASSERT_TRUE(waitUntil([&] { return answers.size() > Rows / 4; }));
        }
    }
    ASSERT_TRUE(waitUntil([&] { return answers.size() == size_t(Rows); }));
    EXPECT_EQ(names.addressQueries.size(), 5);
    EXPECT_EQ(run.addressesAsked(), 5);
    for (const Answer &a : answers) {
        if (a.asked == Unknown) {
            EXPECT_EQ(a.got.error, platform::LookupHostNotFound);
        } else {
            EXPECT_EQ(a.got.error, platform::LookupOk);
            EXPECT_EQ(a.got.hostName, QStringLiteral("host-%1").arg(a.asked & 0xff));
        }
    }
}

TEST(ReverseLookupRun, NoAnswerForAGoneContextOrAfterTheRunEnds)
{
    fakes::FakeNameService names;
    names.addReverse(0x0a000001, "one");
    auto run = std::make_unique<ReverseLookupRun>(names);
    auto gone = std::make_unique<QObject>();
    QObject stays;
    int goneCalls = 0, staysCalls = 0;
    run->lookupAddress(0x0a000001, gone.get(), [&](const HostLookup &) { ++goneCalls; });
    run->lookupAddress(0x0a000001, &stays, [&](const HostLookup &) { ++staysCalls; });
    gone.reset();
    ASSERT_TRUE(waitUntil([&] { return staysCalls == 1; }));

    // A known answer and one on its way, then the run ends before either is delivered.
    names.addReverse(0x0a000002, "two");
    run->lookupAddress(0x0a000001, &stays, [&](const HostLookup &) { ++staysCalls; });
    run->lookupAddress(0x0a000002, &stays, [&](const HostLookup &) { ++staysCalls; });
    run.reset();
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(goneCalls, 0);
    EXPECT_EQ(staysCalls, 1) << "no answer arrives once the run is over";
}
