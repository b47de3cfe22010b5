// Every road of the main window behind a right pane whose page never finishes (headers and the
// start of a body, then nothing): close-all, the second engine, paging, the favourites page and
// the batches act at once, on a real (offscreen) window against a local engine. "At once" is
// checked against the waits they used to take: the click's result is there before the old wait
// could have ended.
#include "batchview/BatchViewPage.h"
#include "favbrowse/FavBrowsePage.h"
#include "mainwindow/FormHelpers.h"
#include "netsearch/LinkRoutingPage.h"
#include "netsearch/NetSearchPage.h"
#include "mainwindow/TAMainForm.h"
#include "netsearch/TargetTabs.h"
#include "platform/BrowserWaits.h"
#include "support/BatchViewPageControls.h"
#include "support/SearchWindow.h"
#include "support/SitePageControls.h"
#include "support/StallingPages.h"
#include "support/TestHttpServer.h"
#include "support/UserClick.h"
#include "support/WaitUntil.h"
#include "support/NetPageControls.h"
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>

namespace {
// The shortest of the fixed waits these roads took for a busy right pane.
constexpr int kOldWaitMs = 5000;
using Clock = std::chrono::steady_clock;

const char *const kTitles[] = {"Alpha page", "Beta page", "Gamma page"};

// A fixture engine whose result links are either ordinary pages or pages that never finish,
// a page of links for the favourites page and the batch viewer, and pages that never finish.
struct Engine {
    std::mutex mu;
    std::vector<std::pair<std::string, Clock::time_point>> queries;  // the engine's requests, as they came
    std::vector<std::string> results;  // the result links, in order
    TestHttpServer srv;
    StallingPages stall;
    explicit Engine(std::vector<std::string> resultPaths = {"/site/1.html", "/site/2.html", "/site/3.html"})
    {
        srv.server().Get("/search", [this](const httplib::Request &req, httplib::Response &res) {
            {
                std::lock_guard<std::mutex> l(mu);
                queries.emplace_back(req.target, Clock::now());
            }
            std::string body = "<html><head><meta charset=\"utf-8\"><title>results</title></head><body>";
            for (size_t i = 0; i < results.size(); ++i)
                body += "<div class=\"g\"><a onmousedown=\"return rwt(this)\" href=\"" + results[i] + "\">" + kTitles[i % 3] +
                        "</a></div>";
            res.set_content(body + "<script>function rwt(){return true}</script></body></html>", "text/html; charset=utf-8");
        });
        srv.server().Get(R"(/site/(\d+)\.html)", [](const httplib::Request &req, httplib::Response &res) {
            const std::string n = req.matches[1];
            res.set_content("<html><head><meta charset=\"shift_jis\"><title>Site " + n + "</title></head><body>page " + n +
                                "</body></html>",
                            "text/html");
        });
        srv.server().Get("/links", [this](const httplib::Request &, httplib::Response &res) {
            std::string body = "<html><body style='margin:0'>";
            for (int i = 1; i <= 3; ++i)
                body += "<p><a id='l" + std::to_string(i) + "' href='" + srv.url("/site/" + std::to_string(i) + ".html") +
                        "'>link " + std::to_string(i) + "</a></p>";
            res.set_content(body + "</body></html>", "text/html");
        });
        // Asks for a window as it loads, with no click: refused.
        srv.server().Get("/opens", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<html><body>opens<script>window.open('/site/9.html');</script></body></html>", "text/html");
        });
        stall.addTo(srv.server(), R"(/stall/\d+)");
        srv.start();
        for (const auto &p : resultPaths) results.push_back(srv.url(p));
        setenv("VK_SEARCH_ENGINE_BASE", srv.url("/search").c_str(), 1);
    }
    ~Engine()
    {
        unsetenv("VK_SEARCH_ENGINE_BASE");
        stall.gate.release();
    }
    std::string url(const std::string &path) const { return srv.url(path); }
    QString urlQ(const std::string &path) const { return QString::fromStdString(srv.url(path)); }
    // How long after Start the engine got its first request holding Part; -1 when none came.
    long long askedAfterMs(const std::string &part, Clock::time_point start)
    {
        std::lock_guard<std::mutex> l(mu);
        for (const auto &[target, at] : queries)
            if (at >= start && target.find(part) != std::string::npos)
                return std::chrono::duration_cast<std::chrono::milliseconds>(at - start).count();
        return -1;
    }
};

struct Window : SearchWindow {
    TargetTabs &tabs() { return f.netSearchPage().tabs(); }
    bool search() { return SearchWindow::search(QStringLiteral("stalled"), 3); }
    // The fixed right tab and a run-time tab beside it, both loading pages that never finish.
    // Says which pane did not get there when one did not.
    testing::AssertionResult stallRightPane(Engine &e)
    {
        const int before = e.stall.asked;
        NetPageControls(f).TargetBrowser->Navigate(e.urlQ("/stall/1"));
        f.state().GTargetTabCount = 1;
        if (!tabs().CreateTargetTab(e.url("/stall/2"), e.url("/stall/2"), 0))
            return testing::AssertionFailure() << "no run-time tab";
        if (!waitUntil([&] { return e.stall.asked >= before + 2; }, 15000))
            return testing::AssertionFailure() << e.stall.asked - before << " of 2 requests";
        for (TWebbrowser *wb : {NetPageControls(f).TargetBrowser, tabs().TargetBrowser()})
            if (!wb->Busy())
                return testing::AssertionFailure() << (wb == NetPageControls(f).TargetBrowser ? "the fixed tab" : "the run-time tab")
                                                   << " is idle on " << wb->LocationURL().toStdString();
        return testing::AssertionSuccess();
    }
    // The browser of tab I of a pane with run-time tabs.
    static TWebbrowser *tabBrowser(QTabWidget *pc, int i)
    {
        QWidget *page = pc->widget(i);
        return page ? page->findChild<TWebbrowser *>() : nullptr;
    }
    static bool shows(TWebbrowser *wb, const QString &url)
    {
        return waitUntil([&] { return wb && wb->LocationURL() == url && !wb->Busy(); }, 15000);
    }
};
} // namespace

TEST(StalledPane, CloseAllStopsTheLoadingPagesAndKeepsTheClickMadeAfterIt)
{
    Engine e;
    Window w;
    ASSERT_TRUE(w.search());
    const NetPageControls n(w.f);
    auto *pc = n.TargetPageControl;
    QAction *menuItem = w.tabs().PopupTabMenu()->findChild<QAction *>(QStringLiteral("PopupTabMenuCloseWithoutSaveAll"));
    ASSERT_NE(menuItem, nullptr);
    const struct {
        const char *what;
        std::function<void()> press;
    } rows[] = {
        {"the button", [&] { QTest::mouseClick(n.btnCloseSearchTab, Qt::LeftButton); }},
        {"the tab menu's item", [&] { menuItem->trigger(); }},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(w.stallRightPane(e));
        ASSERT_EQ(pc->count(), 2);
        // The user clicks a result right after pressing: the click is queued behind the press.
        bool pressing = false, clickedWhilePressing = false;
        QTimer::singleShot(0, &w.f, [&] {
            clickedWhilePressing = pressing;
            w.f.state().GBaseHoverUrl = e.results[0];
            w.f.netSearchPage().router().BaseBrowserDocumentClick({QStringLiteral("click"), QString::fromStdString(e.results[0]), true});
        });
        QElapsedTimer t;
        t.start();
        pressing = true;
        r.press();
        pressing = false;
        EXPECT_LT(t.elapsed(), kOldWaitMs) << "closing waited for the loading pages";
        EXPECT_EQ(pc->count(), 1) << "every run-time tab goes at once";
        ASSERT_TRUE(w.shows(n.TargetBrowser, QString::fromStdString(e.results[0])))
            << "the click after the close was undone: " << n.TargetBrowser->LocationURL().toStdString();
        EXPECT_FALSE(clickedWhilePressing) << "the click ran inside the close";
        EXPECT_EQ(pc->count(), 1);
        EXPECT_EQ(w.f.state().GTargetTabCount, 1);
    }
}

TEST(StalledPane, TheSecondEngineAndThePagingButtonsAskAtOnce)
{
    Engine e;
    Window w;
    ASSERT_TRUE(w.search());
    const NetPageControls n(w.f);
    // In this order: the second engine's search, then its pages.
    const struct {
        const char *what;
        QAbstractButton *button;
        const char *asks;  // what the engine's request holds
    } rows[] = {
        {"検索２", n.sbYahooSearch, "?p=stalled"},
        {"次の100件", n.btnBaseSearchNext100, "&b=100"},
        {"前の100件", n.btnBatchKeyWordSearchPrev100, "&b=0"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(w.stallRightPane(e));
        const auto start = Clock::now();
        QTest::mouseClick(r.button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return e.askedAfterMs(r.asks, start) >= 0; }, 15000));
        EXPECT_LT(e.askedAfterMs(r.asks, start), kOldWaitMs) << "the query waited for the right pane";
        EXPECT_EQ(n.TargetPageControl->count(), 1);
        ASSERT_TRUE(waitUntil([&] { return !n.BaseBrowser->Busy(); }, 15000));
    }
}

TEST(StalledPane, RapidClicksNameEachTabAfterItsOwnResult)
{
    // Results 2 and 3 never finish, so each click's tab is still loading when the next comes.
    Engine e({"/site/1.html", "/stall/2", "/stall/3"});
    Window w;
    ASSERT_TRUE(w.search());
    const NetPageControls n(w.f);
    auto *pc = n.TargetPageControl;
    // Three clicks 0.15 s apart, as the page gets them.
    n.BaseBrowser->page()->runJavaScript(QStringLiteral(
        "var a = document.querySelectorAll('div.g a');"
        "[0, 1, 2].forEach(function (i) { setTimeout(function () { a[i].click(); }, 150 * i); });"));
    ASSERT_TRUE(waitUntil([&] { return pc->count() == 3 && e.stall.asked >= 2; }, 15000));
    // Each tab ends named by its own result, as a single click names it, and hints its own address.
    const auto named = [&] {
        for (int i = 0; i < 3; ++i)
            if (!pc->tabText(i).contains(QString::fromLatin1(kTitles[i]).left(4))) return false;
        return true;
    };
    EXPECT_TRUE(waitUntil(named, kClickWaitMs * 3))
        << pc->tabText(0).toStdString() << " | " << pc->tabText(1).toStdString() << " | " << pc->tabText(2).toStdString();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pc->tabToolTip(i), QString::fromStdString(e.results[i])) << i;
}

TEST(StalledPane, FavouritesClicksActAtOnceBesideALoadingRightTab)
{
    Engine e;
    Window w;
    FavBrowsePage &p = w.f.favBrowsePage();
    const FavPageControls fv(w.f);
    p.NavNewspaper(e.url("/links"));
    ASSERT_TRUE(w.shows(fv.WebBrowserFavBase, e.urlQ("/links")));
    auto *pc = fv.PageControlFavBrowsRight;
    const QString site1 = e.urlQ("/site/1.html"), site2 = e.urlQ("/site/2.html"), site3 = e.urlQ("/site/3.html");

    // The first link replaces the fixed tab's load; the second gets a tab beside the loading one.
    const struct {
        const char *what, *link;
        int tab;
        QString url;
    } rows[] = {
        {"into the loading fixed tab", "#l1", 0, site1},
        {"a new tab beside it", "#l2", 1, site2},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        const int before = e.stall.asked;
        fv.WebBrowserFavTarget->Navigate(e.urlQ("/stall/1"));
        ASSERT_TRUE(waitUntil([&] { return e.stall.asked > before; }, 15000));
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(userClick(fv.WebBrowserFavBase, QString::fromLatin1(r.link)));
        ASSERT_TRUE(waitUntil([&] { return w.tabBrowser(pc, r.tab) && w.tabBrowser(pc, r.tab)->LocationURL() == r.url; }, 15000));
        EXPECT_LT(t.elapsed(), kOldWaitMs) << "the click waited for the right tab";
        EXPECT_TRUE(w.shows(w.tabBrowser(pc, r.tab), r.url));
    }

    // Close-all beside loading tabs closes at once, and a click after it stays.
    p.CreateFavTargetTab(e.url("/stall/3"), e.url("/stall/3"));
    ASSERT_TRUE(p.WebBrowserFavTarget()->Busy());
    bool pressing = false, clickedWhilePressing = false;
    QTimer::singleShot(0, &w.f, [&] {
        clickedWhilePressing = pressing;
        p.WebBrowserFavBaseDocumentClick({QStringLiteral("click"), site3, true});
    });
    QElapsedTimer t;
    t.start();
    pressing = true;
    QTest::mouseClick(fv.Button1, Qt::LeftButton);
    pressing = false;
    EXPECT_LT(t.elapsed(), kOldWaitMs);
    EXPECT_EQ(pc->count(), 1);
    EXPECT_TRUE(w.shows(fv.WebBrowserFavTarget, site3)) << fv.WebBrowserFavTarget->LocationURL().toStdString();
    EXPECT_FALSE(clickedWhilePressing);
    EXPECT_EQ(pc->count(), 1);
}

TEST(StalledPane, ABatchLeavesAPageThatNeverFinishesLoadingGoesOnAndSaysWhich)
{
    Engine e({"/stall/1", "/site/2.html", "/stall/3"});
    Window w;
    ASSERT_TRUE(w.search());
    const NetPageControls n(w.f);
    auto *pc = n.TargetPageControl;
    n.SpinEditBatchBrowseStart->setValue(1);
    n.SpinEditBatchBrowseCount->setValue(3);
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(n.btnBatchKeyWordSearch, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return n.btnBatchKeyWordSearch->isEnabled(); }, kBrowserWaitMs * 3));
    // Each page got a short wait: the run ended long before one full browser wait.
    EXPECT_LT(t.elapsed(), kBrowserWaitMs / 2);
    ASSERT_EQ(pc->count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w.tabBrowser(pc, i)->LocationURL(), QString::fromStdString(e.results[i])) << i;
    const QString said = w.f.StatusBar1->currentMessage();
    EXPECT_TRUE(said.contains(QString::fromStdString(e.results[0])) && said.contains(QString::fromStdString(e.results[2])))
        << said.toStdString();
    EXPECT_EQ(n.SpinEditBatchBrowseStart->value(), 4);

    // "中止" ends a run at once, also after a link of the left pane was opened.
    w.tabs().CloseAllTargetBrowser();
    w.f.state().GLinkOpened = true;
    n.SpinEditBatchBrowseStart->setValue(1);
    QObject::connect(pc, &QTabWidget::currentChanged, &w.f, [&] {
        if (pc->count() == 2 && n.btnBatchBrowseStop->isEnabled())
            QTimer::singleShot(0, n.btnBatchBrowseStop, [&] { QTest::mouseClick(n.btnBatchBrowseStop, Qt::LeftButton); });
    });
    QTest::mouseClick(n.btnBatchKeyWordSearch, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return n.btnBatchKeyWordSearch->isEnabled(); }, kBrowserWaitMs));
    EXPECT_EQ(pc->count(), 2) << "the run went on after Stop";
    EXPECT_EQ(n.SpinEditBatchBrowseStart->value(), 3);
}

TEST(StalledPane, TheBatchViewerNamesThePagesItLeftLoading)
{
    Engine e;
    Window w;
    auto b = batchOf(w.f);
    w.f.frame.PageControlMainTop->setCurrentWidget(w.f.frame.PageControlMainTopTab07BatchPageView);
    auto *pc = b.PageCotrolMainTopTab07BatchPageView;
    // An index of two pages that never finish around one that comes.
    b.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->setLines(
        {QStringLiteral("  1  stall1\t") + e.urlQ("/stall/1"), QStringLiteral("  2  site2\t") + e.urlQ("/site/2.html"),
         QStringLiteral("  3  stall3\t") + e.urlQ("/stall/3")});
    b.SpinEditLinkStart->setValue(1);
    b.SpinEditLinkCount->setValue(3);
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(b.btnBatchHrefList, Qt::LeftButton);
    EXPECT_LT(t.elapsed(), kBrowserWaitMs / 2);
    ASSERT_EQ(pc->count(), 4);
    const QString said = w.f.StatusBar1->currentMessage();
    EXPECT_TRUE(said.contains(e.urlQ("/stall/1")) && said.contains(e.urlQ("/stall/3"))) << said.toStdString();
    EXPECT_EQ(b.SpinEditLinkStart->value(), 4);
}

TEST(StalledPane, ARefusedWindowsNoticeGoesWhenALaterPageOpens)
{
    Engine e;
    Window w;
    const NetPageControls n(w.f);
    n.TargetBrowser->Navigate(e.urlQ("/opens"));
    ASSERT_TRUE(waitUntil([&] { return w.f.StatusBar1->currentMessage().contains(QStringLiteral("開きませんでした")); }, 15000));
    // The end of the page that asked is no later page: the notice stays for it.
    ASSERT_TRUE(w.shows(n.TargetBrowser, e.urlQ("/opens")));
    EXPECT_TRUE(w.f.StatusBar1->currentMessage().contains(QStringLiteral("開きませんでした")));
    w.f.state().GBaseHoverUrl = e.url("/site/1.html");
    w.f.netSearchPage().router().BaseBrowserDocumentClick({QStringLiteral("click"), e.urlQ("/site/1.html"), true});
    ASSERT_TRUE(w.shows(n.TargetBrowser, e.urlQ("/site/1.html")));
    EXPECT_TRUE(w.f.StatusBar1->currentMessage().isEmpty()) << w.f.StatusBar1->currentMessage().toStdString();
}

TEST(StalledPane, TheCharsetPanelHoldsItsLabelWholeOnASmallScreen)
{
    Window w;
    w.f.fitToScreen(QRect(0, 0, 1024, 768), true);
    for (int k = 0; k < 5; ++k) QCoreApplication::processEvents();
    ASSERT_LE(w.f.width(), 1024);
    for (const QString &label : {QStringLiteral(" 【 shift_jis 】"), QStringLiteral(" 【 charset=iso-2022-jp 】")}) {
        SCOPED_TRACE(label.toStdString());
        w.f.StatusBar1->setPanelText(0, label);
        for (int k = 0; k < 5; ++k) QCoreApplication::processEvents();
        QLabel *panel = nullptr;
        for (QLabel *l : w.f.StatusBar1->findChildren<QLabel *>())
            if (l->text() == label) panel = l;
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->isVisible());
        EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(label)) << panel->width();
    }
}
