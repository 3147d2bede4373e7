#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The line language between the tuner and its privileged settings helper (qelvor-apply). Pure
// functions, no I/O and no Qt, so that the helper stays small and every malformed input can be fed
// in tests.
//
//   request:  qelvor-apply 1                       first line
//             set KEY N [N N]                      a kernel setting (only the keys of the table below)
//             mtu LINK N                           a link's MTU
//             drop-in write|remove                 keep the settings across reboots, or stop keeping them
//             end                                  last line
//   answers:  set KEY N.. was N..                  applied; the value it replaced
//             mtu LINK N was N                     applied; the MTU it replaced
//             ipv6-off LINK                        the new MTU is below 1280: the kernel took IPv6 off the link
//             skipped set KEY|mtu LINK REASON      left alone: down, loopback, no-ipv6
//             refused set KEY|mtu LINK REASON [N]  not applied: below-minimum N, above-maximum N, kernel ERRNO
//             drop-in written|removed|absent|other-namespace|failed ERRNO
//             invalid LINE REASON                  the request was refused whole; nothing was applied
//             needs-root | privileges-kept         the helper could not start its work
//             done                                 the last answer
// Fields are separated by one space; numbers are plain decimal digits.
namespace apply {

constexpr std::size_t MaxRequestBytes = 16384;
constexpr std::size_t MaxLineBytes = 256;
constexpr int MaxLinks = 32;          // links named in one request
constexpr int MinMtu = 68;            // the least MTU IPv4 allows
constexpr int MaxMtu = 65535;
constexpr int Ipv6MinMtu = 1280;      // below it the kernel takes IPv6 off a link
constexpr std::string_view Header = "qelvor-apply 1";

// A kernel setting the helper may write: its sysctl name, how many numbers it takes and the range
// the kernel accepts for each (ip-sysctl). A per-link key names the link in place of "LINK".
struct SettingRule {
    std::string_view key;
    int count;
    long long min;
    long long max;
};
// The rule of a key, with the link of a per-link key; nothing for an unknown key.
struct KnownSetting {
    const SettingRule *rule = nullptr;
    std::string link;           // empty for a machine-wide key
};
std::optional<KnownSetting> findSetting(std::string_view key);
const std::vector<SettingRule> &settingRules();

// A link name as the kernel allows one (1 to 15 bytes, no slash, blank or control byte), limited
// further to letters, digits and "-_." so that it is also one part of a sysctl key; and not "all"
// or "default", which are no links in those keys.
bool validLinkName(std::string_view name);

struct Setting {
    std::string key;                // as written in the request
    std::string link;               // the link of a per-link key, else empty
    std::vector<long long> values;
    int line = 0;                   // where the request said it, 1-based
};
struct Mtu {
    std::string link;
    int mtu = 0;
    int line = 0;
};
enum class DropIn { Write, Remove };

struct Request {
    std::vector<Setting> settings;
    std::vector<Mtu> mtus;
    DropIn dropIn = DropIn::Write;
};

// The outcome of reading a whole request: the request, or the 1-based line that was refused and why
// (malformed, unknown-setting, out-of-range, bad-link, duplicate, too-long, no-header, no-end, ...).
struct Parsed {
    std::optional<Request> request;
    int line = 0;
    std::string reason;
};
Parsed parseRequest(std::string_view text);
std::string formatRequest(const Request &request);

// The sysctl path of a key below /proc/sys: dots become slashes.
std::string sysctlPath(std::string_view key);
// Numbers as the kernel's files and the answers write them: separated by one space.
std::string joinValues(const std::vector<long long> &values);
// Whole decimal numbers separated by blanks or tabs, as /proc/sys shows them; nothing when the text
// holds anything else.
std::optional<std::vector<long long>> splitValues(std::string_view text);

// One answer line as the tuner reads it.
struct Answer {
    enum class Kind { Set, Mtu, Ipv6Off, Skipped, Refused, DropIn, Invalid, NeedsRoot, PrivilegesKept, Done };
    Kind kind = Kind::Done;
    std::string subject;            // set/mtu: key or link; ipv6-off: link; skipped/refused: "set KEY" or "mtu LINK"
    std::vector<long long> values;  // set/mtu: the new values
    std::vector<long long> was;     // set/mtu: the values replaced
    std::string word;               // skipped/refused/drop-in/invalid: the reason or state
    long long number = 0;           // refused: the limit or ERRNO; drop-in failed: ERRNO; invalid: the line
};
std::optional<Answer> parseAnswer(std::string_view line);

} // namespace apply
