#include "tuner/InterfaceIdList.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace tuner {

const QString InterfaceIdList::kListerProgram = QStringLiteral("interfaz");
const QString InterfaceIdList::kListerOutput = QStringLiteral("interfaz.txt");

namespace {
bool isLineBreak(char c) { return c == '\n' || c == '\r'; }
} // namespace

InterfaceIdList InterfaceIdList::parse(QByteArrayView text)
{
    QStringList entries;
    qsizetype at = 0;
    const qsizetype end = text.size();
    // Past one delimiter; a CR LF pair counts as one line break.
    const auto skipDelimiter = [&] {
        if (at < end && text[at] == '\r' && at + 1 < end && text[at + 1] == '\n')
            at += 2;
        else if (at < end)
            ++at;
    };
    while (at < end) {
        while (at < end && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        if (at == end)
            break; // blanks after the last item are no item
        if (entries.size() == kMaxEntries)
            break;
        QByteArray item;
        if (text[at] == '"') {
            const qsizetype close = text.indexOf('"', at + 1);
            const qsizetype stop = close < 0 ? end : close;
            item = text.sliced(at + 1, stop - at - 1).toByteArray();
            at = close < 0 ? end : close + 1;
            while (at < end && text[at] != ',' && !isLineBreak(text[at]))
                ++at; // anything between the closing quote and the delimiter is dropped
        } else {
            const qsizetype start = at;
            while (at < end && text[at] != ',' && !isLineBreak(text[at]))
                ++at;
            item = text.sliced(start, at - start).toByteArray();
        }
        const bool lastBeforeEnd = at < end && isLineBreak(text[at]);
        skipDelimiter();
        entries << QString::fromUtf8(item);
        // A line break that ends the file ends the last item; it does not start another.
        if (lastBeforeEnd && at == end)
            break;
    }
    return InterfaceIdList(entries);
}

InterfaceIdList InterfaceIdList::load(const QString &folder, const QString &outputFolder, int waitMs)
{
    const QDir dir(folder);
    QProcess lister;
    lister.setProgram(dir.filePath(kListerProgram));
    const bool elsewhere = !outputFolder.isEmpty() && QDir(outputFolder) != dir;
    if (elsewhere) {
        QDir().mkpath(outputFolder);
        lister.setArguments({outputFolder});
    }
    lister.setStandardOutputFile(QProcess::nullDevice());
    lister.setStandardErrorFile(QProcess::nullDevice());
    lister.start();
    if (lister.waitForStarted(waitMs) && !lister.waitForFinished(waitMs)) {
        lister.kill();
        lister.waitForFinished(waitMs);
    }

    QFile file(QDir(elsewhere ? outputFolder : folder).filePath(kListerOutput));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

QStringList InterfaceIdList::ids() const
{
    return m_entries.size() < 3 ? QStringList() : m_entries.mid(1, m_entries.size() - 2);
}

} // namespace tuner
