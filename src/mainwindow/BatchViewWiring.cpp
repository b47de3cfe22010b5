// The batch viewer: made when its tab is first shown or something first asks for it; what it
// reaches of the window (the shared state, the message box) in its context, and what it tells,
// each event connected to its receivers.
#include "batchview/BatchViewPage.h"
#include "mainwindow/FormHelpers.h"
#include "webgui/WebGuiPage.h"
#include "mainwindow/TAMainForm.h"
#include "download/pages/DownloadPage.h"
#include "netsearch/NetSearchPage.h"
#include "platform/QtSjis.h"
#include <QSpinBox>

void TAMainForm::createBatchViewPage()
{
    batchViewPage_ = new BatchViewPage(frame.PageControlMainTopTab07BatchPageView, batchViewContext(), this);
    BuildWhenFirstShown(frame.PageControlMainTopTab07BatchPageView, [this] { batchViewPage_->build(); });
    BatchViewPage *page = batchViewPage_;

    // Its controls made: its browser gets the set-up every pane of the window got, and its
    // number fields the window's one key filter.
    connect(page, &BatchViewPage::made, this, [this] {
        batchViewPage_->browser()->Navigate(QStringLiteral("about:blank"));
        for (QSpinBox *s : batchViewPage_->numberFields()) CommonkeyPress(s);
    });

    // A browser of the page made: it ends the refused-window notice when it starts a page.
    connect(page, &BatchViewPage::browserMade, this, [this](TWebbrowser *wb) { watchPageOpens(wb); });

    // "終了": the window closes.
    connect(page, &BatchViewPage::closeRequested, this, &QWidget::close);

    // An index page opening: the editor edits it, and the window shows the page tall.
    connect(page, &BatchViewPage::indexPageOpening, this, [this](const QString &url) {
        webGuiPage().takeUrl(url); // the page handed to the editor is the one it edits
        MainScreen();
        setPanelMainTopHeight(800);
        // The net-search page's option rows are its own: opening an index page leaves them
        // as they are (cut to two rows, they stayed so until a restart).
        netSearchPage().setLeftWidth(state_.GSearchLeftWidth);
    });

    // A local page opened here: the WebGUI page opens it in the background when it exists...
    connect(page, &BatchViewPage::localPageOpening, this,
            [this](const std::string &path) { webGuiPage().openFile(path); });
    // ...and takes it as its document (its file and name), whether it opened it or not.
    connect(page, &BatchViewPage::localPageOpened, this,
            [this](const std::string &path) { webGuiPage().takeHandedFile(path); });

    // A batch's end: the WebGUI page's link list takes up from its last link.
    connect(page, &BatchViewPage::batchEnded, this, [this](int index) { webGuiPage().setLinkViewIndex(index); });

    // A link chosen from the list: the download page's repair tools start from it.
    connect(page, &BatchViewPage::linkChosen, this, [this](const QString &url) {
        downloadPage().takeNotObtainedUrl(url); // its repair tools start from the missing page
    });

    // A link shown: it becomes the page the download and editing pages work on.
    connect(page, &BatchViewPage::linkShown, this, [this](const QString &url) {
        WebGuiPage &webGui = webGuiPage();
        downloadPage().takeUrl(url, DownloadPageBox | DownloadLinkBox | DownloadBatchBox); // download it, alone or in a batch
        webGui.takeUrl(url);                                                         // edit it
        SetMainBaseDir(*this, toSjis(downloadPage().pageUrl()));
        downloadPage().forgetSavedPage(); // the saved page was another page's
    });

    // A batch's end with pages still loading: the window names them.
    connect(page, &BatchViewPage::pagesLeftLoading, this, [this](const BatchPagesLeft &left) { ReportBatchPagesLeftLoading(*this, left); });

    // A tab's page asked for in the desktop's browser.
    connect(page, &BatchViewPage::desktopBrowserAsked, this, [this](const std::string &url) { OpenInDesktopBrowser(this, url); });
}

BatchViewContext TAMainForm::batchViewContext()
{
    BatchViewContext c;
    c.state = &state_;
    c.window = this;
    c.message = [this](const QString &text) { ShowMessageBox(this, text); };
    c.dataFolder = [this] { return settingsFolder(pathFromSjis(state_.GProgramFolder)); };
    return c;
}
