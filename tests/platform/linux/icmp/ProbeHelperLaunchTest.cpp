// The probe helper as it is deployed: run by a normal user (uid 65534) from a file that carries
// cap_net_raw, or by a launcher that hands it the capability as an ambient one up to its exec.
// Either way it must end up with no capability, no way to gain one, nothing inherited beyond its
// standard descriptors, and a raw socket that no other process of the same user can reach.
// Each run has a network, process and /proc of its own (unshare), so parallel runs never count
// each other's helpers.
#include "tests/platform/linux/Netns.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

namespace {

constexpr uid_t Nobody = 65534;

enum class Launch { FileCapability, AmbientLauncher };

// A copy of the helper in a folder any user may enter, with the file capability when asked.
class Deployed {
public:
    explicit Deployed(Launch launch)
    {
        m_path = m_dir.filePath(QStringLiteral("echoprobe"));
        m_ok = m_dir.isValid() && QFile::copy(QStringLiteral(BIN_DIR "/echoprobe"), m_path)
               && ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755) == 0
               && (launch != Launch::FileCapability
                   || netns::run("setcap cap_net_raw+ep " + m_path.toStdString()));
    }
    bool ok() const { return m_ok; }
    const QString &path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_ok = false;
};

QString setprivAsNobody(Launch launch)
{
    QString line = QStringLiteral("setpriv --reuid %1 --regid %1 --clear-groups").arg(Nobody);
    if (launch == Launch::AmbientLauncher)
        line += QStringLiteral(" --inh-caps +net_raw --ambient-caps +net_raw");
    return line;
}

// `script` in a fresh network, process and /proc namespace, loopback up.
void startIsolated(QProcess &process, const QString &script)
{
    process.start(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral("--pid"), QStringLiteral("--fork"),
                                              QStringLiteral("--mount-proc"), QStringLiteral("sh"), QStringLiteral("-c"),
                                              QStringLiteral("ip link set lo up && ") + script});
}

QByteArray readLine(QProcess &process, int ms = 5000)
{
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(ms))
            return {};
    }
    return process.readLine().trimmed();
}

// The host's process id of the helper: unshare's one child, a shell that execs setpriv, which
// execs the helper.
pid_t helperPid(pid_t unsharePid)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(unsharePid));
    if (!children.open(QIODevice::ReadOnly))
        return -1;
    return pid_t(children.readAll().trimmed().split(' ').value(0).toInt());
}

std::map<QByteArray, QByteArray> statusOf(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    std::map<QByteArray, QByteArray> fields;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &row : status.readAll().split('\n')) {
            const int colon = row.indexOf(':');
            if (colon > 0)
                fields[row.left(colon)] = row.mid(colon + 1).trimmed();
        }
    }
    return fields;
}

// What another process of the same user, holding no capability, reaches of fd `fd` in `pid`:
// bit 1 when it could open /proc/PID/fd/FD, bit 2 when pidfd_getfd handed it the descriptor.
int reachedByTheSameUser(pid_t pid, int fd)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(Nobody, Nobody, Nobody) != 0
            || ::setresuid(Nobody, Nobody, Nobody) != 0)
            ::_exit(64);
        int reached = 0;
        const std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
        if (::open(path.c_str(), O_RDONLY) >= 0)
            reached |= 1;
        const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (pidfd >= 0 && ::syscall(SYS_pidfd_getfd, pidfd, fd, 0) >= 0)
            reached |= 2;
        ::_exit(reached);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

class ProbeHelperLaunch : public testing::TestWithParam<Launch> {
protected:
    void SetUp() override { SKIP_UNLESS_ROOT(); }
};

} // namespace

TEST_P(ProbeHelperLaunch, ServesANormalUserWithNothingLeftToTakeOrInherit)
{
    Deployed helper(GetParam());
    ASSERT_TRUE(helper.ok());
    QProcess run;
    // Descriptor 7 is left open across the exec, as a careless parent would leave it.
    startIsolated(run, QStringLiteral("exec 7</dev/null; exec %1 %2").arg(setprivAsNobody(GetParam()), helper.path()));
    ASSERT_EQ(readLine(run), "0 ready");
    const pid_t pid = helperPid(pid_t(run.processId()));
    ASSERT_GT(pid, 0);

    const auto status = statusOf(pid);
    ASSERT_FALSE(status.empty());
    EXPECT_TRUE(status.at("Uid").startsWith(QByteArray::number(Nobody) + '\t')) << status.at("Uid").constData();
    for (const char *set : {"CapInh", "CapPrm", "CapEff", "CapAmb"})
        EXPECT_EQ(status.at(set), "0000000000000000") << set;
    EXPECT_EQ(status.at("NoNewPrivs"), "1");

    // Its descriptors: 0-2 and the two raw sockets (ICMP, ICMPv6), nothing inherited.
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    QStringList open = fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(open, (QStringList{"0", "1", "2", "3", "4"}));
    for (const char *fd : {"3", "4"}) {
        char target[64] = {};
        ASSERT_GT(::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1), 0);
        EXPECT_STREQ(std::string(target).substr(0, 7).c_str(), "socket:") << fd;
    }

    // Non-dumpable: its /proc entries belong to root, and the same user reaches none of it.
    struct stat fdFolder {};
    ASSERT_EQ(::stat(QFile::encodeName(fds.path()).constData(), &fdFolder), 0);
    EXPECT_EQ(fdFolder.st_uid, 0u);
    EXPECT_EQ(reachedByTheSameUser(pid, 3), 0);

    // And it still does its work, in both families.
    run.write("1 send-probe ip-4 127.0.0.1 ttl 64 size 56 timeout 2000\n");
    const QByteArray reply = readLine(run);
    EXPECT_TRUE(reply.startsWith("1 reply ip-4 127.0.0.1 status 0 ")) << reply.constData();
    run.write("2 send-probe ip-6 ::1 ttl 64 size 56 timeout 2000\n");
    const QByteArray reply6 = readLine(run);
    EXPECT_TRUE(reply6.startsWith("2 reply ip-6 ::1 status 0 ")) << reply6.constData();
    run.closeWriteChannel();
    EXPECT_TRUE(run.waitForFinished(5000));
}

std::string launchName(const testing::TestParamInfo<Launch> &launch)
{
    return launch.param == Launch::FileCapability ? "FileCapability" : "AmbientLauncher";
}

INSTANTIATE_TEST_SUITE_P(Deployed, ProbeHelperLaunch,
                         testing::Values(Launch::FileCapability, Launch::AmbientLauncher), launchName);

TEST(ProbeHelperCopies, AUserRunsAFewCopiesAtOnceAndNoMore)
{
    SKIP_UNLESS_ROOT();
    Deployed helper(Launch::FileCapability);
    ASSERT_TRUE(helper.ok());
    // Four copies held open by their input; a fifth is turned away, before it sends anything.
    const QString one = setprivAsNobody(Launch::FileCapability) + ' ' + helper.path();
    QProcess run;
    startIsolated(run, QStringLiteral("for i in 1 2 3 4; do sleep 5 | %1 >/dev/null & done; sleep 1; %1 </dev/null; "
                                      "kill $(jobs -p) 2>/dev/null; true")
                           .arg(one));
    EXPECT_EQ(readLine(run, 8000), "0 too-many-copies");
    run.kill();
    run.waitForFinished();
}
