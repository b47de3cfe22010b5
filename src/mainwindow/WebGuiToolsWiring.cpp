// What the WebGUI page's tools reach of the window: the shared state, the download page's verbs
// for its address boxes and lists, and the message box.
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "download/pages/DownloadPage.h"
#include "webgui/WebGuiTools.h"

WebGuiToolsContext TAMainForm::webGuiToolsContext()
{
    WebGuiToolsContext c;
    c.state = &state_;
    c.downloadTakeLinkUrl = [this](const QString &url) { downloadPage().takeUrl(url, DownloadLinkBox); };
    c.downloadTakePageUrl = [this](const QString &url) { downloadPage().takeUrl(url, DownloadPageBox); };
    c.addObtainedSheets = [this](const QStringList &lines) { downloadPage().addObtainedSheets(lines); };
    c.addSheetLocalNames = [this](const QStringList &lines) { downloadPage().addSheetLocalNames(lines); };
    c.addFrames = [this](const QStringList &urls) { downloadPage().addFrames(urls); };
    c.pageSheets = [this] { return downloadPage().pageSheets(); };
    c.setPageSheets = [this](const QStringList &sheets) { downloadPage().setPageSheets(sheets); };
    c.message = [this](const QString &text) { ShowMessageBox(this, text); };
    return c;
}
