#pragma once

// The walk over netlink dump replies that every netlink parser shares: message framing, the dump's
// end, errors and the interrupted-dump flag. Pure; no I/O.

#include "platform/Result.h"

#include <QByteArrayView>
#include <QString>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace platform {

// Where a dump stands after a run of bytes.
struct DumpProgress {
    bool done = false;        // NLMSG_DONE seen: the dump is complete
    bool interrupted = false; // a message carried NLM_F_DUMP_INTR: the table changed while dumping
};

namespace netlink {

// Every read goes through memcpy from a checked range: the bytes may sit at any alignment.
template <typename T>
T load(const char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Error malformed(const char *what)
{
    return Error{EBADMSG, QStringLiteral("Malformed netlink message: %1").arg(QLatin1StringView(what))};
}

// Walks the netlink messages in bytes, handing each message of wantedType (header, payload) to
// onMessage, which returns an error text or nullptr. Stops at NLMSG_DONE. A truncated message or
// an NLMSG_ERROR carrying an error gives an Error. Never reads outside bytes.
template <typename F>
Result<DumpProgress> forEachMessage(QByteArrayView bytes, int wantedType, F &&onMessage)
{
    DumpProgress progress;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < qsizetype(sizeof(nlmsghdr)))
            return malformed("truncated header");
        const auto nlh = load<nlmsghdr>(bytes.data() + at);
        if (nlh.nlmsg_len < sizeof(nlmsghdr) || nlh.nlmsg_len > bytes.size() - at)
            return malformed("message length out of range");
        const QByteArrayView payload =
            bytes.sliced(at + NLMSG_HDRLEN, nlh.nlmsg_len - NLMSG_HDRLEN);
        if (nlh.nlmsg_flags & NLM_F_DUMP_INTR)
            progress.interrupted = true;

        if (nlh.nlmsg_type == NLMSG_DONE) {
            progress.done = true;
            return progress;
        }
        if (nlh.nlmsg_type == NLMSG_ERROR) {
            if (payload.size() < qsizetype(sizeof(int)))
                return malformed("truncated error");
            const int raw = load<int>(payload.data());
            // 0 acknowledges; an error is a negated errno.
            if (raw > 0 || raw == std::numeric_limits<int>::min())
                return malformed("error number out of range");
            const int err = -raw;
            if (err != 0)
                return Error{err, QStringLiteral("Netlink request failed: %1")
                                      .arg(QString::fromLocal8Bit(std::strerror(err)))};
        } else if (nlh.nlmsg_type == NLMSG_OVERRUN) {
            return Error{ENOBUFS, QStringLiteral("Netlink reply overran")};
        } else if (nlh.nlmsg_type == wantedType) {
            if (const char *problem = onMessage(nlh, payload))
                return malformed(problem);
        }
        at += std::min<qsizetype>(NLMSG_ALIGN(nlh.nlmsg_len), bytes.size() - at);
    }
    return progress;
}

// Calls onAttribute(type, payload) for each attribute (rtattr or nlattr: the same header) in
// bytes. False on a malformed attribute.
template <typename F>
bool forEachAttribute(QByteArrayView bytes, F &&onAttribute)
{
    qsizetype at = 0;
    while (bytes.size() - at >= qsizetype(sizeof(rtattr))) {
        const auto rta = load<rtattr>(bytes.data() + at);
        if (rta.rta_len < sizeof(rtattr) || rta.rta_len > bytes.size() - at)
            return false;
        onAttribute(rta.rta_type & NLA_TYPE_MASK,
                    bytes.sliced(at + RTA_LENGTH(0), rta.rta_len - RTA_LENGTH(0)));
        at += RTA_ALIGN(rta.rta_len);
    }
    // Fewer than a header's bytes left over is padding only if they are the alignment slack.
    return at >= bytes.size() || bytes.size() - at < RTA_ALIGNTO;
}

} // namespace netlink
} // namespace platform
