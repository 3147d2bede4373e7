#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace tuner {

// A tagged value as the registry class passes it in and out. Two kinds carry no data and differ on
// purpose: Empty converts to 0 or to the empty text, Missing (an argument that was not given, or a
// value that could not be read) converts to nothing, so a caller can tell "no key" from "no value".
class RegistryValue {
public:
    enum class Kind { Empty, Missing, Integer16, Integer32, Byte, Text, Bytes, Other };

    RegistryValue() = default; // Empty
    static RegistryValue missing() { return RegistryValue(MissingTag{}); }
    static RegistryValue integer16(std::int16_t v) { return RegistryValue(v); }
    static RegistryValue integer32(std::int32_t v) { return RegistryValue(v); }
    static RegistryValue byte(std::uint8_t v) { return RegistryValue(v); }
    static RegistryValue text(const QString &v) { return RegistryValue(v); }
    static RegistryValue bytes(const QByteArray &v) { return RegistryValue(v); }
    // Floating point stands for every kind the registry cannot hold (currency, date, object, ...).
    static RegistryValue other(double v) { return RegistryValue(v); }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool isInteger() const { return kind() == Kind::Integer16 || kind() == Kind::Integer32 || kind() == Kind::Byte; }

    // The stored data of that kind; meaningful only for a value of the kind.
    std::int32_t integerValue() const;
    QString textValue() const { return kind() == Kind::Text ? std::get<QString>(m_value) : QString(); }
    QByteArray bytesValue() const { return kind() == Kind::Bytes ? std::get<QByteArray>(m_value) : QByteArray(); }

    // The value as text: Empty gives "", numbers their decimal form, bytes their UTF-8 reading.
    // Nothing for Missing.
    std::optional<QString> toText() const;
    // The value as a number: Empty gives 0, text only when the whole text (blanks aside) is one
    // number. Nothing for Missing and bytes.
    std::optional<double> toNumber() const;

    bool operator==(const RegistryValue &other) const = default;

private:
    struct MissingTag {
        bool operator==(const MissingTag &) const = default;
    };
    template <typename T>
    explicit RegistryValue(T v) : m_value(std::move(v)) {}

    // Order matches Kind.
    std::variant<std::monostate, MissingTag, std::int16_t, std::int32_t, std::uint8_t, QString, QByteArray, double>
        m_value;
};

} // namespace tuner
