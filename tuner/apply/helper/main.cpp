// qelvor-apply: applies the tuner's settings to the running system. Started as root through pkexec
// (or directly by a tuner that runs as root), it keeps root's user id and the one capability it
// needs to set link MTUs (CAP_NET_ADMIN), drops every other capability for good, and only then reads
// one request (tuner/apply/ApplyProtocol.h) from its standard input. It answers on its standard
// output with the values it replaced. Its paths are fixed: no argument or environment variable
// reaches what it writes.

#include "tuner/apply/ApplyProtocol.h"
#include "platform/StandardOptions.h"
#include "platform/linux/StandardDescriptors.h"
#include "tuner/apply/Links.h"
#include "tuner/apply/SystemApplier.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char *Usage =
    "Usage: qelvor-apply\n"
    "Applies the Swiftane tuner's TCP/IP settings to this computer: kernel settings under\n"
    "/proc/sys/net, link MTUs, and /etc/sysctl.d/60-qelvor.conf so that the kernel settings\n"
    "come back after a reboot. The tuner starts it through pkexec and writes one request on its\n"
    "standard input; it takes no arguments besides --help and --version.\n";

void say(const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(1, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += std::size_t(n);
    }
}

// Root's ids everywhere and no supplementary groups; of the capabilities only CAP_NET_ADMIN (MTUs
// over rtnetlink), dropped from the bounding and ambient sets too; no new privileges through exec.
// Root's own files (/proc/sys/net, /etc/sysctl.d) need no capability. Checked afterwards, not assumed.
bool keepOnlyNetAdmin()
{
    if (::setgroups(0, nullptr) != 0 || ::setresgid(0, 0, 0) != 0 || ::setresuid(0, 0, 0) != 0)
        return false;
    if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0)
        return false;
    for (int cap = 0; cap < 64; ++cap) {
        if (cap == CAP_NET_ADMIN || ::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) < 0)
            continue;
        if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0)
            return false;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct keep[2] = {};
    keep[0].effective = keep[0].permitted = 1u << CAP_NET_ADMIN;
    if (::syscall(SYS_capset, &header, keep) != 0)
        return false;
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    __user_cap_data_struct now[2] = {};
    if (::syscall(SYS_capget, &header, now) != 0)
        return false;
    if (now[0].effective != keep[0].effective || now[0].permitted != keep[0].permitted || now[0].inheritable ||
        now[1].effective || now[1].permitted || now[1].inheritable)
        return false;
    return ::getuid() == 0 && ::geteuid() == 0 && ::getgid() == 0 && ::getegid() == 0;
}

// The whole request, at most one byte over the limit (so that a longer one is refused as such).
std::string readRequest()
{
    std::string text;
    char buffer[4096];
    while (text.size() <= apply::MaxRequestBytes) {
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, std::size_t(n));
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    platform::closeInheritedDescriptors();
    if (argc == 2) {
        if (const int answered = platform::answerStandardOption(argc, argv, "qelvor-apply", Usage); answered >= 0)
            return answered;
    }
    if (argc > 1) {
        std::fputs(Usage, stderr);
        return 2;
    }

    ::clearenv();
    ::umask(022);
    // A tuner that goes away ends the helper at its next answer.
    ::signal(SIGPIPE, SIG_DFL);
    if (!platform::standardDescriptorsOpen())
        return 3;
    if (::geteuid() != 0) {
        say("needs-root\n");
        return 1;
    }
    if (!keepOnlyNetAdmin()) {
        say("privileges-kept\n");
        return 1;
    }

    const std::string text = readRequest();
    const apply::Parsed parsed = apply::parseRequest(text);
    if (!parsed.request) {
        say("invalid " + std::to_string(parsed.line) + ' ' + parsed.reason + '\n');
        return 2;
    }
    apply::NetlinkLinks links;
    say(apply::applyRequest(*parsed.request, apply::SystemPaths{}, links));
    return 0;
}
