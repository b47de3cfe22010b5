// What the download pages reach of the window: the shared state, the controls of the frame
// they turn to, the other pages' verbs, the window's resets and messages, the source viewer,
// the hidden editor and the WebGUI page's opens.
#include "download/pages/DownloadPageContext.h"
#include "htmledit/TProfDHTMLEdit2.h"
#include "mainwindow/BrowserWindows.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/PageVerbs.h"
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
    c.webGui.nodePosition = [this] { return pageVerbs(*this).webGui.nodePosition(); };
    c.webGui.emptyElement = [this] { return pageVerbs(*this).webGui.emptyElement(); };
    c.webGui.describeNodePosition = [this](const QString &Title, const QStringList &Choices) {
        pageVerbs(*this).webGui.describeNodePosition(Title, Choices);
    };
    c.webGui.describeEmptyElement = [this](const QString &Title, const QStringList &Choices) {
        pageVerbs(*this).webGui.describeEmptyElement(Title, Choices);
    };
    c.webGui.takeUrl = [this](const QString &Url) { pageVerbs(*this).webGui.takeUrl(Url); };
    c.webGui.browseFrameset = [this](const QString &Url) { pageVerbs(*this).webGui.browseFrameset(Url); };
    c.webGui.showFrameTab = [this] { pageVerbs(*this).webGui.showFrameTab(); };
    c.webGui.setEditAreaHeight = [this](int Height) { pageVerbs(*this).webGui.setEditAreaHeight(Height); };
    c.batchTakeUrl = [this](const QString &Url) { batchViewPage().takeUrl(Url); };
    c.targetBrowser = [this] { return netSearchPage().targetBrowser(); };

    c.ListBoxAllClear = [this] { ListBoxAllClear(); };
    c.FileReset = [this] { FileReset(); };
    c.StringListAllClear = [this] { StringListAllClear(); };
    c.BrowserStop = [this] { BrowserStop(); };
    c.setPanelMainTopHeight = [this](int h) { setPanelMainTopHeight(h); };
    c.panelMainTopHeight = [this] { return panelMainTopHeight(); };
    c.setWindowTitle = [this](const QString &t) { setWindowTitle(t); };
    c.appTitleCaption = [this](const std::string &Name) { AppTitleCaption(*this, Name, 0); };
    c.closeMainWindow = [this] { menu.MenuFileClose->trigger(); };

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

    c.handOnPage = [this](const QString &Page) { HandOnDownloadPage(*this, Page); };

    c.tempEditorSource = [this](const QString &Url, QString &Source) {
        TProfDHTMLEdit2 *ed = state_.GTempEditor;
        if (!ed) return false;
        if (!Url.isEmpty()) ed->LoadURL(Url);
        Source = ed->GetSource();
        return true;
    };
    c.showFormSource = [this](const std::string &Text) {
        // The program's one source viewer, made the first time any road asks for it.
        TFormSource *src = findChild<TFormSource *>(QString(), Qt::FindDirectChildrenOnly);
        if (!src) src = new TFormSource(this);
        src->RichEditSource->setText(Text);
        src->show();
        src->raise();
    };
    // Only the program's own windows are closed; other programs' windows are never touched.
    c.closeIE = [] { CloseIEWindows(ReadIEValue(QStringLiteral("Version"))); };

    c.clearWebGui = [this] { pageVerbs(*this).webGui.clearForDownload(); };
    c.openFramesetInWebGui = [this](const std::string &Url) { pageVerbs(*this).webGui.openFrameset(Url); };
    c.openFileInWebGui = [this](const std::string &File) { pageVerbs(*this).webGui.openFile(File); };
    c.showLocalFile = [this](const QString &File) { pageVerbs(*this).webGui.showLocalFile(File); };
    return c;
}
