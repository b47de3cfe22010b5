// The favourites page, the favourites, news and convenience menus and the convenient page
// on a real (offscreen) window, with a temporary home folder and every site on a local
// server.
#include "mainwindow/ConviPage.h"
#include "favbrowse/FavBrowsePage.h"
#include "favbrowse/FavoritesMenu.h"
#include "netsearch/LinkRoutingPage.h"
#include "netsearch/NetSearchButtons.h"
#include "netsearch/NetSearchPage.h"
#include "mainwindow/TAMainForm.h"
#include "netsearch/TargetTabs.h"
#include "platform/QtSjis.h"
#include "support/IpToolsPageControls.h"
#include "support/EnvVar.h"
#include "support/TestHttpServer.h"
#include "support/UserClick.h"
#include "support/WaitUntil.h"
#include "net/WebFetch.h"
#include "support/MainWindow.h"
#include "support/SitePageControls.h"
#include "support/NetPageControls.h"
#include "support/WebGuiPageControls.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>

namespace {
// The request path is given as the title, so each page shows the path it was served for, both in
// its title and in a paragraph.
std::string page(const std::string &title, const std::string &body = "")
{
    return "<html><head><title>" + title + "</title></head><body><p>" + title + "</p>" + body + "</body></html>";
}

// Every path the server was asked for, and a page for each.
struct Site {
    // Guards `asked`, which the server's handler appends to while the test reads it.
    std::mutex mu;
    // The paths in the order they were asked for.
    std::vector<std::string> asked;
    TestHttpServer srv;
    Site()
    {
        // The pattern matches every path, so any address under the base gets a page.
        srv.server().Get(R"(.*)", [this](const httplib::Request &req, httplib::Response &res) {
            {
                std::lock_guard<std::mutex> l(mu);
                // Requests for the icon are left out, so the counts and lists hold only the pages
                // themselves.
                if (req.path != "/favicon.ico") asked.push_back(req.path);
            }
            // Every page carries a plain link (#a), a link to a PDF (#doc) and a button (#open)
            // that opens /popup through window.open. The tests below click these.
            res.set_content(page(req.path, "<a id='a' href='/a'>a</a> <a id='doc' href='/d.pdf'>pdf</a> "
                                           "<button id='open' onclick=\"window.open('/popup')\">open</button>"),
                            "text/html");
        });
        srv.start();
    }
    // The address of path `p` on the local server.
    std::string url(const std::string &p) const { return srv.url(p); }
    // The server's address with an empty path: the base that VK_SITE_BASE is given.
    std::string base() const { return srv.url(""); }
    // Returns a copy taken under the lock, so the caller may read it while the server goes on
    // appending.
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> l(mu);
        return asked;
    }
    // How many times `path` was asked for; 0 if never.
    int count(const std::string &path)
    {
        std::lock_guard<std::mutex> l(mu);
        return static_cast<int>(std::count(asked.begin(), asked.end(), path));
    }
};

void writeShortcut(const QString &path, const std::string &url)
{
    // Writes an internet-shortcut file: a section header and a URL line, each ended by CR LF.
    std::ofstream(path.toStdString(), std::ios::binary) << "[InternetShortcut]\r\nURL=" << url << "\r\n";
}

// A window whose home folder and sites are the test's own.
// The home folder with its favourites and the sites' base, in place before the window reads them.
struct FavHome {
    // The temporary home folder; HOME points to it for as long as the object lives.
    QTemporaryDir home;
    // `homeVar` points HOME at the temporary folder, and `siteVar` gives VK_SITE_BASE the local
    // server's base.
    EnvVar homeVar, siteVar;
    FavHome(const std::string &siteBase, const std::function<void(const QString &)> &favorites)
        : homeVar("HOME", home.path().toUtf8()), siteVar("VK_SITE_BASE", QByteArray::fromStdString(siteBase))
    {
        // With no callback, no Favorites folder is made, so the menus find none.
        if (favorites) {
            QDir(home.path()).mkpath(QStringLiteral("Favorites"));
            favorites(home.path() + QStringLiteral("/Favorites"));
        }
    }
};

// Bases are built in the order they are listed, so FavHome's environment and folder are in place
// before MainWindow builds the window that reads them.
struct Form : FavHome, MainWindow {
    explicit Form(const std::string &siteBase, const std::function<void(const QString &)> &favorites = {})
        : FavHome(siteBase, favorites)
    {
    }
    // Asking the form for the page makes the page if it is not made yet.
    FavBrowsePage &fav() { return form->favBrowsePage(); }
    // The page's controls, the page made first.
    FavPageControls favControls()
    {
        // The page is made first, so the controls read from the form exist rather than being null.
        fav();
        return FavPageControls(*form);
    }
    ConviPageControls conviControls()
    {
        // As with `favControls`: the convenient page is made before its controls are read.
        form->conviPage();
        return ConviPageControls(*form);
    }
};

// Loaded means the pane has a view and is no longer busy. The result is false if that does not
// happen within `ms`.
bool waitLoaded(TWebbrowser *wb, int ms = 15000)
{
    return waitUntil([wb] { return wb->hasView() && !wb->Busy(); }, ms);
}
bool waitAt(TWebbrowser *wb, const QString &tail, int ms = 15000)
{
    return waitUntil([&] { return !wb->Busy() && wb->LocationURL().endsWith(tail); }, ms);
}

// Stands in for the desktop's browser for one test: each launch's address is recorded and reported
// as a success.
struct Launches {
    std::vector<std::string> urls;
    BrowserLauncher old;
    Launches()
    {
        // The launcher's last argument is taken as the address, and the launcher it replaces is
        // kept in `old`.
        old = SetBrowserLauncher([this](const std::vector<std::string> &argv) {
            urls.push_back(argv.back());
            return true;
        });
    }
    // The replaced launcher is put back when the test ends.
    ~Launches() { SetBrowserLauncher(old); }
};

// A document click event on the link `href`.
DocEvent click(const std::string &href) { return {QStringLiteral("click"), QString::fromStdString(href)}; }
} // namespace

// The favourites folder holds a subfolder with one shortcut and two shortcuts at the top. The
// three favourites menus list the same entries, and each opens its choice in a different page.
TEST(FavouritesMenus, EachMenuOpensAFavouriteInItsOwnPane)
{
    Site site;
    Form f(site.base(), [&](const QString &fav) {
        QDir(fav).mkpath(QStringLiteral("News & more"));
        writeShortcut(fav + QStringLiteral("/Site.url"), site.url("/fav1"));
        writeShortcut(fav + QStringLiteral("/News & more/Inner.url"), site.url("/fav2"));
        writeShortcut(fav + QStringLiteral("/Q&A.url"), site.url("/qa"));
    });
    // The three menus hold the same entries, and each routes its choice to its own pane.
    QMenu *tops[3] = {f->menu.MenuFavoriteTop, f->menu.MenuFavoriteTradTop, f->menu.MenuFavoriteteOneScreenTop};
    for (QMenu *m : tops) {
        // Three entries: the subfolder and the two top-level shortcuts. The inner shortcut sits
        // only in the subfolder's menu.
        ASSERT_EQ(m->actions().size(), 3);
        // A single '&' is Qt's mnemonic marker, so a literal one appears doubled in the text.
        EXPECT_EQ(m->actions()[0]->text(), QStringLiteral("News && more"));
        ASSERT_NE(m->actions()[0]->menu(), nullptr);
        EXPECT_EQ(m->actions()[1]->text(), QStringLiteral("Q&&A"));
        // The file's .url suffix is dropped from the name, and the address shows as the tooltip.
        EXPECT_EQ(m->actions()[2]->text(), QStringLiteral("Site"));
        EXPECT_EQ(m->actions()[2]->toolTip(), QString::fromStdString(site.url("/fav1")));
        QMenu *sub = m->actions()[0]->menu();
        EXPECT_TRUE(sub->actions().isEmpty()) << "filled when first opened";
        // Filling the submenu reads the subfolder's shortcuts.
        TFavoritesMenu::populate(sub);
        ASSERT_EQ(sub->actions().size(), 1);
        EXPECT_EQ(sub->actions()[0]->text(), QStringLiteral("Inner"));
        // Filling it again replaces the entries rather than adding to them: it still holds one.
        TFavoritesMenu::populate(sub);
        EXPECT_EQ(sub->actions().size(), 1);
    }
    EXPECT_EQ(f->menu.MenuFavoriteTop->title(), QStringLiteral("お気に入り（ 【 ２ 】画面連携 ） "));

    // The first menu: the favourites page's left pane, the page made by the choice.
    EXPECT_EQ(FavPageControls(*f.form).WebBrowserFavBase, nullptr);
    // Neither page is made before a menu choice.
    EXPECT_EQ(ConviPageControls(*f.form).WebBrowserYahooMain, nullptr);
    // The first menu's subfolder's only entry, Inner, which points at /fav2.
    tops[0]->actions()[0]->menu()->actions()[0]->trigger();
    EXPECT_EQ(f->frame.PageControlMainTop->currentWidget(), f->frame.PageControlMainTopTab13FavariteBrowse);
    const FavPageControls fv(*f.form);
    ASSERT_NE(fv.WebBrowserFavBase, nullptr) << "the menu made the page";
    // The left pane goes to the shortcut's address, and the page's URL box shows it.
    EXPECT_TRUE(waitAt(fv.WebBrowserFavBase, QStringLiteral("/fav2")));
    EXPECT_TRUE(fv.edFavUrl->currentText().endsWith(QStringLiteral("/fav2")));

    // The second: the net search's auxiliary browser and its box.
    tops[1]->actions()[2]->trigger();
    // The second menu's Site entry (/fav1) switches to the net search page's auxiliary browser
    // tab.
    EXPECT_EQ(f->frame.PageControlMainTop->currentWidget(), f->frame.PageControlMainTopTab00GoogleSearch);
    EXPECT_EQ(NetPageControls(*f).PageControlBaseBrowser->currentWidget(), NetPageControls(*f).PageControlBaseBrowserTab12BrowserSideAux);
    EXPECT_TRUE(waitAt(NetPageControls(*f).WebBrowserTrad, QStringLiteral("/fav1")));
    EXPECT_TRUE(NetPageControls(*f).EditPageControlBaseBrowserTab12BrowserTrad->currentText().endsWith(QStringLiteral("/fav1")));
    // The window's caption takes the opened address.
    EXPECT_TRUE(f->windowTitle().contains(QStringLiteral("/fav1")));

    // The third: the convenient page's free browser and its box.
    tops[2]->actions()[1]->trigger();
    // The third menu's Q&A entry (/qa) switches to the convenient page.
    EXPECT_EQ(f->frame.PageControlMainTop->currentWidget(), f->frame.PageControlMainTopTab20Convi);
    const ConviPageControls cv(*f.form);
    ASSERT_NE(cv.WebBrowserYahooMain, nullptr) << "the menu made the page";
    // Sub-tab 0 holds the free browser that the entry opens in.
    EXPECT_EQ(cv.PageControlMainTopTab20ConviTop->currentIndex(), 0);
    EXPECT_TRUE(waitAt(cv.WebBrowserYahooMain, QStringLiteral("/qa")));
    EXPECT_TRUE(cv.edOneScreenUrl->currentText().endsWith(QStringLiteral("/qa")));
}

// The two pages are made only when their tabs are first shown. Their browsers join the window's
// list of panes, and the window's reset reaches them.
TEST(SitePages, MadeWhenFirstShownWithTheSetUpOfTheWindowsPanesAndReachedByItsReset)
{
    Site site;
    Form f(site.base());
    // `panes` counts the window's list of browsers; `made` counts every browser child of the
    // window.
    const auto panes = [&] { return f->formBrowsers().size(); };
    const auto made = [&] { return f->findChildren<TWebbrowser *>().size(); };
    const qsizetype atStart = panes(), madeAtStart = made();
    EXPECT_EQ(FavPageControls(*f.form).WebBrowserFavBase, nullptr);
    EXPECT_EQ(ConviPageControls(*f.form).WebBrowserYahooMain, nullptr);

    // Shown: the convenient page at its start values, its ten panes blank and in the window's list.
    f->frame.PageControlMainTop->setCurrentWidget(f->frame.PageControlMainTopTab20Convi);
    const ConviPageControls cv(*f.form);
    ASSERT_NE(cv.WebBrowserYahooMain, nullptr);
    EXPECT_TRUE(cv.WebBrowserYahooMain->isVisible());
    // Showing the convenient page adds ten browsers, both to the list and as children.
    EXPECT_EQ(panes(), atStart + 10);
    EXPECT_EQ(made(), madeAtStart + 10);
    EXPECT_TRUE(f->formBrowsers().contains(cv.WebBrowserNHKDoga));
    // Both radio groups start at item 1.
    EXPECT_EQ(cv.RadioGroupWikipedia->itemIndex(), 1);
    EXPECT_EQ(cv.RadioGroupYouTube->itemIndex(), 1);
    // The sub-tab's site reaches the window's caption.
    cv.PageControlMainTopTab20ConviTop->setCurrentIndex(9);
    // Sub-tab 9's site, /doga/, shows in the caption.
    EXPECT_TRUE(f->windowTitle().contains(QStringLiteral("/doga/")));

    f->frame.PageControlMainTop->setCurrentWidget(f->frame.PageControlMainTopTab13FavariteBrowse);
    const FavPageControls fv(*f.form);
    ASSERT_NE(fv.WebBrowserFavBase, nullptr);
    EXPECT_TRUE(fv.WebBrowserFavBase->isVisible());
    // The favourites page adds three more panes: 13 over the start.
    EXPECT_EQ(panes(), atStart + 13);
    EXPECT_EQ(made(), madeAtStart + 13);
    // The right pane starts blank.
    EXPECT_TRUE(waitUntil([&] { return fv.WebBrowserFavTarget->LocationURL() == QLatin1String("about:blank"); }, 15000));
    // A second request returns the same page rather than making another.
    EXPECT_EQ(&f->favBrowsePage(), &f->favBrowsePage()) << "made once";

    // The window's reset reaches both pages.
    fv.edFavUrl->setEditText(QStringLiteral("http://typed.example/"));
    // Typed boxes and a changed radio group are set up so the reset has something to undo.
    fv.edFavTarget->setEditText(QStringLiteral("http://typed.example/r"));
    cv.RadioGroupYouTube->setItemIndex(0);
    // The reset empties both favourites boxes and puts the convenient page's radio group and
    // sub-tab back to their start values.
    f->Initialize();
    EXPECT_EQ(fv.edFavUrl->currentText(), QString());
    EXPECT_EQ(fv.edFavTarget->currentText(), QString());
    EXPECT_EQ(cv.RadioGroupYouTube->itemIndex(), 1);
    EXPECT_EQ(cv.PageControlMainTopTab20ConviTop->currentIndex(), 0);
}

// No favourites callback, so the home folder has no Favorites folder, and each of the three menus
// stays empty. Port 1 serves nothing, and this test loads no page.
TEST(FavouritesMenus, MissingFolderLeavesTheMenusEmpty)
{
    Form f("http://127.0.0.1:1");
    EXPECT_TRUE(f->menu.MenuFavoriteTop->actions().isEmpty());
    EXPECT_TRUE(f->menu.MenuFavoriteTradTop->actions().isEmpty());
    EXPECT_TRUE(f->menu.MenuFavoriteteOneScreenTop->actions().isEmpty());
}

// NavNewspaper accepts only http-style addresses. It fills the other pages' address boxes, and it
// closes or keeps the right pane's numbered tabs depending on the checkbox.
TEST(FavBrowse, NavNewspaperTakesOnlyWebAddressesAndClosesOrKeepsTheRightTabs)
{
    Site site;
    Form f(site.base());
    FavBrowsePage &p = f.fav();
    const FavPageControls fv = f.favControls();
    // A plain word, a path, an ftp address and an empty string are each refused: the page is not
    // switched to, and the left pane starts no load.
    for (const char *bad : {"non url", "/etc/passwd", "ftp://x.jp/", ""}) {
        p.NavNewspaper(bad);
        EXPECT_NE(f->frame.PageControlMainTop->currentWidget(), f->frame.PageControlMainTopTab13FavariteBrowse) << bad;
        EXPECT_FALSE(fv.WebBrowserFavBase->Busy()) << bad;
    }
    // Blanks around the address are trimmed before it is used.
    p.NavNewspaper("  " + site.url("/list") + " ");
    EXPECT_EQ(f->frame.PageControlMainTop->currentWidget(), f->frame.PageControlMainTopTab13FavariteBrowse);
    EXPECT_EQ(fv.edFavUrl->currentText(), QString::fromStdString(site.url("/list")));
    // The same address goes to the IP tools host box and the WebGUI editor's box.
    EXPECT_EQ(ipOf(*f).edtHost->currentText(), QString::fromStdString(site.url("/list")));
    EXPECT_EQ(guiOf(*f).ComboBoxGUIEditorURL->currentText(), QString::fromStdString(site.url("/list")));
    ASSERT_TRUE(waitAt(fv.WebBrowserFavBase, QStringLiteral("/list")));

    // Left clicks: the fixed tab first, then numbered tabs.
    p.WebBrowserFavBaseDocumentClick(click(site.url("/one")));
    // The first link takes the fixed tab, which is renamed "1. …" rather than a new tab being
    // added.
    EXPECT_TRUE(fv.PageControlFavBrowsRight->tabText(0).startsWith(QStringLiteral("1. ")));
    EXPECT_TRUE(waitAt(p.WebBrowserFavTarget(), QStringLiteral("/one")));
    // The second link adds a tab numbered "2. …". The count goes to 2, and the right box shows the
    // latest address.
    p.WebBrowserFavBaseDocumentClick(click(site.url("/two")));
    ASSERT_EQ(fv.PageControlFavBrowsRight->count(), 2);
    EXPECT_TRUE(fv.PageControlFavBrowsRight->tabText(1).startsWith(QStringLiteral("2. ")));
    EXPECT_TRUE(waitAt(p.WebBrowserFavTarget(), QStringLiteral("/two")));
    EXPECT_EQ(fv.edFavTarget->currentText(), QString::fromStdString(site.url("/two")));
    EXPECT_EQ(f->state().GFavTargetTabCount, 2);

    // Kept tabs: a new site leaves them and their count.
    fv.CheckBoxCloseFavNewSearch->setChecked(true);
    EXPECT_EQ(fv.CheckBoxCloseFavNewSearch->text(), QStringLiteral("新規でﾀﾌﾞを閉じない"));
    // With the keep box checked, a new site leaves both tabs and the count of 2.
    p.NavNewspaper(site.url("/list2"));
    EXPECT_EQ(fv.PageControlFavBrowsRight->count(), 2);
    EXPECT_EQ(f->state().GFavTargetTabCount, 2);
    ASSERT_TRUE(waitAt(fv.WebBrowserFavBase, QStringLiteral("/list2")));
    fv.CheckBoxCloseFavNewSearch->setChecked(false);
    // Unchecked, a new site closes the numbered tabs back to the fixed one, zeroes the count and
    // empties the right box.
    p.NavNewspaper(site.url("/list"));
    EXPECT_EQ(fv.PageControlFavBrowsRight->count(), 1);
    EXPECT_EQ(f->state().GFavTargetTabCount, 0);
    EXPECT_EQ(fv.edFavTarget->currentText(), QString());
    ASSERT_TRUE(waitAt(fv.WebBrowserFavBase, QStringLiteral("/list")));

    // Without new tabs every link replaces the fixed tab's page.
    fv.CheckBoxDontCreateFavTargetTab->setChecked(true);
    // With new tabs turned off, each of three links replaces the fixed tab's page, and the tab
    // count stays 1.
    for (const char *path : {"/one", "/two", "/three"}) {
        p.WebBrowserFavBaseDocumentClick(click(site.url(path)));
        EXPECT_EQ(fv.PageControlFavBrowsRight->count(), 1) << path;
        EXPECT_TRUE(waitAt(p.WebBrowserFavTarget(), QString::fromLatin1(path))) << path;
    }
    fv.CheckBoxDontCreateFavTargetTab->setChecked(false);
}

// Covers a one-shot opening in the left pane, documents sent to the desktop, closing the fixed
// tab, and the switch that makes clicks open nothing.
TEST(FavBrowse, OneShotDocumentsClosingAndTheIgnoreSwitch)
{
    Site site;
    Form f(site.base());
    FavBrowsePage &p = f.fav();
    const FavPageControls fv = f.favControls();
    Launches launches;
    p.NavNewspaper(site.url("/list"));
    ASSERT_TRUE(waitAt(fv.WebBrowserFavBase, QStringLiteral("/list")));

    // One left opening, then the right pane again.
    p.btnFavOnceClick();
    EXPECT_FALSE(fv.btnFavOnce->isEnabled());
    // That one click opens in the left pane and re-enables the button. No right tab is counted.
    p.WebBrowserFavBaseDocumentClick(click(site.url("/same?related:+x")));
    EXPECT_TRUE(fv.btnFavOnce->isEnabled());
    EXPECT_TRUE(waitAt(fv.WebBrowserFavBase, QStringLiteral("/same?related:+x")));
    EXPECT_EQ(f->state().GFavTargetTabCount, 0);
    // The next click goes right again, and the count becomes 1.
    p.WebBrowserFavBaseDocumentClick(click(site.url("/right")));
    EXPECT_TRUE(waitAt(p.WebBrowserFavTarget(), QStringLiteral("/right")));
    EXPECT_EQ(f->state().GFavTargetTabCount, 1);

    // A document goes to the desktop's browser; both panes stay as they were.
    const int tabs = fv.PageControlFavBrowsRight->count();
    // A PDF link goes to the desktop's browser, matched even with its extension in capitals.
    // Neither pane loads, and no tab is added.
    p.WebBrowserFavBaseDocumentClick(click(site.url("/doc.PDF")));
    EXPECT_EQ(launches.urls, std::vector<std::string>{site.url("/doc.PDF")});
    EXPECT_EQ(fv.PageControlFavBrowsRight->count(), tabs);
    EXPECT_FALSE(fv.WebBrowserFavBase->Busy());
    EXPECT_FALSE(p.WebBrowserFavTarget()->Busy());
    EXPECT_TRUE(fv.WebBrowserFavBase->LocationURL().endsWith(QStringLiteral("/same?related:+x")));

    // Closing the fixed tab blanks it under its own name, and the next link goes there again.
    fv.PageControlFavBrowsRight->setCurrentIndex(0);
    // Closing the fixed tab blanks it and zeroes the count, but the tab keeps its fixed name.
    p.PopupTabBrowseMenuCloseClick();
    EXPECT_TRUE(waitUntil([&] { return fv.WebBrowserFavTarget->LocationURL() == QLatin1String("about:blank"); }, 15000));
    EXPECT_EQ(f->state().GFavTargetTabCount, 0);
    EXPECT_EQ(fv.PageControlFavBrowsRight->tabText(0), QStringLiteral(" 詳細ﾍﾟｰｼﾞ ")) << "the fixed tab keeps its name";
    // The next link reuses the fixed tab, with no tab added, and numbers it "1. …" again.
    p.WebBrowserFavBaseDocumentClick(click(site.url("/again")));
    EXPECT_EQ(fv.PageControlFavBrowsRight->count(), tabs);
    EXPECT_TRUE(waitAt(fv.WebBrowserFavTarget, QStringLiteral("/again")));
    EXPECT_TRUE(fv.PageControlFavBrowsRight->tabText(0).startsWith(QStringLiteral("1. ")));

    // The encyclopedia item leaves the ignore box checked: clicks open nothing until unchecked.
    QAction *wiki = f->findChild<QAction *>(QStringLiteral("MenuCovinienceWikipedia"));
    ASSERT_NE(wiki, nullptr);
    wiki->trigger();
    EXPECT_TRUE(fv.CheckBoxIgnoreClickFavBrowse->isChecked());
    ASSERT_TRUE(waitAt(fv.WebBrowserFavBase, QStringLiteral("/")));
    // The right pane's blanking by the new site is over first: the click no longer waits for it.
    ASSERT_TRUE(waitLoaded(p.WebBrowserFavTarget()));
    // While ignored, a click opens nothing: the count stays 0 and the pane stays idle.
    p.WebBrowserFavBaseDocumentClick(click(site.url("/ignored")));
    EXPECT_EQ(f->state().GFavTargetTabCount, 0);
    EXPECT_FALSE(p.WebBrowserFavTarget()->Busy());
    fv.CheckBoxIgnoreClickFavBrowse->setChecked(false);
    // Unchecked, clicks open in the right pane again.
    p.WebBrowserFavBaseDocumentClick(click(site.url("/works")));
    EXPECT_TRUE(waitAt(p.WebBrowserFavTarget(), QStringLiteral("/works")));
}

// Covers clicks in the right pane, the side-link tab's buttons, and new windows opened from the
// left pane by a page's script.
TEST(FavBrowse, RightPaneClicksAndNewWindows)
{
    Site site;
    Form f(site.base());
    FavBrowsePage &p = f.fav();
    const FavPageControls fv = f.favControls();
    Launches launches;
    p.NavNewspaper(site.url("/list"));
    ASSERT_TRUE(waitAt(fv.WebBrowserFavBase, QStringLiteral("/list")));
    p.WebBrowserFavBaseDocumentClick(click(site.url("/right")));
    ASSERT_TRUE(waitAt(p.WebBrowserFavTarget(), QStringLiteral("/right")));

    // A link on the right opens in the side-link pane on the left.
    p.WebBrowserFavTargetDocumentClick(click(site.url("/side")));
    EXPECT_EQ(fv.PageControlBrowseLeft->currentWidget(), fv.PageControlBrowseLeftTab02SideLink);
    EXPECT_EQ(fv.EditBrowsehUrl->text(), QString::fromStdString(site.url("/side")));
    EXPECT_TRUE(waitAt(fv.WebBrowserFavSideLink, QStringLiteral("/side")));
    // A mail link is the desktop's; a double-click opens an https link there too.
    p.WebBrowserFavTargetDocumentClick(click("mailto:a@b.jp"));
    p.WebBrowserFavTargetDocumentDblClick(click("https://secure.example/"));
    EXPECT_EQ(launches.urls, (std::vector<std::string>{"mailto:a@b.jp", "https://secure.example/"}));

    // The side-link tab's own buttons.
    launches.urls.clear();
    fv.EditBrowsehUrl->setText(QStringLiteral("mailto:x@y"));
    // The side-link's open-in-browser button launches nothing for a mailto address.
    p.btnBrowseSideTopOpeIEClick();
    EXPECT_TRUE(launches.urls.empty());
    fv.EditBrowsehUrl->setText(QStringLiteral(" ") + QString::fromStdString(site.url("/moved")));
    // The side-link's go button, given a padded address, trims it, switches to the left browse tab
    // and loads it there.
    p.btnBrowseSideTopClick();
    EXPECT_EQ(fv.PageControlBrowseLeft->currentWidget(), fv.PageControlFavBrowseLeftTab01Browse);
    EXPECT_TRUE(waitAt(fv.WebBrowserFavBase, QStringLiteral("/moved")));

    // A page's window.open on the user's click on the left becomes a right tab.
    const int before = fv.PageControlFavBrowsRight->count();
    // The favourites tab is shown first, for the simulated mouse click on the page's #open button.
    f->frame.PageControlMainTop->setCurrentWidget(f->frame.PageControlMainTopTab13FavariteBrowse);
    ASSERT_TRUE(userClick(fv.WebBrowserFavBase, QStringLiteral("#open")));
    // The page's window.open becomes one more right tab at /popup, shown in its tooltip, while the
    // left pane stays at /moved.
    ASSERT_TRUE(waitUntil([&] { return fv.PageControlFavBrowsRight->count() == before + 1; }, 15000));
    EXPECT_TRUE(waitAt(p.WebBrowserFavTarget(), QStringLiteral("/popup")));
    EXPECT_TRUE(fv.PageControlFavBrowsRight->tabToolTip(before).endsWith(QStringLiteral("/popup")));
    EXPECT_TRUE(fv.WebBrowserFavBase->LocationURL().endsWith(QStringLiteral("/moved")));

    const int count = f->state().GFavTargetTabCount;
    // A script's click on the #a link opens /a as a new counted right tab, and the left pane keeps
    // its address.
    fv.WebBrowserFavBase->evalSync(QStringLiteral("document.getElementById('a').click(); 1"));
    ASSERT_TRUE(waitUntil([&] { return f->state().GFavTargetTabCount == count + 1; }, 15000));
    EXPECT_TRUE(waitAt(p.WebBrowserFavTarget(), QStringLiteral("/a")));
    EXPECT_TRUE(fv.WebBrowserFavBase->LocationURL().endsWith(QStringLiteral("/moved"))) << "the left pane keeps its site";

    // Close all from the pop-up: the next link goes to the fixed tab.
    p.PopupTabBrowseMenuCloseWithoutSaveAllClick();
    EXPECT_EQ(fv.PageControlFavBrowsRight->count(), 1);
    EXPECT_EQ(f->state().GFavTargetTabCount, 0);
    EXPECT_EQ(fv.edFavTarget->currentText(), QString());
}

// Checks the routes from the net search page into the favourites page, and what a search clears.
TEST(FavBrowse, LinksFromTheNetSearchPage)
{
    Site site;
    // The net search's engine base points at the local site, so the search loads from it.
    EnvVar engine("VK_SEARCH_ENGINE_BASE", QByteArray::fromStdString(site.url("/search")));
    Form f(site.base());
    const NetPageControls n(*f);

    // The favourites page is made by the first site handed to it, its tab never shown before.
    EXPECT_EQ(FavPageControls(*f.form).WebBrowserFavBase, nullptr);
    // The padded side address is trimmed. Sending it makes the favourites page and switches to its
    // tab.
    n.EditSearchUrl->setText(QString::fromStdString(" " + site.url("/side1")));
    f->netSearchPage().buttons().btnSearchSideTopClick();
    EXPECT_EQ(f->frame.PageControlMainTop->currentWidget(), f->frame.PageControlMainTopTab13FavariteBrowse);
    const FavPageControls fv(*f.form);
    ASSERT_NE(fv.WebBrowserFavBase, nullptr);
    EXPECT_TRUE(waitAt(fv.WebBrowserFavBase, QStringLiteral("/side1")));

    // The net search's tab menu sends the tab's page to the favourites page's left pane.
    f->frame.PageControlMainTop->setCurrentWidget(f->frame.PageControlMainTopTab00GoogleSearch);
    auto &tabs = f->netSearchPage().tabs();
    // The count is set to 1 before the tab is made, as ButtonsOfThePage does with the favourites
    // count.
    f->state().GTargetTabCount = 1;
    ASSERT_NE(tabs.CreateTargetTab(site.url("/fromtab"), site.url("/fromtab"), 0), nullptr);
    QAction *move = tabs.PopupTabMenu()->findChild<QAction *>(QStringLiteral("PopupTabMenuCloseMove2Browse"));
    ASSERT_NE(move, nullptr);
    // The tab menu's move item sends the tab's page to the favourites page's left pane.
    move->trigger();
    EXPECT_EQ(f->frame.PageControlMainTop->currentWidget(), f->frame.PageControlMainTopTab13FavariteBrowse);
    EXPECT_TRUE(waitAt(fv.WebBrowserFavBase, QStringLiteral("/fromtab")));

    // A search empties the link history and the auxiliary box's list.
    n.EditCurrentLinkURL->addItem(QStringLiteral("http://old.jp/"));
    n.EditPageControlBaseBrowserTab12BrowserTrad->addItem(QStringLiteral("http://aux.jp/"));
    n.EditPageControlBaseBrowserTab12BrowserTrad->setEditText(QStringLiteral("http://aux.jp/typed"));
    n.edGoogleSearch->setEditText(QStringLiteral("road"));
    // A search empties the link history's box and list, and the auxiliary box's list.
    f->netSearchPage().btnGoogleSearchClick();
    EXPECT_EQ(n.EditCurrentLinkURL->count(), 0);
    EXPECT_EQ(n.EditCurrentLinkURL->currentText(), QString());
    EXPECT_EQ(n.EditPageControlBaseBrowserTab12BrowserTrad->count(), 0);
    ASSERT_TRUE(waitLoaded(n.BaseBrowser));

    // The same-screen switch: checking it takes its button away, a routed click gives it back.
    f->menu.MenuConviiTSameScreen->trigger();
    EXPECT_TRUE(f->menu.MenuConviiTSameScreen->isChecked());
    EXPECT_FALSE(n.btnOnceBaseBrowse->isEnabled());
    // The hover address is set to the address of the routed click that follows.
    f->state().GBaseHoverUrl = site.url("/same");
    // A routed click unchecks the switch, re-enables the button and loads the address in the base
    // browser.
    f->netSearchPage().router().BaseBrowserDocumentClick(click(site.url("/same")));
    EXPECT_FALSE(f->menu.MenuConviiTSameScreen->isChecked());
    EXPECT_TRUE(n.btnOnceBaseBrowse->isEnabled());
    EXPECT_TRUE(waitAt(n.BaseBrowser, QStringLiteral("/same")));
}

// A news menu item asks the local site for its path, and an item whose host is unknown is
// disabled.
TEST(SiteMenus, NewsItemAsksTheSiteForItsPathAndTheUnknownHostIsDisabled)
{
    Site site;
    Form f(site.base());
    EXPECT_EQ(f->menu.MenuTopNewspaper->title(), QStringLiteral("新聞・通信社"));
    EXPECT_EQ(f->menu.MenuCovinienceSameScreenSetting->title(), QStringLiteral("便利なﾍﾟｰｼﾞ（ 【 ２ 】画面連携 ）"));
    QAction *ft = f->findChild<QAction *>(QStringLiteral("MenuNewspaperFTEurope"));
    ASSERT_NE(ft, nullptr);
    EXPECT_EQ(ft->text(), QStringLiteral("Europe"));
    // The Europe item loads /home/europe/ in the favourites page's left pane, asking the site for
    // it exactly once.
    ft->trigger();
    EXPECT_TRUE(waitAt(FavPageControls(*f.form).WebBrowserFavBase, QStringLiteral("/home/europe/")));
    EXPECT_EQ(site.count("/home/europe/"), 1);
    QAction *minutes = f->findChild<QAction *>(QStringLiteral("MenuCovinienceMinutes"));
    ASSERT_NE(minutes, nullptr);
    // The minutes item is disabled.
    EXPECT_FALSE(minutes->isEnabled());
    // The same-screen switch is the last item of the convenient-page settings menu.
    EXPECT_EQ(f->menu.MenuCovinienceSameScreenSetting->actions().last(), f->menu.MenuConviiTSameScreen);
}

// The first visit loads each site tab once, and a second visit loads nothing. Switching sub-tabs
// sets the home address that the caption and the open button use.
TEST(Convi, FirstVisitLoadsTheSitesOnceAndTheSubTabsKeepTheirSiteUrl)
{
    Site site;
    Form f(site.base());
    ConviPage &c = f->conviPage();
    const ConviPageControls cv = f.conviControls();
    f->frame.PageControlMainTop->setCurrentWidget(f->frame.PageControlMainTopTab20Convi);
    // Sub-tabs 1 to 9 are waited on; sub-tab 0 is the free browser.
    ASSERT_TRUE(waitUntil([&] {
        for (int i = 1; i < 10; ++i)
            if (c.siteBrowser(i)->Busy()) return false;
        return true;
    }, 30000));
    // Five sites start at "/", and three ask for their own path: 5 + 1 + 1 + 1 = 8, the whole
    // count, so nothing else was asked for.
    EXPECT_EQ(site.count("/"), 5);
    EXPECT_EQ(site.count("/maps"), 1);
    EXPECT_EQ(site.count("/video_top/"), 1);
    EXPECT_EQ(site.count("/wiki/\xE3\x83\xA1\xE3\x82\xA4\xE3\x83\xB3\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8"), 1);
    EXPECT_EQ(site.requests().size(), 8u);
    // The sub-tab whose host is unknown never gets a view.
    EXPECT_FALSE(cv.WebBrowserUstweet->hasView()) << "the sub-tab without a known host stays blank";
    f->frame.PageControlMainTop->setCurrentWidget(f->frame.PageControlMainTopTab00GoogleSearch);
    f->frame.PageControlMainTop->setCurrentWidget(f->frame.PageControlMainTopTab20Convi);
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(c.siteBrowser(i)->Busy()) << "second visit loads nothing: " << i;

    Launches launches;
    auto *pc = cv.PageControlMainTopTab20ConviTop;
    pc->setCurrentIndex(9);
    // Sub-tab 9 sets the home address to /doga/, and the open button launches it.
    EXPECT_EQ(f->state().GDefaultHomeUrl, site.url("/doga/"));
    EXPECT_TRUE(f->windowTitle().contains(QStringLiteral("/doga/")));
    c.sbSiteOpenIEClick();
    EXPECT_EQ(launches.urls, std::vector<std::string>{site.url("/doga/")});
    pc->setCurrentIndex(0);
    // Sub-tab 0 clears the home address and the caption's host, and the open button launches
    // nothing there or on sub-tab 8. The launch count stays at 1.
    EXPECT_EQ(f->state().GDefaultHomeUrl, "");
    EXPECT_FALSE(f->windowTitle().contains(QStringLiteral("127.0.0.1")));
    c.sbSiteOpenIEClick();
    pc->setCurrentIndex(8);
    c.sbSiteOpenIEClick();
    EXPECT_EQ(launches.urls.size(), 1u);

    // Reload does nothing on the free browser and goes to the start page elsewhere.
    pc->setCurrentIndex(0);
    // Reload leaves the free browser idle; on the map sub-tab it asks for /maps again, making 2.
    c.SiteRefresh();
    EXPECT_FALSE(cv.WebBrowserYahooMain->Busy());
    pc->setCurrentIndex(3);
    c.SiteRefresh();
    EXPECT_TRUE(waitAt(cv.WebBrowserGoogleMap, QStringLiteral("/maps?ie=UTF-8&oe=UTF-8&hl=ja&tab=wl&q=")));
    EXPECT_EQ(site.count("/maps"), 2);

    // Stop blanks the page after a pause in which the window goes on working.
    bool handled = false;
    // The queued timer runs only once control returns to the event loop. It has not run when the
    // stop click returns, so the click does not wait for the blanking.
    QTimer::singleShot(0, f.form.get(), [&] { handled = true; });
    c.btnOneScreenStopClick();
    EXPECT_FALSE(handled) << "the click returns at once";
    EXPECT_NE(cv.WebBrowserGoogleMap->LocationURL(), QStringLiteral("about:blank"));
    // The page blanks later, by which time the queued call has run.
    EXPECT_TRUE(waitUntil([&] { return cv.WebBrowserGoogleMap->LocationURL() == QLatin1String("about:blank"); }, 10000));
    EXPECT_TRUE(handled);
}

// Covers the free browser's address box, the encyclopedia and video queries, and paste.
TEST(Convi, FreeBrowserQueriesAndPaste)
{
    Site site;
    Form f(site.base());
    ConviPage &c = f->conviPage();
    const ConviPageControls cv = f.conviControls();
    f->frame.PageControlMainTop->setCurrentWidget(f->frame.PageControlMainTopTab20Convi);

    // The padded address is trimmed, loaded and written back to the box trimmed.
    cv.edOneScreenUrl->setEditText(QString::fromStdString(" " + site.url("/free")));
    c.sbOneScreenGoUrlClick();
    ASSERT_TRUE(waitAt(cv.WebBrowserYahooMain, QStringLiteral("/free")));
    EXPECT_EQ(cv.edOneScreenUrl->currentText(), QString::fromStdString(site.url("/free")));
    // Sends the free browser's site to the net search page's base browser.
    c.btnSiteUrl2Click();
    EXPECT_EQ(f->frame.PageControlMainTop->currentWidget(), f->frame.PageControlMainTopTab00GoogleSearch);
    EXPECT_TRUE(waitAt(NetPageControls(*f).BaseBrowser, QStringLiteral("/free")));

    cv.RadioGroupWikipedia->setItemIndex(0);
    // The encyclopedia query "Free  software" becomes "Free_software": the two blanks collapse to
    // one underscore. The query and the URL it makes are written back to the boxes, and the same
    // URL becomes GSiteQuery.
    cv.EditWikipedia->setText(QStringLiteral("Free  software"));
    c.btnGowikipediaClick();
    EXPECT_EQ(cv.EditWikipedia->text(), QStringLiteral("Free_software"));
    EXPECT_EQ(cv.EditWikipediaUrl->text(), QString::fromStdString(site.url("/wiki/Free_software")));
    EXPECT_TRUE(waitAt(cv.WebBrowserWikipedia, QStringLiteral("/wiki/Free_software")));
    EXPECT_EQ(f->state().GSiteQuery, site.url("/wiki/Free_software"));

    // A video query of blanks only asks nothing.
    cv.EditYouTube->setText(QStringLiteral(" 　 "));
    c.btnGoYouTubeClick();
    EXPECT_EQ(cv.EditYouTubeUrl->text(), QString());
    // Paste takes the clipboard's text and leaves the clipboard as it was.
    QApplication::clipboard()->setText(QStringLiteral("cat video"));
    cv.EditYouTube->setText(QStringLiteral("typed"));
    // Paste replaces the typed text with the clipboard's text and leaves the clipboard unchanged.
    // In the query URL, "cat video" loses its blank: search_query=catvideo.
    c.btnYouTubePasteClick();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("cat video"));
    EXPECT_EQ(cv.EditYouTube->text(), QStringLiteral("cat video"));
    EXPECT_EQ(cv.EditYouTubeUrl->text(), QString::fromStdString(site.url("/results?search_query=catvideo&aq=o")));
    EXPECT_TRUE(waitAt(cv.WebBrowserYoutube, QStringLiteral("search_query=catvideo&aq=o")));
}

// Covers the favourites page's own buttons: navigate, paste, right-to-left, open-in-browser,
// close-all and shrink.
TEST(FavBrowse, ButtonsOfThePage)
{
    Site site;
    Form f(site.base());
    FavBrowsePage &p = f.fav();
    const FavPageControls fv = f.favControls();
    Launches launches;
    // The search button is hidden.
    EXPECT_FALSE(fv.btnFavSearch->isVisible());

    fv.edFavUrl->setEditText(QStringLiteral("not an address"));
    // A box that holds no address starts no load.
    p.sbFavNavClick();
    EXPECT_FALSE(fv.WebBrowserFavBase->Busy());
    QApplication::clipboard()->setText(QString::fromStdString(" " + site.url("/pasted")));
    // Pasted text is trimmed and loaded in the left pane; the right paste button loads in the
    // right pane.
    p.btnFavBasePasteClick();
    EXPECT_TRUE(waitAt(fv.WebBrowserFavBase, QStringLiteral("/pasted")));

    QApplication::clipboard()->setText(QString::fromStdString(site.url("/target")));
    p.btnFavTargetPasteClick();
    EXPECT_TRUE(waitAt(p.WebBrowserFavTarget(), QStringLiteral("/target")));
    fv.edFavTarget->setEditText(QString::fromStdString(site.url("/r2l")));
    // Right-to-left loads the right box's address on the left. A box of only blanks leaves the
    // left box as it was.
    p.btnFavTargetR2LClick();
    EXPECT_TRUE(waitAt(fv.WebBrowserFavBase, QStringLiteral("/r2l")));
    fv.edFavTarget->setEditText(QStringLiteral("  "));
    p.btnFavTargetR2LClick();
    EXPECT_EQ(fv.edFavUrl->currentText(), QString::fromStdString(site.url("/r2l")));

    fv.edFavUrl->setEditText(QStringLiteral("file:///etc/passwd"));
    p.sbFavBaseOpenIEClick();
    // The box's blanks are the user's, not the address's.
    fv.edFavTarget->setEditText(QStringLiteral(" https://t.jp/ "));
    p.sbFavTargetOpenIEClick();
    EXPECT_EQ(launches.urls, std::vector<std::string>{"https://t.jp/"});

    // Closing every right page clears the right box and the caption's URL.
    f->state().GFavTargetTabCount = 1;
    ASSERT_NE(p.CreateFavTargetTab(site.url("/extra"), site.url("/extra")), nullptr);
    // Closing every right page leaves the fixed tab blank, zeroes the count, empties the right box
    // and drops the host from the caption.
    p.Button1Click();
    EXPECT_EQ(fv.PageControlFavBrowsRight->count(), 1);
    EXPECT_EQ(f->state().GFavTargetTabCount, 0);
    EXPECT_EQ(fv.edFavTarget->currentText(), QString());
    EXPECT_FALSE(f->windowTitle().contains(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(waitUntil([&] { return fv.WebBrowserFavTarget->LocationURL() == QLatin1String("about:blank"); }, 15000));

    // Shrinking the page sets its panel to 36 pixels high.
    p.sbFavBrowseShrinkClick();
    EXPECT_EQ(fv.PanelPageControlMainTopTab13FavariteBrowse->height(), 36);
}
