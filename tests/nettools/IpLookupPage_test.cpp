// The lookups of the IP-address tools page.
#include "nettools/IpLookupPage.h"

#include "nettools/IpLookup.h"
#include "nettools/WhoisPage.h"

#include "support/WaitUntil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// A bare widget carries the IP-tools controls and an IpLookupPage whose context records messages
// and launch requests instead of showing or starting anything. The two counters tally the page's
// traceButtonsAsked and closeRequested signals.
struct LookupRig {
    QWidget root;
    IpToolsControls c;
    QStringList messages;
    std::vector<std::vector<std::string>> launched;
    int traceButtonsEnabled = 0, closes = 0;
    // What the recorded launch reports back, so a test can make the terminal appear not to start.
    bool terminalStarts = true;
    std::unique_ptr<IpLookupPage> page;

    LookupRig()
    {
        root.setObjectName(QStringLiteral("PageControlMainTopTab08WebCodeConversion"));
        FormBuilder b(&root);
        b.add(&root);
        // The controls are built before the page is made, because the page is constructed from
        // them.
        c.build(b);
        TIpLookupContext ctx;
        // The callbacks capture this, so every message and argv lands in this rig's own lists.
        ctx.showMessage = [this](const QString &m) { messages << m; };
        ctx.launch = [this](const std::vector<std::string> &argv) {
            launched.push_back(argv);
            return terminalStarts;
        };
        page = std::make_unique<IpLookupPage>(c, ctx);
        QObject::connect(page.get(), &IpLookupPage::traceButtonsAsked, [this] { ++traceButtonsEnabled; });
        QObject::connect(page.get(), &IpLookupPage::closeRequested, [this] { ++closes; });
    }
};

TEST(IpLookup, LocalhostBothWays)
{
    std::string ip, name;
    GetIPFromHostName("localhost", ip);
    EXPECT_EQ(ip, "127.0.0.1");
    GetHostNameFromIP("127.0.0.1", name);
    EXPECT_EQ(name, "localhost");
    GetIPFromHostName("", ip);
    EXPECT_EQ(ip, "");

    LookupRig r;
    // The host box holds a whole URL; the test expects only its host part in EditDomain, its
    // address in edtIP and the same address copied into the reverse-lookup box.
    r.c.edtHost->setEditText(QStringLiteral("http://localhost/x"));
    r.page->btnGetIPAddressOnlyClick();
    EXPECT_EQ(r.c.EditDomain->text(), QStringLiteral("localhost"));
    EXPECT_EQ(r.c.edtIP->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(r.c.EditReverseIPAddress->text(), QStringLiteral("127.0.0.1"));
    r.page->btnGetNameFromIPAddressClick();
    EXPECT_EQ(r.c.EditNameByIPAddress->text(), QStringLiteral("localhost"));
    // Clearing empties both reverse-lookup boxes: the address and the name found for it.
    r.page->btnNameByIPAddresClearClick();
    EXPECT_TRUE(r.c.EditReverseIPAddress->text().isEmpty());
    EXPECT_TRUE(r.c.EditNameByIPAddress->text().isEmpty());
}

// An IPv6 literal gets Ipv6NotSupportedText once from each button, two lines in all, with no box
// filled and no terminal launched.
TEST(IpLookup, AnIpv6SiteGetsOneLineAndNoPieceOfIt)
{
    LookupRig r;
    r.c.edtHost->setEditText(QStringLiteral("http://[2001:db8::1]/"));
    r.page->btnGetIPAddressOnlyClick();
    r.page->btnWin7TraceRtClick();
    EXPECT_EQ(r.messages, (QStringList{Ipv6NotSupportedText(), Ipv6NotSupportedText()}));
    EXPECT_TRUE(r.c.EditDomain->text().isEmpty());
    EXPECT_TRUE(r.c.edtIP->text().isEmpty());
    EXPECT_TRUE(r.launched.empty());
}

TEST(IpLookup, MalformedAddressesShowTheFormatMessage)
{
    // The three bad forms: too few parts, a leading zero, and a part above 255. A fresh rig per
    // case keeps the message count at one.
    for (const char *bad : {"1.2.3", "01.2.3.4", "1.2.3.256"}) {
        LookupRig r;
        r.c.EditReverseIPAddress->setText(QString::fromLatin1(bad));
        r.page->btnGetNameFromIPAddressClick();
        ASSERT_EQ(r.messages.size(), 1) << bad;
        EXPECT_TRUE(r.messages[0].startsWith(QStringLiteral("ＩＰアドレスが、正しく指定されていません。\r\n\r\n")));
        // The message ends with the rejected text as typed, between the brackets.
        EXPECT_TRUE(r.messages[0].endsWith(QStringLiteral("【 ") + QString::fromLatin1(bad) + QStringLiteral(" 】")));
        EXPECT_TRUE(r.c.EditNameByIPAddress->text().isEmpty());
    }
}

TEST(IpLookup, GlobalAddressPageAndExit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("global.html"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><head><title>global address</title></head><body>192.0.2.77</body></html>");
    }
    const QUrl url = QUrl::fromLocalFile(file);
    // Set before globalIpPage is asked and before the button is pressed; a local file stands as
    // the page, so loading needs no network.
    qputenv("VK_GLOBAL_IP_PAGE", url.toString().toUtf8());
    EXPECT_EQ(IpLookupPage::globalIpPage(), url.toString());
    LookupRig r;
    // Starting on the whois tab makes the switch to the browser tab observable.
    r.c.PageControlTraceRoute->setCurrentWidget(r.c.PageControlTraceRouteTab02Whois);
    r.page->btnUGTopClick();
    EXPECT_EQ(r.c.PageControlTraceRoute->currentWidget(), r.c.PageControlTraceRouteTab01WebBrowser);
    EXPECT_EQ(r.traceButtonsEnabled, 1);
    // Up to 20 seconds for the browser to reach the file and stop being busy.
    EXPECT_TRUE(waitUntil([&] { return r.c.WebBrowserUGTop->LocationURL() == url.toString() && !r.c.WebBrowserUGTop->Busy(); }, 20000))
        << r.c.WebBrowserUGTop->LocationURL().toStdString();
    // With the variable gone, the built-in address comes back.
    qunsetenv("VK_GLOBAL_IP_PAGE");
    EXPECT_EQ(IpLookupPage::globalIpPage(), QStringLiteral("https://www.ugtop.com/spill.shtml"));

    r.page->BitBtnTButtonPageControlMainBodyTab08UtilExitClick();
    EXPECT_EQ(r.closes, 1);
    // Clearing the host asks for the trace buttons again, taking the count from 1 to 2.
    r.page->btnHostNameClearClick();
    EXPECT_EQ(r.traceButtonsEnabled, 2);
}

class NetnsIpLookup : public testing::Test {
protected:
    void SetUp() override
    {
        // VK_NETNS marks a run inside the namespace whose hosts file names the .vk.test hosts.
        if (!std::getenv("VK_NETNS")) GTEST_SKIP() << "runs under tests/nettools/netns-run.sh";
    }
};

TEST_F(NetnsIpLookup, HostsFileNamesAndTheSystemTraceroute)
{
    std::string ip, name;
    GetIPFromHostName("single.vk.test", ip);
    EXPECT_EQ(ip, "127.0.0.4");
    GetHostNameFromIP("127.0.0.4", name);
    EXPECT_EQ(name, "single.vk.test");
    GetIPFromHostName("nowhere.vk.test", ip);
    EXPECT_EQ(ip, "");

    LookupRig r;
    r.c.EditDomain->setText(QStringLiteral("example.test"));
    // The trace button launches the terminal with traceroute and the domain as separate arguments,
    // then shows the hint built by traceRtHint.
    r.page->btnWin7TraceRtClick();
    ASSERT_EQ(r.launched.size(), 1u);
    EXPECT_EQ(r.launched[0], (std::vector<std::string>{"x-terminal-emulator", "-e", "traceroute", "example.test"}));
    EXPECT_EQ(r.messages.value(0), IpLookupPage::traceRtHint(QStringLiteral("example.test")));
    EXPECT_TRUE(r.messages.value(0).contains(QStringLiteral("traceroute example.test")));
    EXPECT_FALSE(r.messages.value(0).contains(QStringLiteral("C:\\"))) << "Linux words, not Windows'";
    EXPECT_TRUE(r.c.edtIP->text().isEmpty()) << "example.test has no address here";

    LookupRig dash;
    // A domain beginning with a dash could be read as an option by traceroute, so the test expects
    // no launch and one message.
    dash.c.EditDomain->setText(QStringLiteral("-x"));
    dash.page->btnWin7TraceRtClick();
    EXPECT_TRUE(dash.launched.empty()) << "an option-like domain starts nothing";
    EXPECT_EQ(dash.messages.size(), 1) << "and says so";

    // A terminal that does not start is said so, with what to type instead.
    LookupRig none;
    // The recorded launch now reports failure, and the test expects traceRtFailedText instead of
    // the hint.
    none.terminalStarts = false;
    none.c.EditDomain->setText(QStringLiteral("example.test"));
    none.page->btnWin7TraceRtClick();
    EXPECT_EQ(none.messages.value(0), IpLookupPage::traceRtFailedText(QStringLiteral("example.test")));
}

} // namespace
