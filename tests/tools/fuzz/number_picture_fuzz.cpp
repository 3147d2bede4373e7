// libFuzzer entry over number pictures: any picture with any value (NaN, infinities and
// denormals included) in one of a few locales must give a text, never a crash or a read outside
// the picture. Input: one byte choosing the locale, eight bytes of a double, then the picture
// as UTF-8.

#include "core/NumberPicture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 9)
        return 0;
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                                      QLocale(QLocale::French, QLocale::France),
                                      QLocale(QLocale::Hindi, QLocale::India)};
    const QLocale &locale = locales[data[0] % std::size(locales)];
    double value;
    std::memcpy(&value, data + 1, sizeof value);
    const QString picture = QString::fromUtf8(reinterpret_cast<const char *>(data + 9), qsizetype(size - 9));
    (void)core::formatNumber(value, picture, locale);
    return 0;
}
