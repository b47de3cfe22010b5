// The WebGUI page's analysis sub-tabs (source, head, body, style sheets, scripts, links,
// images), each built on its first visit, and the source and body sub-tabs' buttons.
#include "webgui/WebGuiPage.h"

#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/BrowserWaits.h"
#include "platform/Controls.h"
#include "platform/QtSjis.h"
#include "platform/RichEditTools.h"
#include "platform/TWebbrowser.h"
#include "state/AppState.h"
#include "base/FileUtils.h"
#include "html/HtmlRewrite.h"
#include "encoding/JCode.h"
#include "base/StrUtils.h"
#include "base/StringList.h"
#include "encoding/TextConverter.h"
#include "net/WebFetch.h"
#include "html/reindent/HtmlReindent.h"
#include "webgui/WebGuiEditorIo.h"
#include "webgui/WebGuiPageInternal.h"
#include "webgui/WebGuiText.h"

#include <QApplication>
#include <QClipboard>
#include <QTabWidget>
#include <QTimer>

using namespace webgui_page;

namespace {
// A text the editor gives for a sub-tab; its "BUSY" and "ERROR" show as nothing.
QString partText(const QString &Text)
{
    // These two answers stand in the editor's reply where a part would be. Either one is dropped,
    // so the pane shows empty rather than the word.
    return Text == QLatin1String("BUSY") || Text == QLatin1String("ERROR") ? QString() : Text;
}
}  // namespace

// --- sub-tabs -------------------------------------------------------------------------------

void WebGuiPage::PageControlWebGUITopChange()
{
    // With the inhibit box checked, no sub-tab is built and the panel keeps its height.
    if (c_.CheckBoxInhibitGetSource->isChecked()) return;
    QWidget *page = c_.PageControlWebGUITop->currentWidget();
    // The main sub-tab gets a 90-pixel panel and the search list in front. Every other sub-tab
    // sets 600 before anything else.
    if (page == c_.PageControlWebGUITopTab01Main) {
        setPanelHeight(90);
        c_.PageControlGUIRightTab02AllHTMLSrcRight->setCurrentWidget(c_.PageControllGUIRightTab02AllHTMLSrcTab02SearchList);
        return;
    }
    setPanelHeight(600);
    // The page is not there yet: a sub-tab built now would stay empty after the open.
    if (opening_ || pageComing_ > 0) {
        subTabAfterOpen_ = true;
        return;
    }
    const std::string source = currentSource();
    if (page == c_.PageControlWebGUITopTab02HTMLSrc) {
        // Once a sub-tab's Built flag is set, later visits return here without rebuilding.
        if (GHtmlSrcTabBuilt) return;
        // A script's or sheet's charset names that file's encoding, which no save changes.
        std::string src = RenameCharsetDecls(RestructureHead(source), "Shift_JIS");
        if (PosText("</html", src) == 0) src += "\r\n</html>";
        src = HtmlSourceTabText(src);
        showColoured(c_.MemoHTMLSrc, src);
        // When the coloured text comes out empty, MemoHTMLOrg is shown instead.
        if (c_.MemoHTMLSrc->text().empty()) c_.MemoHTMLSrc->setText(MemoHTMLOrg);
        // The whole-source panes are filled only while the main one is empty, so text already
        // there is not replaced.
        if (c_.RichEditPageControlGUIRightEntireSrc->text().empty()) {
            showWholeSource(src, true);
            showColoured(c_.RichEditPageControlGUIRightAltEntireSrc, src);
        }
        GHtmlSrcTabBuilt = true;
    } else if (page == c_.PageControlWebGUITopTab03Head) {
        if (GHeadTabBuilt) return;
        showColoured(c_.Memohead, RenameCharsetDecls(HeadOfPage(source), "Shift_JIS"));
        GHeadTabBuilt = true;
    } else if (page == c_.PageControlWebGUITopTab04Body) {
        if (GBodyTabBuilt) return;
        showAnchors();
        std::string body = BodyWithoutScriptsStylesComments(BodyOfPage(source));
        // Triple line breaks become one, then double ones; "a\r\n\r\n\r\n\r\nb" becomes
        // "a\r\n\r\nb", then "a\r\nb".
        body = ReplaceAll(ReplaceAll(body, "\r\n\r\n\r\n", "\r\n"), "\r\n\r\n", "\r\n");
        showColoured(c_.MemoBody, body);
        GBodyTabBuilt = true;
    } else if (page == c_.PageControlWebGUITopTab05CSS) {
        // The file chosen on the page before is not this page's.
        c_.EditGUISelectedCSS->clear();
        c_.PageControlWebGUITopTab05CSSRight->setCurrentWidget(c_.PageControlWebGUITopTab05CSSRightTab01AllText);
        if (GCssTabBuilt) return;
        // The panel stands at 400 while the sheets are read and goes back to 600 after.
        setPanelHeight(400);
        TProfDHTMLEdit2 *ed = st().GActiveEditor;
        // Only a local document's file name is shown in the label.
        if (ed && !ed->IsHttpDocument()) c_.LabelGUICSS->setText(QStringLiteral("【 ") + ed->GetDocumentFileName() + QStringLiteral(" 】"));
        if (ed && ed->TryGetDocument()) {
            CSSFromDOM(c_.ListBoxGUICSS);
            c_.MemoGUICSSInner->setWideText(partText(ed->ExtractStyleBlocks()).toLower());
        }
        setPanelHeight(600);
        GCssTabBuilt = true;
    } else if (page == c_.PageControlWebGUITopTab06JAVA) {
        c_.EditlGUISelectedJAVA->clear();
        c_.PageControlGUIJAVA->setCurrentWidget(c_.PageControlGUIJAVATab01JavaAll);
        if (GJavaTabBuilt) return;
        setPanelHeight(400);
        TProfDHTMLEdit2 *ed = st().GActiveEditor;
        const QString doc = ed ? ed->GetDocumentFileName() : q(st().GGUIFile);
        c_.LabelGUIJAVA->setText(QStringLiteral("【 ") + doc + QStringLiteral(" 】"));
        // For a local page, the flag is cleared and then read right after the emit. Unless a
        // handler set it meanwhile, the parts were not read. The list is then emptied and Built
        // stays false, so the next visit tries again.
        if (!(ed && ed->IsHttpDocument())) {
            // A local page whose parts cannot be read leaves the sub-tab to be tried again.
            pagePartsRead_ = false;
            emit pagePartsAsked(toSjis(doc));
            if (!pagePartsRead_) {
                c_.ListBoxGUIJAVA->clear();
                setPanelHeight(600);
                return;
            }
        }
        StringList files;
        if (ed) ed->GetScriptFileList(files);
        c_.ListBoxGUIJAVA->setLines(linesOf(files));
        c_.MemoGUIJJavaIndivInner->setWideText(ed ? partText(ed->ExtractScriptBlocks()) : QString());
        setPanelHeight(600);
        GJavaTabBuilt = true;
    } else if (page == c_.PageControlWebGUITopTab08Ahref) {
        if (GLinkTabBuilt) return;
        StringList list(true); // ascending, each address once
        c_.ListBoxLinkList->clear();
        if (TProfDHTMLEdit2 *ed = st().GActiveEditor) {
            StringList links;
            ed->GetLinkList(&links);
            for (int i = 0; i < links.count(); ++i) list.add(links[i]);
        }
        c_.ListBoxLinkList->setLines(linesOf(list));
        // The end spin takes the last index: 12 links give 11, and none gives -1.
        c_.SpinEditLinkEnd->setValue(c_.ListBoxLinkList->count() - 1);
        StatusbarHomeURL();
        GLinkTabBuilt = true;
    } else if (page == c_.PageControlWebGUITopTab10ImageList) {
        if (GImageTabBuilt) return;
        StringList list(true); // ascending, each address once
        c_.ListBoxImageList->clear();
        c_.ListBoxBackGroundList->clear();
        if (TProfDHTMLEdit2 *ed = st().GActiveEditor) {
            StringList images;
            ed->GetImageList(&images);
            // Background images join the image-tag list, and the ascending list keeps each address
            // once.
            ed->GetBackgroundImageList(toSjis(ed->GetDocumentFileName()), true, images);
            for (int i = 0; i < images.count(); ++i) list.add(images[i]);
        }
        c_.ListBoxImageList->setLines(linesOf(list));
        c_.SpinEditImageEnd->setValue(c_.ListBoxImageList->count() - 1);
        StatusbarHomeURL();
        GImageTabBuilt = true;
    }
}

void WebGuiPage::subTabWhenPageCame()
{
    if (!subTabAfterOpen_) return;
    // The timer runs after the current events. The flags are checked again because another open
    // may have begun, and the flag is cleared before the rebuild so a still-busy page can set it
    // once more.
    QTimer::singleShot(0, this, [this] {
        if (!subTabAfterOpen_ || opening_ || pageComing_ > 0) return;
        subTabAfterOpen_ = false;
        PageControlWebGUITopChange();
    });
}

// The CSS and JAVA sub-tabs name the page opened from its open on, not from their first visit.
void WebGuiPage::namePageInLabels(const QString &Page)
{
    const QString caption = QStringLiteral("【 ") + Page + QStringLiteral(" 】");
    c_.LabelGUICSS->setText(caption);
    c_.LabelGUIJAVA->setText(caption);
}

void WebGuiPage::showAnchors()
{
    StringList anchors;
    TProfDHTMLEdit2 *ed = st().GActiveEditor;
    // No editor, or a failed GetAnchorList, leaves the list empty.
    c_.ListBoxAnchor->setLines(ed && ed->GetAnchorList(anchors) ? linesOf(anchors) : QStringList());
}

int WebGuiPage::CSSFromDOM(TListBox *List)
{
    TProfDHTMLEdit2 *ed = st().GActiveEditor;
    // With no list, editor or document, the list stays as it is and its count (0 without a list)
    // is returned. Otherwise each sheet link is listed with its backslashes turned to slashes.
    if (!List || !ed || !ed->TryGetDocument()) return List ? List->count() : 0;
    List->clear();
    for (QString h : sheetLinks()) List->addItem(h.replace(QLatin1Char('\\'), QLatin1Char('/')));
    return List->count();
}

// --- the source and body sub-tabs' buttons -------------------------------------------------------

void WebGuiPage::btnGUIReloadClick()
{
    AppState &s = st();
    TProfDHTMLEdit2 *ed = s.GActiveEditor;
    // Only an HTTP document reloads. The memo is cleared first, so each later return still leaves
    // it empty.
    if (!ed || !ed->IsHttpDocument()) return;
    c_.MemoHTMLSrc->clear();
    // The raw HTML must be present and, lowered, hold GHtmlOpen; the URL box must not be empty.
    if (c_.ComboBoxGUIEditorURL->currentText().isEmpty() || s.GGUIRawHtml.empty() ||
        LowerCase(s.GGUIRawHtml).find(s.GHtmlOpen) == std::string::npos)
        return;
    c_.SearchKeyWord->clear();
    const std::string &raw = s.GGUIRawHtml;
    std::string text;
    // Case 1 converts from EUC. Case 2 converts from UTF-8 and falls back to the raw bytes if that
    // throws. Case 3 keeps the raw bytes. Any other value goes through ConvertTextToSjis.
    switch (webCharCode_) {
    case 1: text = EucToSjisB(raw); break;
    case 2:
        try {
            text = Utf8ToAnsi(raw);
        } catch (...) {
            text = raw;
        }
        break;
    case 3: text = raw; break;
    default: text = ConvertTextToSjis(raw, 0); break;
    }
    c_.MemoHTMLSrc->setText(NormalizeLineBreaks(text));
}

void WebGuiPage::btnPageControlWebGUITopTab02MakeColorClick() { ColorHTMLRichEdit(c_.MemoHTMLSrc); }

void WebGuiPage::btnPageControlWebGUITopTab02MakeBlackClick() { PlainRichEdit(c_.MemoHTMLSrc); }

void WebGuiPage::btnPageControlWebGUITopTab02COPY2ClipboardClick()
{
    QGuiApplication::clipboard()->setText(q(c_.MemoHTMLSrc->text()));
}

void WebGuiPage::btnReMakeBodyColorClick()
{
    AppState &s = st();
    // The body is rebuilt plain and without the blank-line squeeze of the first build. Built is
    // set so the next visit keeps this text.
    if (s.GGUIRawHtml.empty()) return;
    c_.EditBodySearch->clear();
    showAnchors();
    const std::string body = BodyWithoutScriptsStylesComments(BodyOfPage(currentSource()));
    SetRichText(c_.MemoBody, q(body));
    setPanelHeight(600);
    GBodyTabBuilt = true;
}
