// Clicks in a left pane whose own page never finishes (its links are there, its load never
// ends, as on many news sites), on the net search and the favourites page, against a local
// server: each click's page is asked for at once, a single click and rapid ones alike. The
// page's own clock stamps each click and the server's each request, so the measure is the
// click's own delay, not the test's. A page put into the pane by each road while such a page
// still loads routes its clicks as well.
#include "favbrowse/FavBrowsePage.h"
#include "netsearch/LinkRoutingPage.h"
#include "netsearch/NetSearchPage.h"
#include "netsearch/TargetTabs.h"
#include "mainwindow/SmallForms.h"
#include "mainwindow/TAMainForm.h"
#include "platform/TWebbrowser.h"
#include "support/EnvVar.h"
#include "support/MainWindow.h"
#include "support/SitePageControls.h"
#include "support/StallingPages.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include "support/NetPageControls.h"
#include <QWebEngineScript>
#include <chrono>
#include <mutex>
#include <gtest/gtest.h>

namespace {
using namespace std::chrono;

// The longest a click may take to send its page's request: half the wait a click once took for its
// left pane (4 s), so a loaded machine passes and a click that waits again fails.
constexpr long long kClickToRequestMs = 2000;

struct Site {
    // The index (from "localhost") links to pages of 127.0.0.1: the engine keeps at most six
    // connections to one host, and each page that never finishes holds one.
    std::string done;  // the page of links as one that came
    TestHttpServer srv;
    StallingPages stall;
    explicit Site(int links)
    {
        stall.addTo(srv.server(), R"(/(index|stall/\d+))");
        srv.server().Get("/done", [this](const httplib::Request &, httplib::Response &res) { res.set_content(done, "text/html"); });
        srv.start();
        std::string list;
        for (int i = 1; i <= links; ++i)
            list += "<p><a id='l" + std::to_string(i) + "' href='" + srv.url("/stall/" + std::to_string(i)) + "'>story " +
                    std::to_string(i) + "</a></p>";
        const std::string head = "<html><head><meta charset='utf-8'><title>news</title></head><body style='margin:0'>";
        stall.start = head + list + "<p>more to come";
        done = head + list + "</body></html>";
    }
    // The page of links; Stalls: one that never finishes.
    QString index(bool stalls) const
    {
        return QStringLiteral("http://localhost:%1%2").arg(srv.port())
            .arg(stalls ? QStringLiteral("/index") : QStringLiteral("/done"));
    }
};

// The left pane on its page of links, still loading when Stalls, with its click hook in place.
bool showsLinks(TWebbrowser *left, int links, bool stalls)
{
    return waitUntil([&] {
        return left->Busy() == stalls &&
               left->evalSync(QStringLiteral("document.querySelectorAll('a').length == %1").arg(links)).toBool() &&
               left->evalSync(QStringLiteral("!!(window.__vkDocSink && window.__vkDocSink.click)"), 5000,
                              QWebEngineScript::ApplicationWorld)
                   .toBool();
    }, 15000);
}

// Clicks the links numbered First..Last in the left pane, GapMs apart, as the page gets them;
// each click's time is kept in the page.
void clickLinks(TWebbrowser *left, int first, int last, int gapMs)
{
    left->page()->runJavaScript(QStringLiteral("window.vkClicks = {};"
                                               "for (let i = %1; i <= %2; ++i) setTimeout(function () {"
                                               "  window.vkClicks[i] = Date.now();"
                                               "  document.getElementById('l' + i).click(); }, %3 * (i - %1));")
                                    .arg(first)
                                    .arg(last)
                                    .arg(gapMs));
}

// How long after its click link I's page was asked for; -1 when it was not (or not clicked).
long long clickToRequestMs(Site &s, TWebbrowser *left, int i)
{
    const auto asked = s.stall.askedAt("/stall/" + std::to_string(i));
    const double clicked = left->evalSync(QStringLiteral("window.vkClicks && window.vkClicks[%1] || 0").arg(i)).toDouble();
    if (asked == system_clock::time_point{} || clicked <= 0) return -1;
    return duration_cast<milliseconds>(asked.time_since_epoch()).count() - static_cast<long long>(clicked);
}

struct Road {
    const char *what;
    std::function<TWebbrowser *(TAMainForm &, const QString &)> open;  // shows the index, gives the left pane
};

// The favourites page's controls, the page made first.
FavPageControls favControls(TAMainForm &f)
{
    f.favBrowsePage();
    return FavPageControls(f);
}

const Road kRoads[] = {
    {"net search",
     [](TAMainForm &f, const QString &url) {
         // As the result list's "左へ" button does: the left pane's next page routes its clicks.
         f.state().GBaseSinkConnected = false;
         NetPageControls(f).BaseBrowser->Navigate(url);
         return NetPageControls(f).BaseBrowser;
     }},
    {"favourites", [](TAMainForm &f, const QString &url) {
         f.favBrowsePage().NavNewspaper(url.toStdString());
         return FavPageControls(f).WebBrowserFavBase;
     }},
};
} // namespace

TEST(LeftPaneStall, AClickActsAtOnceWhileItsOwnPageLoads)
{
    for (const Road &r : kRoads) {
        SCOPED_TRACE(r.what);
        Site s(2);
        MainWindow w;
        TWebbrowser *left = r.open(w.f, s.index(true));
        ASSERT_TRUE(showsLinks(left, 2, true));
        clickLinks(left, 1, 1, 0);
        ASSERT_TRUE(waitUntil([&] { return clickToRequestMs(s, left, 1) >= 0; }, 15000));
        EXPECT_LT(clickToRequestMs(s, left, 1), kClickToRequestMs);
        EXPECT_TRUE(left->Busy()) << "the left pane's own page finished";
        EXPECT_FALSE(w.f.netSearchPage().router().waitWindow()->isVisible());
        EXPECT_TRUE(w.f.StatusBar1->currentMessage().isEmpty()) << w.f.StatusBar1->currentMessage().toStdString();
    }
}

TEST(LeftPaneStall, RapidClicksEachSendTheirRequestAtOnce)
{
    constexpr int kClicks = 6;
    for (const Road &r : kRoads)
        for (const bool stalls : {false, true}) {
            SCOPED_TRACE(r.what);
            SCOPED_TRACE(stalls ? "the left page never finishes" : "the left page came");
            Site s(kClicks);
            MainWindow w;
            TWebbrowser *left = r.open(w.f, s.index(stalls));
            ASSERT_TRUE(showsLinks(left, kClicks, stalls));
            // Each click's page never finishes either, so every earlier one is still loading.
            clickLinks(left, 1, kClicks, 150);
            ASSERT_TRUE(waitUntil([&] { return clickToRequestMs(s, left, kClicks) >= 0; }, 20000))
                << s.stall.asked << " requests";
            for (int i = 1; i <= kClicks; ++i) EXPECT_LT(clickToRequestMs(s, left, i), kClickToRequestMs) << "link " << i;
        }
}

namespace {
// A page of links that never finishes, and a page of links that comes, on two hosts (see Site).
struct ReplacedSite {
    std::mutex mu;
    std::vector<std::string> asked;
    TestHttpServer srv;
    StallingPages stall;
    ReplacedSite()
    {
        stall.start = "<html><head><title>stalled</title></head><body><p><a id='l1' href='/elsewhere'>stalled link</a>";
        stall.addTo(srv.server(), "/stall");
        srv.server().Get("/", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content("<html><head><title>list</title></head><body>"
                            "<p><a id='l1' href='" + srv.url("/story/1") + "'>story 1</a></p></body></html>",
                            "text/html");
        });
        srv.server().Get(R"(/story/\d+)", [this](const httplib::Request &req, httplib::Response &res) {
            {
                std::lock_guard<std::mutex> l(mu);
                asked.push_back(req.path);
            }
            res.set_content("<html><body>story</body></html>", "text/html");
        });
        srv.start();
    }
    QString stalled() const { return QStringLiteral("http://localhost:%1/stall").arg(srv.port()); }
    QString list() const { return QString::fromStdString(srv.url("/")); }
    bool storyAsked()
    {
        std::lock_guard<std::mutex> l(mu);
        return !asked.empty();
    }
};

struct ReplacingRoad {
    const char *what;
    std::function<TWebbrowser *(TAMainForm &)> left, right;
    std::function<void(TAMainForm &, const QString &)> open;  // the road to the page of links
};

const ReplacingRoad kReplacingRoads[] = {
    {"favourites' 移動", [](TAMainForm &f) { return favControls(f).WebBrowserFavBase; },
     [](TAMainForm &f) { return f.favBrowsePage().WebBrowserFavTarget(); },
     [](TAMainForm &f, const QString &url) {
         const FavPageControls fv = favControls(f);
         fv.edFavUrl->setEditText(url);
         fv.sbFavNav->click();
     }},
    {"新聞・通信社 → a site", [](TAMainForm &f) { return favControls(f).WebBrowserFavBase; },
     [](TAMainForm &f) { return f.favBrowsePage().WebBrowserFavTarget(); },
     [](TAMainForm &f, const QString &) { f.findChild<QAction *>(QStringLiteral("MenuNewspaperAsahi"))->trigger(); }},
    {"net search's 左 ← 右", [](TAMainForm &f) { return NetPageControls(f).BaseBrowser; },
     [](TAMainForm &f) { return f.netSearchPage().tabs().TargetBrowser(); },
     [](TAMainForm &f, const QString &url) {
         NetPageControls(f).edGoogleURL->setEditText(url);
         NetPageControls(f).btnR2L->click();
     }},
};
} // namespace

TEST(LeftPaneStall, APageGivenWhileTheLastStillLoadsRoutesItsClicks)
{
    for (const ReplacingRoad &r : kReplacingRoads) {
        SCOPED_TRACE(r.what);
        ReplacedSite s;
        // The news menu's sites are the test's own.
        EnvVar base("VK_SITE_BASE", QByteArray::fromStdString(s.srv.url("")));
        MainWindow w;
        TWebbrowser *left = r.left(w.f);
        if (left == favControls(w.f).WebBrowserFavBase) w.f.favBrowsePage().NavNewspaper(s.stalled().toStdString());
        else left->Navigate(s.stalled());
        ASSERT_TRUE(waitUntil([&] {
            return left->Busy() && left->evalSync(QStringLiteral("!!document.getElementById('l1')")).toBool();
        }, 15000));
        r.open(w.f, s.list());
        ASSERT_TRUE(waitUntil([&] { return !left->Busy() && left->LocationURL() == s.list(); }, 15000))
            << left->LocationURL().toStdString();
        left->page()->runJavaScript(QStringLiteral("document.getElementById('l1').click();"));
        EXPECT_TRUE(waitUntil([&] { return s.storyAsked(); }, 15000)) << "the click opened nothing";
        EXPECT_TRUE(waitUntil([&] {
            TWebbrowser *right = r.right(w.f);
            return right && !right->Busy() && right->LocationURL().endsWith(QLatin1String("/story/1"));
        }, 15000)) << "the link did not open on the right";
        EXPECT_TRUE(waitUntil([&] { return !left->Busy(); }, 15000));
        EXPECT_EQ(left->LocationURL(), s.list()) << "the left pane followed the link and lost its list";
    }
}
