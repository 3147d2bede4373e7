#include "monitor/tools/FrmPing.h"

#include "platform/linux/icmp/LinuxEchoService.h"
#include "platform/linux/names/LinuxNameService.h"
#include "tests/platform/linux/Netns.h"
#include "tests/support/EventLoop.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using testing_support::waitUntil;

namespace {

// Where the windows' echoes go out: a namespace of the test's own with only a loopback (as root),
// else this machine's loopback through whatever ICMP socket this user may open.
class RealEcho {
public:
    // Empty when no ICMP socket can be opened; `why` says why.
    static std::unique_ptr<RealEcho> open(QString &why)
    {
        auto real = std::unique_ptr<RealEcho>(new RealEcho);
        std::optional<netns::Enter> inside;
        if (netns::isRoot()) {
            real->m_ns = std::make_unique<netns::Loopback>();
            if (!real->m_ns->ok()) {
                why = QStringLiteral("could not build a loopback namespace");
                return nullptr;
            }
            inside.emplace(real->m_ns->name());
            if (!inside->ok()) {
                why = QStringLiteral("could not enter the loopback namespace");
                return nullptr;
            }
        }
        real->m_echo = std::make_unique<platform::LinuxEchoService>();
        if (const platform::Status opened = real->m_echo->open(); !opened) {
            why = QStringLiteral("no ICMP socket for this user (net.ipv4.ping_group_range or CAP_NET_RAW)");
            return nullptr;
        }
        return real;
    }

    // One more service with its socket beside the first one's.
    std::unique_ptr<platform::LinuxEchoService> another() const
    {
        std::optional<netns::Enter> inside;
        if (m_ns)
            inside.emplace(m_ns->name());
        auto service = std::make_unique<platform::LinuxEchoService>();
        EXPECT_TRUE(!inside || inside->ok());
        EXPECT_TRUE(service->open().ok());
        return service;
    }

    platform::LinuxEchoService &service() { return *m_echo; }

private:
    RealEcho() = default;
    std::unique_ptr<netns::Loopback> m_ns;   // declared first: outlives the service
    std::unique_ptr<platform::LinuxEchoService> m_echo;
};

// Runs a ping window with its default count and packet size to the end of its run.
bool ping(tools::FrmPing &window, const QString &host)
{
    window.Host->setText(host);
    QTest::mouseClick(window.cmdPing, Qt::LeftButton);
    return window.layer().running() && waitUntil([&] { return !window.layer().running(); }, 20000);
}

const QRegularExpression kReplyLine(
    QStringLiteral(R"(^ Reply from (\d+\.\d+\.\d+\.\d+): Bytes = (\d+) RTT = (\d+)ms TTL = (\d+)$)"));

class FrmPingReal : public testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        QString why;
        m_real = RealEcho::open(why);
        if (!m_real)
            GTEST_SKIP() << why.toStdString();
    }
    platform::LinuxEchoService &echo() { return m_real->service(); }

    // /etc/hosts answers "localhost"; dotted addresses need no lookup at all.
    platform::LinuxNameService names;

private:
    std::unique_ptr<RealEcho> m_real;
};

} // namespace

TEST_P(FrmPingReal, DefaultRunLogsFourRepliesAndTheirAverage)
{
    tools::FrmPing window(echo(), names);
    window.show();
    ASSERT_TRUE(ping(window, QString::fromLatin1(GetParam())));

    const QString log = window.txtStatus->toPlainText();
    const QStringList lines = log.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 6) << log.toStdString();
    int total = 0;
    for (int i = 0; i < 4; ++i) {
        const QRegularExpressionMatch m = kReplyLine.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(m.captured(1), "127.0.0.1");
        EXPECT_EQ(m.captured(2), "32");
        EXPECT_EQ(m.captured(4), "64") << "the kernel answers with its default time-to-live";
        total += m.captured(3).toInt();
    }
    EXPECT_EQ(lines[4], "");
    const QRegularExpressionMatch average =
        QRegularExpression(QStringLiteral(R"(^ Average Speed: (\d+)\.$)")).match(lines[5]);
    ASSERT_TRUE(average.hasMatch()) << lines[5].toStdString();
    // Whole ms, halves to even, from the round trips the lines show.
    const int q = total / 4, twiceRest = 2 * (total % 4);
    const int expected = q + (twiceRest > 4 || (twiceRest == 4 && q % 2 != 0) ? 1 : 0);
    EXPECT_EQ(average.captured(1).toInt(), expected);
    EXPECT_TRUE(window.cmdPing->isEnabled());
}

std::string hostKind(const testing::TestParamInfo<const char *> &param)
{
    return param.param[0] == 'l' ? "Name" : "Dotted";
}

INSTANTIATE_TEST_SUITE_P(Hosts, FrmPingReal, testing::Values("127.0.0.1", "localhost"), hostKind);

// Two windows pinging two loopback addresses at once, on one service (as the tools launcher
// hands out) or on a service each (as two programs would): each log names only its own host.
class TwoFrmPingsReal : public testing::TestWithParam<bool> {};

TEST_P(TwoFrmPingsReal, NeverMixReplies)
{
    SKIP_UNLESS_ROOT();   // 127.0.0.2 answers only on a loopback of our own
    QString why;
    auto first = RealEcho::open(why);
    ASSERT_TRUE(first) << why.toStdString();
    platform::LinuxEchoService *second = &first->service();
    std::unique_ptr<platform::LinuxEchoService> own;
    if (GetParam()) {
        own = first->another();
        second = own.get();
    }
    platform::LinuxNameService names;
    tools::FrmPing a(first->service(), names), b(*second, names);
    constexpr int Count = 25;
    for (auto [window, host] : {std::pair{&a, "127.0.0.1"}, std::pair{&b, "127.0.0.2"}}) {
        window->Host->setText(QString::fromLatin1(host));
        window->lblPingTimes->setText(QString::number(Count));
    }
    QTest::mouseClick(a.cmdPing, Qt::LeftButton);
    QTest::mouseClick(b.cmdPing, Qt::LeftButton);
    ASSERT_TRUE(a.layer().running() && b.layer().running()) << "both runs go at once";
    ASSERT_TRUE(waitUntil([&] { return !a.layer().running() && !b.layer().running(); }, 30000));

    for (auto [window, host] : {std::pair{&a, "127.0.0.1"}, std::pair{&b, "127.0.0.2"}}) {
        const QStringList lines = window->txtStatus->toPlainText().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), Count + 2) << window->txtStatus->toPlainText().toStdString();
        for (int i = 0; i < Count; ++i) {
            const QRegularExpressionMatch m = kReplyLine.match(lines[i]);
            ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
            EXPECT_EQ(m.captured(1), host) << "a window logged the other's reply";
        }
        EXPECT_TRUE(lines.last().startsWith(" Average Speed: "));
    }
}

std::string serviceKind(const testing::TestParamInfo<bool> &param)
{
    return param.param ? "ServiceEach" : "SharedService";
}

INSTANTIATE_TEST_SUITE_P(Services, TwoFrmPingsReal, testing::Values(false, true), serviceKind);
