#pragma once

#include "core/CIpHelper.h"
#include "monitor/CChart.h"
#include "platform/InterfaceTable.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QRadioButton;

// The chart window: received and sent totals, the first interface's type, last second's growth
// as speeds and as bars against a fixed 100000-byte reference, and the last eight seconds of sent
// and received growth. Keeps its own interface reader over the table it is given.
class FrmBandwidth : public QWidget {
    Q_OBJECT
public:
    // The table must outlive the window.
    explicit FrmBandwidth(platform::InterfaceTable &table, QWidget *parent = nullptr);

    static constexpr int kHistory = 8;          // seconds shown by the history charts
    static constexpr double kReferenceBytes = 100000;

    // Type name of an interface type number, empty for a number the window does not name.
    static QString typeName(int interfaceType);
    // A growth in bytes as kilobytes with up to two decimals: "0 KB", "1.5 KB".
    static QString kilobytesText(std::int64_t bytes);

public Q_SLOTS:
    void ShowTotals();
    void Timer1_Timer();
    void Timer2_Timer();
    void Option_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void setChartsVisible(bool visible);

    CIpHelper m_reader;
    QLabel *lblType = nullptr;
    QLabel *Label1 = nullptr, *lblSent = nullptr, *Label3 = nullptr;
    QLabel *Label2 = nullptr, *lblRecv = nullptr, *Label4 = nullptr;
    QLabel *Label7 = nullptr, *Label9 = nullptr;
    QLabel *Label8 = nullptr, *Label10 = nullptr;
    CChart *MSChart1 = nullptr, *MSChart2 = nullptr, *MSChart3 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QRadioButton *Option1 = nullptr, *Option2 = nullptr;
    QTimer Timer1{this}; // totals refresh, 100 ms
    QTimer Timer2{this}; // chart refresh, 1000 ms

    // Totals as the labels show them, in bytes (0 when a label is empty), and as they were at the
    // last chart refresh.
    std::int64_t m_shownReceived = 0, m_shownSent = 0;
    std::int64_t m_previousReceived = 0, m_previousSent = 0;
    std::uint64_t m_shownSet = 0, m_previousSet = 0; // which interfaces the totals sum
    // Oldest first. A: sent growth per second; B: received growth per second.
    std::array<std::int64_t, kHistory> m_historyA{}, m_historyB{};
};
