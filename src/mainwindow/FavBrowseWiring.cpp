// The favourites page (and, beside it, the convenient page): made when its tab is first shown
// or when a menu or another page first asks for it, so a window that never shows it pays
// nothing for its panes; the menus that reach it are filled at start; and what the page tells,
// each event connected to its receivers.
#include "favbrowse/FavBrowsePage.h"
#include "favbrowse/FavoritesMenu.h"
#include "mainwindow/ConviPage.h"
#include "mainwindow/FormHelpers.h"
#include "webgui/WebGuiPage.h"
#include "mainwindow/TAMainForm.h"
#include "download/pages/DownloadPage.h"
#include "netsearch/NetSearchPage.h"
#include "nettools/IpToolsPage.h"
#include "platform/BrowserWaits.h"
#include "platform/QtSjis.h"
#include <QAction>
#include <QMenuBar>

void TAMainForm::buildSitePagesWhenShown()
{
    BuildWhenFirstShown(frame.PageControlMainTopTab13FavariteBrowse, [this] { favBrowsePage(); });
    BuildWhenFirstShown(frame.PageControlMainTopTab20Convi, [this] { conviPage(); });
}

void TAMainForm::setUpPageBrowsers(const QList<TWebbrowser *> &Browsers)
{
    // What BrowserSetup and the start gave the panes made with the window.
    for (TWebbrowser *wb : Browsers) {
        wb->Navigate(QStringLiteral("about:blank"));
        watchPageOpens(wb);
    }
}

FavBrowseSettings TAMainForm::favBrowseSettings() const
{
    return favBrowsePage_ ? favBrowsePage_->settings() : favSettings_;
}

void TAMainForm::setFavBrowseSettings(const FavBrowseSettings &s)
{
    if (favBrowsePage_) favBrowsePage_->applySettings(s);
    else favSettings_ = s;
}

void TAMainForm::createFavBrowseMenus()
{
    auto *menus = new TFavBrowseMenus(menuBar(), menu.MenuFavoriteTop, menu.MenuFavoriteTradTop,
                                      menu.MenuFavoriteteOneScreenTop, menu.MenuTopNewspaper,
                                      menu.MenuCovinienceSameScreenSetting);

    // FavoritesMenuUrlClick: a favourite of the first menu opens on the favourites page's left.
    connect(menus->favoritesMenu(0), &TFavoritesMenu::OnUrlClick, this,
            [this](QAction *Sender, const QString &Url) { favBrowsePage().FavoritesMenuUrlClick(Sender, Url); });

    // A favourite shown in an ordinary pane of another page: the pane navigating, the window's
    // caption showing the URL.
    auto shown = [this](TWebbrowser *wb, const QString &url) {
        netSearchPage().showTargetCaption(toSjis(url));
        WaitForClickedPage(wb);
    };
    // FavoritesTradMenuUrlClick: one of the second menu in the net search's auxiliary browser.
    connect(menus->favoritesMenu(1), &TFavoritesMenu::OnUrlClick, this, [this, shown](QAction *, const QString &Url) {
        frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab00GoogleSearch);
        shown(netSearchPage().browseInAuxPane(Url), Url);
    });
    // FavoritesOneScreenMenuUrlClick: one of the third on the convenient page's basic sub-tab.
    connect(menus->favoritesMenu(2), &TFavoritesMenu::OnUrlClick, this, [this, shown](QAction *, const QString &Url) {
        frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab20Convi);
        shown(conviPage().browseOnBasicTab(Url), Url);
    });

    // A news or convenience site opens on the favourites page's left.
    connect(menus, &TFavBrowseMenus::siteChosen, this,
            [this](const std::string &Url, bool TextBoxes) { favBrowsePage().siteMenuClick(Url, TextBoxes); });

    // MenuConviiTSameScreenClick: the net search's one-shot button follows the switch.
    connect(menu.MenuConviiTSameScreen, &QAction::triggered, this,
            [this](bool checked) { netSearchPage().offerSameScreenOnce(!checked); });
}

FavBrowsePage &TAMainForm::favBrowsePage()
{
    if (favBrowsePage_) return *favBrowsePage_;
    QWidget *sheet = frame.PageControlMainTopTab13FavariteBrowse;
    favBrowsePage_ = new FavBrowsePage(sheet, state_, this);
    // Its rows ask for their least height, as every page made with the window does.
    SizeRowsByLeast(sheet);
    for (TTabSheet *page : sheet->findChildren<TTabSheet *>()) SizeRowsByLeast(page);
    favBrowsePage_->applySettings(favSettings_);
    setUpPageBrowsers(favBrowsePage_->browsers());
    FavBrowsePage *p = favBrowsePage_;

    // The page's tab comes to the front.
    connect(p, &FavBrowsePage::showRequested, this,
            [this] { frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab13FavariteBrowse); });

    // A click on the left pane ends the net search's batch of result pages.
    connect(p, &FavBrowsePage::leftPaneClicked, this, [this] { netSearchPage().endBatch(); });

    // A site opened on the left: the top panel at the download page's height, the pages that
    // work on a site take it, and the addresses of the page before it are let go.
    connect(p, &FavBrowsePage::siteOpened, this, [this](const QString &url) {
        WebGuiPage &webGui = webGuiPage();
        setPanelMainTopHeight(downloadPage().standardTopHeight());
        ipToolsPage().takeHost(url); // look its site up
        netSearchPage().clearUrl();  // the search's address was another page's
        webGui.takeUrl(url);       // edit it
        webGui.forgetLocalFile();  // the local file was another page's
    });

    // The page in front on the right: the window's caption shows it.
    connect(p, &FavBrowsePage::targetUrlShown, this,
            [this](const std::string &url) { netSearchPage().showTargetCaption(url); });

    // A link opened on the right or beside: the WebGUI page's address (SetGUIUrl).
    connect(p, &FavBrowsePage::linkOpened, this, [this](const std::string &url) { SetGUIUrl(*this, url); });

    // A run-time tab's browser: its page ends the notice of a refused window as others do.
    connect(p, &FavBrowsePage::browserMade, this, &TAMainForm::watchPageOpens);

    // A link for the desktop's browser.
    connect(p, &FavBrowsePage::desktopBrowserAsked, this,
            [this](const std::string &url) { OpenInDesktopBrowser(this, url); });

    // "終了" on the page ends the program as the File menu's close does.
    connect(p, &FavBrowsePage::closeRequested, menu.MenuFileClose, &QAction::trigger);
    return *p;
}
