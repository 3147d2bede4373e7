#include "monitor/tools/BatchedLog.h"

#include "monitor/tools/LineBreaks.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace tools {

BatchedLog::BatchedLog(QPlainTextEdit *box, int maxLines, int maxCharacters)
    : QObject(box), m_box(box), m_maxCharacters(maxCharacters), m_feed([this](const QString &text) { insert(text); })
{
    // The document drops its oldest lines itself once it holds this many.
    m_box->setMaximumBlockCount(maxLines);
}

void BatchedLog::append(const QString &text)
{
    m_feed.append(text);
    // What waits beyond what the box keeps would be dropped right after it was shown.
    m_feed.keepNewest(m_maxCharacters);
}

void BatchedLog::setText(const QString &text)
{
    m_feed.clear();
    m_box->setPlainText(LineBreaks::normalised(text));
    trimCharacters();
    m_box->moveCursor(QTextCursor::End);
}

void BatchedLog::flush() { m_feed.flush(); }

void BatchedLog::insert(const QString &slice)
{
    const QString text = LineBreaks::normalised(slice);
    // Written at the end through a cursor of our own: the user's selection and a view scrolled
    // back stay where they are; a view at the bottom follows the new lines.
    QScrollBar *bar = m_box->verticalScrollBar();
    const bool following = bar->value() == bar->maximum();
    QTextCursor end(m_box->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    trimCharacters();
    if (following)
        bar->setValue(bar->maximum());
}

void BatchedLog::trimCharacters()
{
    QTextDocument *document = m_box->document();
    const int excess = document->characterCount() - m_maxCharacters;
    if (excess <= 0)
        return;
    // Whole lines go, oldest first, until the rest fits.
    QTextBlock block = document->findBlock(excess);
    QTextCursor cut(document);
    cut.setPosition(block.next().isValid() ? block.next().position() : block.position() + block.length() - 1,
                    QTextCursor::KeepAnchor);
    cut.removeSelectedText();
}

} // namespace tools
