#include "tuner/apply/ApplyProtocol.h"

#include <algorithm>
#include <climits>
#include <set>

namespace apply {

namespace {

constexpr std::string_view PerLinkPrefix = "net.ipv6.conf.";
constexpr std::string_view HopLimitSuffix = ".hop_limit";
constexpr std::string_view PerLinkHopLimit = "net.ipv6.conf.LINK.hop_limit";

// Fields separated by exactly one space, none empty.
std::optional<std::vector<std::string_view>> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t space = line.find(' ', start);
        const std::string_view field = line.substr(start, space == std::string_view::npos ? space : space - start);
        if (field.empty())
            return std::nullopt;
        out.push_back(field);
        if (space == std::string_view::npos)
            return out;
        start = space + 1;
    }
}

// A plain decimal number of at most 12 digits.
std::optional<long long> number(std::string_view text)
{
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<std::vector<long long>> numbers(const std::vector<std::string_view> &words, std::size_t from)
{
    std::vector<long long> out;
    for (std::size_t i = from; i < words.size(); ++i) {
        const std::optional<long long> n = number(words[i]);
        if (!n)
            return std::nullopt;
        out.push_back(*n);
    }
    return out;
}

bool printable(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return (c >= 0x21 && c <= 0x7e) || c == ' '; });
}

} // namespace

const std::vector<SettingRule> &settingRules()
{
    static const std::vector<SettingRule> rules = {
        {"net.ipv4.tcp_rmem", 3, 1, INT_MAX},
        {"net.ipv4.ip_default_ttl", 1, 1, 255},
        {"net.ipv6.conf.all.hop_limit", 1, 1, 255},
        {"net.ipv6.conf.default.hop_limit", 1, 1, 255},
        {PerLinkHopLimit, 1, 1, 255},
        {"net.ipv4.ip_no_pmtu_disc", 1, 0, 3},
        {"net.ipv4.tcp_sack", 1, 0, 1},
        {"net.ipv4.tcp_retries2", 1, 0, 255},
    };
    return rules;
}

bool validLinkName(std::string_view name)
{
    if (name.empty() || name.size() > 15 || name == "all" || name == "default" || name == "." || name == "..")
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.';
    });
}

std::optional<KnownSetting> findSetting(std::string_view key)
{
    for (const SettingRule &rule : settingRules())
        if (rule.key == key && rule.key != PerLinkHopLimit)
            return KnownSetting{&rule, {}};
    if (key.size() > PerLinkPrefix.size() + HopLimitSuffix.size() && key.substr(0, PerLinkPrefix.size()) == PerLinkPrefix &&
        key.substr(key.size() - HopLimitSuffix.size()) == HopLimitSuffix) {
        const std::string_view link =
            key.substr(PerLinkPrefix.size(), key.size() - PerLinkPrefix.size() - HopLimitSuffix.size());
        // A dot in a link name would be a slash in the key: such links get no per-link key.
        if (validLinkName(link) && link.find('.') == std::string_view::npos)
            for (const SettingRule &rule : settingRules())
                if (rule.key == PerLinkHopLimit)
                    return KnownSetting{&rule, std::string(link)};
    }
    return std::nullopt;
}

Parsed parseRequest(std::string_view text)
{
    const auto refuse = [](int line, std::string reason) { return Parsed{std::nullopt, line, std::move(reason)}; };
    if (text.size() > MaxRequestBytes)
        return refuse(0, "too-long");

    Request request;
    std::set<std::string> keys, mtuLinks, links;
    bool header = false, dropIn = false, ended = false;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t newline = text.find('\n', start);
        if (newline == std::string_view::npos)
            return refuse(lineNumber + 1, "no-newline");
        const std::string_view line = text.substr(start, newline - start);
        start = newline + 1;
        ++lineNumber;
        if (ended)
            return refuse(lineNumber, "after-end");
        if (line.size() > MaxLineBytes)
            return refuse(lineNumber, "too-long");
        if (!printable(line))
            return refuse(lineNumber, "malformed");
        if (!header) {
            if (line != Header)
                return refuse(lineNumber, "no-header");
            header = true;
            continue;
        }
        if (line == "end") {
            ended = true;
            continue;
        }
        const std::optional<std::vector<std::string_view>> words = fields(line);
        if (!words)
            return refuse(lineNumber, "malformed");
        const std::string_view verb = (*words)[0];
        if (verb == "set") {
            if (words->size() < 3)
                return refuse(lineNumber, "malformed");
            const std::optional<KnownSetting> known = findSetting((*words)[1]);
            if (!known)
                return refuse(lineNumber, "unknown-setting");
            const std::optional<std::vector<long long>> values = numbers(*words, 2);
            if (!values)
                return refuse(lineNumber, "malformed");
            if (int(values->size()) != known->rule->count)
                return refuse(lineNumber, "malformed");
            for (const long long v : *values)
                if (v < known->rule->min || v > known->rule->max)
                    return refuse(lineNumber, "out-of-range");
            if (!keys.insert(std::string((*words)[1])).second)
                return refuse(lineNumber, "duplicate");
            if (!known->link.empty())
                links.insert(known->link);
            request.settings.push_back({std::string((*words)[1]), known->link, *values, lineNumber});
        } else if (verb == "mtu") {
            if (words->size() != 3)
                return refuse(lineNumber, "malformed");
            if (!validLinkName((*words)[1]))
                return refuse(lineNumber, "bad-link");
            const std::optional<long long> mtu = number((*words)[2]);
            if (!mtu)
                return refuse(lineNumber, "malformed");
            if (*mtu < MinMtu || *mtu > MaxMtu)
                return refuse(lineNumber, "out-of-range");
            if (!mtuLinks.insert(std::string((*words)[1])).second)
                return refuse(lineNumber, "duplicate");
            links.insert(std::string((*words)[1]));
            request.mtus.push_back({std::string((*words)[1]), int(*mtu), lineNumber});
        } else if (verb == "drop-in") {
            if (words->size() != 2 || ((*words)[1] != "write" && (*words)[1] != "remove"))
                return refuse(lineNumber, "malformed");
            if (dropIn)
                return refuse(lineNumber, "duplicate");
            dropIn = true;
            request.dropIn = (*words)[1] == "write" ? DropIn::Write : DropIn::Remove;
        } else {
            return refuse(lineNumber, "unknown-command");
        }
        if (int(links.size()) > MaxLinks)
            return refuse(lineNumber, "too-many-links");
    }
    if (!header)
        return refuse(lineNumber + 1, "no-header");
    if (!ended)
        return refuse(lineNumber + 1, "no-end");
    if (!dropIn)
        return refuse(lineNumber, "no-drop-in");
    return Parsed{std::move(request), 0, {}};
}

std::string formatRequest(const Request &request)
{
    std::string text = std::string(Header) + '\n';
    for (const Setting &s : request.settings)
        text += "set " + s.key + ' ' + joinValues(s.values) + '\n';
    for (const Mtu &m : request.mtus)
        text += "mtu " + m.link + ' ' + std::to_string(m.mtu) + '\n';
    text += request.dropIn == DropIn::Write ? "drop-in write\n" : "drop-in remove\n";
    return text + "end\n";
}

std::string sysctlPath(std::string_view key)
{
    std::string path(key);
    std::replace(path.begin(), path.end(), '.', '/');
    return path;
}

std::string joinValues(const std::vector<long long> &values)
{
    std::string out;
    for (const long long v : values) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(v);
    }
    return out;
}

std::optional<std::vector<long long>> splitValues(std::string_view text)
{
    std::vector<long long> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t' || text[i] == '\n') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n')
            ++end;
        const std::optional<long long> n = number(text.substr(i, end - i));
        if (!n)
            return std::nullopt;
        out.push_back(*n);
        i = end;
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

std::optional<Answer> parseAnswer(std::string_view line)
{
    const std::optional<std::vector<std::string_view>> words = fields(line);
    if (!words)
        return std::nullopt;
    const std::vector<std::string_view> &w = *words;
    Answer a;
    const std::string_view verb = w[0];
    if (verb == "set" || verb == "mtu") {
        // set KEY N.. was N..   /   mtu LINK N was N
        const auto was = std::find(w.begin(), w.end(), std::string_view("was"));
        if (w.size() < 5 || was == w.end() || was - w.begin() < 3 || was + 1 == w.end())
            return std::nullopt;
        const std::size_t at = std::size_t(was - w.begin());
        std::vector<std::string_view> now(w.begin() + 2, w.begin() + long(at));
        std::vector<std::string_view> old(w.begin() + long(at) + 1, w.end());
        const auto nowValues = numbers(now, 0), oldValues = numbers(old, 0);
        if (!nowValues || !oldValues)
            return std::nullopt;
        a.kind = verb == "set" ? Answer::Kind::Set : Answer::Kind::Mtu;
        a.subject = std::string(w[1]);
        a.values = *nowValues;
        a.was = *oldValues;
        return a;
    }
    if (verb == "ipv6-off" && w.size() == 2) {
        a.kind = Answer::Kind::Ipv6Off;
        a.subject = std::string(w[1]);
        return a;
    }
    if ((verb == "skipped" || verb == "refused") && (w.size() == 4 || w.size() == 5) &&
        (w[1] == "set" || w[1] == "mtu")) {
        a.kind = verb == "skipped" ? Answer::Kind::Skipped : Answer::Kind::Refused;
        a.subject = std::string(w[1]) + ' ' + std::string(w[2]);
        a.word = std::string(w[3]);
        if (w.size() == 5) {
            const std::optional<long long> n = number(w[4]);
            if (!n)
                return std::nullopt;
            a.number = *n;
        }
        return a;
    }
    if (verb == "drop-in" && (w.size() == 2 || w.size() == 3)) {
        a.kind = Answer::Kind::DropIn;
        a.word = std::string(w[1]);
        if (w.size() == 3) {
            const std::optional<long long> n = number(w[2]);
            if (!n)
                return std::nullopt;
            a.number = *n;
        }
        return a;
    }
    if (verb == "invalid" && w.size() == 3) {
        const std::optional<long long> n = number(w[1]);
        if (!n)
            return std::nullopt;
        a.kind = Answer::Kind::Invalid;
        a.number = *n;
        a.word = std::string(w[2]);
        return a;
    }
    if (w.size() == 1) {
        if (verb == "needs-root")
            a.kind = Answer::Kind::NeedsRoot;
        else if (verb == "privileges-kept")
            a.kind = Answer::Kind::PrivilegesKept;
        else if (verb == "done")
            a.kind = Answer::Kind::Done;
        else
            return std::nullopt;
        return a;
    }
    return std::nullopt;
}

} // namespace apply
