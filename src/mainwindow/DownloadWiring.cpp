// What the download page reaches of the window: the shared state, the controls of the frame
// it turns to, the WebGUI page's options, the window's resets and messages and the hidden
// editor; and what it tells, each event connected to its receivers.
#include "download/pages/DownloadPage.h"
#include "htmledit/TProfDHTMLEdit2.h"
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
    c.webGui.nodePosition = [this] { return webGuiPage().nodePosition(); };
    c.webGui.emptyElement = [this] { return webGuiPage().emptyElement(); };
    c.webGui.describeNodePosition = [this](const QString &Title, const QStringList &Choices) {
        webGuiPage().describeNodePosition(Title, Choices);
    };
    c.webGui.describeEmptyElement = [this](const QString &Title, const QStringList &Choices) {
        webGuiPage().describeEmptyElement(Title, Choices);
    };
    c.targetBrowser = [this] { return netSearchPage().targetBrowser(); };

    c.ListBoxAllClear = [this] { ListBoxAllClear(); };
    c.FileReset = [this] { FileReset(); };
    c.BrowserStop = [this] { BrowserStop(); };
    c.setPanelMainTopHeight = [this](int h) { setPanelMainTopHeight(h); };
    c.panelMainTopHeight = [this] { return panelMainTopHeight(); };
    c.setWindowTitle = [this](const QString &t) { setWindowTitle(t); };

    c.message = [this](const QString &t) { ShowMessageBox(this, t); };
    c.folderNotExists = [](const std::string &Path, const std::string &Mark, int Id) {
        std::string text;
        MsgFolderNotExists(Path, Mark, 0, Id, text);
    };
    c.openInDesktopBrowser = [this](const std::string &Url) { return OpenInDesktopBrowser(this, Url); };
    c.saveSettings = [this] { SaveIniSettingsReported(*this, state_.GSettingsFile); };
    // Turning the event loop for each step (as the synchronous pages do) repainted the window
    // hundreds of times a run and let the run's end overtake its last list changes.
    c.processState = [this](const std::string &State) { ShowProcessState(*this, State); };

    c.tempEditorSource = [this](const QString &Url, QString &Source) {
        TProfDHTMLEdit2 *ed = state_.GTempEditor;
        if (!ed) return false;
        if (!Url.isEmpty()) ed->LoadURL(Url);
        Source = ed->GetSource();
        return true;
    };
    return c;
}

void TAMainForm::wireDownloadPage()
{
    DownloadPage *page = downloadPage_;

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
}
