// libFuzzer entry over %NAME% expansion: any text with any output size must report the size it
// needs and, when that fits, end its expansion with a NUL there, never writing outside the
// output. Input: one byte giving the output size, then the text. The environment is a fixed
// table, so every run is repeatable.

#include "platform/linux/desktop/EnvironmentExpansion.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const auto lookup = [](const QByteArray &name) -> std::optional<QByteArray> {
        if (name == "HOME")
            return QByteArray("/root");
        if (name == "EMPTY")
            return QByteArray();
        if (name == "LONG")
            return QByteArray(300, 'x');
        if (name == "SELF")
            return QByteArray("%SELF%");
        return std::nullopt;
    };
    // Exact-size buffers, so that the sanitizer sees a write past either end.
    std::vector<char> output(data[0]);
    const QByteArray source(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const std::uint32_t needed = platform::expandEnvironmentStrings(source, output, lookup);
    if (needed == 0 || (needed <= output.size() && output[needed - 1] != '\0'))
        __builtin_trap();   // the contract: the size needed counts the NUL, written when it fits
    (void)platform::expandEnvironmentStrings(source, {}, lookup);
    return 0;
}
