#include "platform/linux/LinuxNameService.h"

#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <netdb.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>

using platform::HostLookup;
using platform::LinuxNameService;
using testing_support::waitUntil;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t Loopback = 0x7f000001;

// Runs one lookup and returns its answer, counting the calls.
struct Outcome {
    std::optional<HostLookup> result;
    int calls = 0;
    QThread *thread = nullptr;
};

template <typename Start>
Outcome await(Start start, int waitMs = 5000)
{
    Outcome out;
    QObject context;
    start(&context, [&out](const HostLookup &r) {
        out.result = r;
        ++out.calls;
        out.thread = QThread::currentThread();
    });
    waitUntil([&] { return out.calls > 0; }, waitMs);
    return out;
}

} // namespace

TEST(LinuxNameService, ResolverCodesMapToLookupErrorNumbers)
{
    struct Case { int gai, error; };
    const Case cases[] = {{0, platform::LookupOk},           {EAI_NONAME, platform::LookupHostNotFound},
                          {EAI_AGAIN, platform::LookupTryAgain}, {EAI_FAIL, platform::LookupNoRecovery},
                          {EAI_NODATA, platform::LookupNoData},  {EAI_ADDRFAMILY, platform::LookupNoData},
                          {EAI_MEMORY, platform::LookupNoRecovery}, {EAI_SYSTEM, platform::LookupNoRecovery}};
    for (const Case &c : cases)
        EXPECT_EQ(LinuxNameService::lookupErrorFor(c.gai), c.error) << gai_strerror(c.gai);
}

// Only names /etc/hosts answers: the resolver sends no query for them.
TEST(LinuxNameService, LocalhostGivesItsIpv4AddressOnly)
{
    LinuxNameService names;
    const Outcome out = await([&](QObject *c, auto done) { names.lookupName("localhost", c, done); });
    ASSERT_TRUE(out.result);
    EXPECT_EQ(out.result->error, platform::LookupOk);
    EXPECT_EQ(out.result->addresses, QList<std::uint32_t>{Loopback});
    EXPECT_EQ(out.result->hostName, "localhost");
    EXPECT_EQ(out.thread, QThread::currentThread()) << "answered on the caller's thread";
}

TEST(LinuxNameService, ReverseOfLoopbackIsLocalhost)
{
    LinuxNameService names;
    const Outcome out = await([&](QObject *c, auto done) { names.lookupAddress(Loopback, c, done); });
    ASSERT_TRUE(out.result);
    EXPECT_EQ(out.result->error, platform::LookupOk);
    EXPECT_EQ(out.result->hostName, "localhost");
}

TEST(LinuxNameService, DottedAddressIsAnsweredWithoutAQuery)
{
    std::atomic<int> queries = 0;
    LinuxNameService names(10s, {[&](const QByteArray &) { ++queries; return HostLookup{}; },
                                 [&](std::uint32_t) { ++queries; return HostLookup{}; }});
    const Outcome out = await([&](QObject *c, auto done) { names.lookupName("127.0.0.1", c, done); });
    ASSERT_TRUE(out.result);
    EXPECT_EQ(out.result->error, platform::LookupOk);
    EXPECT_EQ(out.result->addresses, QList<std::uint32_t>{Loopback});
    EXPECT_EQ(queries, 0);
}

TEST(LinuxNameService, LookupRunsOffTheCallersThread)
{
    std::atomic<QThread *> worker = nullptr;
    LinuxNameService names(10s, {[&](const QByteArray &name) {
                                     worker = QThread::currentThread();
                                     HostLookup r;
                                     r.error = name == "gone.example" ? platform::LookupHostNotFound : 0;
                                     return r;
                                 },
                                 {}});
    const Outcome out = await([&](QObject *c, auto done) { names.lookupName("gone.example", c, done); });
    ASSERT_TRUE(out.result);
    EXPECT_EQ(out.result->error, platform::LookupHostNotFound) << "the resolver's error comes through";
    EXPECT_NE(worker.load(), nullptr);
    EXPECT_NE(worker.load(), QThread::currentThread());
    EXPECT_EQ(out.thread, QThread::currentThread());
}

TEST(LinuxNameService, SilentResolverIsAnsweredTryAgainAtTheDeadlineAndOnlyOnce)
{
    // The stand-in resolver hangs until the test lets it go, as a resolver with no server does.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    LinuxNameService names(100ms, {[released](const QByteArray &) {
                                       released.wait();
                                       HostLookup late;
                                       late.addresses = {Loopback};
                                       return late;
                                   },
                                   {}});
    QElapsedTimer elapsed;
    elapsed.start();
    const Outcome out = await([&](QObject *c, auto done) { names.lookupName("slow.example", c, done); });
    ASSERT_TRUE(out.result);
    EXPECT_EQ(out.result->error, platform::LookupTryAgain);
    EXPECT_TRUE(out.result->addresses.isEmpty());
    EXPECT_LT(elapsed.elapsed(), 3000) << "the window was not held for the resolver";
    release->set_value();
}

TEST(LinuxNameService, LateResultAfterTheDeadlineIsDropped)
{
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    std::atomic<bool> finished = false;
    LinuxNameService names(50ms, {[released, &finished](const QByteArray &) {
                                      released.wait();
                                      finished = true;
                                      return HostLookup{};
                                  },
                                  {}});
    int calls = 0;
    int error = -1;
    QObject context;
    names.lookupName("slow.example", &context, [&](const HostLookup &r) { ++calls; error = r.error; });
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    release->set_value();
    ASSERT_TRUE(waitUntil([&] { return finished.load(); }));
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(error, platform::LookupTryAgain);
}

TEST(LinuxNameService, NoCallbackOnceTheContextIsGone)
{
    LinuxNameService names(10s, {[](const QByteArray &) {
                                     QThread::msleep(50);
                                     return HostLookup{};
                                 },
                                 [](std::uint32_t) { return HostLookup{}; }});
    bool called = false;
    auto context = std::make_unique<QObject>();
    names.lookupName("any.example", context.get(), [&](const HostLookup &) { called = true; });
    names.lookupAddress(Loopback, context.get(), [&](const HostLookup &) { called = true; });
    context.reset();
    // A lookup started after them, with the same stand-in, shows when theirs are done.
    const Outcome later = await([&](QObject *c, auto done) { names.lookupName("any.example", c, done); });
    ASSERT_TRUE(later.result);
    waitUntil([] { return false; }, 100);
    EXPECT_FALSE(called);
}
