#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace tuner {

// The interface id list: up to ten items from the interface lister's file. The lister writes a
// first and a last item around the interface names, so only entries 2 to count - 1 name interfaces
// (the per-interface registry keys).
class InterfaceIdList {
public:
    static constexpr int kMaxEntries = 10;
    static constexpr int kListerWaitMs = 1000; // how long the start-up waits for the lister
    static const QString kListerProgram;       // "interfaz", beside the tuner
    static const QString kListerOutput;        // "interfaz.txt", beside the tuner

    InterfaceIdList() = default;
    explicit InterfaceIdList(QStringList entries) : m_entries(std::move(entries)) {}

    // Reads items: each ends at a comma or a line break, leading blanks are skipped, an item in
    // double quotes is taken without them (commas inside belong to it). At most ten are kept.
    static InterfaceIdList parse(QByteArrayView text);

    // Runs the lister in `folder` and waits up to `waitMs` for it, then reads its file; a lister
    // that cannot start or a file that cannot be read leave what there is (an empty list without a
    // file). A lister that does not finish in time is stopped. The file is written to and read from
    // `outputFolder` when one is given (the lister gets it as its argument), else beside the lister.
    static InterfaceIdList load(const QString &folder, const QString &outputFolder = {}, int waitMs = kListerWaitMs);

    int count() const { return int(m_entries.size()); }
    const QStringList &entries() const { return m_entries; }
    // Entries 2 to count - 1: the interface ids every user of the list takes.
    QStringList ids() const;

private:
    QStringList m_entries;
};

} // namespace tuner
