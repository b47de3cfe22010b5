// What the net search is handed by the window (the shared state, the one-shot switch, the wait
// window and its timer), and what it tells or asks, each event connected to its receivers: the
// window's own at once, the other pages' once they are made.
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

TWebbrowser *TAMainForm::currentTargetBrowser() const
{
    return netSearchPage_ ? netSearchPage_->tabs().currentTargetBrowser() : nullptr;
}

NetSearchContext TAMainForm::netSearchContext()
{
    NetSearchContext c;
    c.state = &state_;
    c.sameScreenOnce = menu.MenuConviiTSameScreen;
    c.waitTimer = TimerWaitforReady;
    c.waitWindow = new TFormWaitForBrowser(this);
    return c;
}

void TAMainForm::wireNetSearchPage()
{
    NetSearchPage *page = netSearchPage_;

    // The page asks for its own tab: it comes to the front.
    connect(page, &NetSearchPage::showRequested, this,
            [this] { frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab00GoogleSearch); });

    // A search or a stop: every pane of the window stops loading.
    connect(page, &NetSearchPage::browsersStopAsked, this, &TAMainForm::BrowserStop);

    // "終了": the window closes.
    connect(page, &NetSearchPage::closeRequested, this, [this] { menu.MenuFileClose->trigger(); });

    // A message for the user: the window's modal box, closed before the page goes on.
    connect(page, &NetSearchPage::messageAsked, this, [this](const QString &Text) { ShowMessageBox(this, Text); });

    // A hovered link or a page's charset: a panel of the window's status bar shows it.
    connect(page, &NetSearchPage::statusTextShown, this,
            [this](int Panel, const QString &Text) { StatusBar1->setPanelText(Panel, Text); });

    // A page opened on the right: the window's caption names it.
    connect(page, &NetSearchPage::captionAsked, this, &QWidget::setWindowTitle);

    // The option panel shrunk to its first row: the window fits the panes below it.
    connect(page, &NetSearchPage::topHeightAsked, this, [this](int Height) { setSearchTopHeight(*this, Height); });

    // The information panel asked for: the View menu's item follows, and shows it.
    connect(page, &NetSearchPage::searchInfoPanelAsked, this, [this] { menu.MenuViewSearchInfoPanel->setChecked(true); });

    // An address for the desktop's browser: opened there, the user told when it cannot be.
    connect(page, &NetSearchPage::desktopBrowserAsked, this, [this](const std::string &Url) { OpenInDesktopBrowser(this, Url); });

    // A right-pane browser made: its loads end the notice of an earlier page's refused window.
    connect(page, &NetSearchPage::paneCreated, this, &TAMainForm::watchPageOpens);

    // A batch is over: the pages it left loading are named until they finish.
    connect(page, &NetSearchPage::batchEnded, this, [this](const BatchPagesLeft &Left) { ReportBatchPagesLeftLoading(*this, Left); });
}

NetSearchPage &TAMainForm::netSearchPage()
{
    if (netSearchPage_) return *netSearchPage_;
    netSearchPage_ = new NetSearchPage(frame.PageControlMainTopTab00GoogleSearch, netSearchContext(), this);
    wireNetSearchPage();
    // What the settings file gave for the page before it was made is its own from now on.
    heldSettings_.handTo(netSearchPage_->settingRows());
    return *netSearchPage_;
}

void TAMainForm::wireNetSearchEvents()
{
    NetSearchPage &search = netSearchPage();
    // The download and WebGUI pages may not be made yet: the window receives for them, and the
    // first event that reaches one makes it.
    // A link clicked in the left pane opened: each page that works on an address offers it
    // in its list (when the click named one) and takes it as its page, each box written once.
    connect(&search, &NetSearchPage::linkRouted, this, [this](const QString &link, const QString &source) {
        DownloadPage &d = downloadPage();
        if (!source.isEmpty()) {
            d.takeUrl(source, DownloadLinkBox); // its source view starts from the clicked page
            d.offerUrl(link);                   // a page or direct download may take the link
            d.clearFrameSet();                  // the frames listed were the last page's
        }
        d.takeUrl(link, DownloadPageBox); // the page to download
        SetMainBaseDir(*this, toSjis(link));
        d.forgetSavedPage(); // the saved page was another page's
    });
    connect(&search, &NetSearchPage::linkRouted, this, [this](const QString &link, const QString &source) {
        WebGuiPage &w = webGuiPage();
        if (!source.isEmpty()) w.offerUrl(link);
        w.takeUrl(link); // the page to edit is the one the search shows
    });
    connect(&search, &NetSearchPage::linkRouted, batchViewPage_, [this](const QString &link, const QString &source) {
        BatchViewPage &b = batchViewPage();
        if (!source.isEmpty()) b.offerUrl(link);
        b.takeUrl(link); // the viewer lists the links of the page shown
    });
    connect(&search, &NetSearchPage::linkRouted, ipToolsPage_, [this](const QString &link, const QString &source) {
        IpToolsPage &tools = ipToolsPage();
        if (!source.isEmpty()) tools.offerHost(link);
        tools.takeHost(link); // look its site up
    });

    // A left-pane click whose link opened nowhere: the pages that work on an address offer it
    // in their lists; the download page's link box shows where it was clicked.
    connect(&search, &NetSearchPage::linkClickedUnopened, this, [this](const QString &source, const QString &url) {
        DownloadPage &d = downloadPage();
        d.takeUrl(source, DownloadLinkBox); // its source view starts from the clicked page
        d.offerUrl(url);                    // a page or direct download may take the link
        d.clearFrameSet();                  // the frames listed were the last page's
    });
    connect(&search, &NetSearchPage::linkClickedUnopened, this,
            [this](const QString &, const QString &url) { webGuiPage().offerUrl(url); });
    connect(&search, &NetSearchPage::linkClickedUnopened, batchViewPage_,
            [this](const QString &, const QString &url) { batchViewPage().offerUrl(url); });
    connect(&search, &NetSearchPage::linkClickedUnopened, ipToolsPage_,
            [this](const QString &, const QString &url) { ipToolsPage().offerHost(url); });

    // A page opened on the right, or a right-pane link in the side browser: the WebGUI, batch
    // and IP pages take it, the download page forgets its saved page.
    connect(&search, &NetSearchPage::pageOpenedOnRight, this, [this](const std::string &url) { SetGUIUrl(*this, url); });

    // A page opened in the right pane becomes the page every page works on.
    connect(&search, &NetSearchPage::targetUrlChanged, this, [this](const QString &url) {
        downloadPage().takeUrl(url, DownloadPageBox | DownloadSingleFileBox | DownloadLinkBox); // download it or a file
    });
    connect(&search, &NetSearchPage::targetUrlChanged, this,
            [this](const QString &url) { webGuiPage().takeUrl(url); }); // edit it
    connect(&search, &NetSearchPage::targetUrlChanged, batchViewPage_,
            [this](const QString &url) { batchViewPage().takeUrl(url); }); // view its links
    connect(&search, &NetSearchPage::targetUrlChanged, ipToolsPage_,
            [this](const QString &url) { ipToolsPage().takeHost(url); }); // look its site up

    // An address chosen from the link history: the pages that open a page take it.
    connect(&search, &NetSearchPage::historyLinkChosen, this,
            [this](const QString &url) { downloadPage().takeUrl(url, DownloadPageBox); }); // download it
    connect(&search, &NetSearchPage::historyLinkChosen, this,
            [this](const QString &url) { webGuiPage().takeUrl(url); }); // edit it
    connect(&search, &NetSearchPage::historyLinkChosen, batchViewPage_,
            [this](const QString &url) { batchViewPage().takeUrl(url); }); // view its links
    connect(&search, &NetSearchPage::historyLinkChosen, ipToolsPage_,
            [this](const QString &url) { ipToolsPage().takeHost(url); }); // look its site up

    // The search's address lists emptied: no page keeps an address from before.
    // A page not made yet holds no address but one the settings file gave it.
    connect(&search, &NetSearchPage::urlListsCleared, this, [this] {
        if (downloadPage_ || !heldDownload_.empty()) downloadPage().clearUrlBoxes(); // its page and direct boxes
    });
    connect(&search, &NetSearchPage::urlListsCleared, this, [this] {
        if (webGuiPage_ || !heldWebGui_.empty()) webGuiPage().clearUrls(); // the editor's address
    });
    connect(&search, &NetSearchPage::urlListsCleared, ipToolsPage_, [this] { ipToolsPage().clearHosts(); }); // the site box
    connect(&search, &NetSearchPage::urlListsCleared, batchViewPage_, [this] { batchViewPage().clearUrls(); }); // the viewer's address, base page and links
    // A fresh document only over an editor with nothing unsaved: a search never wipes the
    // user's page.
    connect(&search, &NetSearchPage::urlListsCleared, this, [this] {
        if (TProfDHTMLEdit2 *ed = state_.GActiveEditor; ed && !ed->IsDirty()) ed->NewDocument();
    });

    // A new search: its site is looked up afresh.
    connect(&search, &NetSearchPage::searchStarting, ipToolsPage_, [this] { ipToolsPage().clearDomain(); });

    // Another page of results: the pages' lists of earlier addresses start afresh.
    connect(&search, &NetSearchPage::resultPageTurning, this, [this] {
        if (downloadPage_) downloadPage_->clearUrlLists(); // its page and direct boxes offer the search's links only
    });
    connect(&search, &NetSearchPage::resultPageTurning, ipToolsPage_, [this] { ipToolsPage().clearHostList(); }); // so does its site box

    // A link hovered on the right, sent on: the download page's page, its names derived from it.
    connect(&search, &NetSearchPage::hoveredLinkSent, this, [this](const std::string &url) {
        downloadPage().takeUrl(fromSjis(url), DownloadPageBox); // the page to download
        SetMainBaseDir(*this, url);
        downloadPage().forgetSavedPage(); // the saved page was another page's
    });

    // A batch opens a page in a tab: the download page's browser takes it, loaded when shown.
    connect(&search, &NetSearchPage::batchPageOpening, this, [this](const QString &url) { downloadPage().holdPage(url); });

    // The right pane's page read: the download page's source view shows it; or says why it
    // stays empty.
    connect(&search, &NetSearchPage::targetHtmlRead, this,
            [this](const std::string &html) { downloadPage().showPageHtml(html); });
    connect(&search, &NetSearchPage::targetPageNotObtained, this, [this] { downloadPage().reportPageNotObtained(); });

    // The download page asked for: in front, its browser narrow beside its source.
    connect(&search, &NetSearchPage::downloadPageAsked, this, [this] {
        frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab01Main);
        frame.PageControlMainBody->setCurrentWidget(frame.PageControlMainBodyTab01Main);
        MainScreen();
        downloadPage().widenBrowser();
    });

    // An address to open on the download page: its page, shown there at once; the other pages
    // take it too, so each works on the page the user moved on with.
    connect(&search, &NetSearchPage::openOnDownloadPageAsked, this, [this](const QString &url) {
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
    });

    // An address copied to the download page: its page, not loaded; the editor takes it as the
    // page that would be edited after the download.
    connect(&search, &NetSearchPage::copyToDownloadPageAsked, this, [this](const QString &url) {
        WebGuiPage &webGui = webGuiPage();
        downloadPage().takeUrl(url, DownloadPageBox);
        webGui.takeUrl(url);
        SetMainBaseDir(*this, toSjis(downloadPage().pageUrl()));
        downloadPage().forgetSavedPage(); // the saved page was another page's
        frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab01Main);
    });

    // A site for the favourites page: its left pane shows it.
    connect(&search, &NetSearchPage::favouritesBrowseAsked, this,
            [this](const std::string &url) { favBrowsePage().NavNewspaper(url); });

    // A tab's page moved to the favourites page: that page in front, browsing it.
    connect(&search, &NetSearchPage::moveToFavouritesAsked, this, [this](const std::string &url) {
        frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab13FavariteBrowse);
        favBrowsePage().browseSite(url);
    });
}
