#include "platform/linux/desktop/EnvironmentExpansion.h"

#include <QtGlobal>

#include <cstring>
#include <limits>

extern char **environ;

namespace platform {

namespace {
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool asciiEqualNoCase(const char *a, const char *b, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}
} // namespace

std::uint32_t expandEnvironmentStrings(QByteArrayView source, std::span<char> output,
                                       const EnvironmentLookup &lookup)
{
    const qsizetype nul = source.indexOf('\0');
    if (nul >= 0)
        source = source.first(nul);

    QByteArray expanded;
    expanded.reserve(source.size());
    qsizetype at = 0;
    while (at < source.size()) {
        const qsizetype open = source.indexOf('%', at);
        if (open < 0) {
            expanded.append(source.sliced(at));
            break;
        }
        expanded.append(source.sliced(at, open - at));
        const qsizetype close = source.indexOf('%', open + 1);
        if (close < 0) {
            expanded.append(source.sliced(open));
            break;
        }
        const QByteArray name = source.sliced(open + 1, close - open - 1).toByteArray();
        const std::optional<QByteArray> value = name.isEmpty() ? std::nullopt : lookup(name);
        if (value) {
            expanded.append(*value);
            at = close + 1;
        } else {
            // Keep "%NAME" and let the closing % start the next reference.
            expanded.append(source.sliced(open, close - open));
            at = close;
        }
    }

    const auto needed = static_cast<std::uint64_t>(expanded.size()) + 1;
    if (needed > std::numeric_limits<std::uint32_t>::max())
        return 0;
    if (needed <= output.size()) {
        std::memcpy(output.data(), expanded.constData(), expanded.size());
        output[expanded.size()] = '\0';
    }
    return static_cast<std::uint32_t>(needed);
}

std::optional<QByteArray> processEnvironmentValue(const QByteArray &name)
{
    if (qEnvironmentVariableIsSet(name.constData()))
        return qgetenv(name.constData());
    for (char **entry = environ; entry && *entry; ++entry) {
        const char *text = *entry;
        const char *equals = std::strchr(text, '=');
        if (!equals || equals - text != name.size())
            continue;
        if (asciiEqualNoCase(text, name.constData(), name.size()))
            return QByteArray(equals + 1);
    }
    return std::nullopt;
}

} // namespace platform
