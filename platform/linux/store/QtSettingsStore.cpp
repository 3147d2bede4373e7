#include "platform/linux/store/QtSettingsStore.h"

#include <QSettings>

namespace platform {

namespace {
QString entry(const QString &section, const QString &key) { return section + QLatin1Char('/') + key; }
} // namespace

QString QtSettingsStore::read(const QString &application, const QString &section, const QString &key,
                              const QString &defaultValue) const
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, application);
    return settings.value(entry(section, key), defaultValue).toString();
}

void QtSettingsStore::write(const QString &application, const QString &section, const QString &key,
                            const QString &value)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, application);
    settings.setValue(entry(section, key), value);
}

} // namespace platform
