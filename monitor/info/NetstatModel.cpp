#include "monitor/info/NetstatModel.h"

namespace info {

namespace {

// A dual-stack socket's unspecified address stands for both families: "*", as ss shows it.
QString addressText(const platform::TcpRow &row, const platform::IpAddress &address)
{
    if (row.dualStack && address.isUnspecified())
        return QStringLiteral("*");
    return address.toString();
}

} // namespace

void NetstatModel::setRows(std::vector<platform::TcpRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_names.clear();
    endResetModel();
}

void NetstatModel::setName(const platform::IpAddress &address, const QString &name)
{
    m_names.insert(address, name);
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, LocalComputer), index(int(m_rows.size()) - 1, RemoteComputer), {Qt::DisplayRole});
}

QString NetstatModel::text(const platform::TcpRow &row, int column) const
{
    switch (column) {
    case LocalIp: return addressText(row, row.localAddress);
    case LocalComputer: return m_names.value(row.localAddress);
    case LocalPort: return QString::number(row.localPort);
    case RemoteIp: return addressText(row, row.remoteAddress);
    case RemoteComputer: return m_names.value(row.remoteAddress);
    case RemotePort: return QString::number(row.remotePort);
    case Status: return TcpStateName(row.state);
    default: return {};
    }
}

NetstatRow NetstatModel::row(int position) const
{
    const platform::TcpRow &r = m_rows.at(std::size_t(position));
    return {text(r, LocalIp),  text(r, LocalComputer),  text(r, LocalPort), text(r, RemoteIp),
            text(r, RemoteComputer), text(r, RemotePort), text(r, Status)};
}

std::vector<NetstatRow> NetstatModel::allRows() const
{
    std::vector<NetstatRow> out;
    out.reserve(m_rows.size());
    for (int i = 0; i < int(m_rows.size()); ++i)
        out.push_back(row(i));
    return out;
}

int NetstatModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int NetstatModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant NetstatModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    return text(m_rows[std::size_t(index.row())], index.column());
}

QVariant NetstatModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char *const titles[ColumnCount] = {"Local IP",        "Local Computer", "Local Port", "Remote IP",
                                                    "Remote Computer", "Remote Port",    "Status"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(titles[section]);
}

} // namespace info
