// What the batch viewer reaches of the window: the shared state, the message box, the WebGUI
// page it hands local pages to and the download page's boxes a chosen link fills.
#include "batchview/BatchViewPage.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "platform/QtSjis.h"
#include "webgui/WebGuiPage.h"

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
        setSearchLeftWidth(*this, state_.GSearchLeftWidth);
    };
    c.setGuiEditorUrl = [this](const QString &url) { gui.ComboBoxGUIEditorURL->setEditText(url); };
    c.openInWebGui = [this](const std::string &path) {
        if (webGuiPage) webGuiPage->OpenFile(path);
    };
    c.setNotObtainedUrl = [this](const QString &url) { dl.EditCanNotObtainedSeverUrl->setText(url); };
    c.showLinkElsewhere = [this](const QString &url) {
        dl.ComboBoxUrl->setEditText(url);
        dl.ComboBoxURLDirect->setEditText(url);
        gui.ComboBoxGUIEditorURL->setEditText(url);
        dl.ComboBoxBatchDownloadURL->setEditText(url);
        SetMainBaseDir(*this, toSjis(dl.ComboBoxUrl->currentText()));
        dl.BtnEditHTMLPageSaveFolder->clear();
        dl.LabelDownloadedFile->clear();
    };
    c.reportPagesLeftLoading = [this](const BatchPagesLeft &left) { ReportBatchPagesLeftLoading(*this, left); };
    c.openInDesktopBrowser = [this](const std::string &url) { OpenInDesktopBrowser(this, url); };
    return c;
}
