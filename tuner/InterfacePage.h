#pragma once

#include "core/CIpHelper.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QTreeWidget;

namespace tuner {

// The interface page: eighteen properties of one interface and a choice list of the interfaces,
// refreshed every second. Only cells whose value changed since the last refresh are written.
class InterfacePage : public QWidget {
    Q_OBJECT
public:
    InterfacePage(CIpHelper &reader, std::function<bool()> english, QWidget *parent = nullptr);

    // Builds the list's rows in the window's language and the choice list of interfaces.
    void prcEstado();
    // Refreshes the list from the interface at 1-based `index` of a fresh read; nothing when there
    // is no such interface.
    void prcInfoInterfaz(int index);
    void applyEnglish();

    QTimer Timer1; // 1000 ms, started by the window's start-up
    QTreeWidget *lvInterfaceInfo;
    QComboBox *Combo1;
    QLabel *Label29, *Label35;

private:
    CIpHelper &m_reader;
    std::function<bool()> m_english;
    std::optional<CInterface> m_previous; // the record last shown; blank before the first refresh
};

} // namespace tuner
