// libFuzzer entry over the settings helper's request reader and the link dump it parses: any bytes
// must give a request or a refusal with a reason, never a read outside them. A request taken must
// hold only known settings within their ranges and valid link names, and read back the same from
// its own formatted text; any answer line must parse or be refused without harm.

#include "tuner/apply/ApplyProtocol.h"
#include "tuner/apply/Links.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    (void)apply::parseLinkDump(data, size);
    (void)apply::parseAnswer(text);

    const apply::Parsed parsed = apply::parseRequest(text);
    if (!parsed.request) {
        if (parsed.reason.empty())
            std::abort();
        return 0;
    }
    for (const apply::Setting &s : parsed.request->settings) {
        const std::optional<apply::KnownSetting> known = apply::findSetting(s.key);
        if (!known || int(s.values.size()) != known->rule->count || known->link != s.link)
            std::abort();
        for (const long long v : s.values)
            if (v < known->rule->min || v > known->rule->max)
                std::abort();
        if (apply::sysctlPath(s.key).find("..") != std::string::npos)
            std::abort();
    }
    for (const apply::Mtu &m : parsed.request->mtus)
        if (!apply::validLinkName(m.link) || m.mtu < apply::MinMtu || m.mtu > apply::MaxMtu)
            std::abort();
    const std::string again = apply::formatRequest(*parsed.request);
    const apply::Parsed reread = apply::parseRequest(again);
    if (!reread.request || apply::formatRequest(*reread.request) != again)
        std::abort();
    return 0;
}
