#include "tuner/SystemOriginals.h"

#include <algorithm>

using platform::RegistryRoot;

namespace tuner {

const QString SystemOriginals::kKey = QStringLiteral("Software\\Quenmar\\KQ7R\\IO\\Linux");

namespace {

constexpr RegistryRoot kRoot = RegistryRoot::LocalMachine;

// "set KEY" or "mtu LINK": what a line or an answer is about.
QString subjectOf(const QString &line) { return line.section(QLatin1Char(' '), 0, 1); }

QString subjectOf(const apply::Answer &answer)
{
    return QString::fromLatin1(answer.kind == apply::Answer::Kind::Set ? "set " : "mtu ") +
           QString::fromStdString(answer.subject);
}

bool isChange(const apply::Answer &a) { return a.kind == apply::Answer::Kind::Set || a.kind == apply::Answer::Kind::Mtu; }

} // namespace

QStringList SystemOriginals::lines() const
{
    QStringList out;
    for (int i = 1;; ++i) {
        const std::optional<QString> line =
            m_registry.GetRegistryValue(kRoot, kKey, QString::number(i)).toText();
        if (!line || line->isEmpty())
            return out;
        out << *line;
    }
}

void SystemOriginals::write(const QStringList &lines)
{
    const int before = int(this->lines().size());
    for (int i = 0; i < lines.size(); ++i)
        m_registry.SetRegistryValue(kRoot, kKey, QString::number(i + 1), RegistryValue::text(lines[i]));
    for (int i = int(lines.size()); i < before; ++i)
        m_registry.DeleteRegistryValueOrKey(kRoot, kKey, QString::number(i + 1));
}

void SystemOriginals::keep(const std::vector<apply::Answer> &answers)
{
    QStringList kept = lines();
    const int before = int(kept.size());
    const auto add = [&kept](const QString &subject, const QString &value) {
        if (std::none_of(kept.begin(), kept.end(), [&](const QString &l) { return subjectOf(l) == subject; }))
            kept << subject + QLatin1Char(' ') + value;
    };
    const QString defaultHopLimit = QStringLiteral("set net.ipv6.conf.default.hop_limit");
    for (const apply::Answer &a : answers) {
        if (isChange(a)) {
            add(subjectOf(a), QString::fromStdString(apply::joinValues(a.was)));
        } else if (a.kind == apply::Answer::Kind::Skipped && a.word == "no-ipv6") {
            // A link whose IPv6 an MTU below 1280 took off gets the default hop limit when IPv6
            // comes back: the system's own default is what to put back there.
            for (const QString &l : kept)
                if (subjectOf(l) == defaultHopLimit)
                    add(QString::fromStdString(a.subject), l.section(QLatin1Char(' '), 2));
        }
    }
    if (kept.size() != before)
        write(kept);
}

void SystemOriginals::forget(const std::vector<apply::Answer> &answers)
{
    QStringList kept = lines();
    const int before = int(kept.size());
    for (const apply::Answer &a : answers)
        if (isChange(a))
            kept.removeIf([subject = subjectOf(a)](const QString &l) { return subjectOf(l) == subject; });
    if (kept.size() != before)
        write(kept);
}

std::optional<std::vector<long long>> SystemOriginals::value(const std::string &key) const
{
    const QString subject = QStringLiteral("set ") + QString::fromStdString(key);
    for (const QString &line : lines())
        if (subjectOf(line) == subject)
            return apply::splitValues(line.section(QLatin1Char(' '), 2).toStdString());
    return std::nullopt;
}

std::optional<apply::Request> SystemOriginals::restoreRequest(const QStringList &links) const
{
    std::string text = std::string(apply::Header) + '\n';
    bool any = false;
    for (const QString &line : lines()) {
        // A link gone since cannot be put back now; its value stays kept.
        const std::optional<apply::KnownSetting> known = apply::findSetting(line.section(QLatin1Char(' '), 1, 1).toStdString());
        const QString link = line.startsWith(QLatin1String("mtu ")) ? line.section(QLatin1Char(' '), 1, 1)
                             : known ? QString::fromStdString(known->link)
                                     : QString();
        if (!link.isEmpty() && !links.contains(link))
            continue;
        text += line.toStdString() + '\n';
        any = true;
    }
    if (!any)
        return std::nullopt;
    apply::Parsed parsed = apply::parseRequest(text + "drop-in remove\nend\n");
    return std::move(parsed.request);
}

} // namespace tuner
