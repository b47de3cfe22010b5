// The WebGUI page's editor tabs: making, closing and switching them, and emptying the panes.
#include "webgui/WebGuiPage.h"

#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/Controls.h"
#include "platform/QtSjis.h"
#include "platform/RichEditTools.h"
#include "platform/TWebbrowser.h"
#include "state/AppState.h"
#include "base/FileUtils.h"
#include "html/HtmlRewrite.h"
#include "encoding/JCode.h"
#include "base/StringList.h"
#include "encoding/TextConverter.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include "webgui/WebGuiEditorIo.h"
#include "webgui/WebGuiEditorTabs.h"
#include "webgui/WebGuiPageInternal.h"
#include "webgui/WebGuiText.h"

#include <QMessageBox>
#include <QTabWidget>

using namespace webgui_page;

namespace {

// Dynamic property name that markTab writes on a tab sheet and isFreshTab reads back.
const char *const kFreshProperty = "vkFreshTab";

}  // namespace

// Keeps the flag on the sheet widget itself, so it lives and goes with the tab. A null tab is
// ignored, which lets newTab pass on whatever createCanvas returned.
void WebGuiPage::markTab(QWidget *tab, bool fresh)
{
    if (tab) tab->setProperty(kFreshProperty, fresh);
}

// A set flag counts only while the tab's editor stays clean. An edit makes the tab not fresh
// without the flag ever being cleared. A null tab is never fresh.
bool WebGuiPage::isFreshTab(QWidget *tab) const
{
    if (!tab) return false;
    const QVariant v = tab->property(kFreshProperty);
    // A tab made before the page knew it (the window's first editor) holds nothing yet.
    if (!v.isValid()) return !tabModified(tab);
    return v.toBool() && !tabModified(tab);
}

// A tab with no editor, or a null tab, is never modified. CloseTab and QuitAllowed then close or
// quit without asking about it.
bool WebGuiPage::tabModified(QWidget *tab)
{
    TProfDHTMLEdit2 *ed = editorOf(tab);
    return ed && ed->IsDirty();
}

// The sheet is the widget that holds the editor editorTabs_ builds, and editorOf later finds the
// editor under it again. Null when there is no editorTabs_ or it made no editor.
QWidget *WebGuiPage::createCanvas()
{
    TProfDHTMLEdit2 *ed = editorTabs_ ? editorTabs_->CreateCanvas(QString()) : nullptr;
    return ed ? ed->parentWidget() : nullptr;
}

// --- editor tabs ----------------------------------------------------------------------------

QWidget *WebGuiPage::newTab()
{
    // Either way the new sheet is marked fresh. Without editorTabs_ the label counts the tabs:
    // with two tabs already, the new one is labelled with 3.
    QTabWidget *tabs = c_.PageControlGUILeft;
    QWidget *sheet = nullptr;
    if (editorTabs_) {
        // A tab being made is not a switch by the user.
        const QSignalBlocker block(tabs);
        sheet = createCanvas();
    } else {
        sheet = new TTabSheet(tabs);
        tabs->addTab(sheet, QStringLiteral("新規[ %1 ]").arg(tabs->count() + 1));
    }
    markTab(sheet, true);
    return sheet;
}

// With NoAsk set, a modified current tab is never closed and no question is asked. The first fresh
// tab, or a newly made one, is brought forward with signals blocked, so PageControlGUILeftChange
// does not run, and GActiveEditor is set by hand. It returns true although nothing closed. Without
// NoAsk, any answer but Yes returns false and leaves every tab as it is.
bool WebGuiPage::CloseTab(int NoAsk)
{
    QTabWidget *tabs = c_.PageControlGUILeft;
    QWidget *tab = tabs->currentWidget();
    if (tabModified(tab)) {
        if (NoAsk) {
            // Nothing is discarded unasked: the changed page keeps its tab.
            QWidget *fresh = nullptr;
            // Scans in tab order and keeps the first fresh tab found.
            for (int i = 0; i < tabs->count() && !fresh; ++i)
                if (isFreshTab(tabs->widget(i))) fresh = tabs->widget(i);
            if (!fresh) fresh = newTab();
            if (fresh) {
                const QSignalBlocker block(tabs);
                tabs->setCurrentWidget(fresh);
                st().GActiveEditor = editorOf(fresh);
            }
            return true;
        }
        const QString text = QStringLiteral("「%1」は変更されています。閉じてよろしいですか？").arg(tabs->tabText(tabs->currentIndex()));
        if (dialogs.ask(tabs, text, false) != QMessageBox::Yes) return false;
    }
    // The last tab is reset instead of removed, so the page keeps one editor. Its title, tooltip,
    // file name and base URL are emptied and it is marked fresh again. With no tabs at all, only
    // the panes below are cleared.
    if (tabs->count() < 2) {
        if (tabs->count() == 1) {
            // A fresh tab holds an empty document already: emptying it again would wait for
            // its editor (seconds while the engine starts) before the caller's work can begin.
            const bool empty = isFreshTab(tabs->widget(0));
            tabs->setTabText(0, QStringLiteral("新規[ 1 ]"));
            tabs->setTabToolTip(0, QString());
            markTab(tabs->widget(0), true);
            if (TProfDHTMLEdit2 *ed = editorOf(tabs->widget(0))) {
                st().GActiveEditor = ed;
                ed->SetDocumentFileName(QString());
                ed->SetBaseURL(QString());
                // The document is emptied only when the tab was not fresh and the editor becomes
                // ready; SetDirty(false) runs even when it was not emptied.
                if (!empty && WaitEditorReady(ed)) ed->NewDocument();
                ed->SetDirty(false);
            }
        }
    } else {
        const QSignalBlocker block(tabs);
        // deleteLater frees the sheet from the event loop rather than inside this call.
        tabs->removeTab(tabs->indexOf(tab));
        tab->deleteLater();
        // The next tab's editor is the current one (the change handler is not run).
        if (TProfDHTMLEdit2 *ed = editorOf(tabs->currentWidget())) st().GActiveEditor = ed;
    }
    // Reached on every close and reset, but not on the NoAsk early return: the selection and
    // whole-source panes are emptied before tabClosed.
    for (TRichEdit *r : {c_.RichEditPageControlGUIRightSelectedSrc, c_.RichEditPageControlGUIRightEntireSrc,
                         c_.RichEditPageControlGUIRightAltEntireSrc, c_.RichEditRichEditPageControlGUIRightSelectedHtml})
        r->clear();
    emit tabClosed();
    return true;
}

// Stops at the first modified tab: it turns to that tab and asks for the page to be shown. The
// single answer then decides the quit, and later modified tabs are not asked about. Returns true
// when no tab is modified.
bool WebGuiPage::QuitAllowed()
{
    QTabWidget *tabs = c_.PageControlGUILeft;
    for (int i = 0; i < tabs->count(); ++i) {
        QWidget *tab = tabs->widget(i);
        if (!tabModified(tab)) continue;
        tabs->setCurrentIndex(i);
        emit showRequested();
        const QString text = QStringLiteral("「%1」は変更されています。終了してよろしいですか？").arg(tabs->tabText(i));
        return dialogs.ask(tabs, text, false) == QMessageBox::Yes;
    }
    return true;
}

// The last editor of a tab sheet.
TProfDHTMLEdit2 *WebGuiPage::editorOf(QWidget *tab)
{
    // findChildren searches every descendant; when a sheet holds several editors, the last one in
    // that list is taken.
    if (!tab) return nullptr;
    const auto eds = tab->findChildren<TProfDHTMLEdit2 *>();
    return eds.isEmpty() ? nullptr : eds.last();
}

// Runs when the user switches tabs. The new tab's editor becomes the active one and its file name,
// in Shift_JIS, becomes GGUIFile. An http address goes to the URL box, anything else to the
// local-file box.
void WebGuiPage::PageControlGUILeftChange()
{
    QTabWidget *tabs = c_.PageControlGUILeft;
    if (tabs->count() == 0) return;
    AppState &s = st();
    TProfDHTMLEdit2 *ed = editorOf(tabs->currentWidget());
    if (!ed) return;
    s.GActiveEditor = ed;
    s.GGUIFile = toSjis(ed->GetDocumentFileName());
    emit captionAsked(s.GGUIFile);
    if (IsHttpUrl(s.GGUIFile))
        c_.ComboBoxGUIEditorURL->setEditText(q(s.GGUIFile));
    else
        c_.BtnEditDownloadLocalFile->setText(qp(s.GGUIFile));
    // A switched-to editor is always put back into edit mode.
    ed->SetBrowseMode(false);
    SetRichText(c_.MemoHTMLSrc, q(EditorSourceSjis(ed)));
    // An editor with no source leaves MemoHTMLOrg in the memo instead of an empty pane.
    if (c_.MemoHTMLSrc->text().empty()) c_.MemoHTMLSrc->setText(MemoHTMLOrg);
    StatusbarHomeURL();
    GUIApptitle();
}

// Empties only the right-hand panes, the raw page text, the base href and the lists. Tabs and
// editors stay as they are; clearForDownload runs this after CloseTab(1).
void WebGuiPage::GUIAllClear()
{
    for (TRichEdit *r : {c_.RichEditPageControlGUIRightEntireSrc, c_.RichEditPageControlGUIRightAltEntireSrc,
                         c_.RichEditPageControlGUIRightEntireSrcBefore, c_.RichEditPageControlGUIRightEntireSrcAfter,
                         c_.RichEditPageControlGUIRightOrgEntireSrc,
                         c_.RichEditPageControlGUIRightEntireLocalFolder, c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab07CSS,
                         c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab08JAVA,
                         c_.RichEditPageControlGUIRightTab01HTMLSrcRightTab01All,
                         c_.RichEditRichEditPageControlGUIRightSelectedHtml})
        r->clear();
    st().GGUIRawHtml.clear();
    GGUIBaseHref.clear();
    for (TListBox *l : {c_.ListBoxGUISaveList, c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab02SearchList,
                        c_.ListBoxPageControllGUIOrgRightTab02AllHTMLSrcTab02SearchList,
                        c_.ListBoxRichEditPageControlGUIRightEntireLocalFolder, c_.ListBoxGUISaveFinal, c_.ListBoxHTMLSrc,
                        c_.ListBoxAnchor, c_.ListBoxBodySrc, c_.ListBoxFrameURL, c_.ListBoxLinkList,
                        c_.ListBoxBackGroundList, c_.ListBoxImageList, c_.ListBoxGUICSS, c_.ListBoxGUICSSAll,
                        c_.ListBoxGUIJAVA, c_.ListBoxGUIJAVAALll, c_.ListBoxGUITDResultLine})
        l->clear();
    c_.LabelGUISelectedCSS->clear();
    c_.LabelGUISelectedJAVA->clear();
}

void WebGuiPage::GUIEditorClearAll()
{
    // All the built flags are reset to false, so code that tests them sees those tabs as not yet
    // built.
    GHtmlSrcTabBuilt = GHeadTabBuilt = GBodyTabBuilt = GCssTabBuilt = GJavaTabBuilt = GLinkTabBuilt = GImageTabBuilt =
        false;
    GIndentSourcePrepared = false;
    for (TRichEdit *r : {c_.MemoHTMLSrc, c_.Memohead, c_.MemoBody, c_.RichEditFrame,
                         c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab07CSS,
                         c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab08JAVA,
                         c_.RichEditPageControlGUIRightTab01HTMLSrcRightTab01All})
        r->clear();
    for (TRichEdit *m : {c_.MemoGUICSS, c_.MemoGUICSSIndiv, c_.MemoGUICSSInner, c_.MemoGUIJAVA, c_.MemoGUIJJavaIndiv,
                         c_.MemoGUIJJavaIndivInner})
        m->clear();
    for (TListBox *l : {c_.ListBoxHTMLSrc, c_.ListBoxAnchor, c_.ListBoxJAVASearch, c_.ListBoxLinkList,
                        c_.ListBoxBackGroundList, c_.ListBoxImageList, c_.ListBoxFrameURL, c_.ListBoxGUITDSrcLine,
                        c_.ListBoxGUICSS, c_.ListBoxGUICSSColorList, c_.ListBoxWebGUILeftTab05CSSTab02Sector,
                        c_.ListBoxGUICSSFile, c_.ListBoxWebGUILeftTab05CSSTab03Search, c_.ListBoxGUIJAVA,
                        c_.ListBoxGUIJAVAALll, c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSTop,
                        c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSBottom,
                        c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab08JAVATopBottom})
        l->clear();
    // The panes beside the link and image lists show nothing of the page before.
    for (TEdit *e : {c_.EditGUILinkURL, c_.EditGUIImage, c_.EditGUISelectedCSS, c_.EditlGUISelectedJAVA})
        e->clear();
    // Both preview browsers drop the previous page's link and image.
    c_.WebBrowserLink->Navigate(QStringLiteral("about:blank"));
    c_.WebBrowserImageView->Navigate(QStringLiteral("about:blank"));
}

// The count is taken once, and each CloseTab closes the current tab or resets the last one. With 3
// tabs that is two removals and one reset. The first refusal stops the loop and returns false.
bool WebGuiPage::closeAllTabs()
{
    QTabWidget *tabs = c_.PageControlGUILeft;
    for (int n = tabs->count(); n > 0; --n)
        if (!CloseTab(0)) return false;
    return true;
}
