// Pages that ask for a new window (a target="_blank" link, window.open) on the user's click, in
// panes without a routing rule of their own: the pane shows the page itself, the batch viewer
// opens a tab for it; nothing is dropped and nothing opens outside the program. A page that asks
// for windows on its own (a timer) gets none, and the status bar says so.
#include "mainwindow/TAMainForm.h"
#include "platform/TWebbrowser.h"
#include "support/BatchViewPageControls.h"
#include "support/TestHttpServer.h"
#include "support/UserClick.h"
#include "support/WaitUntil.h"
#include "net/WebFetch.h"
#include "support/MainWindow.h"
#include "support/NetPageControls.h"
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {
struct Site {
    TestHttpServer http;
    Site()
    {
        // The link and the button ask for relative pages. These resolve against the fixture
        // server, where the /p route serves them.
        http.server().Get("/opener", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<html><body style='margin:0'><p><a id='blank' target='_blank' href='/p/blank.html'>blank link</a></p>"
                            "<p><button id='open' onclick=\"window.open('/p/opened.html')\">open</button></p></body></html>",
                            "text/html");
        });
        // Opens windows by itself, again and again. It holds back while a press is active: a timer
        // firing between the press and the click would spend the user's activation on its own window.
        http.server().Get("/pusher", [](const httplib::Request &, httplib::Response &res) {
            // The timer runs every 30 ms and opens nothing while navigator.userActivation.isActive
            // is true.
            res.set_content("<html><body style='margin:0'><button id='open' onclick=\"window.open('/p/clicked.html')\">open</button>"
                            "<script>setInterval(function () { if (!navigator.userActivation.isActive) "
                            "window.open('/p/pushed.html'); }, 30);</script></body></html>",
                            "text/html");
        });
        http.server().Get(R"(/p/(\w+)\.html)", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content("<html><body>page " + std::string(req.matches[1]) + "</body></html>", "text/html");
        });
        http.start();
    }
};

// Returns false if, within 30 seconds, the browser is still busy or not at the address, so callers
// can ASSERT on the result.
bool loadAndWait(TWebbrowser *wb, const QString &url)
{
    wb->Navigate(url);
    return waitUntil([&] { return !wb->Busy() && wb->LocationURL() == url; }, 30000);
}

// Pairs a label with a selector. The label's first letter, 'a' or 'w', tells the tests which page
// to expect.
const char *const kRequests[][2] = {
    {"a target=_blank link", "#blank"},
    {"window.open", "#open"},
};
} // namespace

TEST(NewWindow, APaneWithoutARuleShowsTheRequestedPageItself)
{
    Site site;
    MainWindow w(false);
    std::vector<std::string> outside;
    // Records every desktop-browser launch; the test expects none.
    const BrowserLauncher previous = SetBrowserLauncher([&](const std::vector<std::string> &a) {
        outside.push_back(a.back());
        return true;
    });
    TAMainForm &f = w.f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // Counts the top-level widgets before the clicks, so the check at the end can show that no
    // window was added.
    const int windows = int(QApplication::topLevelWidgets().size());
    const QString opener = QString::fromStdString(site.http.url("/opener"));
    auto *pc = NetPageControls(f).PageControlBaseBrowser;
    // Each pane's tab is made current before its clicks.
    for (auto [wb, tab] : {std::pair{NetPageControls(f).WebBrowserSideLink, NetPageControls(f).PageControlBaseBrowserTab11BrowserSideLink},
                           std::pair{NetPageControls(f).WebBrowserTrad, NetPageControls(f).PageControlBaseBrowserTab12BrowserSideAux}}) {
        pc->setCurrentWidget(tab);
        for (const auto &r : kRequests) {
            SCOPED_TRACE(wb->objectName().toStdString() + ": " + r[0]);
            ASSERT_TRUE(loadAndWait(wb, opener));
            ASSERT_TRUE(userClick(wb, QString::fromLatin1(r[1])));
            // The target=_blank link leads to blank.html, and window.open leads to opened.html.
            const QString want = QString::fromStdString(site.http.url(r[0][0] == 'a' ? "/p/blank.html" : "/p/opened.html"));
            // The same pane that asked for the new window ends up showing the requested page.
            EXPECT_TRUE(waitUntil([&] { return wb->LocationURL() == want && !wb->Busy(); }, 30000))
                << wb->LocationURL().toStdString();
        }
    }
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windows);
    EXPECT_TRUE(outside.empty());
    SetBrowserLauncher(previous);
    f.close();
}

TEST(NewWindow, ABatchViewerPageOpensTheRequestInATabOfItsOwn)
{
    Site site;
    MainWindow w(false);
    TAMainForm &f = w.f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.frame.PageControlMainTop->setCurrentWidget(f.frame.PageControlMainTopTab07BatchPageView);
    auto *pc = batchOf(f).PageCotrolMainTopTab07BatchPageView;
    TWebbrowser *base = batchOf(f).WebBrowserEditPanelPanelPageControlMainTopTab07BatchPageView;
    const QString opener = QString::fromStdString(site.http.url("/opener"));
    // The expected tab count, which rises by one with each request.
    int tabs = pc->count();
    for (const auto &r : kRequests) {
        SCOPED_TRACE(r[0]);
        ASSERT_TRUE(loadAndWait(base, opener));
        pc->setCurrentIndex(0);
        ASSERT_TRUE(userClick(base, QString::fromLatin1(r[1])));
        const QString want = QString::fromStdString(site.http.url(r[0][0] == 'a' ? "/p/blank.html" : "/p/opened.html"));
        ASSERT_TRUE(waitUntil([&] { return pc->count() == tabs + 1; }, 30000));
        ++tabs;
        // The new tab is the last one; its browser is found among its child widgets.
        TWebbrowser *opened = pc->widget(pc->count() - 1)->findChild<TWebbrowser *>();
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(waitUntil([&] { return opened->LocationURL() == want; }, 30000)) << opened->LocationURL().toStdString();
        // The new tab's tooltip holds the address it opened.
        EXPECT_EQ(pc->tabToolTip(pc->count() - 1), want);
        EXPECT_EQ(base->LocationURL(), opener);  // the page that asked stays
    }
    f.close();
}

TEST(NewWindow, APageOpensNoWindowOnItsOwnButTheUsersClickStillOpensOne)
{
    Site site;
    MainWindow w(false);
    TAMainForm &f = w.f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    auto *pc = NetPageControls(f).TargetPageControl;
    // The notices object reports each new-window request that was refused.
    QSignalSpy refused(BrowserNotices::instance(), &BrowserNotices::newWindowRefused);
    const QString pusher = QString::fromStdString(site.http.url("/pusher"));
    for (TWebbrowser *wb : {NetPageControls(f).TargetBrowser, NetPageControls(f).BaseBrowser, NetPageControls(f).WebBrowserSideLink}) {
        SCOPED_TRACE(wb->objectName().toStdString());
        // Cleared for each pane, so the count covers only that pane's refusals.
        refused.clear();
        ASSERT_TRUE(loadAndWait(wb, pusher));
        // At one timer tick every 30 ms, five refusals should come well within 15 seconds.
        ASSERT_TRUE(waitUntil([&] { return refused.size() >= 5; }, 15000)) << "the timer's requests come and are refused";
        // Refused requests add no tab to the right pane.
        EXPECT_EQ(pc->count(), 1);
        EXPECT_EQ(wb->LocationURL(), pusher);
        // The status bar shows the refusal message together with the refused page's path.
        EXPECT_TRUE(f.StatusBar1->currentMessage().contains(QStringLiteral("開きませんでした")))
            << f.StatusBar1->currentMessage().toStdString();
        EXPECT_TRUE(f.StatusBar1->currentMessage().contains(QStringLiteral("/p/pushed.html")));
        // Leaving the pusher page stops its timer before the next pane is loaded.
        wb->Navigate(QStringLiteral("about:blank"));
        ASSERT_TRUE(waitUntil([&] { return !wb->Busy(); }, 15000));
    }
    // The user's click in the right pane still opens its window, as a tab.
    ASSERT_TRUE(loadAndWait(NetPageControls(f).TargetBrowser, pusher));
    // The pusher page's timer holds back while the press is active, so this click's activation
    // goes to the button's window.open.
    ASSERT_TRUE(userClick(NetPageControls(f).TargetBrowser, QStringLiteral("#open")));
    // The user's window.open becomes a second tab in the right pane.
    ASSERT_TRUE(waitUntil([&] { return pc->count() == 2; }, 15000));
    TWebbrowser *tab = pc->widget(1)->findChild<TWebbrowser *>();
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(waitUntil([&] { return tab->LocationURL().endsWith(QStringLiteral("/p/clicked.html")); }, 15000))
        << tab->LocationURL().toStdString();
    f.close();
}
