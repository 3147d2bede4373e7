// A figure label paints from a text layout it keeps between paints, and selects and copies text
// without QLabel's text control: it must look like the QLabel it replaces, pixel for pixel, and
// keep the selection a user makes.
#include "core/FigureLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct LookCase {
    const char *what;
    std::function<void(QLabel &)> setUp;
    QSize size;
    QStringList texts; // set one after the other; each is compared
};

QImage picture(QWidget &w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void boxed(QLabel &l)
{
    l.setFrameStyle(QFrame::Box | QFrame::Plain);
    l.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l.setContentsMargins(4, 1, 4, 1);
}

void bold(QLabel &l)
{
    QFont f = l.font();
    f.setBold(true);
    f.setPointSize(11);
    l.setFont(f);
}

class FigureLabelLook : public ::testing::TestWithParam<LookCase> {};

TEST_P(FigureLabelLook, PaintsAsTheQLabelItReplaces)
{
    const LookCase &c = GetParam();
    for (const bool selectable : {false, true}) {
        QLabel stock;
        core::FigureLabel figure;
        c.setUp(stock);
        c.setUp(figure);
        if (selectable) {
            stock.setTextInteractionFlags(Qt::TextSelectableByMouse);
            figure.setSelectable(true);
        }
        stock.setFixedSize(c.size);
        figure.setFixedSize(c.size);
        for (const QString &text : c.texts) {
            stock.setText(text);
            figure.setText(text);
            const QImage want = picture(stock), got = picture(figure);
            ASSERT_EQ(got.size(), want.size());
            EXPECT_TRUE(got == want) << c.what << (selectable ? ", selectable" : "") << ": \""
                                     << text.toStdString() << "\" differs";
        }
    }
}

// Each list comes back to earlier texts.
const QStringList kFigures{"", "0 BS ", "1.00 KBS ", "4,882,813 KB", "999,999,999,999 KB", "512 BS ", "0 BS ",
                           "", "4,882,813 KB"};
const QStringList kSpeeds{"Top download speed: 0.00 Kb/S", "Average upload speed: 12,345.67 Kb/S",
                          "Top upload speed: 4.00 Kb/S", "Top download speed: 0.00 Kb/S"};

INSTANTIATE_TEST_SUITE_P(
    Settings, FigureLabelLook,
    ::testing::Values(
        LookCase{"boxed, right aligned", boxed, {150, 24}, kFigures},
        LookCase{"boxed, text wider than the box", boxed, {60, 24}, kFigures},
        LookCase{"plain, left aligned", [](QLabel &) {}, {260, 18}, kSpeeds},
        LookCase{"plain, bold", bold, {300, 22}, kSpeeds},
        LookCase{"centred at the top with a margin and indent",
                 [](QLabel &l) {
                     l.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
                     l.setMargin(3);
                     l.setIndent(5);
                 },
                 {200, 40}, kSpeeds},
        LookCase{"boxed, at the bottom left, two lines",
                 [](QLabel &l) {
                     l.setFrameStyle(QFrame::Box | QFrame::Plain);
                     l.setAlignment(Qt::AlignLeft | Qt::AlignBottom);
                 },
                 {220, 60}, {"12 KB\n34 KB", "one line", "a\nb\nc"}}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

TEST(FigureLabelLookTest, ANewFontSizeOrAlignmentLaysKeptTextsOutAgain)
{
    QLabel stock;
    core::FigureLabel figure;
    const auto both = [&](const std::function<void(QLabel &)> &change) {
        for (const QString &text : {QStringLiteral("1,234 KB"), QStringLiteral("5 KB")}) {
            change(stock);
            change(figure);
            stock.setText(text);
            figure.setText(text);
            EXPECT_TRUE(picture(figure) == picture(stock)) << text.toStdString();
        }
    };
    both([](QLabel &l) { l.setFixedSize(160, 30); });
    both(bold);
    both([](QLabel &l) { l.setFixedSize(120, 40); });
    both([](QLabel &l) { l.setAlignment(Qt::AlignRight | Qt::AlignVCenter); });
}

// A selectable label of 20 characters, shown, with the pointer's positions at its text's ends.
class FigureLabelSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        label.setSelectable(true);
        label.setText(QStringLiteral("Received 4,882,813 KB"));
        label.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label.setFixedSize(300, 24);
        label.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
        QGuiApplication::clipboard()->clear();
    }
    QPoint at(int character) const
    {
        const QFontMetrics fm(label.font());
        return {fm.horizontalAdvance(label.text().left(character)) + 1, label.height() / 2};
    }
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&label, Qt::LeftButton, {}, from);
        QTest::mouseMove(&label, to);
        QTest::mouseRelease(&label, Qt::LeftButton, {}, to);
    }
    bool showsHighlight()
    {
        const QRgb highlight = label.palette().color(QPalette::Highlight).rgb();
        const QImage image = picture(label);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == highlight)
                    return true;
        return false;
    }
    core::FigureLabel label;
};

TEST_F(FigureLabelSelection, ADragSelectsAndCopyTakesTheSelection)
{
    drag(at(9), QPoint(label.width() - 2, label.height() / 2));
    EXPECT_EQ(label.selectedText(), QStringLiteral("4,882,813 KB"));
    EXPECT_TRUE(showsHighlight());
    QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("4,882,813 KB"));

    drag(at(3), at(3));
    EXPECT_FALSE(label.hasSelectedText()) << "a click clears the selection";
    EXPECT_FALSE(showsHighlight());

    QTest::keyClick(&label, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(label.selectedText(), label.text());
}

TEST_F(FigureLabelSelection, ADoubleClickSelectsOneWord)
{
    QTest::mouseDClick(&label, Qt::LeftButton, {}, at(3));
    EXPECT_EQ(label.selectedText(), QStringLiteral("Received"));
}

TEST_F(FigureLabelSelection, ASelectionOutlivesANewFigure)
{
    label.selectAll();
    label.setText(QStringLiteral("Received 4,882,814 KB"));
    EXPECT_EQ(label.selectedText(), QStringLiteral("Received 4,882,814 KB")) << "the whole stays whole";

    drag(at(9), at(21));
    ASSERT_EQ(label.selectedText(), QStringLiteral("4,882,814 KB"));
    label.setText(QStringLiteral("Received 5 KB"));
    EXPECT_EQ(label.selectedText(), QStringLiteral("5 KB")) << "a part is cut to the new length";
    label.setText(QString());
    EXPECT_FALSE(label.hasSelectedText());
}

TEST_F(FigureLabelSelection, ANotSelectableLabelSelectsNothing)
{
    label.setSelectable(false);
    drag(at(0), at(21));
    QTest::keyClick(&label, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(label.hasSelectedText());
    EXPECT_FALSE(showsHighlight());
}

} // namespace
