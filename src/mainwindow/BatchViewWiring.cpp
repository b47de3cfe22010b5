// What the batch viewer reaches of the window: the shared state, the message box, the WebGUI
// page it hands local pages to and the other pages' verbs a chosen link calls.
#include "batchview/BatchViewPage.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/PageVerbs.h"
#include "mainwindow/TAMainForm.h"
#include "netsearch/NetSearchPage.h"
#include "platform/QtSjis.h"

BatchViewContext TAMainForm::batchViewContext()
{
    BatchViewContext c;
    c.state = &state_;
    c.window = this;
    c.message = [this](const QString &text) { ShowMessageBox(this, text); };
    c.closeMainWindow = [this] { close(); };
    c.watchPageOpens = [this](TWebbrowser *wb) { watchPageOpens(wb); };
    c.dataFolder = [this] { return settingsFolder(pathFromSjis(state_.GProgramFolder)); };
    c.showIndexLayout = [this] {
        MainScreen();
        setPanelMainTopHeight(800);
        // The net-search page's option rows are its own: opening an index page leaves them
        // as they are (cut to two rows, they stayed so until a restart).
        netSearchPage().setLeftWidth(state_.GSearchLeftWidth);
    };
    c.setGuiEditorUrl = [this](const QString &url) {
        pageVerbs(*this).webGui.takeUrl(url); // the page handed to the editor is the one it edits
    };
    c.openInWebGui = [this](const std::string &path) { pageVerbs(*this).webGui.openFile(path); };
    c.handFileToWebGui = [this](const std::string &path) { pageVerbs(*this).webGui.takeHandedFile(path); };
    c.setLinkViewIndex = [this](int index) { pageVerbs(*this).webGui.setLinkViewIndex(index); };
    c.setNotObtainedUrl = [this](const QString &url) {
        pageVerbs(*this).download.takeNotObtainedUrl(url); // its repair tools start from the missing page
    };
    c.showLinkElsewhere = [this](const QString &url) {
        // A link chosen in the viewer becomes the page the download and editing pages work on.
        PageVerbs v = pageVerbs(*this);
        v.download.takeUrl(url, DownloadPageBox | DownloadLinkBox | DownloadBatchBox); // download it, alone or in a batch
        v.webGui.takeUrl(url);                                                         // edit it
        SetMainBaseDir(*this, toSjis(v.download.pageUrl()));
        v.download.forgetSavedPage(); // the saved page was another page's
    };
    c.reportPagesLeftLoading = [this](const BatchPagesLeft &left) { ReportBatchPagesLeftLoading(*this, left); };
    c.openInDesktopBrowser = [this](const std::string &url) { OpenInDesktopBrowser(this, url); };
    return c;
}
