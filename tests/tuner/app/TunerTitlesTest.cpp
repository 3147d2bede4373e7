// The tuner's message-box titles as the X server shows them in the title bar (_NET_WM_NAME),
// with the application set up as the program sets it up: windowTitle() alone would not show what
// the platform adds to it.
#include "core/ProgramIdentity.h"
#include "tests/support/EventLoop.h"
#include "tests/tuner/TunerFixture.h"
#include "tuner/TunerIdentity.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/XWindows.h"

namespace {

class TunerTitlesUnderX : public tuner_testing::TunerFixture {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display (the test command runs it under xvfb-run)";
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
        core::identifyProgram(tuner::kIdentity);
    }
    void TearDown() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    // The title X holds for `widget`'s window, once it has one.
    QString xTitle(QWidget *widget)
    {
        QString title;
        testing_support::waitUntil([&] {
            for (const testing_support::XWindowInfo &w : testing_support::xWindows(m_display))
                if (w.window == Window(widget->winId()))
                    title = w.title;
            return !title.isEmpty();
        });
        return title;
    }
    // Steps of the run until the tuner shows a message.
    QMessageBox *runUntilMessage()
    {
        open();
        window->show();
        QTest::mouseClick(window->cmdAcelerar, Qt::LeftButton);
        window->Timer3.stop();   // the test takes the ticks
        for (int i = 0; i < 200 && !window->openMessage(); ++i)
            window->pacingStep();
        return window->openMessage();
    }

    Display *m_display = nullptr;
};

} // namespace

TEST_F(TunerTitlesUnderX, TheMainWindowAndEveryMessageShowTheirOwnTitleAndNothingAppended)
{
    struct Case {
        bool english;
        bool pacingFile;
        QString title;
    };
    const Case cases[] = {
        {false, true, QStringLiteral("Acelerar conexión")},
        {true, true, QStringLiteral("Speed up Internet")},
        {false, false, QStringLiteral("Vuelva a ejecutar este programa de nuevo")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        setEnglish(c.english);
        if (c.pacingFile)
            writeFile(QStringLiteral("timer.tmr"), "pacing");
        else
            QFile::remove(QDir(folder.path()).filePath(QStringLiteral("timer.tmr")));
        QMessageBox *box = runUntilMessage();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(xTitle(window.get()), QStringLiteral("Swiftane"));
        EXPECT_EQ(xTitle(box), c.title);
        box->accept();
        window.reset();
    }
}
