// The main road on a real (offscreen) window: a keyword searched on a local fixture engine,
// the result page in the left pane, its links in the result list, and clicks in the left
// pane's document that open the results in the right pane's fixed tab and then a new tab;
// clicks beside the links, and a double-click on one.
#include "netsearch/LinkRoutingPage.h"
#include "netsearch/NetSearchPage.h"
#include "mainwindow/TAMainForm.h"
#include "mainwindow/SmallForms.h"
#include "netsearch/TargetTabs.h"
#include "support/IpToolsPageControls.h"
#include "support/TestHttpServer.h"
#include "net/WebFetch.h"
#include <QEventLoop>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <functional>
#include "support/WaitUntil.h"
#include "support/MainWindow.h"
#include "support/NetPageControls.h"
#include <gtest/gtest.h>
#include <mutex>

namespace {
// The engine's result page in the markers the result list is read by: a result link has an
// attribute ending in ")" right before its href. The engine's own paging link is no result.
std::string resultPage(const TestHttpServer &srv)
{
    std::string body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>fixture results</title></head><body>";
    const char *titles[] = {"Alpha <em>road</em> page", "Beta road page", "Gamma road page"};
    for (int i = 1; i <= 3; ++i)
        body += "<div class=\"g\"><a class=\"l\" onmousedown=\"return rwt(this," + std::to_string(i) + ")\" href=\"" +
                srv.url("/site/" + std::to_string(i) + ".html") + "\">" + titles[i - 1] + "</a></div>";
    body += "<p><a onclick=\"return nav(2)\" href=\"" + srv.url("/search?q=road&start=100") +
            "\">next</a></p><script>function rwt(){return true}function nav(){return true}</script></body></html>";
    return body;
}

QString siteUrl(const TestHttpServer &srv, int i)
{
    return QString::fromStdString(srv.url("/site/" + std::to_string(i) + ".html"));
}
} // namespace

TEST(NetSearchRoad, SearchListsResultsAndLeftClicksOpenThemInTheRightPane)
{
    // The server's handler may run on another thread than the test, so the keyword it records is
    // written and read under this lock.
    std::mutex mu;
    std::string askedKeyword;
    TestHttpServer srv;
    srv.server().Get("/search", [&](const httplib::Request &req, httplib::Response &res) {
        {
            std::lock_guard<std::mutex> lock(mu);
            // The keyword arrives in the as_q parameter; the query carries "road+test", and the
            // value read here is expected to be "road test".
            askedKeyword = req.get_param_value("as_q");
        }
        res.set_content(resultPage(srv), "text/html; charset=utf-8");
    });
    // The regex's group is the page number: a request for /site/2.html gives n = "2" and a page
    // titled "Site 2".
    srv.server().Get(R"(/site/(\d+)\.html)", [](const httplib::Request &req, httplib::Response &res) {
        const std::string n = req.matches[1];
        res.set_content("<html><head><title>Site " + n + "</title></head><body><p>page " + n + "</p></body></html>",
                        "text/html");
    });
    // The server starts only after both routes are registered, so no request can reach it before
    // they exist.
    srv.start();
    const std::string base = srv.url("/search");
    // Points the program's search at the fixture engine; the last argument overwrites any value
    // already set. It is unset at the end of the test.
    setenv("VK_SEARCH_ENGINE_BASE", base.c_str(), 1);

    MainWindow w(false);
    TAMainForm &f = w.f;
    f.show();
    // Waits until the window is on screen, so the focus and mouse clicks below reach its widgets.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const NetPageControls n(f);

    // The user's road: keyword, list option, search button.
    n.edGoogleSearch->setFocus();
    // Types the keyword key by key into the combo's line edit, as a user would, instead of setting
    // the text directly.
    QTest::keyClicks(n.edGoogleSearch->lineEdit(), QStringLiteral("road test"));
    n.CheckBoxBatchSearchBrowse->setChecked(true);
    // A domain is put in the box first, so the check after the search can see that the search
    // emptied it.
    ipOf(f).EditDomain->setText(QStringLiteral("old.example.jp"));
    QTest::mouseClick(n.btnGoogleSearch, Qt::LeftButton);
    EXPECT_TRUE(ipOf(f).EditDomain->text().isEmpty()) << "a search clears the domain of the last page";

    auto *list = n.ListBoxPageControlBaseBrowserTab08SearchList;
    // Waits up to 60 seconds for the three result lines. On failure, the message shows where the
    // left pane is and how many lines came.
    ASSERT_TRUE(waitUntil([&] { return list->count() == 3; }, 60000))
        << "left pane at " << n.BaseBrowser->LocationURL().toStdString() << ", " << list->count() << " lines";
    {
        std::lock_guard<std::mutex> lock(mu);
        EXPECT_EQ(askedKeyword, "road test");
    }
    // The space in the keyword is sent as '+'. The check uses a prefix because further parameters
    // may follow as_q.
    EXPECT_TRUE(n.BaseBrowser->LocationURL().startsWith(QString::fromStdString(base + "?as_q=road+test")))
        << n.BaseBrowser->LocationURL().toStdString();
    // The title comes from the fixture page's <title> element.
    EXPECT_EQ(n.BaseBrowser->LocationName(), QStringLiteral("fixture results"));
    // Each line is a space, the number, a period, two spaces, the link text, a tab and the
    // address. The <em> tags around "road" in the first title do not appear in the line.
    const QStringList expected = {QStringLiteral(" 1.  Alpha road page\t") + siteUrl(srv, 1),
                                  QStringLiteral(" 2.  Beta road page\t") + siteUrl(srv, 2),
                                  QStringLiteral(" 3.  Gamma road page\t") + siteUrl(srv, 3)};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->item(i)->text(), expected[i]) << i;
    // The second list gets one entry per result as well.
    EXPECT_EQ(n.ListBoxBaseBrowser->count(), 3);

    // A click on a result in the left pane's document goes through the document sink to the
    // router; the left pane stays on the result list.
    auto *pc = n.TargetPageControl;
    TargetTabs &tabs = f.netSearchPage().tabs();
    // Records every event the left pane's sink delivers. Argument 0 is the event type and argument
    // 1 is the address.
    QSignalSpy routed(&f.netSearchPage().router().baseSink(), &DocEventSink::eventDelivered);
    // The click is made in the page by script, so it passes through the document and its sink
    // rather than through the widget.
    auto clickResult = [&](int index) {
        n.BaseBrowser->page()->runJavaScript(
            QStringLiteral("document.querySelectorAll('div.g a')[%1].click();").arg(index));
    };
    auto shows = [&](TWebbrowser *wb, const QString &url) {
        return waitUntil([&] { return wb->LocationURL() == url && !wb->Busy(); }, 60000);
    };

    // Index 0 is the first result, whose link points at /site/1.html.
    clickResult(0);
    ASSERT_TRUE(shows(n.TargetBrowser, siteUrl(srv, 1))) << n.TargetBrowser->LocationURL().toStdString();
    // One click gives exactly one delivery.
    ASSERT_EQ(routed.count(), 1);
    EXPECT_EQ(routed.at(0).at(1).toString(), siteUrl(srv, 1));
    // The first result opens in the fixed tab, so no tab is added.
    EXPECT_EQ(pc->count(), 1);
    EXPECT_EQ(tabs.TargetBrowser(), n.TargetBrowser);
    // The tab's text starts with the result's number and contains its title.
    EXPECT_TRUE(pc->tabText(0).trimmed().startsWith(QStringLiteral("1. ")) && pc->tabText(0).contains(QStringLiteral("Alpha")))
        << pc->tabText(0).toStdString();
    EXPECT_TRUE(n.BaseBrowser->LocationURL().startsWith(QString::fromStdString(base)));

    // A new tab waits for its page before the click's handling ends.
    struct {
        // busy starts as true and is only replaced when a delivery is recorded, so a delivery that
        // never happened cannot pass as an idle tab. seen tells the wait when one was recorded.
        bool seen = false, busy = true;
        QString url;
    } atDelivery;
    // The connection is made after the first click, so it only sees later deliveries. It records
    // the state of the current target browser at the moment the sink emits, not after the handling
    // has finished.
    QObject::connect(&f.netSearchPage().router().baseSink(), &DocEventSink::eventDelivered, &f, [&] {
        // Deliveries that come while only the fixed tab exists are skipped; only those after the
        // new tab appears count.
        if (pc->count() < 2) return;
        atDelivery = {true, tabs.TargetBrowser()->Busy(), tabs.TargetBrowser()->LocationURL()};
    });
    clickResult(1);
    ASSERT_TRUE(waitUntil([&] { return atDelivery.seen; }, 45000));
    // A non-busy tab at delivery time means the new tab's page had loaded before the sink emitted.
    EXPECT_FALSE(atDelivery.busy) << "the click's handling ended before the new tab's page came";
    EXPECT_EQ(atDelivery.url.toStdString(), siteUrl(srv, 2).toStdString());
    ASSERT_EQ(pc->count(), 2);
    // Once the second tab exists, TargetBrowser() returns that tab's browser, not the fixed one.
    TWebbrowser *second = tabs.TargetBrowser();
    ASSERT_NE(second, n.TargetBrowser);
    ASSERT_TRUE(shows(second, siteUrl(srv, 2))) << second->LocationURL().toStdString();
    // The new tab is made the current tab.
    EXPECT_EQ(pc->currentIndex(), 1);
    EXPECT_TRUE(pc->tabText(1).trimmed().startsWith(QStringLiteral("2. ")) && pc->tabText(1).contains(QStringLiteral("Beta")))
        << pc->tabText(1).toStdString();
    EXPECT_EQ(n.TargetBrowser->LocationURL(), siteUrl(srv, 1)) << "the fixed tab keeps its page";
    EXPECT_TRUE(n.BaseBrowser->LocationURL().startsWith(QString::fromStdString(base)));
    EXPECT_EQ(list->count(), 3) << "routing keeps the result list";

    // Removes the engine address so the next test starts without it.
    unsetenv("VK_SEARCH_ENGINE_BASE");
    f.close();
}

namespace {
// A result page with text around its links, and result pages with a text box and a link.
struct ClickEngine {
    // The handlers below capture this and build their addresses through site(), so they read this
    // object's srv.
    TestHttpServer srv;
    ClickEngine()
    {
        srv.server().Get("/search", [this](const httplib::Request &, httplib::Response &res) {
            // Each element that a click is sent to has an id: the heading, the results r1 to r3,
            // the plain paragraph and the paging link.
            std::string body = "<html><head><title>results</title></head><body><h2 id=\"heading\">Results</h2>";
            for (int i = 1; i <= 3; ++i)
                body += "<div><a id=\"r" + std::to_string(i) + "\" onmousedown=\"return rwt(this)\" href=\"" + site(i) +
                        "\">Result " + std::to_string(i) + "</a></div>";
            body += "<p id=\"plain\">plain text</p><a id=\"next\" href=\"" + srv.url("/search?q=x&start=100") +
                    "\">next</a><script>function rwt(){return true}</script></body></html>";
            res.set_content(body, "text/html");
        });
        // Every site page has a text box (box) and a link (out) that points at site 9. Both are
        // used by the right-pane checks.
        srv.server().Get(R"(/site/(\d+)\.html)", [this](const httplib::Request &req, httplib::Response &res) {
            const std::string n = req.matches[1];
            res.set_content("<html><head><title>Site " + n + "</title></head><body><p>page " + n +
                                "</p><input id=\"box\"><a id=\"out\" href=\"" + site(9) + "\">out</a></body></html>",
                            "text/html");
        });
        srv.start();
        // The engine address is set here and removed in the destructor. Because the engine is
        // declared before the window, it outlives the window.
        setenv("VK_SEARCH_ENGINE_BASE", srv.url("/search").c_str(), 1);
    }
    ~ClickEngine() { unsetenv("VK_SEARCH_ENGINE_BASE"); }
    std::string site(int i) const { return srv.url("/site/" + std::to_string(i) + ".html"); }
    QString siteQ(int i) const { return QString::fromStdString(site(i)); }
};

// The event as the engine delivers it; Count is the click count it carries.
void dispatch(TWebbrowser *wb, const char *id, const char *type, int count = 1)
{
    // detail carries the click count, which is 2 for the clicks that make a double-click. bubbles
    // lets listeners on the document see the event, and cancelable lets them stop its default
    // action.
    wb->page()->runJavaScript(QStringLiteral("document.getElementById('%1').dispatchEvent(new MouseEvent('%2', "
                                             "{bubbles: true, cancelable: true, view: window, detail: %3}))")
                                  .arg(QLatin1String(id), QLatin1String(type))
                                  .arg(count));
}

// Runs a search for "clicks" as soon as it is built. ready records whether the three result lines
// came, because a constructor cannot ASSERT; each test asserts on ready instead.
struct SearchedWindow : MainWindow {
    bool ready = false;
    SearchedWindow()
    {
        const NetPageControls n(f);
        // The keyword is set as the edit text in one step rather than typed.
        n.edGoogleSearch->setEditText(QStringLiteral("clicks"));
        n.CheckBoxBatchSearchBrowse->setChecked(true);
        QTest::mouseClick(n.btnGoogleSearch, Qt::LeftButton);
        auto *list = n.ListBoxPageControlBaseBrowserTab08SearchList;
        ready = waitUntil([&] { return list->count() == 3; }, 60000);
    }
    bool idle(TWebbrowser *wb, const QString &url) const
    {
        return waitUntil([&] { return wb->LocationURL() == url && !wb->Busy(); }, 60000);
    }
};
} // namespace

TEST(NetSearchRoad, AClickOffALinkDoesNothingWhateverWasHoveredBefore)
{
    ClickEngine e;
    SearchedWindow w;
    ASSERT_TRUE(w.ready);
    const NetPageControls n(w.f);
    LinkRouter &router = w.f.netSearchPage().router();
    TargetTabs &tabs = w.f.netSearchPage().tabs();
    // The result page's address is kept so every row can check that the left pane never left it.
    const QString results = n.BaseBrowser->LocationURL();

    // One result opened: the right pane has a page, and a further link would make a new tab.
    QSignalSpy left(&router.baseSink(), &DocEventSink::eventDelivered);
    // Opening the first result puts site 1 in the fixed tab, so a later link in that pane would
    // make a new tab.
    dispatch(n.BaseBrowser, "r1", "click");
    ASSERT_TRUE(w.idle(n.TargetBrowser, e.siteQ(1)));
    // The right-pane row needs the target sink to be connected, or its click would never be
    // delivered.
    ASSERT_TRUE(waitUntil([&] { return w.f.currentTargetBrowser() != nullptr && router.targetSink().connected(); }, 60000));

    const struct {
        const char *what;
        bool rightPane;
        QString hovered;
        const char *clicked;
    } rows[] = {
        {"hovered the next page, clicked text", false, QString::fromStdString(e.srv.url("/search?q=x&start=100")), "plain"},
        {"hovered a redirect, clicked a heading", false,
         QStringLiteral("http://www.google.co.jp/url?sa=t&url=") + QString::fromLatin1(QUrl::toPercentEncoding(e.siteQ(2))) +
             QStringLiteral("&ei=1"),
         "heading"},
        {"hovered a link on the right, clicked into a text box", true, e.siteQ(3), "box"},
    };
    // Each row sends a hover and then a click beside any link. After the delivery, nothing may
    // have moved.
    for (const auto &r : rows) {
        // Rows for the right pane use the current target browser and its sink; the other rows use
        // the left pane and its sink.
        TWebbrowser *pane = r.rightPane ? tabs.TargetBrowser() : n.BaseBrowser;
        DocEventSink &sink = r.rightPane ? router.targetSink() : router.baseSink();
        QSignalSpy delivered(&sink, &DocEventSink::eventDelivered);
        // Emits the status text a hover would produce, so a last-hovered address is on record that
        // the off-link click must not follow.
        emit pane->StatusTextChange(r.hovered);
        // Snapshots the tab count, the right pane's address and the side browser's address before
        // the click.
        const int tabsBefore = n.TargetPageControl->count();
        const QString rightBefore = tabs.TargetBrowser()->LocationURL();
        const QString sideBefore = n.WebBrowserSideLink->LocationURL();
        dispatch(pane, r.clicked, "click");
        // Waits until the sink has delivered the click, then checks that no pane navigated and no
        // tab was added.
        ASSERT_TRUE(waitUntil([&] { return delivered.count() == 1; }, 60000)) << r.what;
        EXPECT_EQ(n.TargetPageControl->count(), tabsBefore) << r.what;
        EXPECT_FALSE(n.BaseBrowser->Busy()) << r.what;
        EXPECT_EQ(n.BaseBrowser->LocationURL().toStdString(), results.toStdString()) << r.what;
        EXPECT_FALSE(tabs.TargetBrowser()->Busy()) << r.what;
        EXPECT_EQ(tabs.TargetBrowser()->LocationURL().toStdString(), rightBefore.toStdString()) << r.what;
        EXPECT_FALSE(n.WebBrowserSideLink->Busy()) << r.what;
        EXPECT_EQ(n.WebBrowserSideLink->LocationURL().toStdString(), sideBefore.toStdString()) << r.what;
    }
    // The same pane still follows a click on a link.
    dispatch(tabs.TargetBrowser(), "out", "click");
    // A click on the site page's "out" link opens site 9 in the side-link browser.
    EXPECT_TRUE(w.idle(n.WebBrowserSideLink, e.siteQ(9))) << n.WebBrowserSideLink->LocationURL().toStdString();
}

TEST(NetSearchRoad, ADoubleClickOnAResultOpensTheDesktopBrowserOnce)
{
    ClickEngine e;
    std::vector<std::string> launched;
    // Replaces the desktop launcher with one that records the last argument (the address) and
    // reports success. The previous launcher is kept and restored at the end.
    const BrowserLauncher previous = SetBrowserLauncher([&](const std::vector<std::string> &argv) {
        launched.push_back(argv.back());
        return true;
    });
    {
        // The window lives inside this block, so it is destroyed before the previous launcher is
        // restored.
        SearchedWindow w;
        ASSERT_TRUE(w.ready);
        const NetPageControls n(w.f);
        LinkRouter &router = w.f.netSearchPage().router();
        QSignalSpy delivered(&router.baseSink(), &DocEventSink::eventDelivered);
        // As the engine delivers a double-click: click, click, dblclick.
        dispatch(n.BaseBrowser, "r2", "click", 1);
        // The second click of a double-click carries a count of 2.
        dispatch(n.BaseBrowser, "r2", "click", 2);
        dispatch(n.BaseBrowser, "r2", "dblclick", 2);
        // Waits until the last delivered event is the dblclick.
        ASSERT_TRUE(waitUntil([&] { return !delivered.isEmpty() && delivered.last().at(0).toString() == QStringLiteral("dblclick"); },
                              60000));
        // Three events are dispatched but only two are delivered, so one of the clicks does not
        // reach the handler.
        ASSERT_EQ(delivered.count(), 2) << "the second click went on to the handler";
        // The launcher is called exactly once, with site 2's address.
        EXPECT_EQ(launched, std::vector<std::string>{e.site(2)});
        EXPECT_FALSE(router.waitWindow()->isVisible()) << "the wait window flashed";
        // The first click still opens site 2 in the fixed tab.
        EXPECT_TRUE(w.idle(n.TargetBrowser, e.siteQ(2)));
    }
    SetBrowserLauncher(previous);
}
