#include "tuner/InterfaceTexts.h"

#include <array>

namespace tuner::InterfaceTexts {

namespace {

struct Pair {
    const char *english;
    const char *spanish;
};

QString pick(const Pair &pair, bool english)
{
    return QString::fromUtf8(english ? pair.english : pair.spanish);
}

constexpr std::array<Pair, kRows> kRowLabels{{
    {"Name of the interface", "Interfaz"},
    {"Index of the interface", "Interfaz número"},
    {"Type of interface", "Tipo"},
    {"Max transmission unit", "Unidades máximas de transmisión"},
    {"Speed of the interface", "Velocidad de la interfaz"},
    {"Physical address of adapter", "Dirección del adaptador físico"},
    {"Administrative status", "Estado administrativo"},
    {"Operational status", "Estado operacional"},
    {"Unicast packets received", "Paquetes Unicast"},
    {"Non-unicast packets received", "Paquetes Non-Unicast"},
    {"Received packets discarded", "Paquetes entrantes descartados"},
    {"Erroneous packets received", "Paquetes entrantes erróneos"},
    {"Unknown protocol packets received", "Paquetes otros protocolos"},
    {"Unicast packets sent", "Paquetes enivados Unicast"},
    {"Non-unicast packets sent", "Paquetes enviados Non-Unicast"},
    {"Outgoing packets discarded", "Paquetes salientes descartados"},
    {"Erroneous packets sent", "Paquetes salientes erróneos"},
    {"Output queue length", "Cola de salida"},
}};

} // namespace

QString rowLabel(int row, bool english)
{
    return row >= 1 && row <= kRows ? pick(kRowLabels[row - 1], english) : QString();
}

std::optional<QString> typeName(int type, bool english)
{
    switch (type) {
    case 1: return pick({"Other", "Otra"}, english);
    case 6: return QStringLiteral("Ethernet");
    case 9: return QStringLiteral("TokenRing");
    case 15: return QStringLiteral("FDDI");
    case 23: return QStringLiteral("PPP");
    case 24: return QStringLiteral("Loopback");
    case 28: return QStringLiteral("SLIP");
    default: return std::nullopt;
    }
}

std::optional<QString> adminStatus(int status, bool english)
{
    static constexpr std::array<Pair, 3> texts{{
        {"Working...", "Funcionando"},
        {"Down...", "Caido"},
        {"Testing...", "Examinando..."},
    }};
    if (status < 1 || status > 3)
        return std::nullopt;
    return pick(texts[status - 1], english);
}

std::optional<QString> operationalStatus(int status, bool english)
{
    static constexpr std::array<Pair, 6> texts{{
        {"Down", "No operativo"},
        {"N/I", "Indefinido"},
        {"Disconnected", "Desconecatdo"},
        {"Connecting", "Conectando"},
        {"Connected", "Conectado"},
        {"Working", "Operativo"},
    }};
    if (status < 0 || status > 5)
        return std::nullopt;
    return pick(texts[status], english);
}

} // namespace tuner::InterfaceTexts
