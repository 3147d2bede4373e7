#pragma once

// Checks that a program which runs with a privilege was linked against libc alone and carries the
// hardening flags of Debian's packages: full RELRO, PIE, stack protector, fortified libc calls.
#include <QByteArray>
#include <QByteArrayList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace testing_support {

inline void expectLibcAloneAndHardened(const QString &program)
{
    const auto readelf = [&program](const QStringList &options) {
        QProcess process;
        process.start(QStringLiteral("readelf"), options + QStringList{program});
        process.waitForFinished();
        return process.readAllStandardOutput();
    };
    const QByteArray dynamic = readelf({"-dW"});
    ASSERT_FALSE(dynamic.isEmpty()) << "readelf (binutils) is missing, or no " << program.toStdString();
    QByteArrayList needed;
    for (const QByteArray &row : dynamic.split('\n')) {
        if (row.contains("(NEEDED)"))
            needed << row.mid(row.indexOf('[') + 1, row.indexOf(']') - row.indexOf('[') - 1);
    }
    needed.removeAll("ld-linux-x86-64.so.2");   // the loader itself, on some toolchains
    EXPECT_EQ(needed, QByteArrayList{"libc.so.6"}) << dynamic.constData();
    // Full RELRO (relro and now), and a position-independent executable.
    EXPECT_TRUE(dynamic.contains("BIND_NOW") || dynamic.contains("Flags: NOW")) << dynamic.constData();
    EXPECT_TRUE(dynamic.contains("PIE")) << dynamic.constData();
    const QByteArray headers = readelf({"-lhW"});
    EXPECT_TRUE(headers.contains("DYN (Position-Independent Executable file)")) << headers.constData();
    EXPECT_TRUE(headers.contains("GNU_RELRO"));
    // The stack protector and the fortified libc calls leave their symbols.
    const QByteArray symbols = readelf({"--dyn-syms", "-W"});
    EXPECT_TRUE(symbols.contains("__stack_chk_fail"));
    EXPECT_TRUE(symbols.contains("_chk@")) << "no fortified call";
}

} // namespace testing_support
