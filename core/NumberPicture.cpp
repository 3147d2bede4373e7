#include "core/NumberPicture.h"

#include <charconv>
#include <cmath>
#include <string>

namespace core {

namespace {

bool isPlaceholder(QChar c) { return c == QLatin1Char('#') || c == QLatin1Char('0'); }

struct Picture {
    QString prefix, suffix;
    int integerMinDigits = 0; // count of `0` in the integer part
    bool grouping = false;
    bool hasPoint = false;
    int decimals = 0;         // placeholders after the point
    int decimalMinDigits = 0; // position of the last `0` after the point
};

Picture parse(const QString &text)
{
    Picture p;
    int first = -1, last = -1;
    for (int i = 0; i < text.size(); ++i) {
        if (isPlaceholder(text[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0) {
        p.prefix = text;
        return p;
    }
    p.prefix = text.left(first);
    p.suffix = text.mid(last + 1);
    bool afterPoint = false;
    for (int i = first; i <= last; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('.')) {
            afterPoint = p.hasPoint = true;
        } else if (c == QLatin1Char(',')) {
            if (!afterPoint)
                p.grouping = true;
        } else if (isPlaceholder(c)) {
            if (afterPoint) {
                ++p.decimals;
                if (c == QLatin1Char('0'))
                    p.decimalMinDigits = p.decimals;
            } else if (c == QLatin1Char('0')) {
                ++p.integerMinDigits;
            }
        }
    }
    return p;
}

// The magnitude of `value` as decimal digits rounded half away from zero to `decimals` places:
// the integer digits (no leading zeros, may be empty) and exactly `decimals` fraction digits.
void roundDecimal(double magnitude, int decimals, std::string &integer, std::string &fraction)
{
    char buf[512]; // plain notation of any finite double fits
    // Shortest form that reads back as the same double, in plain notation.
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed);
    std::string digits = res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0");
    const auto point = digits.find('.');
    integer = point == std::string::npos ? digits : digits.substr(0, point);
    std::string rest = point == std::string::npos ? std::string() : digits.substr(point + 1);
    const bool roundUp = static_cast<int>(rest.size()) > decimals && rest[static_cast<std::size_t>(decimals)] >= '5';
    rest.resize(static_cast<std::size_t>(decimals), '0');
    std::string all = integer + rest;
    if (roundUp) {
        int i = static_cast<int>(all.size()) - 1;
        for (; i >= 0; --i) {
            if (all[static_cast<std::size_t>(i)] == '9') {
                all[static_cast<std::size_t>(i)] = '0';
            } else {
                ++all[static_cast<std::size_t>(i)];
                break;
            }
        }
        if (i < 0)
            all.insert(all.begin(), '1');
    }
    integer = all.substr(0, all.size() - static_cast<std::size_t>(decimals));
    fraction = all.substr(all.size() - static_cast<std::size_t>(decimals));
    const auto nonZero = integer.find_first_not_of('0');
    integer = nonZero == std::string::npos ? std::string() : integer.substr(nonZero);
}

} // namespace

QString formatNumber(double value, const QString &picture, const QLocale &locale)
{
    const Picture p = parse(picture);
    if (!std::isfinite(value))
        return p.prefix + locale.toString(value) + p.suffix;

    std::string integer, fraction;
    roundDecimal(std::fabs(value), p.decimals, integer, fraction);

    if (static_cast<int>(integer.size()) < p.integerMinDigits)
        integer.insert(0, static_cast<std::size_t>(p.integerMinDigits) - integer.size(), '0');
    while (static_cast<int>(fraction.size()) > p.decimalMinDigits && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();

    QString number;
    const QString group = locale.groupSeparator();
    for (std::size_t i = 0; i < integer.size(); ++i) {
        if (p.grouping && i > 0 && (integer.size() - i) % 3 == 0)
            number += group;
        number += QLatin1Char(integer[i]);
    }
    if (!fraction.empty())
        number += locale.decimalPoint() + QString::fromLatin1(fraction.data(), static_cast<qsizetype>(fraction.size()));

    const bool zero = integer.find_first_not_of('0') == std::string::npos &&
                      fraction.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !zero)
        number.prepend(locale.negativeSign());
    return p.prefix + number + p.suffix;
}

} // namespace core
