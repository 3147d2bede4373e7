#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

// Network namespaces for tests that need their own network: a lone loopback, or the routed
// topology of scripts/netns-topology.sh. Names carry the process id, so parallel test processes
// never share one.
namespace netns {

inline bool isRoot() { return ::geteuid() == 0; }

inline std::string uniqueName(const std::string &stem)
{
    return stem + std::to_string(::getpid());
}

inline bool run(const std::string &command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Moves the calling thread into a named namespace until destroyed. Sockets opened meanwhile stay
// in that namespace for their whole life.
class Enter {
public:
    explicit Enter(const std::string &name)
    {
        m_home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int target = ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        m_ok = m_home >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
        if (target >= 0)
            ::close(target);
    }
    ~Enter()
    {
        if (m_ok)
            ::setns(m_home, CLONE_NEWNET);
        if (m_home >= 0)
            ::close(m_home);
    }
    Enter(const Enter &) = delete;
    Enter &operator=(const Enter &) = delete;
    bool ok() const { return m_ok; }

private:
    int m_home = -1;
    bool m_ok = false;
};

// A namespace with only its loopback up. pingGroups is its net.ipv4.ping_group_range.
class Loopback {
public:
    explicit Loopback(const std::string &pingGroups = "0 2147483647") : m_name(uniqueName("icmplo"))
    {
        m_ok = run("ip netns add " + m_name) && run("ip -n " + m_name + " link set lo up")
               && run("ip netns exec " + m_name + " sh -c \"echo '" + pingGroups
                      + "' > /proc/sys/net/ipv4/ping_group_range\"");
    }
    ~Loopback() { run("ip netns del " + m_name); }
    Loopback(const Loopback &) = delete;
    Loopback &operator=(const Loopback &) = delete;
    bool ok() const { return m_ok; }
    const std::string &name() const { return m_name; }

private:
    std::string m_name;
    bool m_ok = false;
};

// The routed topology: NAME-cli, NAME-r1..r3, NAME-tgt; see the script for the addresses.
class Topology {
public:
    explicit Topology(const std::string &silentRouter = "2") : m_name(uniqueName("icmpt"))
    {
        m_ok = run("bash " SCRIPTS_DIR "/netns-topology.sh up " + m_name + " " + silentRouter);
    }
    ~Topology() { run("bash " SCRIPTS_DIR "/netns-topology.sh down " + m_name); }
    Topology(const Topology &) = delete;
    Topology &operator=(const Topology &) = delete;
    bool ok() const { return m_ok; }
    std::string client() const { return m_name + "-cli"; }

private:
    std::string m_name;
    bool m_ok = false;
};

} // namespace netns

#define SKIP_UNLESS_ROOT()                                                                          \
    do {                                                                                            \
        if (!netns::isRoot())                                                                       \
            GTEST_SKIP() << "needs root to build network namespaces";                               \
    } while (0)

namespace netns {

// A test that runs inside a loopback namespace of its own: every socket opened on the test's
// thread, and by threads started from it, lives there. Skips unless root. A derived SetUp calls
// this one first and goes on only when `inside()`; a derived TearDown closes its sockets first.
class InLoopbackTest : public testing::Test {
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ROOT();
        m_namespace = std::make_unique<Loopback>();
        ASSERT_TRUE(m_namespace->ok());
        m_inside.emplace(m_namespace->name());
        ASSERT_TRUE(m_inside->ok());
    }
    void TearDown() override { m_inside.reset(); }
    bool inside() const { return m_inside && m_inside->ok() && !IsSkipped() && !HasFatalFailure(); }

    std::unique_ptr<Loopback> m_namespace;
    std::optional<Enter> m_inside;
};

} // namespace netns
