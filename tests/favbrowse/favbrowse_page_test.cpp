// The favourites page built alone on a tab sheet of the test's, its signals recorded, against
// a real server on 127.0.0.1: a site opened on the left and its links routed to the right, the
// menus filled without the page, and close-all beside a page that never finishes.
#include "favbrowse/FavBrowsePage.h"
#include "favbrowse/FavoritesMenu.h"
#include "platform/QtSjis.h"
#include "state/AppState.h"
#include "support/EnvVar.h"
#include "support/SitePageControls.h"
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

// Serves a page with two relative links, counts fetches of the numbered pages, and hands paths
// under /never/ to the stalling pages.
struct Site {
    // Incremented inside a server handler and read by the test, so it is atomic.
    std::atomic<int> pagesAsked{0};
    TestHttpServer srv;
    StallingPages never;
    Site()
    {
        // Every route is added before srv.start() at the end of the constructor.
        never.addTo(srv.server(), R"(/never/\d+)");
        srv.server().Get("/site.html", [](const httplib::Request &, httplib::Response &res) {
            // Both links are relative, so they resolve against this server's origin and match the
            // p1 and p2 URLs the first test builds.
            res.set_content("<html><body><a href='/p/1.html'>1</a><a href='/p/2.html'>2</a></body></html>", "text/html");
        });
        // Each fetch of a numbered page bumps pagesAsked; the first test expects exactly two, one
        // for each link clicked.
        srv.server().Get(R"(/p/\d+\.html)", [this](const httplib::Request &, httplib::Response &res) {
            ++pagesAsked;
            res.set_content("<html><body>page</body></html>", "text/html");
        });
        srv.start();
    }
    // The destructor body runs before any member is destroyed, so the gate is released before srv
    // is torn down.
    ~Site() { never.gate.release(); }
    std::string url(const std::string &p) const { return srv.url(p); }
};

// A home folder of its own, whose favourites hold one shortcut to Favourite.
struct Home {
    QTemporaryDir home;
    // Declared after home, so the temporary folder exists when its path is read for HOME.
    EnvVar homeVar{"HOME", home.path().toUtf8()};
    explicit Home(const std::string &Favourite)
    {
        QDir(home.path()).mkpath(QStringLiteral("Favorites"));
        // Written in binary with CRLF endings. The menus test expects the file name without
        // ".url", "Site", as the entry's caption.
        std::ofstream((home.path() + QStringLiteral("/Favorites/Site.url")).toStdString(), std::ios::binary)
            << "[InternetShortcut]\r\nURL=" << Favourite << "\r\n";
    }
};

// The page on a tab sheet of the test's, what it tells recorded.
struct Rig {
    // Declared first so it is destroyed last: page goes before state and root, both of which it
    // was built against.
    QWidget root;
    AppState state;
    std::unique_ptr<FavBrowsePage> page;
    FavPageControls c;
    QStringList opened;
    std::vector<std::string> guiUrls, captions;
    int shown = 0, closes = 0;

    Rig()
    {
        root.setObjectName(QStringLiteral("PageControlMainTopTab13FavariteBrowse"));
        page = std::make_unique<FavBrowsePage>(&root, state);
        // Runs after the page is built, so the controls the page created on root are there to be
        // found.
        c.find(root);
        FavBrowsePage *p = page.get();
        // Every connection uses root as its context, so the lambdas capturing this are dropped
        // along with the rig.
        QObject::connect(p, &FavBrowsePage::showRequested, &root, [this] { ++shown; });
        QObject::connect(p, &FavBrowsePage::siteOpened, &root, [this](const QString &u) { opened << u; });
        QObject::connect(p, &FavBrowsePage::linkOpened, &root, [this](const std::string &u) { guiUrls.push_back(u); });
        QObject::connect(p, &FavBrowsePage::targetUrlShown, &root,
                         [this](const std::string &u) { captions.push_back(u); });
        QObject::connect(p, &FavBrowsePage::closeRequested, &root, [this] { ++closes; });
        state.GFormShown = true;
        root.resize(1000, 700);
    }
    QTabWidget *right() const { return c.PageControlFavBrowsRight; }
    TWebbrowser *tabBrowser(int i) const
    {
        // Index 0 is the fixed tab, whose browser is a named control. Any later tab's browser is
        // found as a child of that tab's widget.
        return i == 0 ? c.WebBrowserFavTarget : right()->widget(i)->findChild<TWebbrowser *>();
    }
};

// Polls for up to 15000 ms until the browser is idle and its location equals url exactly. It
// returns false on timeout.
bool waitAt(TWebbrowser *wb, const std::string &url)
{
    return waitUntil([&] { return !wb->Busy() && wb->LocationURL() == QString::fromStdString(url); }, 15000);
}

// A click event on href, in the shape the base browser's document click handler takes.
DocEvent click(const std::string &href) { return {QStringLiteral("click"), QString::fromStdString(href), true, 1}; }

} // namespace

TEST(FavBrowsePage, ASiteOpensOnTheLeftAndItsLinksGoToTheRightFirstInTheFixedTabThenInNewTabs)
{
    Site s;
    Rig r;
    const std::string site = s.url("/site.html"), p1 = s.url("/p/1.html"), p2 = s.url("/p/2.html");
    // The blanks around the address are trimmed: siteOpened, the caption and the address box all
    // carry the bare URL.
    r.page->NavNewspaper("  " + site + " ");
    EXPECT_EQ(r.shown, 1);
    EXPECT_EQ(r.opened, QStringList{QString::fromStdString(site)});
    EXPECT_EQ(r.captions, std::vector<std::string>{site});
    ASSERT_TRUE(waitAt(r.c.WebBrowserFavBase, site));
    EXPECT_EQ(r.c.edFavUrl->currentText().toStdString(), site);

    // An address that is no web page opens nothing.
    r.page->NavNewspaper("ftp://127.0.0.1/x");
    // The count stays at 1, which shows the ftp address did not show the page.
    EXPECT_EQ(r.shown, 1);

    // The first link goes to the fixed tab, so the tab count stays at 1.
    r.page->WebBrowserFavBaseDocumentClick(click(p1));
    EXPECT_EQ(r.right()->count(), 1);
    ASSERT_TRUE(waitAt(r.tabBrowser(0), p1));
    EXPECT_TRUE(r.right()->tabText(0).startsWith(QStringLiteral("1. ")));
    EXPECT_EQ(r.guiUrls, std::vector<std::string>{p1});
    EXPECT_EQ(r.captions.back(), p1);

    // The fixed tab is taken, so the second link adds a tab at index 1 with the URL as its tool
    // tip.
    r.page->WebBrowserFavBaseDocumentClick(click(p2));
    ASSERT_EQ(r.right()->count(), 2);
    EXPECT_EQ(r.right()->tabToolTip(1).toStdString(), p2);
    ASSERT_TRUE(waitAt(r.tabBrowser(1), p2));
    // The count includes the fixed tab: one fixed tab plus one new tab makes 2.
    EXPECT_EQ(r.state.GFavTargetTabCount, 2);
    EXPECT_EQ(r.c.edFavTarget->currentText().toStdString(), p2);
    // Each link was fetched once, so neither click loaded its page twice.
    EXPECT_EQ(s.pagesAsked, 2);
}

TEST(FavBrowseMenus, TheyAreFilledWithoutThePageAndTellEachChoice)
{
    // Port 1 is never contacted; only the text of this URL travels through the menus.
    Home home("http://127.0.0.1:1/fav");
    QWidget owner;
    QMenu favTop, tradTop, oneScreenTop, news, convenience;
    QAction *sameScreen = convenience.addAction(QStringLiteral("same screen"));
    // Built with a bare owner widget and no FavBrowsePage. The three favourites menus fill the
    // three top menus, in the order favTop, tradTop, oneScreenTop.
    TFavBrowseMenus menus(&owner, &favTop, &tradTop, &oneScreenTop, &news, &convenience);
    QStringList chosen[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(menus.favoritesMenu(i), nullptr);
        // i is captured by value, so each menu's choices land in its own list.
        QObject::connect(menus.favoritesMenu(i), &TFavoritesMenu::OnUrlClick, &owner,
                         [&chosen, i](QAction *, const QString &u) { chosen[i] << u; });
    }
    std::vector<std::pair<std::string, bool>> sites;
    QObject::connect(&menus, &TFavBrowseMenus::siteChosen, &owner,
                     [&](const std::string &u, bool textBoxes) { sites.emplace_back(u, textBoxes); });

    QMenu *tops[3] = {&favTop, &tradTop, &oneScreenTop};
    for (int i = 0; i < 3; ++i) {
        // One shortcut in the home folder gives exactly one entry in each top menu.
        ASSERT_EQ(tops[i]->actions().size(), 1);
        EXPECT_EQ(tops[i]->actions()[0]->text(), QStringLiteral("Site"));
        tops[i]->actions()[0]->trigger();
        EXPECT_EQ(chosen[i], QStringList{QStringLiteral("http://127.0.0.1:1/fav")}) << i;
    }

    // The news menu has its sites; the convenience menu's sites come before its switch, and
    // only the encyclopedia's pages take typed text.
    EXPECT_FALSE(news.actions().isEmpty());
    QAction *wiki = convenience.findChild<QAction *>(QStringLiteral("MenuCovinienceWikipedia"));
    ASSERT_NE(wiki, nullptr);
    // The encyclopedia entry must be placed before the action the test added beforehand.
    EXPECT_LT(convenience.actions().indexOf(wiki), convenience.actions().indexOf(sameScreen));
    wiki->trigger();
    news.actions()[0]->trigger();
    // Wikipedia was triggered first and the news site second, so sites[0] carries textBoxes true
    // and sites[1] false.
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_TRUE(sites[0].second);
    EXPECT_FALSE(sites[1].second);
    EXPECT_FALSE(sites[1].first.empty());
}

TEST(FavBrowsePage, ItsSettingsRowsAndExitAreItsOwn)
{
    Rig r;
    EXPECT_EQ(r.c.edFavUrl->currentText(), QString());
    // Fields in order: Base, Target, DontClose, DontCreateTab, as read back below.
    const FavBrowseSettings s{QStringLiteral("http://base.example/"), QStringLiteral("http://target.example/"), true, true};
    r.page->applySettings(s);
    EXPECT_EQ(r.c.edFavUrl->currentText(), s.Base);
    EXPECT_EQ(r.c.edFavTarget->currentText(), s.Target);
    // DontClose is shown as this box being checked.
    EXPECT_TRUE(r.c.CheckBoxCloseFavNewSearch->isChecked());
    EXPECT_TRUE(r.c.CheckBoxDontCreateFavTargetTab->isChecked());
    const FavBrowseSettings back = r.page->settings();
    EXPECT_EQ(back.Base, s.Base);
    EXPECT_EQ(back.Target, s.Target);
    EXPECT_TRUE(back.DontClose && back.DontCreateTab);
    // reset() empties both address boxes, which settings() then reports as empty strings.
    r.page->reset();
    EXPECT_EQ(r.page->settings().Base, QString());
    EXPECT_EQ(r.page->settings().Target, QString());

    // A site of the encyclopedia's kind leaves clicks on its pages opening nothing.
    r.page->siteMenuClick("http://127.0.0.1:1/wiki", true);
    EXPECT_TRUE(r.c.CheckBoxIgnoreClickFavBrowse->isChecked());
    EXPECT_EQ(r.shown, 1);

    // The page's own exit button emits closeRequested.
    r.c.sbFavExit->click();
    EXPECT_EQ(r.closes, 1);
}

TEST(FavBrowsePage, CloseAllActsAtOnceBesideARightPageThatNeverFinishes)
{
    Site s;
    Rig r;
    const std::string never = s.url("/never/1");
    // The right side now holds the fixed tab plus the new tab at index 1.
    r.page->CreateFavTargetTab(never, never);
    ASSERT_EQ(r.right()->count(), 2);
    // Waiting for the server to receive the request makes sure the tab is really loading before
    // close-all is pressed.
    ASSERT_TRUE(waitUntil([&] { return s.never.asked == 1; }, 15000));
    ASSERT_TRUE(r.tabBrowser(1)->Busy());
    // The closes are checked straight after the click, with no wait: they must happen at once even
    // though the tab's load never ends.
    r.c.Button1->click();
    EXPECT_EQ(r.right()->count(), 1);
    // With every target tab closed the count drops to 0, even though the fixed tab is still
    // counted in the tab widget.
    EXPECT_EQ(r.state.GFavTargetTabCount, 0);
    EXPECT_TRUE(r.c.edFavTarget->currentText().isEmpty());
    // Closing emits an empty caption last.
    EXPECT_EQ(r.captions.back(), "");
    EXPECT_TRUE(r.c.btnFavOnce->isEnabled());
}
