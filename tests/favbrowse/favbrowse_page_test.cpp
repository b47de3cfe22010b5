// The favourites page built alone, from its own controls, menus of the test's and a context of
// recorders, against a real server on 127.0.0.1: a site opened on the left and its links
// routed to the right, the menus it fills, and close-all beside a page that never finishes.
#include "favbrowse/FavBrowsePage.h"
#include "platform/QtSjis.h"
#include "state/AppState.h"
#include "support/EnvVar.h"
#include "support/StallingPages.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Site {
    TestHttpServer srv;
    StallingPages never;
    std::atomic<int> pagesAsked{0};
    Site()
    {
        never.addTo(srv.server(), R"(/never/\d+)");
        srv.server().Get("/site.html", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<html><body><a href='/p/1.html'>1</a><a href='/p/2.html'>2</a></body></html>", "text/html");
        });
        srv.server().Get(R"(/p/\d+\.html)", [this](const httplib::Request &, httplib::Response &res) {
            ++pagesAsked;
            res.set_content("<html><body>page</body></html>", "text/html");
        });
        srv.start();
    }
    ~Site() { never.gate.release(); }
    std::string url(const std::string &p) const { return srv.url(p); }
};

// The page over a home folder of its own, whose favourites hold one shortcut to Favourite.
struct Rig {
    QTemporaryDir home;
    EnvVar homeVar{"HOME", home.path().toUtf8()};
    QWidget root;
    FavBrowseControls c;
    AppState state;
    QMenu favTop, tradTop, oneScreenTop, news, convenience;
    QAction *sameScreen = nullptr;
    QStringList elsewhere, searchAux, convi;
    std::vector<std::string> guiUrls, captions;
    std::vector<bool> sameScreenStates;
    int shown = 0, heights = 0, closes = 0;
    std::unique_ptr<FavBrowsePage> page;

    explicit Rig(const std::string &Favourite = "http://127.0.0.1:1/fav")
    {
        QDir(home.path()).mkpath(QStringLiteral("Favorites"));
        std::ofstream((home.path() + QStringLiteral("/Favorites/Site.url")).toStdString(), std::ios::binary)
            << "[InternetShortcut]\r\nURL=" << Favourite << "\r\n";
        sameScreen = convenience.addAction(QStringLiteral("same screen"));
        sameScreen->setCheckable(true);
        root.setObjectName(QStringLiteral("PageControlMainTopTab13FavariteBrowse"));
        FormBuilder b(&root);
        b.add(&root);
        c.build(b);
        FavBrowseContext ctx;
        ctx.state = &state;
        ctx.MenuOwner = &root;
        ctx.MenuFavoriteTop = &favTop;
        ctx.MenuFavoriteTradTop = &tradTop;
        ctx.MenuFavoriteteOneScreenTop = &oneScreenTop;
        ctx.MenuTopNewspaper = &news;
        ctx.MenuCovinienceSameScreenSetting = &convenience;
        ctx.MenuConviiTSameScreen = sameScreen;
        ctx.showPage = [this] { ++shown; };
        ctx.restoreTopHeight = [this] { ++heights; };
        ctx.showSiteElsewhere = [this](const QString &u) { elsewhere << u; };
        ctx.setGuiUrl = [this](const std::string &u) { guiUrls.push_back(u); };
        ctx.setTargetUrlCaption = [this](const std::string &u) { captions.push_back(u); };
        ctx.openInSearchAux = [this](const QString &u) { searchAux << u; };
        ctx.openInConvi = [this](const QString &u) { convi << u; };
        ctx.sameScreenChanged = [this](bool on) { sameScreenStates.push_back(on); };
        ctx.openInDesktopBrowser = [](const std::string &) {};
        ctx.closeMainWindow = [this] { ++closes; };
        page = std::make_unique<FavBrowsePage>(c, ctx);
        state.GFormShown = true;
        root.resize(1000, 700);
    }
    QTabWidget *right() const { return c.PageControlFavBrowsRight; }
    TWebbrowser *tabBrowser(int i) const
    {
        return i == 0 ? c.WebBrowserFavTarget : right()->widget(i)->findChild<TWebbrowser *>();
    }
};

bool waitAt(TWebbrowser *wb, const std::string &url)
{
    return waitUntil([&] { return !wb->Busy() && wb->LocationURL() == QString::fromStdString(url); }, 15000);
}

DocEvent click(const std::string &href) { return {QStringLiteral("click"), QString::fromStdString(href), true, 1}; }

} // namespace

TEST(FavBrowsePage, ASiteOpensOnTheLeftAndItsLinksGoToTheRightFirstInTheFixedTabThenInNewTabs)
{
    Site s;
    Rig r;
    const std::string site = s.url("/site.html"), p1 = s.url("/p/1.html"), p2 = s.url("/p/2.html");
    r.page->NavNewspaper("  " + site + " ");
    EXPECT_EQ(r.shown, 1);
    EXPECT_EQ(r.heights, 1);
    EXPECT_EQ(r.elsewhere, QStringList{QString::fromStdString(site)});
    EXPECT_EQ(r.captions, std::vector<std::string>{site});
    ASSERT_TRUE(waitAt(r.c.WebBrowserFavBase, site));
    EXPECT_EQ(r.c.edFavUrl->currentText().toStdString(), site);

    // An address that is no web page opens nothing.
    r.page->NavNewspaper("ftp://127.0.0.1/x");
    EXPECT_EQ(r.shown, 1);

    r.page->WebBrowserFavBaseDocumentClick(click(p1));
    EXPECT_EQ(r.right()->count(), 1);
    ASSERT_TRUE(waitAt(r.tabBrowser(0), p1));
    EXPECT_TRUE(r.right()->tabText(0).startsWith(QStringLiteral("1. ")));
    EXPECT_EQ(r.guiUrls, std::vector<std::string>{p1});
    EXPECT_EQ(r.captions.back(), p1);

    r.page->WebBrowserFavBaseDocumentClick(click(p2));
    ASSERT_EQ(r.right()->count(), 2);
    EXPECT_EQ(r.right()->tabToolTip(1).toStdString(), p2);
    ASSERT_TRUE(waitAt(r.tabBrowser(1), p2));
    EXPECT_EQ(r.state.GFavTargetTabCount, 2);
    EXPECT_EQ(r.c.edFavTarget->currentText().toStdString(), p2);
    EXPECT_EQ(s.pagesAsked, 2);
}

TEST(FavBrowsePage, ItFillsTheMenusItIsGivenAndTheirChoicesReachTheWindowThroughItsContext)
{
    Rig r("http://127.0.0.1:1/fav");
    for (QMenu *m : {&r.favTop, &r.tradTop, &r.oneScreenTop}) {
        ASSERT_EQ(m->actions().size(), 1);
        EXPECT_EQ(m->actions()[0]->text(), QStringLiteral("Site"));
    }
    r.tradTop.actions()[0]->trigger();
    r.oneScreenTop.actions()[0]->trigger();
    EXPECT_EQ(r.searchAux, QStringList{QStringLiteral("http://127.0.0.1:1/fav")});
    EXPECT_EQ(r.convi, QStringList{QStringLiteral("http://127.0.0.1:1/fav")});

    // The news menu has its sites; the convenience menu's sites come before its switch.
    EXPECT_FALSE(r.news.actions().isEmpty());
    QAction *wiki = r.page->siteAction(QStringLiteral("MenuCovinienceWikipedia"));
    ASSERT_NE(wiki, nullptr);
    EXPECT_LT(r.convenience.actions().indexOf(wiki), r.convenience.actions().indexOf(r.sameScreen));
    r.sameScreen->trigger();
    EXPECT_EQ(r.sameScreenStates, std::vector<bool>{true});
    r.c.sbFavExit->click();
    EXPECT_EQ(r.closes, 1);
}

TEST(FavBrowsePage, CloseAllActsAtOnceBesideARightPageThatNeverFinishes)
{
    Site s;
    Rig r;
    const std::string never = s.url("/never/1");
    r.page->CreateFavTargetTab(never, never);
    ASSERT_EQ(r.right()->count(), 2);
    ASSERT_TRUE(waitUntil([&] { return s.never.asked == 1; }, 15000));
    ASSERT_TRUE(r.tabBrowser(1)->Busy());
    r.c.Button1->click();
    EXPECT_EQ(r.right()->count(), 1);
    EXPECT_EQ(r.state.GFavTargetTabCount, 0);
    EXPECT_TRUE(r.c.edFavTarget->currentText().isEmpty());
    EXPECT_EQ(r.captions.back(), "");
    EXPECT_TRUE(r.c.btnFavOnce->isEnabled());
}
