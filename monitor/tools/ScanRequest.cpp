#include "monitor/tools/ScanRequest.h"

#include "platform/IpAddress.h"

#include <QRegularExpression>

#include <optional>

namespace tools {

namespace {

// A whole number of at most five digits within [low, high].
std::optional<int> wholeNumber(const QString &text, int low, int high)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int value = text.toInt();
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// A host name: dot-separated labels of letters, digits and inner hyphens, 63 characters each,
// 253 in all, the last one not all digits (that would be a mistyped address).
bool isHostName(const QString &text)
{
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    static const QRegularExpression numeric(QStringLiteral("^[0-9]+$"));
    QString name = text;
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty() || name.size() > 253)
        return false;
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString &l : labels)
        if (!label.match(l).hasMatch())
            return false;
    return !numeric.match(labels.last()).hasMatch();
}

} // namespace

std::variant<ScanRequest, ScanInputError> readScanRequest(const QString &hostText, const QString &lowerText,
                                                          const QString &upperText, const QString &socketsText)
{
    const QString host = hostText.trimmed();
    const QString lowerField = lowerText.trimmed();
    const QString upperField = upperText.trimmed();
    const QString socketsField = socketsText.trimmed();
    if (host.isEmpty())
        return ScanInputError{QStringLiteral("txtIP"), QStringLiteral("Please Enter A IP")};
    if (lowerField.isEmpty())
        return ScanInputError{QStringLiteral("txtLowerBound"), QStringLiteral("Please Enter A Begining Port")};
    if (upperField.isEmpty())
        return ScanInputError{QStringLiteral("txtUpperBound"), QStringLiteral("Please Enter A Ending Port")};
    if (socketsField.isEmpty())
        return ScanInputError{QStringLiteral("txtMaxConnections"), QStringLiteral("Please Enter A Max Connection")};

    if (!platform::IpAddress::fromText(host) && !isHostName(host))
        return ScanInputError{QStringLiteral("txtIP"),
                              QStringLiteral("IP Address: enter a host name, a dotted address such as 10.0.0.1 or an IPv6 address "
                                             "such as 2001:db8::1.")};
    const auto lower = wholeNumber(lowerField, 1, 65535);
    if (!lower)
        return ScanInputError{QStringLiteral("txtLowerBound"),
                              QStringLiteral("Ports to scan: the first port is a whole number from 1 to 65535.")};
    const auto upper = wholeNumber(upperField, 1, 65535);
    if (!upper || *upper < *lower)
        return ScanInputError{QStringLiteral("txtUpperBound"),
                              QStringLiteral("Ports to scan: the last port is a whole number from %1 to 65535.")
                                  .arg(*lower)};
    const auto sockets = wholeNumber(socketsField, 1, 99);
    if (!sockets)
        return ScanInputError{QStringLiteral("txtMaxConnections"),
                              QStringLiteral("Max Connections: a whole number from 1 to 99.")};
    return ScanRequest{host, *lower, *upper, *sockets};
}

} // namespace tools
