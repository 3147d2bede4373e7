#include "tuner/apply/SystemApplier.h"

#include <fcntl.h>
#include <net/if.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

namespace apply {

namespace {

struct Values {
    std::vector<long long> values;
    int error = 0;
};

Values readSetting(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {{}, errno};
    char text[256];
    ssize_t n;
    do
        n = ::read(fd, text, sizeof text - 1);
    while (n < 0 && errno == EINTR);
    const int error = errno;
    ::close(fd);
    if (n < 0)
        return {{}, error};
    const std::optional<std::vector<long long>> values = splitValues(std::string_view(text, std::size_t(n)));
    return values ? Values{*values, 0} : Values{{}, EINVAL};
}

int writeSetting(const std::string &path, const std::vector<long long> &values)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno;
    const std::string text = joinValues(values) + '\n';
    ssize_t n;
    do
        n = ::write(fd, text.data(), text.size());
    while (n < 0 && errno == EINTR);
    const int error = n < 0 ? errno : n != ssize_t(text.size()) ? EIO : 0;
    return ::close(fd) != 0 && error == 0 ? errno : error;
}

bool exists(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool sameNamespace(const SystemPaths &paths)
{
    struct stat own {}, system {};
    return ::stat(paths.ownNamespace.c_str(), &own) == 0 && ::stat(paths.systemNamespace.c_str(), &system) == 0 &&
           own.st_dev == system.st_dev && own.st_ino == system.st_ino;
}

const Link *findLink(const std::vector<Link> &links, const std::string &name)
{
    for (const Link &link : links)
        if (link.name == name)
            return &link;
    return nullptr;
}

// Why a link is left alone, if it is.
const char *leftAlone(const Link &link)
{
    if (link.flags & IFF_LOOPBACK)
        return "loopback";
    if (!(link.flags & IFF_UP))
        return "down";
    return nullptr;
}

class Run {
public:
    Run(const SystemPaths &paths, LinkControl &links) : m_paths(paths), m_control(links) {}

    void setting(const Setting &s)
    {
        const std::string path = m_paths.procSys + '/' + sysctlPath(s.key);
        const Values old = readSetting(path);
        if (old.error == ENOENT && !s.link.empty()) {
            say("skipped set " + s.key + " no-ipv6");
            return;
        }
        if (old.error) {
            say("refused set " + s.key + " kernel " + std::to_string(old.error));
            return;
        }
        if (const int error = writeSetting(path, s.values)) {
            say("refused set " + s.key + " kernel " + std::to_string(error));
            return;
        }
        applied.push_back(s);
        say("set " + s.key + ' ' + joinValues(s.values) + " was " + joinValues(old.values));
    }

    void mtu(const Mtu &m, const Link &link)
    {
        if (const char *why = leftAlone(link)) {
            say("skipped mtu " + m.link + ' ' + why);
            return;
        }
        if (link.minMtu > 0 && m.mtu < link.minMtu) {
            say("refused mtu " + m.link + " below-minimum " + std::to_string(link.minMtu));
            return;
        }
        if (link.maxMtu > 0 && m.mtu > link.maxMtu) {
            say("refused mtu " + m.link + " above-maximum " + std::to_string(link.maxMtu));
            return;
        }
        const bool hadIpv6 = exists(m_paths.procSys + "/net/ipv6/conf/" + m.link);
        if (m.mtu != link.mtu) {
            if (const int error = m_control.setMtu(link.index, m.mtu)) {
                say("refused mtu " + m.link + " kernel " + std::to_string(error));
                return;
            }
        }
        say("mtu " + m.link + ' ' + std::to_string(m.mtu) + " was " + std::to_string(link.mtu));
        if (hadIpv6 && m.mtu < Ipv6MinMtu)
            say("ipv6-off " + m.link);
    }

    void say(const std::string &line) { answers += line + '\n'; }

    std::string answers;
    std::vector<Setting> applied;

private:
    const SystemPaths &m_paths;
    LinkControl &m_control;
};

} // namespace

std::string dropInText(const std::vector<Setting> &settings)
{
    std::string text = "# Written by qelvor-apply for the Swiftane tuner; \"qelvor --restore\" removes it.\n";
    for (const Setting &s : settings)
        text += s.key + " = " + joinValues(s.values) + '\n';
    return text;
}

int writeFileAtomically(const std::string &path, const std::string &text)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string temporary = folder + "/.qelvor-apply.XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    std::size_t written = 0;
    while (error == 0 && written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno != EINTR)
            error = errno;
        else if (n > 0)
            written += std::size_t(n);
    }
    if (error == 0 && ::fchmod(fd, 0644) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return error;
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

std::string applyRequest(const Request &request, const SystemPaths &paths, LinkControl &links)
{
    const std::optional<std::vector<Link>> current = links.links();
    if (!current)
        return "invalid 0 links-unreadable\n";
    for (const Setting &s : request.settings)
        if (!s.link.empty() && !findLink(*current, s.link))
            return "invalid " + std::to_string(s.line) + " unknown-link\n";
    for (const Mtu &m : request.mtus)
        if (!findLink(*current, m.link))
            return "invalid " + std::to_string(m.line) + " unknown-link\n";

    Run run(paths, links);
    for (const Setting &s : request.settings)
        if (s.link.empty())
            run.setting(s);
    for (const Mtu &m : request.mtus)
        run.mtu(m, *findLink(*current, m.link));
    for (const Setting &s : request.settings) {
        if (s.link.empty())
            continue;
        if (const char *why = leftAlone(*findLink(*current, s.link)))
            run.say("skipped set " + s.key + ' ' + why);
        else
            run.setting(s);
    }

    if (!sameNamespace(paths)) {
        run.say("drop-in other-namespace");
    } else if (request.dropIn == DropIn::Write) {
        const int error = writeFileAtomically(paths.dropIn, dropInText(run.applied));
        run.say(error ? "drop-in failed " + std::to_string(error) : std::string("drop-in written"));
    } else if (::unlink(paths.dropIn.c_str()) == 0) {
        const std::size_t slash = paths.dropIn.rfind('/');
        const int dir = ::open(slash == std::string::npos ? "." : paths.dropIn.substr(0, slash + 1).c_str(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        run.say("drop-in removed");
    } else {
        run.say(errno == ENOENT ? std::string("drop-in absent") : "drop-in failed " + std::to_string(errno));
    }
    run.say("done");
    return run.answers;
}

} // namespace apply
