// What the net search reaches of the window: the shared state, the one-shot switch, the wait
// window, the status bar, and the other pages' verbs that a search, a click or a chosen link
// calls.
#include "favbrowse/FavBrowsePage.h"
#include "mainwindow/ConviPage.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/MainMenuHandlers.h"
#include "webgui/WebGuiPage.h"
#include "mainwindow/SmallForms.h"
#include "mainwindow/TAMainForm.h"
#include "download/pages/DownloadPage.h"
#include "nettools/IpToolsPage.h"
#include "batchview/BatchViewPage.h"
#include "htmledit/TProfDHTMLEdit2.h"
#include "netsearch/NetSearchPage.h"
#include "netsearch/TargetTabs.h"
#include "platform/QtSjis.h"
#include <QApplication>

TWebbrowser *TAMainForm::currentTargetBrowser() const
{
    return netSearchPage_ ? netSearchPage_->tabs().currentTargetBrowser() : nullptr;
}

NetSearchContext TAMainForm::netSearchContext()
{
    NetSearchContext c;
    c.state = &state_;
    c.window = this;
    c.sameScreenOnce = menu.MenuConviiTSameScreen;
    c.waitTimer = TimerWaitforReady;
    c.waitWindow = [this]() -> QWidget * {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *fw = qobject_cast<TFormWaitForBrowser *>(w)) return fw;
        return new TFormWaitForBrowser(this);
    };
    c.showPage = [this] { frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab00GoogleSearch); };
    c.stopBrowsers = [this] { BrowserStop(); };
    c.message = [this](const QString &text) { ShowMessageBox(this, text); };
    c.openInDesktopBrowser = [this](const std::string &url) { OpenInDesktopBrowser(this, url); };
    c.closeMainWindow = [this] { menu.MenuFileClose->trigger(); };
    c.setStatusPanel = [this](int panel, const QString &text) { StatusBar1->setPanelText(panel, text); };
    c.setTopHeight = [this](int h) { setSearchTopHeight(*this, h); };
    c.showSearchInfoPanel = [this] { menu.MenuViewSearchInfoPanel->setChecked(true); };
    c.showMainPage = [this] {
        frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab01Main);
        frame.PageControlMainBody->setCurrentWidget(frame.PageControlMainBodyTab01Main);
        MainScreen();
        downloadPage().widenBrowser();
    };
    c.watchPageOpens = [this](TWebbrowser *wb) { watchPageOpens(wb); };
    c.reportPagesLeftLoading = [this](const BatchPagesLeft &left) { ReportBatchPagesLeftLoading(*this, left); };

    // Each event below hands its address to the pages that take one, a line a page, with why
    // that page takes it. The pages' verbs write their own boxes.
    c.clearIpDomain = [this] {
        ipToolsPage().clearDomain(); // a new search's site is looked up afresh
    };
    c.clearDownloadUrlLists = [this] {
        // A new search: the pages' lists of earlier addresses start afresh.
        downloadPage().clearUrlLists(); // its page and direct boxes offer the search's links only
        ipToolsPage().clearHostList(); // so does its site box
    };
    c.clearUrlBoxesElsewhere = [this] {
        // The search's address lists are emptied: no page keeps an address from before.
        WebGuiPage &webGui = webGuiPage();
        downloadPage().clearUrlBoxes(); // its page and direct boxes
        webGui.clearUrls();       // the editor's address
        ipToolsPage().clearHosts(); // the site box
        batchViewPage().clearUrls(); // the viewer's address, base page and links
        // A fresh document only over an editor with nothing unsaved: a search never wipes the
        // user's page.
        if (TProfDHTMLEdit2 *ed = state_.GActiveEditor; ed && !ed->IsDirty()) ed->NewDocument();
    };
    c.setGuiUrl = [this](const std::string &url) { SetGUIUrl(*this, url); };
    c.setDownloadPageUrl = [this](const std::string &url) {
        downloadPage().takeUrl(fromSjis(url), DownloadPageBox); // the page to download
        SetMainBaseDir(*this, url);
    };
    c.clearDownloadedFile = [this] {
        downloadPage().forgetSavedPage(); // the saved page was another page's
    };
    c.offerClickedLink = [this](const QString &source, const QString &url) {
        // A link clicked in the left pane: the pages that work on an address offer it in
        // their lists; the download page's link box shows where it was clicked.
        WebGuiPage &webGui = webGuiPage();
        downloadPage().takeUrl(source, DownloadLinkBox); // its source view starts from the clicked page
        downloadPage().offerUrl(url);                    // a page or direct download may take the link
        webGui.offerUrl(url);                      // so may the editor
        batchViewPage().offerUrl(url);               // and the viewer
        ipToolsPage().offerHost(url);                // and the site lookup
        downloadPage().clearFrameSet();                  // the frames listed were the last page's
    };
    c.spreadTargetUrl = [this](const QString &url) {
        // A page opened in the right pane becomes the page every page works on.
        WebGuiPage &webGui = webGuiPage();
        downloadPage().takeUrl(url, DownloadPageBox | DownloadSingleFileBox | DownloadLinkBox); // download it or a file
        webGui.takeUrl(url); // edit it
        batchViewPage().takeUrl(url); // view its links
        ipToolsPage().takeHost(url); // look its site up
    };
    c.spreadHistoryUrl = [this](const QString &url) {
        // An address chosen from the link history: the pages that open a page take it.
        WebGuiPage &webGui = webGuiPage();
        downloadPage().takeUrl(url, DownloadPageBox); // download it
        webGui.takeUrl(url);                    // edit it
        batchViewPage().takeUrl(url);             // view its links
        ipToolsPage().takeHost(url);              // look its site up
    };
    c.openOnDownloadPage = [this](const QString &url) {
        // The address becomes the download page's page, shown there at once; the other pages
        // take it too, so each works on the page the user moved on with.
        WebGuiPage &webGui = webGuiPage();
        downloadPage().takeUrl(url, DownloadPageBox | DownloadDirectBox); // its page and direct download
        webGui.takeUrl(url);                                        // edit it
        ipToolsPage().takeHost(url);                                  // look its site up
        batchViewPage().takeUrl(url);                                 // view its links
        SetMainBaseDir(*this, toSjis(downloadPage().pageUrl()));
        downloadPage().forgetSavedPage(); // the saved page was another page's
        downloadPage().browsePage();      // the page is shown where it is downloaded
        frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab01Main);
        frame.PageControlMainBody->setCurrentWidget(frame.PageControlMainBodyTab01Main);
        setPanelMainTopHeight(400);
        downloadPage().widenBrowser();
    };
    c.copyUrlToDownloadPage = [this](const QString &url) {
        // The address becomes the download page's page without loading it; the editor takes it
        // as the page that would be edited after the download.
        WebGuiPage &webGui = webGuiPage();
        downloadPage().takeUrl(url, DownloadPageBox);
        webGui.takeUrl(url);
        SetMainBaseDir(*this, toSjis(downloadPage().pageUrl()));
        downloadPage().forgetSavedPage(); // the saved page was another page's
        frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab01Main);
    };
    c.holdForDownloadPage = [this](const QString &url) {
        downloadPage().holdPage(url); // loaded when the user turns to that page
    };
    c.showTargetHtml = [this](const std::string &html) {
        downloadPage().showPageHtml(html); // its source view shows the page shown
    };
    c.reportPageNotObtained = [this] {
        downloadPage().reportPageNotObtained(); // its text view says why it stays empty
    };
    c.browseOnFavouritesPage = [this](const std::string &url) {
        favBrowsePage().NavNewspaper(url);
    };
    c.moveToFavouritesPage = [this](const std::string &url) {
        frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab13FavariteBrowse);
        favBrowsePage().browseSite(url);
    };
    return c;
}

NetSearchPage &TAMainForm::netSearchPage()
{
    if (netSearchPage_) return *netSearchPage_;
    netSearchPage_ = new NetSearchPage(frame.PageControlMainTopTab00GoogleSearch, netSearchContext(), this);
    // What the settings file gave for the page before it was made is its own from now on.
    heldSettings_.handTo(netSearchPage_->settingRows());
    return *netSearchPage_;
}
