#pragma once

#include "monitor/tools/FrmSaveList.h"

namespace info {

// "Save NetStat List": the connection table's save list, written to "NetStat.txt" by default.
// A window of its own: it keeps its list when the table's window closes.
class FrmNetstatSave final : public tools::FrmSaveList {
    Q_OBJECT
public:
    explicit FrmNetstatSave(QWidget *parent = nullptr);
};

} // namespace info
