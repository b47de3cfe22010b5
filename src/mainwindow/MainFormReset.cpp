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
#include <QTextBlockFormat>
#include <QTextDocument>
#include <QTextCursor>

void TAMainForm::Initialize()
{
    frame.PageControlMainBody->hide();
    state_.InitializeGlobals();

    for (TRadioGroup *g :
         {gui.RadioGroupGULocalFileICharCode,
          gui.RadioGroupRemoveIndentComment, gui.RadioGroupGUIHTMLOption, gui.RadioGroupTDIndentation,
          gui.RadioGroupIndentImgAlt,
          gui.RadioGroupHTMLNodePosition,
          gui.RadioGroupEmptyElement,
          gui.RadioGroupWebGUICSS, gui.RadioGroupWebGUIJAVA,
          gui.RadioGroupAdjustHTMLTree, gui.RadioGroupPageControlGUIRightTopEntireSrc,
          gui.RadioGroupCommntBar})
        g->setItemIndex(0);
    downloadPage_->initialize();
    // A page not made yet starts at these values when it is.
    if (codeConvertPage_) codeConvertPage_->reset();
    if (webCodePage_) webCodePage_->reset();
    netSearchPage().reset();
    if (conviPage_) conviPage_->reset();
    if (favBrowsePage_) favBrowsePage_->reset();
    favSettings_.Base.clear();
    favSettings_.Target.clear();

    gui.SpinEditGUIGUIdMaxlen->setValue(100);

    gui.LabelPanelPageControlMainBodyDHTMLTop->clear();

    FileReset();
}

void TAMainForm::FileReset()
{
    state_.FileResetGlobals();
    gui.RadioGroupRemoveIndentComment->setItemIndex(0);
    downloadPage_->fileReset();
    batchViewPage_->FileReset();
    netSearchPage().fileReset();
    gui.RichEditPageControlGUIRightTab01HTMLSrcRightTab01All->clear();
    for (TLabel *l : {gui.LabelGUICSS, gui.LabelGUISelectedCSS, gui.LabelGUISelectedJAVA, gui.LabelGUIJAVA,
                      gui.LabelGUICSSLineColumn})
        l->clear();
    ipToolsPage_->FileReset();
    gui.ListBoxGUITDSrcLine->clear();
}

void TAMainForm::ReleaseInitialize()
{
    state_.GProjectFile.clear();
    state_.GGlobalFile.clear();
    state_.GDefaultFolder.clear();
    state_.GSaveDefaultFolder.clear();
    state_.GWebRoot.clear();
    downloadPage_->releaseReset();
    for (QLineEdit *e :
         {static_cast<QLineEdit *>(gui.BtnEditDownloadLocalFile), gui.EditSearcGUISrcKeyWord,
          gui.EditGUISearchWord, gui.EditGUIReplaceWord, gui.EditSearcGUIOrgSrcKeyWord,
          gui.EditPageControllGUIRightTab02AllHTMLSrcTab04Afterrc, gui.EditIndentListSearch})
        e->clear();
    gui.ComboBoxGUIEditorURL->setEditText(QString());
    menu.MenuViewStdTopHeight->setChecked(false);
    ipToolsPage_->ReleaseInitialize();


    netSearchPage().releaseReset();
    batchViewPage_->ReleaseInitialize();
    setPanelMainTopHeight(downloadPage_->standardTopHeight());
    gui.PanelPageControlMainBodyDHTMLTop->setFixedHeight(145);
}

void TAMainForm::ListboxInitialize()
{
    const struct {
        TListBox *box;
        QVector<int> stops;
        int extent;
    } rows[] = {
        {gui.ListBoxGUITDResultLine, {}, 900},
        {gui.ListBoxGUITDSrcLine, {1, 50, 0}, 900},
        {gui.ListBoxGUICSSColorList, {1, 100, 300}, 900},
    };
    // Dialog units to pixels: a quarter of the average character width per unit.
    const int unit = std::max(1, fontMetrics().averageCharWidth() / 4);
    for (const auto &r : rows) {
        QVector<int> px;
        for (int s : r.stops)
            if (s > 1) px << s * unit;
        r.box->setTabStops(px);
        r.box->setHorizontalExtent(r.extent);
    }
    netSearchPage().setListTabStops(unit);
    downloadPage_->setListTabStops(unit);
}

void TAMainForm::ListBoxAllClear()
{
    for (TListBox *b :
         {gui.ListBoxGUICSS, gui.ListBoxGUICSSAll, gui.ListBoxGUICSSColorList,
          gui.ListBoxWebGUILeftTab05CSSTab02Sector, gui.ListBoxWebGUILeftTab05CSSTab03Search, gui.ListBoxGUICSSFile,
          gui.ListBoxJAVASearch})
        if (b->count() > 0) b->clear(); // an empty list's clear still resets its model and view
    // An empty memo without history is left alone: its clear builds a fresh document.
    const auto blank = [](const TMemo *m) {
        const QTextDocument *d = m->document();
        return d->isEmpty() && !d->isUndoAvailable() && !d->isRedoAvailable();
    };
    for (SharedList l : {SharedList::GJsDownloadLog, SharedList::GCssUrlList, SharedList::GCssImportLines,
                         SharedList::GAdjustCssFiles})
        state_.list(l).clear();
    for (TMemo *m : std::initializer_list<TMemo *>{gui.MemoGUICSS, gui.MemoGUICSSIndiv, gui.MemoGUICSSInner, gui.MemoGUIJAVA, gui.MemoGUIJJavaIndiv,
                     gui.MemoGUIJJavaIndivInner})
        if (!blank(m)) m->clear();
    gui.RichEditPageControlGUIRightTab01HTMLSrcRightTab01All->clear();
    downloadPage_->clearLists();
    StatusBar1->clearPanels();
}

void TAMainForm::LocalListTextAllClear()
{
    gui.ListBoxGUICSS->clear();
    gui.ListBoxGUICSSAll->clear();
    gui.ListBoxGUIJAVA->clear();
    gui.MemoGUICSS->clear();
    gui.LabelGUICSS->clear();
    gui.LabelGUIJAVA->clear();
}
