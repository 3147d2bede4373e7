#include "tuner/RegistryValue.h"

#include <QLocale>

namespace tuner {

std::int32_t RegistryValue::integerValue() const
{
    switch (kind()) {
    case Kind::Integer16: return std::get<std::int16_t>(m_value);
    case Kind::Integer32: return std::get<std::int32_t>(m_value);
    case Kind::Byte: return std::get<std::uint8_t>(m_value);
    default: return 0;
    }
}

std::optional<QString> RegistryValue::toText() const
{
    switch (kind()) {
    case Kind::Empty: return QString();
    case Kind::Missing: return std::nullopt;
    case Kind::Text: return std::get<QString>(m_value);
    case Kind::Bytes: return QString::fromUtf8(std::get<QByteArray>(m_value));
    case Kind::Other: return QString::number(std::get<double>(m_value), 'g', 15);
    default: return QString::number(integerValue());
    }
}

std::optional<double> RegistryValue::toNumber() const
{
    switch (kind()) {
    case Kind::Empty: return 0.0;
    case Kind::Missing:
    case Kind::Bytes: return std::nullopt;
    case Kind::Text: {
        bool ok = false;
        const double v = QLocale::c().toDouble(std::get<QString>(m_value).trimmed(), &ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    case Kind::Other: return std::get<double>(m_value);
    default: return double(integerValue());
    }
}

} // namespace tuner
