#pragma once

#include "monitor/info/NetstatList.h"
#include "platform/TcpTable.h"

#include <QAbstractTableModel>
#include <QHash>

#include <vector>

namespace info {

// The connection table's rows as the list shows them: addresses, ports and state from the TCP
// table, host names from a name per address that fills in as lookups answer. An address without
// a name shows an empty cell.
class NetstatModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { LocalIp, LocalComputer, LocalPort, RemoteIp, RemoteComputer, RemotePort, Status, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // Replaces every row; the names go with the old rows.
    void setRows(std::vector<platform::TcpRow> rows);
    // The host name of an address, shown in every row that has the address.
    void setName(const platform::IpAddress &address, const QString &name);

    const std::vector<platform::TcpRow> &tcpRows() const { return m_rows; }
    NetstatRow row(int position) const;
    std::vector<NetstatRow> allRows() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString text(const platform::TcpRow &row, int column) const;

    std::vector<platform::TcpRow> m_rows;
    QHash<platform::IpAddress, QString> m_names;
};

} // namespace info
