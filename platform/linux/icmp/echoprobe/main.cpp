// echoprobe: sends ICMP echo requests for a user who may open no ICMP socket. Installed with the
// cap_net_raw file capability, it opens one raw socket, gives up every privilege and only then
// reads requests (ProbeProtocol.h) from its standard input, answering on its standard output.
// It takes no arguments and no environment.

#include "platform/linux/icmp/LinuxEchoService.h"
#include "platform/linux/icmp/echoprobe/ProbeServer.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Descriptors 0-2 open, so the socket cannot land on one that is written to as output.
bool standardDescriptorsOpen()
{
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", O_RDWR) != fd)
            return false;
    }
    return true;
}

// Real ids for all (should the helper ever be installed set-id), no capability in any set, and
// no way to gain one again by running another program. Checked afterwards, not assumed.
bool dropPrivileges()
{
    const gid_t gid = ::getgid();
    const uid_t uid = ::getuid();
    if (::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
        return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[2] = {};
    if (::syscall(SYS_capset, &header, none) != 0)
        return false;
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    __user_cap_data_struct now[2] = {};
    if (::syscall(SYS_capget, &header, now) != 0)
        return false;
    for (const auto &set : now) {
        if (set.effective || set.permitted || set.inheritable)
            return false;
    }
    return ::getuid() == uid && ::geteuid() == uid && ::getgid() == gid && ::getegid() == gid;
}

void say(const std::string &line) { [[maybe_unused]] const ssize_t n = ::write(1, line.data(), line.size()); }

} // namespace

int main()
{
    ::clearenv();
    // A monitor that goes away ends the helper at its next answer.
    ::signal(SIGPIPE, SIG_DFL);
    if (!standardDescriptorsOpen())
        return 3;
    const int fd = platform::LinuxEchoService::openRawSocket();
    if (!dropPrivileges()) {
        say("0 privileges-kept\n");
        return 2;
    }
    if (fd < 0) {
        say("0 raw-socket-refused " + std::to_string(-fd) + '\n');
        return 1;
    }

    int argc = 1;
    char name[] = "echoprobe";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    platform::LinuxEchoService echo(platform::LinuxEchoService::SocketKind::Raw);
    if (!echo.adoptRaw(fd))
        return 1;
    ProbeServer server(echo, 0, 1);
    say("0 ready\n");
    return app.exec();
}
