#include "monitor/tools/ListSave.h"

#include "monitor/tools/TraceReport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

TEST(ListSave, OneCrLfLinePerEntryEmptyOnesIncluded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    ASSERT_TRUE(tools::List_Save({"Address Traced: a", "", "Hop: # 01", "\t  IP: 1.2.3.4"}, path).ok());
    EXPECT_EQ(readAll(path), QByteArray("Address Traced: a\r\n\r\nHop: # 01\r\n\t  IP: 1.2.3.4\r\n"));

    ASSERT_TRUE(tools::List_Save({}, path).ok()); // replaces, also with nothing
    EXPECT_EQ(readAll(path), QByteArray());
}

TEST(ListSave, ReplacesAnExistingFileByRenamingAWholeNewOne)
{
    // A second name for the old file keeps the old contents: the target was swapped, not
    // truncated and rewritten in place, so a failure half-way can never leave half a file.
    QTemporaryDir dir;
    const QString path = dir.filePath("Trace.txt");
    const QString other = dir.filePath("old-link.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents\r\n");
    }
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);

    ASSERT_TRUE(tools::List_Save({"new"}, path).ok());
    EXPECT_EQ(readAll(path), QByteArray("new\r\n"));
    EXPECT_EQ(readAll(other), QByteArray("old contents\r\n"));
}

TEST(ListSave, FailureNamesTheFileAndTheReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing-folder/Trace.txt");
    const platform::Status saved = tools::List_Save({"x"}, path);
    ASSERT_FALSE(saved.ok());
    const QString text = saved.error().message;
    EXPECT_TRUE(text.contains(path)) << text.toStdString();
    const QString reason = text.section(QStringLiteral("\": "), 1);
    EXPECT_FALSE(reason.trimmed().isEmpty()) << text.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(TraceReport, HeaderThenThreeLinesPerHop)
{
    const QList<tools::HopRow> rows{{" # 01", "192.168.0.1", "gw.lan"},
                                    {" # 02", "Requested Timed Out", "Unable To Resolve"}};
    EXPECT_EQ(tools::traceReportLines("example.org", rows),
              (QStringList{"Address Traced: example.org", "", "Total Hops: 2", "",
                           "Hop:  # 01", "\t  IP: 192.168.0.1", "\t  Host: gw.lan",
                           "Hop:  # 02", "\t  IP: Requested Timed Out", "\t  Host: Unable To Resolve"}));
    EXPECT_EQ(tools::traceReportLines("x", {}), (QStringList{"Address Traced: x", "", "Total Hops: 0", ""}));
}

} // namespace
