// The main window's reset routines: start values, current-file reset, return to the
// initial state, and the list-box set-up and clearing that the pages call.
#include "mainwindow/TAMainForm.h"
#include "batchview/BatchViewPage.h"
#include "download/pages/DownloadPage.h"
#include "nettools/CodeConvertPage.h"
#include "nettools/IpToolsPage.h"
#include "nettools/WebCodePage.h"
#include "netsearch/NetSearchPage.h"
#include "favbrowse/FavBrowsePage.h"
#include "mainwindow/ConviPage.h"
#include "webgui/WebGuiPage.h"
#include <QTextBlockFormat>
#include <QTextDocument>
#include <QTextCursor>

void TAMainForm::Initialize()
{
    frame.PageControlMainBody->hide();
    state_.InitializeGlobals();

    webGuiPage_->initialize();
    downloadPage_->initialize();
    // A page not made yet starts at these values when it is.
    if (codeConvertPage_) codeConvertPage_->reset();
    if (webCodePage_) webCodePage_->reset();
    netSearchPage().reset();
    if (conviPage_) conviPage_->reset();
    if (favBrowsePage_) favBrowsePage_->reset();
    favSettings_.Base.clear();
    favSettings_.Target.clear();

    FileReset();
}

void TAMainForm::FileReset()
{
    state_.FileResetGlobals();
    webGuiPage_->fileReset();
    downloadPage_->fileReset();
    batchViewPage_->FileReset();
    netSearchPage().fileReset();
    ipToolsPage_->FileReset();
}

void TAMainForm::ReleaseInitialize()
{
    state_.GProjectFile.clear();
    state_.GGlobalFile.clear();
    state_.GDefaultFolder.clear();
    state_.GSaveDefaultFolder.clear();
    state_.GWebRoot.clear();
    downloadPage_->releaseReset();
    webGuiPage_->releaseReset();
    menu.MenuViewStdTopHeight->setChecked(false);
    ipToolsPage_->ReleaseInitialize();


    netSearchPage().releaseReset();
    batchViewPage_->ReleaseInitialize();
    setPanelMainTopHeight(downloadPage_->standardTopHeight());
}

void TAMainForm::ListboxInitialize()
{
    // Dialog units to pixels: a quarter of the average character width per unit.
    const int unit = std::max(1, fontMetrics().averageCharWidth() / 4);
    webGuiPage_->setListTabStops(unit);
    netSearchPage().setListTabStops(unit);
    downloadPage_->setListTabStops(unit);
}

void TAMainForm::ListBoxAllClear()
{
    webGuiPage_->clearLists();
    for (SharedList l : {SharedList::GJsDownloadLog, SharedList::GCssUrlList, SharedList::GCssImportLines,
                         SharedList::GAdjustCssFiles})
        state_.list(l).clear();
    downloadPage_->clearLists();
    StatusBar1->clearPanels();
}

void TAMainForm::LocalListTextAllClear()
{
    webGuiPage_->clearLocalLists();
}
