#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace testing_support {

// The bytes of a captured sample under tests/data (e.g. "snmp/host-6.18.snmp"); a missing one fails
// the test that asked for it.
inline QByteArray sample(const QString &relativePath)
{
    QFile f(QStringLiteral(TEST_DATA_DIR "/") + relativePath);
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing sample " << relativePath.toStdString();
    return f.readAll();
}

} // namespace testing_support
