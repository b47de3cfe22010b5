// What the net search reaches of the window: the shared state, the one-shot switch, the wait
// window, the status bar, and the other pages' boxes that a search, a click or a chosen link
// fills.
#include "favbrowse/FavBrowsePage.h"
#include "mainwindow/ConviPage.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/MainMenuHandlers.h"
#include "mainwindow/SmallForms.h"
#include "mainwindow/TAMainForm.h"
#include "htmledit/TProfDHTMLEdit2.h"
#include "netsearch/NetSearchButtons.h"
#include "netsearch/NetSearchPage.h"
#include "netsearch/TargetTabs.h"
#include "platform/QtSjis.h"
#include "platform/RichEditTools.h"
#include <QApplication>

TWebbrowser *TAMainForm::currentTargetBrowser() const
{
    return netSearchPage ? netSearchPage->tabs().currentTargetBrowser() : nullptr;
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
        dl.WebBrowserMain->resize(600, dl.WebBrowserMain->height());
    };
    c.watchPageOpens = [this](TWebbrowser *wb) { watchPageOpens(wb); };
    c.reportPagesLeftLoading = [this](const BatchPagesLeft &left) { ReportBatchPagesLeftLoading(*this, left); };

    c.clearIpDomain = [this] { ip.EditDomain->clear(); };
    c.clearDownloadUrlLists = [this] {
        dl.ComboBoxUrl->clear();
        dl.ComboBoxDirectUrl->clear();
        ClearItemList(ip.edtHost);
    };
    c.clearUrlBoxesElsewhere = [this] {
        for (QComboBox *box : {dl.ComboBoxDirectUrl, gui.ComboBoxGUIEditorURL, dl.ComboBoxUrl, ip.edtHost}) {
            box->clear();
            box->setEditText(QString());
        }
        batch.EditPanelPanelPageControlMainTopTab07BatchPageView->clear();
        ClearItemList(batch.EditPanelPanelPageControlMainTopTab07BatchPageView);
        batch.WebBrowserEditPanelPanelPageControlMainTopTab07BatchPageView->Navigate(QStringLiteral("about:blank"));
        batch.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->clear();
        // A fresh document only over an editor with nothing unsaved: a search never wipes the
        // user's page.
        if (TProfDHTMLEdit2 *ed = state_.GActiveEditor; ed && !ed->IsDirty()) ed->NewDocument();
    };
    c.setGuiUrl = [this](const std::string &url) { SetGUIUrl(*this, url); };
    c.setGuiEditorUrl = [this](const QString &url) { gui.ComboBoxGUIEditorURL->setEditText(url); };
    c.setBatchUrl = [this](const QString &url) { batch.EditPanelPanelPageControlMainTopTab07BatchPageView->setText(url); };
    c.setDownloadPageUrl = [this](const std::string &url) {
        dl.ComboBoxUrl->setEditText(fromSjis(url));
        SetMainBaseDir(*this, url);
    };
    c.clearDownloadedFile = [this] {
        dl.BtnEditHTMLPageSaveFolder->setText(QString());
        dl.LabelDownloadedFile->setText(QString());
    };
    c.offerClickedLink = [this](const QString &source, const QString &url) {
        dl.ComboBoxURLDirect->setEditText(source);
        for (QWidget *box : std::initializer_list<QWidget *>{dl.ComboBoxUrl, dl.ComboBoxDirectUrl, gui.ComboBoxGUIEditorURL,
                                                            batch.EditPanelPanelPageControlMainTopTab07BatchPageView,
                                                            ip.edtHost})
            AddItemOnce(box, url);
        dl.ListBoxFrameSet->clear();
    };
    c.spreadTargetUrl = [this](const QString &url) {
        dl.ComboBoxUrl->setEditText(url);
        gui.ComboBoxGUIEditorURL->setEditText(url);
        batch.EditPanelPanelPageControlMainTopTab07BatchPageView->setText(url);
        dl.EditDownloadLWebFileIndividual->setText(url);
        dl.ComboBoxURLDirect->setEditText(url);
        ip.edtHost->setEditText(url);
    };
    c.spreadHistoryUrl = [this](const QString &url) {
        dl.ComboBoxUrl->setEditText(url);
        gui.ComboBoxGUIEditorURL->setEditText(url);
        batch.EditPanelPanelPageControlMainTopTab07BatchPageView->setText(url);
        ip.edtHost->setEditText(url);
    };
    c.openOnDownloadPage = [this](const QString &url) {
        dl.ComboBoxUrl->setEditText(url);
        dl.ComboBoxDirectUrl->setEditText(url);
        gui.ComboBoxGUIEditorURL->setEditText(url);
        ip.edtHost->setEditText(url);
        batch.EditPanelPanelPageControlMainTopTab07BatchPageView->setText(url);
        SetMainBaseDir(*this, toSjis(dl.ComboBoxUrl->currentText()));
        dl.BtnEditHTMLPageSaveFolder->clear();
        dl.LabelDownloadedFile->clear();
        dl.WebBrowserMain->Navigate(dl.ComboBoxUrl->currentText());
        frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab01Main);
        frame.PageControlMainBody->setCurrentWidget(frame.PageControlMainBodyTab01Main);
        setPanelMainTopHeight(400);
        dl.WebBrowserMain->resize(600, dl.WebBrowserMain->height());
    };
    c.copyUrlToDownloadPage = [this](const QString &url) {
        dl.ComboBoxUrl->setEditText(url);
        gui.ComboBoxGUIEditorURL->setEditText(url);
        SetMainBaseDir(*this, toSjis(dl.ComboBoxUrl->currentText()));
        dl.BtnEditHTMLPageSaveFolder->setText(QString());
        dl.LabelDownloadedFile->setText(QString());
        frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab01Main);
    };
    c.holdForDownloadPage = [this](const QString &url) { dl.WebBrowserMain->setPendingUrl(url); };
    c.showTargetHtml = [this](const std::string &html) { SetColouredHtml(dl.RichEditpageHTML, html); };
    c.reportPageNotObtained = [this] { dl.MemoDownloadText->setPlainText(QStringLiteral("取得できませんでした")); };
    c.browseOnFavouritesPage = [this](const std::string &url) {
        if (favBrowsePage) favBrowsePage->NavNewspaper(url);
    };
    c.moveToFavouritesPage = [this](const std::string &url) {
        fav.edFavUrl->setEditText(fromSjis(url));
        frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab13FavariteBrowse);
        fav.PageControlBrowseLeft->setCurrentWidget(fav.PageControlFavBrowseLeftTab01Browse);
        if (favBrowsePage) favBrowsePage->sbFavNavClick();
    };
    return c;
}

void TAMainForm::createNetSearchPages()
{
    netSearchPage = new NetSearchPage(net, netSearchContext(), this);
    netSearchButtons = new NetSearchButtons(net, *netSearchPage, netSearchContext(), this);
    // The WebGUI page's exit button sits in the window's frame; it closes as the search page's does.
    connect(frame.sbWebGUITopFrameExit, &QAbstractButton::clicked, this, [this] { menu.MenuFileClose->trigger(); });
}
