// libFuzzer entry over the probe helper's request reading: the bytes go through the line
// splitter as the helper reads its pipe, in two pieces, and every line through the request
// parser; the monitor's answer parser reads the same lines. Any bytes must give a request or a
// refusal, never a read outside them; a request taken must lie within the limits and read back
// the same from its own formatted line.

#include "platform/linux/icmp/wire/ProbeProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace probe = platform::probe;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    // The first byte chooses where the pipe's read splits the rest.
    const std::size_t cut = size ? std::size_t(data[0]) * size / 256 : 0;
    probe::LineSplitter lines;
    std::string line;
    for (const std::string_view piece : {std::string_view(bytes).substr(0, cut), std::string_view(bytes).substr(cut)}) {
        lines.append(piece);
        for (auto next = lines.next(line); next != probe::LineSplitter::Next::None; next = lines.next(line)) {
            if (next != probe::LineSplitter::Next::Line)
                continue;
            if (line.size() > probe::MaxLineBytes)
                std::abort();
            (void)probe::parseAnswer(line);
            const probe::ParsedRequest parsed = probe::parseRequest(line);
            if (!parsed.request) {
                if (parsed.refusal.empty())
                    std::abort();
                continue;
            }
            const probe::Request &r = *parsed.request;
            if (r.token < 1 || r.token > probe::MaxToken || r.ttl < 1 || r.ttl > probe::MaxTtl || r.size < 0
                || r.size > probe::MaxSize || r.timeoutMs < 1 || r.timeoutMs > probe::MaxTimeoutMs)
                std::abort();
            const std::string again = probe::formatRequest(r);
            const probe::ParsedRequest reread = probe::parseRequest(std::string_view(again).substr(0, again.size() - 1));
            const bool sameAddress = r.v6 ? reread.request->v6 && reread.request->address6.bytes == r.address6.bytes
                                                && reread.request->address6.scope == r.address6.scope
                                          : !reread.request->v6 && reread.request->address == r.address;
            if (!reread.request || !sameAddress || reread.request->token != r.token
                || reread.request->ttl != r.ttl || reread.request->size != r.size
                || reread.request->timeoutMs != r.timeoutMs)
                std::abort();
        }
    }
    return 0;
}
