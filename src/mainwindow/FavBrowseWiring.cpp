// What the favourites page reaches of the window: its menus, the shared state, the other
// pages' verbs a site opened there calls, and the panes its other favourites menus open in.
#include "favbrowse/FavBrowsePage.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/ConviPage.h"
#include "mainwindow/MainMenuHandlers.h"
#include "mainwindow/PageVerbs.h"
#include "mainwindow/TAMainForm.h"
#include "netsearch/NetSearchPage.h"
#include "platform/BrowserWaits.h"
#include "platform/QtSjis.h"
#include <QMenuBar>

FavBrowseContext TAMainForm::favBrowseContext()
{
    FavBrowseContext c;
    c.state = &state_;
    c.MenuOwner = menuBar();
    c.MenuFavoriteTop = menu.MenuFavoriteTop;
    c.MenuFavoriteTradTop = menu.MenuFavoriteTradTop;
    c.MenuFavoriteteOneScreenTop = menu.MenuFavoriteteOneScreenTop;
    c.MenuTopNewspaper = menu.MenuTopNewspaper;
    c.MenuCovinienceSameScreenSetting = menu.MenuCovinienceSameScreenSetting;
    c.MenuConviiTSameScreen = menu.MenuConviiTSameScreen;
    c.showPage = [this] { frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab13FavariteBrowse); };
    c.endSearchBatch = [this] { netSearchPage().endBatch(); };
    c.restoreTopHeight = [this] { setPanelMainTopHeight(pageVerbs(*this).download.standardTopHeight()); };
    c.showSiteElsewhere = [this](const QString &url) {
        // A site opened on the favourites page: the pages that work on a site take it, and
        // the addresses of the page before it are let go.
        PageVerbs v = pageVerbs(*this);
        v.ip.takeHost(url);             // look its site up
        netSearchPage().clearUrl();     // the search's address was another page's
        v.webGui.takeUrl(url);          // edit it
        v.webGui.forgetLocalFile();     // the local file was another page's
    };
    c.setGuiUrl = [this](const std::string &url) { SetGUIUrl(*this, url); };
    c.setTargetUrlCaption = [this](const std::string &url) {
        netSearchPage().showTargetCaption(url);
    };
    // A favourite shown in an ordinary pane of another page: that page in front, the pane
    // navigating, its box and the window's caption showing the URL.
    auto shown = [this](TWebbrowser *wb, const QString &url) {
        netSearchPage().showTargetCaption(toSjis(url));
        WaitForClickedPage(wb);
    };
    c.openInSearchAux = [this, shown](const QString &url) {
        frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab00GoogleSearch);
        shown(netSearchPage().browseInAuxPane(url), url);
    };
    c.openInConvi = [this, shown](const QString &url) {
        frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab20Convi);
        shown(conviPage->browseOnBasicTab(url), url);
    };
    c.sameScreenChanged = [this](bool checked) { netSearchPage().offerSameScreenOnce(!checked); };
    c.watchPageOpens = [this](TWebbrowser *wb) { watchPageOpens(wb); };
    c.openInDesktopBrowser = [this](const std::string &url) { OpenInDesktopBrowser(this, url); };
    c.closeMainWindow = [this] { mainMenuHandlers->MenuFileCloseClick(); };
    return c;
}
