#pragma once

#include "tuner/apply/ApplyProtocol.h"
#include "tuner/clsRegistry.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tuner {

// The system's values from before the tuner first changed them, kept in the store so that
// "qelvor --restore" can put them back. Each is one line of the helper's request language
// ("set KEY N..." or "mtu LINK N"), stored as text values "1", "2", ... of one key; a setting
// changed again keeps its first value.
class SystemOriginals {
public:
    static const QString kKey;

    explicit SystemOriginals(clsRegistry &registry) : m_registry(registry) {}

    QStringList lines() const;
    // Keeps the value each applied setting replaced, unless one is kept already.
    void keep(const std::vector<apply::Answer> &answers);
    // Forgets the settings that `answers` report put back.
    void forget(const std::vector<apply::Answer> &answers);
    // The kept value of a setting, if kept.
    std::optional<std::vector<long long>> value(const std::string &key) const;
    // Puts back every kept value of the machine and of the links present now (`links`), and
    // stops keeping the drop-in; nothing when no value is kept for them.
    std::optional<apply::Request> restoreRequest(const QStringList &links) const;

private:
    void write(const QStringList &lines);

    clsRegistry &m_registry;
};

} // namespace tuner
