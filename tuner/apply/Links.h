#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The kernel's links as the settings helper needs them, read and changed over rtnetlink with libc
// alone.
namespace apply {

struct Link {
    int index = 0;
    std::string name;
    unsigned flags = 0;     // IFF_* bits
    int mtu = 0;
    int minMtu = 0;         // 0 when the kernel gives no bound
    int maxMtu = 0;
};

// The links of an RTM_NEWLINK dump: the messages of one or more datagrams, appended. Messages that
// are cut short or carry no name are skipped; nothing is read beyond `size`.
std::vector<Link> parseLinkDump(const std::uint8_t *data, std::size_t size);

// What the helper does to links: a small interface so that tests can stand in for the kernel.
class LinkControl {
public:
    virtual ~LinkControl() = default;
    // Every link of this network namespace; nothing when they cannot be read.
    virtual std::optional<std::vector<Link>> links() = 0;
    // Sets a link's MTU; 0, or the kernel's errno.
    virtual int setMtu(int index, int mtu) = 0;
};

// The real kernel, through an rtnetlink socket of the caller's network namespace.
class NetlinkLinks final : public LinkControl {
public:
    NetlinkLinks();
    ~NetlinkLinks() override;
    NetlinkLinks(const NetlinkLinks &) = delete;
    NetlinkLinks &operator=(const NetlinkLinks &) = delete;

    std::optional<std::vector<Link>> links() override;
    int setMtu(int index, int mtu) override;

private:
    int m_fd = -1;
    std::uint32_t m_sequence = 0;
};

} // namespace apply
