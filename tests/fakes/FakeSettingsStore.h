#pragma once

#include "platform/SettingsStore.h"

#include <QHash>

namespace fakes {

// Settings held in memory, keyed by "application/section/key".
class FakeSettingsStore final : public platform::SettingsStore {
public:
    QString read(const QString &application, const QString &section, const QString &key,
                 const QString &defaultValue) const override
    {
        return values.value(path(application, section, key), defaultValue);
    }
    void write(const QString &application, const QString &section, const QString &key, const QString &value) override
    {
        values.insert(path(application, section, key), value);
    }
    static QString path(const QString &a, const QString &s, const QString &k) { return a + '/' + s + '/' + k; }

    QHash<QString, QString> values;
};

} // namespace fakes
