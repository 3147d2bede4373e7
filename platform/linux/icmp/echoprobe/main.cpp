// echoprobe: sends ICMP echo requests for a user who may open no ICMP socket. Installed with the
// cap_net_raw file capability (or set-user-id root where the file system holds no capabilities),
// it closes what it inherited, makes itself non-dumpable, opens one raw socket, gives up every
// privilege and only then reads requests (ProbeProtocol.h) from its standard input, answering on
// its standard output. It takes no environment and no argument but --help and --version (answered
// once the privilege is given up), and links the C and C++ runtimes alone (the C++ one
// statically), so no other library's code runs while it holds a privilege.

#include "platform/linux/icmp/echoprobe/ProbeServer.h"
#include "platform/StandardOptions.h"
#include "platform/linux/StandardDescriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <netinet/in.h>

#include <grp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace probe = platform::probe;

namespace {

constexpr const char *Usage =
    "Usage: echoprobe\n"
    "Sends ICMP echo requests for the Tellurate monitor's ping and trace route when this user may\n"
    "open no ICMP socket. The monitor starts it and writes requests on its standard input; it\n"
    "takes no arguments besides --help and --version, and answers those without its privilege.\n";

// Real ids for all (the helper may be installed set-user-id), no capability in any set, and
// no way to gain one again by running another program. Checked afterwards, not assumed.
bool dropPrivileges()
{
    const gid_t gid = ::getgid();
    const uid_t uid = ::getuid();
    // Set-user-id root: no supplementary groups (a capability-only start cannot change them).
    if (::geteuid() == 0 && ::getuid() != 0 && ::setgroups(0, nullptr) != 0)
        return false;
    if (::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
        return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[2] = {};
    if (::syscall(SYS_capset, &header, none) != 0)
        return false;
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    // Ambient capabilities are gone with the permitted ones; say so to the kernel as well.
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    __user_cap_data_struct now[2] = {};
    if (::syscall(SYS_capget, &header, now) != 0)
        return false;
    for (const auto &set : now) {
        if (set.effective || set.permitted || set.inheritable)
            return false;
    }
    return ::getuid() == uid && ::geteuid() == uid && ::getgid() == gid && ::getegid() == gid
           && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
}

// How many helpers this real user runs now, this one included: processes named echoprobe whose
// real user is ours. A name another program takes only counts against its own user.
int copiesOfThisUser()
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return 1;
    const uid_t uid = ::getuid();
    int copies = 0;
    while (const dirent *entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/%s/status", entry->d_name);
        FILE *status = std::fopen(path, "re");
        if (!status)
            continue;
        char row[256];
        bool named = false;
        long realUid = -1;
        while (std::fgets(row, sizeof row, status)) {
            if (std::strncmp(row, "Name:\techoprobe\n", 16) == 0)
                named = true;
            else if (std::strncmp(row, "Uid:", 4) == 0)
                realUid = std::strtol(row + 4, nullptr, 10);
        }
        std::fclose(status);
        if (named && realUid == long(uid))
            ++copies;
    }
    ::closedir(proc);
    return copies;
}

void say(const char *line) { [[maybe_unused]] const ssize_t n = ::write(1, line, std::strlen(line)); }

std::uint16_t randomIdentifier()
{
    std::uint16_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value)
        value = std::uint16_t(::getpid() ^ steadyMicroseconds());
    return value;
}

} // namespace

int main(int argc, char **argv)
{
    platform::closeInheritedDescriptors();
    // At once, not by the kernel's rule at exec: a launcher that kept its capabilities until the
    // exec leaves the process dumpable, and another process of this user could then take the raw
    // socket (pidfd_getfd) or read our memory.
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        return 3;
    ::clearenv();
    if (argc > 1) {
        // Asked from a terminal: answered as the plain user, the privilege given up first.
        if (!platform::standardDescriptorsOpen() || !dropPrivileges())
            return 3;
        const int answered = platform::answerStandardOption(argc, argv, "echoprobe", Usage);
        if (answered < 0)
            std::fputs(Usage, stderr);
        return answered < 0 ? 2 : answered;
    }
    // A monitor that goes away ends the helper at its next answer.
    ::signal(SIGPIPE, SIG_DFL);
    if (!platform::standardDescriptorsOpen())
        return 3;
    const std::int64_t startUs = steadyMicroseconds();
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    const int socketErrno = errno;
    if (!dropPrivileges()) {
        say("0 privileges-kept\n");
        return 2;
    }
    if (fd < 0) {
        const std::string line = "0 raw-socket-refused " + std::to_string(socketErrno) + '\n';
        say(line.c_str());
        return 1;
    }
    // Root may open raw sockets itself; every other user shares a few copies.
    if (::getuid() != 0 && copiesOfThisUser() > probe::MaxCopiesPerUser) {
        say("0 too-many-copies\n");
        return 1;
    }

    // Both budgets start empty and fill while the helper waits here, so a copy's first burst is
    // paid for by its own time.
    probe::ProbeBudget probes(probe::ProbeBurst, probe::ProbesPerSecond, startUs, probe::ProbeBudget::Start::Empty);
    probe::ProbeBudget bytes(probe::ByteBurst, probe::BytesPerSecond, startUs, probe::ProbeBudget::Start::Empty);
    for (std::int64_t wait; (wait = std::max(probes.untilFullUs(steadyMicroseconds()),
                                             bytes.untilFullUs(steadyMicroseconds()))) > 0;) {
        const timespec pause{time_t(wait / 1'000'000), long(wait % 1'000'000) * 1000};
        ::nanosleep(&pause, nullptr);
    }

    ProbeServer server(fd, 0, 1, randomIdentifier(), probes, bytes);
    say("0 ready\n");
    return server.run();
}
