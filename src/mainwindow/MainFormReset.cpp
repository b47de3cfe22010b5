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

    // A page not made yet starts at these values when it is.
    if (webGuiPage_) webGuiPage_->initialize();
    if (downloadPage_) downloadPage_->initialize();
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
    if (webGuiPage_) webGuiPage_->fileReset();
    if (downloadPage_) downloadPage_->fileReset();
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
    // The initial state differs from a page's start (and a page not made may hold what the
    // settings file gave it): both pages are made to return to it.
    downloadPage().releaseReset();
    webGuiPage().releaseReset();
    menu.MenuViewStdTopHeight->setChecked(false);
    ipToolsPage_->ReleaseInitialize();


    netSearchPage().releaseReset();
    batchViewPage_->ReleaseInitialize();
    setPanelMainTopHeight(standardTopHeight());
}

void TAMainForm::ListboxInitialize()
{
    // A page made later sets its own when it is made.
    const int unit = listTabUnit();
    if (webGuiPage_) webGuiPage_->setListTabStops(unit);
    netSearchPage().setListTabStops(unit);
    if (downloadPage_) downloadPage_->setListTabStops(unit);
}

void TAMainForm::ListBoxAllClear()
{
    if (webGuiPage_) webGuiPage_->clearLists();
    for (SharedList l : {SharedList::GJsDownloadLog, SharedList::GCssUrlList, SharedList::GCssImportLines,
                         SharedList::GAdjustCssFiles})
        state_.list(l).clear();
    if (downloadPage_) downloadPage_->clearLists();
    StatusBar1->clearPanels();
}

void TAMainForm::LocalListTextAllClear()
{
    if (webGuiPage_) webGuiPage_->clearLocalLists();
}
