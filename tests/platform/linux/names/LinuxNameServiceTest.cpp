#include "platform/linux/names/LinuxNameService.h"

#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSet>
#include <QThread>

#include <netdb.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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
TEST(LinuxNameService, LocalhostGivesItsLoopbackAddressesOfBothFamilies)
{
    LinuxNameService names;
    const Outcome out = await([&](QObject *c, auto done) { names.lookupName("localhost", c, done); });
    ASSERT_TRUE(out.result);
    EXPECT_EQ(out.result->error, platform::LookupOk);
    // 127.0.0.1, and ::1 where the hosts file names it too; each address once.
    EXPECT_TRUE(out.result->addresses.contains(platform::IpAddress(Loopback)));
    for (const platform::IpAddress &a : out.result->addresses)
        EXPECT_TRUE(a == platform::IpAddress(Loopback) || a == *platform::IpAddress::fromText(u"::1"))
            << a.toString().toStdString();
    EXPECT_EQ(QSet<platform::IpAddress>(out.result->addresses.begin(), out.result->addresses.end()).size(),
              out.result->addresses.size());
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

// A resolver stand-in that hangs, as one with no server does, until the test lets it go; it
// counts its calls and the most of them running at once.
class HangingResolver {
public:
    ~HangingResolver() { letGo(); }

    void letGo()
    {
        if (!std::exchange(m_state->letGo, true))
            m_state->release.set_value();
    }
    int calls() const { return m_state->calls; }
    int running() const { return m_state->running; }
    int mostRunning() const { return m_state->mostRunning; }

    std::function<HostLookup()> hang() const
    {
        return [state = m_state] {
            ++state->calls;
            const int now = ++state->running;
            int most = state->mostRunning.load();
            while (now > most && !state->mostRunning.compare_exchange_weak(most, now)) {
            }
            state->released.wait();
            --state->running;
            HostLookup late;
            late.addresses = {Loopback};
            return late;
        };
    }
    LinuxNameService::Resolver resolver() const
    {
        return {[h = hang()](const QByteArray &) { return h(); }, [h = hang()](const platform::IpAddress &) { return h(); }};
    }

private:
    struct State {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        bool letGo = false;
        std::atomic<int> calls = 0;
        std::atomic<int> running = 0;
        std::atomic<int> mostRunning = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

TEST(LinuxNameService, AddressLiteralsOfBothFamiliesAreAnsweredAtOnceWithoutAQueryWhileThePoolIsBusy)
{
    HangingResolver hanging;
    LinuxNameService names(10s, hanging.resolver(), 1);
    QObject busy;
    names.lookupName("slow.example", &busy, [](const HostLookup &) {});
    ASSERT_TRUE(waitUntil([&] { return hanging.calls() == 1; }));
    struct Case { const char *text; const char *address; };
    const Case cases[] = {{"127.0.0.1", "127.0.0.1"}, {"2001:DB8::7", "2001:db8::7"}, {"[::1]", "::1"},
                          {"::ffff:10.0.0.1", "10.0.0.1"}};
    for (const Case &c : cases) {
        const Outcome out = await([&](QObject *ctx, auto done) { names.lookupName(c.text, ctx, done); }, 1000);
        ASSERT_TRUE(out.result) << c.text << ": the address waited for the pool";
        EXPECT_EQ(out.result->error, platform::LookupOk) << c.text;
        EXPECT_EQ(out.result->addresses, QList<platform::IpAddress>{*platform::IpAddress::fromText(
                                             QString::fromLatin1(c.address))}) << c.text;
    }
    EXPECT_EQ(hanging.calls(), 1);
}

// Under a silent resolver the lookups never take more threads than the pool has; each is
// answered at its deadline, those still queued then are never run, and once the resolver
// answers again the pool serves new lookups.
TEST(LinuxNameService, SilentResolverHoldsNoMoreThanThePoolsThreads)
{
    HangingResolver hanging;
    LinuxNameService names(200ms, {[h = hanging.hang()](const QByteArray &name) {
                                       if (name != "fine.example")
                                           return h();
                                       HostLookup fine;
                                       fine.addresses = {Loopback};
                                       return fine;
                                   },
                                   [h = hanging.hang()](const platform::IpAddress &) { return h(); }},
                           3);
    QObject context;
    std::vector<int> errors;
    constexpr int Lookups = 12;
    for (int i = 0; i < Lookups; ++i) {
        auto done = [&errors](const HostLookup &r) { errors.push_back(r.error); };
        if (i % 2)
            names.lookupName(QStringLiteral("host%1.example").arg(i), &context, done);
        else
            names.lookupAddress(platform::IpAddress(Loopback + std::uint32_t(i)), &context, done);
    }
    ASSERT_TRUE(waitUntil([&] { return errors.size() == size_t(Lookups); }));
    EXPECT_EQ(errors, std::vector<int>(Lookups, platform::LookupTryAgain));
    EXPECT_EQ(hanging.mostRunning(), 3);
    EXPECT_LE(names.threadsAlive(), 3);

    hanging.letGo();
    const Outcome after = await([&](QObject *c, auto done) { names.lookupName("fine.example", c, done); });
    ASSERT_TRUE(after.result);
    EXPECT_EQ(after.result->error, platform::LookupOk);
    EXPECT_EQ(hanging.calls(), 3) << "lookups queued past their deadline were run all the same";
    EXPECT_LE(names.threadsAlive(), 3);
}

// A connection table's batch of reverse lookups on a resolver that drops them: another window's
// lookup is answered all the same, and when the batch's context goes, what it had left never runs.
TEST(LinuxNameService, ABatchNeverStarvesASingleLookupAndEndsWithItsContext)
{
    HangingResolver hanging;
    const auto fine = [](const QByteArray &) {
        HostLookup found;
        found.addresses = {Loopback};
        return found;
    };
    LinuxNameService names(10s, {fine, [h = hanging.hang()](const platform::IpAddress &) { return h(); }}, 2);
    auto load = std::make_unique<QObject>();
    QList<platform::IpAddress> addresses;
    for (std::uint32_t i = 0; i < 50; ++i)
        addresses << platform::IpAddress(0x0a000000 + i);
    int answers = 0;
    names.lookupAddresses(addresses, load.get(), [&](const platform::IpAddress &, const HostLookup &) { ++answers; });
    ASSERT_TRUE(waitUntil([&] { return hanging.running() == 2; }));

    const Outcome ping = await([&](QObject *c, auto done) { names.lookupName("ping.example", c, done); }, 3000);
    ASSERT_TRUE(ping.result) << "the single lookup waited behind the batch";
    EXPECT_EQ(ping.result->error, platform::LookupOk);

    load.reset();
    hanging.letGo();
    // A later batch runs after everything queued before it: by its answer the first batch's
    // queue has been worked through.
    int later = 0;
    QObject next;
    names.lookupAddresses({platform::IpAddress(Loopback)}, &next,
                          [&](const platform::IpAddress &, const HostLookup &) { ++later; });
    ASSERT_TRUE(waitUntil([&] { return later == 1; }));
    EXPECT_EQ(hanging.calls(), 2 + 1) << "lookups of a gone batch were run";
    EXPECT_EQ(answers, 0);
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
    HangingResolver hanging;
    LinuxNameService names(100ms, hanging.resolver());
    QElapsedTimer elapsed;
    elapsed.start();
    const Outcome out = await([&](QObject *c, auto done) { names.lookupName("slow.example", c, done); });
    ASSERT_TRUE(out.result);
    EXPECT_EQ(out.result->error, platform::LookupTryAgain);
    EXPECT_TRUE(out.result->addresses.isEmpty());
    EXPECT_LT(elapsed.elapsed(), 3000) << "the window was not held for the resolver";
}

TEST(LinuxNameService, LateResultAfterTheDeadlineIsDropped)
{
    HangingResolver hanging;
    LinuxNameService names(50ms, hanging.resolver());
    int calls = 0;
    int error = -1;
    QObject context;
    names.lookupName("slow.example", &context, [&](const HostLookup &r) { ++calls; error = r.error; });
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    hanging.letGo();
    ASSERT_TRUE(waitUntil([&] { return hanging.running() == 0; }));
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
                                 [](const platform::IpAddress &) { return HostLookup{}; }});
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
