#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

namespace info {

// The persisted properties of a control, saved with the window that holds it: named values in the
// order they were written. Names are matched without regard to case when read.
class PropertyBag {
public:
    void write(const QString &name, const QVariant &value)
    {
        for (auto &entry : m_entries) {
            if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
                entry.second = value;
                return;
            }
        }
        m_entries.append({name, value});
    }

    // The value saved under name, or defaultValue when there is none.
    QVariant read(const QString &name, const QVariant &defaultValue) const
    {
        for (const auto &entry : m_entries)
            if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
                return entry.second;
        return defaultValue;
    }

    const QList<std::pair<QString, QVariant>> &entries() const { return m_entries; }

private:
    QList<std::pair<QString, QVariant>> m_entries;
};

} // namespace info
