#include "monitor/info/FrmNetstatSave.h"

namespace info {

FrmNetstatSave::FrmNetstatSave(QWidget *parent)
    : tools::FrmSaveList(QStringLiteral("Save NetStat List"), QStringLiteral("NetStat.txt"), parent)
{
    setObjectName(QStringLiteral("FrmNetstatSave"));
}

} // namespace info
