// What the WebGUI page's tools tell or ask: the download page's address boxes and lists they
// fill, and the message box, each event connected to its receivers.
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "download/pages/DownloadPage.h"
#include "webgui/WebGuiPage.h"
#include "webgui/WebGuiToolPages.h"

void TAMainForm::wireWebGuiTools()
{
    WebGuiToolPages &tools = webGuiPage().tools();

    // A sheet's address: the download page's link box, where its source view and direct save
    // start from, takes it.
    connect(tools.sheets, &WebGuiSheetsPage::linkUrlSent, this,
            [this](const QString &Url) { downloadPage().takeUrl(Url, DownloadLinkBox); });

    // A local page's sheets found: the download page lists those obtained and their local names.
    connect(tools.sheets, &WebGuiSheetsPage::obtainedSheetsFound, this,
            [this](const QStringList &Lines) { downloadPage().addObtainedSheets(Lines); });
    connect(tools.sheets, &WebGuiSheetsPage::sheetLocalNamesFound, this,
            [this](const QStringList &Lines) { downloadPage().addSheetLocalNames(Lines); });

    // A frameset's frames sent: the download page's list of frames takes them.
    connect(tools.lists, &WebGuiListsPage::framesSent, this, [this](const QStringList &Urls) { downloadPage().addFrames(Urls); });

    // A frame fetched on " FrameSet ": the download page takes it as the page to download.
    connect(tools.lists, &WebGuiListsPage::pageUrlSent, this,
            [this](const QString &Url) { downloadPage().takeUrl(Url, DownloadPageBox); });

    // A message for the user: the window's modal box, closed before the tool goes on.
    connect(tools.search, &WebGuiSearchPage::messageAsked, this, [this](const QString &Text) { ShowMessageBox(this, Text); });
    connect(tools.sheets, &WebGuiSheetsPage::messageAsked, this, [this](const QString &Text) { ShowMessageBox(this, Text); });
}
