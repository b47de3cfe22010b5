// What the download page reaches of the window: the shared state and the controls of the frame
// it turns to; and what it tells or asks, each event connected to its receivers.
#include "download/pages/DownloadPage.h"
#include "mainwindow/BrowserWindows.h"
#include "mainwindow/FormHelpers.h"
#include "webgui/WebGuiPage.h"
#include "mainwindow/Settings.h"
#include "mainwindow/SmallForms.h"
#include "mainwindow/TAMainForm.h"
#include "netsearch/NetSearchPage.h"
#include "batchview/BatchViewPage.h"

DownloadPageContext TAMainForm::downloadContext()
{
    DownloadPageContext c;
    c.state = &state_;
    c.window = this;
    c.menuBar = menuBar();
    c.StatusBar1 = StatusBar1;
    c.frame.PanelMainTop = frame.PanelMainTop;
    c.frame.PageControlMainTop = frame.PageControlMainTop;
    c.frame.PageControlMainBody = frame.PageControlMainBody;
    c.frame.PageControlMainTopTab01Main = frame.PageControlMainTopTab01Main;
    c.frame.PageControlMainTopTab06WebGUI = frame.PageControlMainTopTab06WebGUI;
    c.frame.PageControlMainBodyTab02PageInnerFile = frame.PageControlMainBodyTab02PageInnerFile;
    c.frame.PageControlMainBodyTab05DownloadText = frame.PageControlMainBodyTab05DownloadText;
    c.frame.PageControlMainBodyTab07DHTMLEditor = frame.PageControlMainBodyTab07DHTMLEditor;
    c.frame.PageControlMainBodyTab09CantObtained = frame.PageControlMainBodyTab09CantObtained;
    return c;
}

void TAMainForm::wireDownloadPage()
{
    DownloadPage *page = downloadPage_;

    // A run reads the WebGUI page's two options: they are handed to it as they stand.
    connect(page, &DownloadPage::webGuiOptionsAsked, this, [this] {
        WebGuiPage &w = webGuiPage();
        downloadPage().setWebGuiOptions(w.nodePosition(), w.emptyElement());
    });

    // The page took an address as its current page: the editor and the site lookup take it.
    connect(page, &DownloadPage::pageTaken, this, [this](const QString &Page) { HandOnDownloadPage(*this, Page); });

    // An address pasted as the page to download: the editor edits it and the viewer lists its links.
    connect(page, &DownloadPage::addressPasted, this, [this](const QString &Url) { webGuiPage().takeUrl(Url); });
    connect(page, &DownloadPage::addressPasted, batchViewPage_, [this](const QString &Url) { batchViewPage().takeUrl(Url); });

    // A whole-page download starts: the window's lists and the WebGUI page's tabs start empty
    // (a modified tab is kept, nothing asked).
    connect(page, &DownloadPage::downloadStarting, this, [this] {
        ListBoxAllClear();
        StringListAllClear();
        webGuiPage().clearForDownload();
    });

    // A page downloaded: the editor takes its address, and its local-file box the saved copy.
    connect(page, &DownloadPage::pageDownloaded, this, [this](const QString &Url, const QString &LocalFile) {
        WebGuiPage &w = webGuiPage();
        w.takeUrl(Url);
        w.showLocalFile(LocalFile);
    });

    // A page saved: the window's caption names it.
    connect(page, &DownloadPage::pageSavedAs, this, [this](const std::string &File) { AppTitleCaption(*this, File, 0); });

    // A frameset found: the WebGUI page shows it on its frameset tab.
    connect(page, &DownloadPage::framesetFound, this,
            [this](const QString &Url) { webGuiPage().browseFrameset(Url); });

    // A frameset's copy saved: the WebGUI page, tall, lists its frames.
    connect(page, &DownloadPage::framesetSaved, this, [this](const std::string &Url) {
        WebGuiPage &w = webGuiPage();
        w.showFrameTab();
        setPanelMainTopHeight(100);
        w.setEditAreaHeight(700);
        w.openFrameset(Url);
    });

    // A page saved again with its missing files, to be viewed: the WebGUI page opens it.
    connect(page, &DownloadPage::localPageShown, this,
            [this](const std::string &File) { webGuiPage().openFile(File); });

    // A saved page's source asked for: the program's one source viewer, made the first time
    // any road asks for it, shows it.
    connect(page, &DownloadPage::sourceAsked, this, [this](const std::string &Text) {
        TFormSource *src = findChild<TFormSource *>(QString(), Qt::FindDirectChildrenOnly);
        if (!src) src = new TFormSource(this);
        src->RichEditSource->setText(Text);
        src->show();
        src->raise();
    });

    // The program's browser windows asked to close: only its own; other programs' windows are
    // never touched.
    connect(page, &DownloadPage::browserWindowsCloseAsked, this, [] { CloseIEWindows(ReadIEValue(QStringLiteral("Version"))); });

    // "終了": the window closes.
    connect(page, &DownloadPage::closeRequested, this, [this] { menu.MenuFileClose->trigger(); });

    // A message for the user: the window's modal box, closed before the page goes on.
    connect(page, &DownloadPage::messageAsked, this, [this](const QString &Text) { ShowMessageBox(this, Text); });

    // A folder the user named is missing: the window's one message for it.
    connect(page, &DownloadPage::folderMissing, this, [](const std::string &Path, const std::string &Mark, int Id) {
        std::string text;
        MsgFolderNotExists(Path, Mark, 0, Id, text);
    });

    // An address for the desktop's browser: opened there, the user told when it cannot be.
    connect(page, &DownloadPage::desktopBrowserAsked, this, [this](const std::string &Url) { OpenInDesktopBrowser(this, Url); });

    // A new list run: the window's lists start empty.
    connect(page, &DownloadPage::listsClearAsked, this, &TAMainForm::ListBoxAllClear);

    // The folder's files read afresh: the window's current file is reset.
    connect(page, &DownloadPage::fileResetAsked, this, &TAMainForm::FileReset);

    // A stop: every pane of the window stops loading.
    connect(page, &DownloadPage::browsersStopAsked, this, &TAMainForm::BrowserStop);

    // The area above the panes takes the height asked for, or again the one last asked for.
    connect(page, &DownloadPage::topHeightAsked, this, &TAMainForm::setPanelMainTopHeight);
    connect(page, &DownloadPage::topHeightRenewAsked, this, [this] { setPanelMainTopHeight(panelMainTopHeight()); });

    // A new page begun: the window's caption says so.
    connect(page, &DownloadPage::captionAsked, this, &QWidget::setWindowTitle);

    // A save folder chosen: the settings file keeps it, a failure told to the user.
    connect(page, &DownloadPage::settingsSaveAsked, this, [this] { SaveIniSettingsReported(*this, state_.GSettingsFile); });

    // A run's step: panel 5 of the status bar. It is posted by the run and shown as it comes;
    // turning the event loop for each step repainted the window hundreds of times a run and let
    // the run's end overtake its last list changes.
    connect(page, &DownloadPage::processStepShown, this, [this](const std::string &Step) { ShowProcessState(*this, Step); });

    // The right pane's source asked for: the search page's pane in front is handed back.
    connect(page, &DownloadPage::targetSourceAsked, this,
            [this] { downloadPage().showTargetSource(netSearchPage().targetBrowser()); });
}
