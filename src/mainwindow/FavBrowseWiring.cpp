// What the favourites page reaches of the window: its menus, the shared state, the other
// pages' boxes a site opened there fills, and the panes its other favourites menus open in.
#include "favbrowse/FavBrowsePage.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/MainMenuHandlers.h"
#include "netsearch/NetSearchPage.h"
#include "mainwindow/TAMainForm.h"
#include "netsearch/TargetTabs.h"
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
    c.restoreTopHeight = [this] { setPanelMainTopHeight(dl.SpinEditMainTopPanelHeight->value()); };
    c.showSiteElsewhere = [this](const QString &url) {
        ip.edtHost->setEditText(url);
        net.edGoogleURL->setEditText(QString());
        gui.ComboBoxGUIEditorURL->setEditText(url);
        dl.BtnEditDownloadLocalFile->clear();
    };
    c.setGuiUrl = [this](const std::string &url) { SetGUIUrl(*this, url); };
    c.setTargetUrlCaption = [this](const std::string &url) {
        if (netSearchPage) netSearchPage->tabs().SetTargetUrlCaption(url);
    };
    // A favourite shown in an ordinary pane of another page: that page in front, the pane
    // navigating, its box and the window's caption showing the URL.
    auto openIn = [this](QWidget *page, QTabWidget *tabs, QWidget *tab, TWebbrowser *wb, QComboBox *box,
                         const QString &url) {
        frame.PageControlMainTop->setCurrentWidget(page);
        tabs->setCurrentWidget(tab);
        wb->Navigate(url);
        box->setEditText(url);
        netSearchPage->tabs().SetTargetUrlCaption(toSjis(url));
        WaitForClickedPage(wb);
    };
    c.openInSearchAux = [this, openIn](const QString &url) {
        openIn(frame.PageControlMainTopTab00GoogleSearch, net.PageControlBaseBrowser,
               net.PageControlBaseBrowserTab12BrowserSideAux, net.WebBrowserTrad,
               net.EditPageControlBaseBrowserTab12BrowserTrad, url);
    };
    c.openInConvi = [this, openIn](const QString &url) {
        openIn(frame.PageControlMainTopTab20Convi, convi.PageControlMainTopTab20ConviTop,
               convi.PageControlMainTopTab20ConviTopTab01Yahoo, convi.WebBrowserYahooMain, convi.edOneScreenUrl, url);
    };
    c.sameScreenChanged = [this](bool checked) { net.btnOnceBaseBrowse->setEnabled(!checked); };
    c.watchPageOpens = [this](TWebbrowser *wb) { watchPageOpens(wb); };
    c.openInDesktopBrowser = [this](const std::string &url) { OpenInDesktopBrowser(this, url); };
    c.closeMainWindow = [this] { mainMenuHandlers->MenuFileCloseClick(); };
    return c;
}
