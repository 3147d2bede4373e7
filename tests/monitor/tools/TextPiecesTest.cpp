// The pieces the listener and the domain lookup use to show received bytes: decoding across
// chunks, line ends, control characters, the sliced feed and the bounded, batched log.
#include "monitor/tools/BatchedLog.h"
#include "monitor/tools/ChunkDecoder.h"
#include "monitor/tools/LineBreaks.h"
#include "monitor/tools/SafeText.h"
#include "monitor/tools/TextFeed.h"
#include "monitor/tools/WhoisServers.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <gtest/gtest.h>

using tools::ChunkDecoder;
using tools::LineBreaks;

namespace {

// Feeds `bytes` to a fresh decoder cut into pieces of `step` bytes.
QString decodeInPieces(const QByteArray &bytes, int step)
{
    ChunkDecoder decoder;
    QString text;
    for (qsizetype i = 0; i < bytes.size(); i += step)
        text += decoder.decode(bytes.mid(i, step));
    text += decoder.finish();
    return text;
}

TEST(ChunkDecoder, Utf8WhereValidLatin1ByteByByteElseWhateverTheCuts)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"ascii", "plain text\r\n", "plain text\r\n"},
        {"two, three and four byte characters", "\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80",
         QString::fromUtf8("\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80")},
        {"latin-1 text", "caf\xE9 \xFC", QStringLiteral(u"caf\u00E9 \u00FC")},
        {"valid and invalid mixed", "\xE9t\xC3\xA9", QStringLiteral(u"\u00E9t\u00E9")},
        {"a lone continuation byte", "a\x80z", QStringLiteral(u"a\u0080z")},
        {"an overlong form", "\xC0\xAF", QStringLiteral(u"\u00C0\u00AF")},
        {"a surrogate", "\xED\xA0\x80", QStringLiteral(u"\u00ED\u00A0\u0080")},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", QStringLiteral(u"\u00F4\u0090\u0080\u0080")},
        {"a sequence cut short by a valid one", "\xE2\x82\xC3\xA7", QStringLiteral(u"\u00E2\u0082\u00E7")},
        {"a sequence cut by the end", "ok\xE2\x82", QStringLiteral(u"ok\u00E2\u0082")},
    };
    for (const Case &c : cases)
        for (int step : {1, 2, 3, 1000})
            EXPECT_EQ(decodeInPieces(c.bytes, step), c.text) << c.what << ", pieces of " << step;
}

TEST(ChunkDecoder, ACharacterSplitAcrossPiecesWaitsForItsRest)
{
    ChunkDecoder decoder;
    EXPECT_EQ(decoder.decode("a\xE2\x82"), "a");
    EXPECT_EQ(decoder.decode("\xAC" "b"), QStringLiteral(u"\u20ACb"));
    EXPECT_EQ(decoder.finish(), "");
}

TEST(LineBreaks, CrLfLoneLfAndLoneCrEachBecomeOneBreakWhateverTheCuts)
{
    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\nb\n", "a\nb\n"},
        {"a\rb", "a\nb"},
        {"a\r\n\r\nb", "a\n\nb"},
        {"a\n\rb", "a\n\nb"},
        {"a\r\r\nb\r", "a\n\nb\n"},
        {"no break", "no break"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LineBreaks::normalised(c.in), c.out) << c.in.toStdString();
        for (qsizetype cut = 0; cut <= c.in.size(); ++cut) {
            LineBreaks breaks;
            QString out = breaks.convert(c.in.left(cut));
            out += breaks.convert(c.in.mid(cut));
            out += breaks.finish();
            EXPECT_EQ(out, c.out) << c.in.toStdString() << " cut at " << cut;
            // An empty piece between the two changes nothing: a CR at the cut still waits.
            LineBreaks withEmpty;
            out = withEmpty.convert(c.in.left(cut));
            out += withEmpty.convert(QString());
            out += withEmpty.convert(c.in.mid(cut));
            out += withEmpty.finish();
            EXPECT_EQ(out, c.out) << c.in.toStdString() << " cut at " << cut << " with an empty piece";
        }
    }
}

TEST(SafeText, ControlAndFormatCharactersButTabCrAndLfShowAsDots)
{
    EXPECT_EQ(tools::SafeText::printable(QStringLiteral(u"a\u0000b\u0007\u001B[2J\u007F\u0085\u009Bz")),
              "a.b..[2J...z");
    // Bidirectional overrides, embeddings, isolates and marks, zero-width characters, a BOM.
    EXPECT_EQ(tools::SafeText::printable(
                  QStringLiteral(u"x\u202Eevil\u202C\u2066i\u2069\u200F\u200B\u200D\u061C\uFEFF\u00ADy")),
              "x.evil..i.......y");
    const QString kept = QStringLiteral(u"tab\there\r\nline\n\u00E9\u20AC\U0001F600");
    EXPECT_EQ(tools::SafeText::printable(kept), kept);
}

TEST(WhoisServers, TrNamesGoToTheTrServerCaseMatters)
{
    const tools::WhoisServers servers;
    struct Case {
        const char *name, *host;
    };
    const Case cases[] = {{"example.com.tr", "whois.trabis.gov.tr"}, {"example.tr", "whois.trabis.gov.tr"},
                          {"example.com.TR", "whois.verisign-grs.com"}, {"example.Tr", "whois.verisign-grs.com"},
                          {"example.com", "whois.verisign-grs.com"},    {"tr", "whois.verisign-grs.com"},
                          {"example.trx", "whois.verisign-grs.com"}};
    for (const Case &c : cases) {
        EXPECT_EQ(servers.serverFor(c.name).host, c.host) << c.name;
        EXPECT_EQ(servers.serverFor(c.name).port, 43);
    }
}

// Each turn of the event loop hands over at most one slice, in order, CR LF kept together.
TEST(TextFeed, OneBoundedSlicePerTurnOfTheEventLoop)
{
    QStringList slices;
    tools::TextFeed feed([&](const QString &text) { slices << text; }, nullptr, 10);
    feed.append("0123456789abcdefghi\r");
    feed.append("\nxyz");
    EXPECT_TRUE(slices.isEmpty()) << "nothing before the event loop turns";
    QCoreApplication::processEvents();
    ASSERT_EQ(slices, QStringList{"0123456789"});
    QCoreApplication::processEvents();
    EXPECT_EQ(slices.last(), "abcdefghi\r\n") << "the pair goes whole";
    EXPECT_FALSE(feed.idle());
    QCoreApplication::processEvents();
    EXPECT_EQ(slices.join(""), "0123456789abcdefghi\r\nxyz");
    EXPECT_TRUE(feed.idle());

    feed.append(QString(35, 'q'));
    feed.flush();
    EXPECT_EQ(slices.size(), 3 + 4) << "flush shows everything now, still in slices";
    for (const QString &slice : slices)
        EXPECT_LE(slice.size(), 11);

    feed.append("dropped");
    feed.clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(slices.size(), 7);
}

TEST(TextFeed, KeepNewestDropsTheOldestWaitingTextFromALineStart)
{
    struct Case {
        const char *queued;
        qsizetype keep;
        const char *shown;
    };
    const Case cases[] = {{"one\ntwo\nthree\n", 100, "eone\ntwo\nthree\n"}, // within the bound
                          {"one\ntwo\nthree\n", 8, "three\n"},             // whole lines go
                          {"one\ntwo\nthree\n", 10, "two\nthree\n"},       // exactly at a line start
                          {"abcdefghij", 4, "ghij"},                        // no line start: cut mid-line
                          {"abcdef\n", 3, "ef\n"}};                         // none before the end either
    for (const Case &c : cases) {
        QString shown;
        tools::TextFeed feed([&](const QString &text) { shown += text; }, nullptr, 4);
        feed.append("abcde"); // "abcd" is handed over, "e" waits before the queued text
        QCoreApplication::processEvents();
        feed.append(c.queued);
        feed.keepNewest(c.keep);
        feed.flush();
        EXPECT_EQ(shown, QString("abcd") + c.shown) << c.queued << " " << c.keep;
    }
}

class BatchedLogTest : public ::testing::Test {
protected:
    QPlainTextEdit box;
};

TEST_F(BatchedLogTest, EntriesShowTogetherOnTheNextTurnOfTheEventLoop)
{
    tools::BatchedLog log(&box);
    int changes = 0;
    QObject::connect(box.document(), &QTextDocument::contentsChange, [&] { ++changes; });
    for (int i = 0; i < 1000; ++i)
        log.append(QStringLiteral("\r\nentry %1").arg(i));
    EXPECT_TRUE(box.toPlainText().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);
    const QStringList lines = box.toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 1001);
    EXPECT_EQ(lines[1], "entry 0");
    EXPECT_EQ(lines[1000], "entry 999");

    log.append("\r\ndropped");
    log.setText("The port 139 is already open.");
    QCoreApplication::processEvents();
    EXPECT_EQ(box.toPlainText(), "The port 139 is already open.");
}

TEST_F(BatchedLogTest, AFloodGoesInBoundedSlicesAndOnlyWhatTheBoxKeepsWaits)
{
    tools::BatchedLog log(&box, 100000, 100000);
    qsizetype inserted = 0, largest = 0;
    QObject::connect(box.document(), &QTextDocument::contentsChange, [&](int, int, int added) {
        inserted += added;
        largest = std::max<qsizetype>(largest, added);
    });
    for (int i = 0; i < 2000; ++i)
        log.append(QStringLiteral("\r\n - ") + QString(1000, QChar('a' + i % 26)));
    QCoreApplication::processEvents();
    EXPECT_LE(box.document()->characterCount(), tools::TextFeed::kSlice + 1) << "one slice per turn";
    log.flush();
    EXPECT_LE(largest, tools::TextFeed::kSlice + 1);
    // Two million characters came; a box of 100,000 never needed more than about that many.
    EXPECT_LT(inserted, 100000 + 2 * tools::TextFeed::kSlice);
    const QStringList lines = box.toPlainText().split('\n');
    EXPECT_EQ(lines.last(), " - " + QString(1000, QChar('a' + 1999 % 26))) << "the newest entry is whole";
}

TEST_F(BatchedLogTest, KeepsTheNewestLinesAndCharacters)
{
    tools::BatchedLog lines(&box, 100, 1'000'000);
    for (int i = 0; i < 250; ++i)
        lines.append(QStringLiteral("line %1\n").arg(i));
    lines.flush();
    QStringList kept = box.toPlainText().split('\n');
    ASSERT_EQ(kept.size(), 100);
    EXPECT_EQ(kept.first(), "line 151");
    EXPECT_EQ(kept.at(98), "line 249");

    QPlainTextEdit other;
    tools::BatchedLog characters(&other, 1000, 1000);
    for (int i = 0; i < 30; ++i)
        characters.append(QString(99, QChar('a' + i % 26)) + '\n'); // 100 characters a line
    characters.flush();
    EXPECT_LE(other.document()->characterCount(), 1000);
    kept = other.toPlainText().split('\n');
    EXPECT_GE(kept.size(), 9);
    EXPECT_EQ(kept.at(kept.size() - 2), QString(99, QChar('a' + 29 % 26))); // the newest stays whole
    for (const QString &line : kept.mid(0, kept.size() - 1))
        EXPECT_EQ(line.size(), 99) << "only whole lines go";
}

} // namespace
