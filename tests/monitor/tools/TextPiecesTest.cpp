// The pieces the listener and the domain lookup use to show received bytes: decoding across
// chunks, line ends, control characters and the bounded, batched log.
#include "monitor/tools/BatchedLog.h"
#include "monitor/tools/ChunkDecoder.h"
#include "monitor/tools/LineBreaks.h"
#include "monitor/tools/SafeText.h"
#include "monitor/tools/WhoisServers.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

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
