// The IP-address tools tab inside the real main window: its reset on a page change, its browser,
// the whois record copied to the search page, and a close that arrives during a trace.
#include "mainwindow/FormHelpers.h"
#include "mainwindow/Settings.h"
#include "mainwindow/TAMainForm.h"
#include "platform/IniFile.h"
#include "platform/QtSjis.h"

#include "nettools/TraceRoutePage.h"
#include "nettools/WhoisCli.h"
#include "nettools/WhoisPage.h"
#include "platform/ComboDropDown.h"
#include "platform/TextInPasses.h"
#include "support/IpToolsPageControls.h"
#include "support/ScriptedServer.h"
#include "support/WaitUntil.h"
#include "support/MainWindow.h"
#include "support/NetPageControls.h"

#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace {
// Shown by each test itself.
struct Form : MainWindow {
    Form() : MainWindow(false) {}
};
} // namespace

TEST(IpToolsWindow, PageChangeResetsTheTabFromTheSearchUrl)
{
    Form f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    NetPageControls(*f).edGoogleURL->setEditText(QStringLiteral("http://www.example.test/a"));
    ipOf(*f).EditDomain->setText(QStringLiteral("old.example.test"));
    ipOf(*f).edtIP->setText(QStringLiteral("192.0.2.9"));
    ipOf(*f).ListViewRoute->addRow(QStringLiteral("1   "), {QStringLiteral("x")});
    f->frame.PageControlMainTop->setCurrentWidget(f->frame.PageControlMainTopTab08WebCodeConversion);
    EXPECT_EQ(ipOf(*f).edtHost->currentText(), QStringLiteral("http://www.example.test/a"));
    EXPECT_TRUE(ipOf(*f).EditDomain->text().isEmpty());
    EXPECT_TRUE(ipOf(*f).edtIP->text().isEmpty());
    EXPECT_EQ(ipOf(*f).ListViewRoute->rowCount(), 0);
    EXPECT_EQ(ipOf(*f).StatusBarTraceRoute->panelCount(), 3);
    EXPECT_EQ(ipOf(*f).StatusBarTraceRoute->panelText(1),
              QStringLiteral(" 【 ") + QString::fromStdString(f->state().GLocalIP) + QStringLiteral(" 】"));
    EXPECT_EQ(ipOf(*f).PageControlTraceRoute->currentWidget(), ipOf(*f).PageControlTraceRouteTab01WebBrowser);

    // The global-address browser is one of the window's panes and sits on this tab's " ブラウズ ".
    EXPECT_TRUE(f->formBrowsers().contains(ipOf(*f).WebBrowserUGTop));
    EXPECT_TRUE(ipOf(*f).PageControlTraceRouteTab01WebBrowser->isAncestorOf(ipOf(*f).WebBrowserUGTop));
    EXPECT_EQ(ipOf(*f).PageControlTraceRoute->tabText(0), QStringLiteral(" ブラウズ "));
    EXPECT_EQ(ipOf(*f).PageControlTraceRoute->tabText(2), QStringLiteral(" ログ "));
    // The server list drops down as wide as its widest name.
    EXPECT_EQ(ipOf(*f).WhoisHostEdit->count(), 27);
    EXPECT_EQ(ipOf(*f).WhoisHostEdit->view()->minimumWidth(), DroppedWidthFor(ipOf(*f).WhoisHostEdit));
    EXPECT_GT(DroppedWidthFor(ipOf(*f).WhoisHostEdit), 6);
    f->close();
}

// A window that never turns to the page makes none of its controls; what the other pages and
// the settings hand it meanwhile is kept, saved as the page's own, and shown when it is made.
TEST(IpToolsWindow, ThePageIsMadeWhenFirstNeededAndShowsWhatItWasHanded)
{
    Form f;
    EXPECT_EQ(IpToolsPageControls(*f).edtHost, nullptr);
    EXPECT_EQ(f->findChild<TWebbrowser *>(QStringLiteral("WebBrowserUGTop")), nullptr);
    // A page opened elsewhere, a link offered, the settings' domain and a save, all before.
    f->ipToolsPage().offerHost(QStringLiteral("http://offered.example.test/"));
    SetGUIUrl(*f, "http://www.example.test/page");
    const std::string file = toSjis(f.dir.path()) + "/VORNKYMB.inf";
    ASSERT_TRUE(TIniFile(file).WriteString("Tracert", "Hostname", "kept.example.test"));
    LoadIniSettings(*f, file);
    ASSERT_TRUE(SaveIniSettings(*f, file));
    EXPECT_EQ(TIniFile(file).ReadString("Tracert", "Hostname", ""), "kept.example.test");
    EXPECT_EQ(IpToolsPageControls(*f).edtHost, nullptr) << "nothing of this made the page";
    // (The roads above made the pages they write to.)
    const int panes = int(f->formBrowsers().size());

    // The page change's verb reaches it without the tab ever shown.
    const IpToolsPageControls ip = ipOf(*f);
    ASSERT_NE(ip.edtHost, nullptr);
    EXPECT_EQ(ip.edtHost->currentText(), QStringLiteral("http://www.example.test/page"));
    EXPECT_NE(ip.edtHost->findText(QStringLiteral("http://offered.example.test/")), -1);
    EXPECT_EQ(ip.EditDomain->text(), QStringLiteral("kept.example.test"));
    // Made, its pane joins the window's, blank as every other.
    EXPECT_EQ(f->formBrowsers().size(), panes + 1);
    EXPECT_TRUE(f->formBrowsers().contains(ip.WebBrowserUGTop));
    EXPECT_EQ(ip.WebBrowserUGTop->LocationURL(), QStringLiteral("about:blank"));

    // The window's resets reach the page now it is made.
    f->FileReset();
    EXPECT_TRUE(ip.EditDomain->text().isEmpty());
    ip.edtIP->setText(QStringLiteral("192.0.2.1"));
    f->ReleaseInitialize();
    EXPECT_TRUE(ip.edtIP->text().isEmpty());
    EXPECT_TRUE(ip.edtHost->currentText().isEmpty());
}

// The resets of a window whose page is not made yet: it is made at the values they left.
TEST(IpToolsWindow, ResetsBeforeThePageIsMadeLeaveItEmpty)
{
    Form f;
    f->ipToolsPage().setDomain(QStringLiteral("old.example.test"));
    f->ipToolsPage().takeHost(QStringLiteral("http://old.example.test/"));
    f->ReleaseInitialize();
    const IpToolsPageControls ip = ipOf(*f);
    EXPECT_TRUE(ip.EditDomain->text().isEmpty());
    EXPECT_TRUE(ip.edtHost->currentText().isEmpty());
}

TEST(IpToolsWindow, ExitButtonClosesTheWindow)
{
    Form f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    ipOf(*f).BitBtnTButtonPageControlMainBodyTab08UtilExit->click();
    EXPECT_FALSE(f->isVisible());
}

// The copy of a long record on the search page goes in over several passes of the window, after
// the record's own view, and ends as that view's text.
TEST(IpToolsWindow, ALongWhoisRecordIsCopiedToTheSearchPageWhileTheWindowAnswers)
{
    Form f;
    std::string answer;
    for (int i = 0; i < 8000; ++i) answer += "line " + std::to_string(i) + ": registrant data of the record\r\n";
    QPlainTextEdit *memo = NetPageControls(*f).MemoPageControlBaseBrowserTab10CompanyInfo;
    // A query to a server that is never reached, answered as the client answers.
    ipOf(*f).WhoisHostEdit->setEditText(QStringLiteral("whois.unreached.invalid"));
    ipOf(*f).QueryEdit->setEditText(QStringLiteral("example.test"));
    f->ipToolsPage().whois().btnWhoisStartClick();
    f->ipToolsPage().whoisCli().WhoisResp = answer;
    f->ipToolsPage().whois().WhoisCli1QueryDone(0);
    // What the memo holds at each pass of the window after the record's end.
    std::vector<int> seen;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!f->ipToolsPage().whois().running()) seen.push_back(memo->blockCount());
    });
    tick.start(0);
    ASSERT_TRUE(waitUntil([&] { return !f->ipToolsPage().whois().running() && !FillingInPasses(memo); }, 60000));
    tick.stop();
    const int lines = ipOf(*f).DisplayMemo->blockCount();
    ASSERT_GT(lines, 8000);
    ASSERT_FALSE(seen.empty());
    EXPECT_LT(seen.front(), lines) << "the whole copy went in with the record's end";
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](int n) { return n > 1 && n < lines; }))
        << "no pass of the window came between the copy's pieces";
    EXPECT_EQ(memo->toPlainText(), ipOf(*f).DisplayMemo->toPlainText());
    f->ipToolsPage().whois().btnWhoisCancelClick();
}

class IpToolsWindowNetns : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("VK_NETNS")) GTEST_SKIP() << "runs under tests/nettools/netns-run.sh";
    }
};

TEST_F(IpToolsWindowNetns, WhoisRecordIsCopiedToTheSearchPage)
{
    ScriptedServer one("127.0.0.5", 0, [](const std::string &) { return std::string("Domain Name: EXAMPLE.TEST\r\n"); });
    ASSERT_TRUE(one.ok());
    Form f;
    f->ipToolsPage().whoisCli().ServicePort = std::to_string(one.port());
    ipOf(*f).WhoisHostEdit->setEditText(QStringLiteral("whois.one.test"));
    ipOf(*f).QueryEdit->setEditText(QStringLiteral("example.test"));
    f->ipToolsPage().whois().btnWhoisStartClick();
    auto *companyInfo = NetPageControls(*f).MemoPageControlBaseBrowserTab10CompanyInfo;
    ASSERT_TRUE(waitUntil([&] { return !f->ipToolsPage().whois().running() && !FillingInPasses(companyInfo); }, 60000));
    const QString memo = companyInfo->toPlainText();
    EXPECT_TRUE(memo.contains(QStringLiteral("Domain Name: EXAMPLE.TEST"))) << memo.toStdString();
    EXPECT_EQ(memo, ipOf(*f).DisplayMemo->toPlainText());
    EXPECT_TRUE(NetPageControls(*f).PageControlBaseBrowserTab10CompanyInfo->isAncestorOf(NetPageControls(*f).MemoPageControlBaseBrowserTab10CompanyInfo));
}

TEST_F(IpToolsWindowNetns, CloseDuringATraceWaitsForItToUnwind)
{
    {
        std::ofstream("/proc/sys/net/ipv4/icmp_echo_ignore_all") << "1";
    }
    TIcmpEcho probe;
    if (!probe.Open()) GTEST_SKIP() << "no ICMP socket is permitted here";
    Form f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    ipOf(*f).edtHost->setEditText(QStringLiteral("http://127.0.0.1/"));
    f->ipToolsPage().traceRoute().trace().ReceiveTimeout = 60000;
    bool closedDuringTrace = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!f->ipToolsPage().traceRoute().icmp().Waiting()) return;
        poll.stop();
        closedDuringTrace = !f->close(); // refused for now: the trace unwinds first
    });
    poll.start(5);
    f->ipToolsPage().traceRoute().btnTraceStartClick();
    EXPECT_TRUE(closedDuringTrace);
    EXPECT_FALSE(f->ipToolsPage().traceRoute().tracing());
    EXPECT_EQ(ipOf(*f).ListViewRoute->caption(ipOf(*f).ListViewRoute->rowCount() - 1), QStringLiteral(" !! "));
    EXPECT_TRUE(waitUntil([&] { return !f->isVisible(); }, 5000)) << "the close follows the trace";
    std::ofstream("/proc/sys/net/ipv4/icmp_echo_ignore_all") << "0";
}
