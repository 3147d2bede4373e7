#pragma once

#include "monitor/tools/TextFeed.h"

#include <QObject>
#include <QString>

class QPlainTextEdit;

namespace tools {

// Appends text to a read-only log box at most once per turn of the event loop, however many
// entries arrive meanwhile, and at most TextFeed::kSlice characters at a time, and keeps only the
// newest lines and characters (of the box and of what waits for it), so that a flood of entries
// neither stalls the window nor grows without bound. Line ends (CR LF, LF, CR) become the box's
// line breaks.
class BatchedLog : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 50000;
    static constexpr int kMaxCharacters = 4'000'000;

    BatchedLog(QPlainTextEdit *box, int maxLines = kMaxLines, int maxCharacters = kMaxCharacters);

    // Queues text for the end of the log; it shows on the next turn of the event loop.
    void append(const QString &text);
    // Replaces the whole log at once; queued text is dropped.
    void setText(const QString &text);
    // Shows the queued text now.
    void flush();

private:
    void insert(const QString &text);
    void trimCharacters();

    QPlainTextEdit *m_box;
    int m_maxCharacters;
    TextFeed m_feed;
};

} // namespace tools
