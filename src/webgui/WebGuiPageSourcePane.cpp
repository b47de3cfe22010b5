// The WebGUI page's whole-source pane and its tools: the local-folder check, word replacement,
// colour, wrap, and the right-hand source tabs.
#include "webgui/WebGuiPage.h"
#include "platform/OffWindowThread.h"

#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/Controls.h"
#include "platform/QtSjis.h"
#include "platform/RichEditTools.h"
#include "platform/TWebbrowser.h"
#include "state/AppState.h"
#include "base/FileUtils.h"
#include "html/HtmlFixups.h"
#include "html/HtmlNormalize.h"
#include "html/HtmlRewrite.h"
#include "encoding/JCode.h"
#include "base/StrUtils.h"
#include "base/StringList.h"
#include "encoding/TextConverter.h"
#include "net/UrlMap.h"
#include "html/reindent/HtmlReindent.h"
#include "webgui/WebGuiEditorIo.h"
#include "webgui/WebGuiPageInternal.h"
#include "webgui/WebGuiText.h"

#include <QApplication>
#include <QClipboard>
#include <QTabWidget>

#include <algorithm>

using namespace webgui_page;

// --- this machine's folders in the source --------------------------------------------------------

namespace {
// This machine's own paths in quoted attribute values and url(): a "file:" URL or an absolute
// path into a folder where users keep files (a site's root-relative "/img/a.gif" is none of
// them). A quote in the page's text ("/home/<span class=...>" in a manual) is no value.
bool insideTag(const std::string &text, std::size_t at)
{
    // The nearest '<' at or before the position must come after the nearest '>' before it, or no
    // '>' may come before it at all. In "<a href=\"/home/x\">", the quote at 8 finds '<' at 0 and
    // no '>', so it counts. In "<b>\"/home/", the '>' at 2 comes after the '<' at 0, so it does
    // not.
    const std::size_t open = text.rfind('<', at);
    if (open == std::string::npos) return false;
    const std::size_t close = text.rfind('>', at);
    return close == std::string::npos || close < open;
}

// Each hit is keyed by the position just after its opening quote or bracket. The sort at the end
// therefore gives the paths in the order the page holds them.
void listLocalPaths(const std::string &text, std::vector<std::string> &found)
{
    // The keys are matched in a lowered copy, so "FILE:" and "/Home/" count too. The path itself
    // is cut from the original text at the same positions and keeps its case.
    const std::string low = LowerCase(text);
    std::vector<std::pair<std::size_t, std::string>> hits;
    for (const char *open : {"\"", "'", "("}) {
        for (const char *kind : {"file:", "/home/", "/root/", "/tmp/", "/mnt/", "/media/"}) {
            const std::string key = std::string(open) + kind;
            for (std::size_t p = low.find(key); p != std::string::npos; p = low.find(key, p + 1)) {
                // A key opened by '(' counts only right after "url", as in url(/tmp/a.png); the p
                // >= 3 test keeps the compare inside the text. A quoted key counts only inside a
                // tag.
                if (*open == '(' ? !(p >= 3 && low.compare(p - 3, 3, "url") == 0) : !insideTag(low, p)) continue;
                const std::size_t b = p + 1;
                std::size_t e = b;
                while (e < text.size() && text[e] != '"' && text[e] != '\'' && text[e] != ')' && text[e] != '>' &&
                       text[e] != '<' && text[e] != '\r' && text[e] != '\n')
                    ++e;
                hits.emplace_back(b, text.substr(b, e - b));
            }
        }
    }
    std::sort(hits.begin(), hits.end());
    for (auto &h : hits) found.push_back(h.second);
}
}  // namespace

void WebGuiPage::CheckRemoveFolder(TRichEdit *RichEdit, std::string &Msg)
{
    // With no pane, the message and both local-folder views are only emptied.
    if (!RichEdit) {
        Msg.clear();
        c_.ListBoxRichEditPageControlGUIRightEntireLocalFolder->clear();
        c_.RichEditPageControlGUIRightEntireLocalFolder->clear();
        return;
    }
    checkRemoveFolderIn(RichEdit->text(), Msg);
}

void WebGuiPage::checkRemoveFolderIn(const std::string &text, std::string &Msg)
{
    // Everything is cleared first, so a check that finds nothing leaves nothing from an earlier
    // one.
    Msg.clear();
    c_.ListBoxRichEditPageControlGUIRightEntireLocalFolder->clear();
    c_.RichEditPageControlGUIRightEntireLocalFolder->clear();
    // A large page's scans run off the window's thread.
    struct Scan {
        std::string msg;
        std::vector<std::string> found;
    };
    // The text's size is handed over with the scan. Its Scan result comes back here before
    // anything touches the controls.
    Scan sc = platform::OffWindowThread(qsizetype(text.size()), [&] {
        Scan r;
        // "file:///" holds "e:/": a "file:" URL is not taken for a drive.
        r.msg = ::CheckRemoveFolder(ReplaceAllIgnoreCase(text, "file:", "file|"), r.found);
        // Here a page's own folder is written as a path or a "file:" URL rather than a drive.
        std::vector<std::string> local;
        listLocalPaths(text, local);
        // The drive check's message comes first. The tag check is asked only when the drive check
        // said nothing and a local path was found.
        if (r.msg.empty() && !local.empty()) r.msg = CheckLocalFolderInTags(text);
        // The list holds the drive check's finds first, then the local paths in page order.
        r.found.insert(r.found.end(), local.begin(), local.end());
        return r;
    });
    Msg = std::move(sc.msg);
    std::vector<std::string> &found = sc.found;
    // With nothing found, the tab in front stays. Otherwise the list is filled and the
    // local-folder tab is brought forward.
    if (found.empty()) return;
    QStringList items;
    for (const std::string &f : found) items << q(f);
    c_.ListBoxRichEditPageControlGUIRightEntireLocalFolder->addItems(items);
    c_.PageControlGUIRightTab02AllHTMLSrcRight->setCurrentWidget(c_.PageControllGUIRightTab02AllHTMLSrcTab05LocalFolder);
}

void WebGuiPage::btnGUILoclaFolderCheckClick()
{
    if (c_.RichEditPageControlGUIRightEntireSrc->text().empty()) return;
    std::string msg;
    CheckRemoveFolder(c_.RichEditPageControlGUIRightEntireSrc, msg);
    if (!msg.empty()) tell(q(msg));
}

void WebGuiPage::ListBoxRichEditPageControlGUIRightEntireLocalFolderClick()
{
    TListBoxItem item = c_.ListBoxRichEditPageControlGUIRightEntireLocalFolder->currentItem();
    // An empty list or item does nothing. Otherwise the item goes to both search boxes, so the
    // replace buttons take it as their word.
    if (!item || item->text().isEmpty()) return;
    c_.EditSearcGUISrcKeyWord->setText(item->text());
    c_.EditGUISearchWord->setText(item->text());
}

void WebGuiPage::btnEditRemoveFolderRemoveAllClick() { replaceWordIn(c_.RichEditPageControlGUIRightEntireSrc); }

void WebGuiPage::btnRichEditPageControlGUIRightEntireSrcAfterRemoveFolderClick()
{
    replaceWordIn(c_.RichEditPageControlGUIRightEntireSrcAfter);
}

// The search box's word replaced by the replacement box's in the pane, case ignored.
void WebGuiPage::replaceWordIn(TRichEdit *pane)
{
    const std::string text = pane->text();
    if (text.empty()) return;
    // Each box is trimmed before and after TrimWideSpaces. An empty search word leaves the pane
    // untouched, while an empty replacement deletes each match.
    auto cleaned = [](const QString &box) { return Trim(TrimWideSpaces(Trim(toSjis(box)))); };
    const std::string find = cleaned(c_.EditGUISearchWord->text());
    if (find.empty()) return;
    const std::string repl = cleaned(c_.EditGUIReplaceWord->text());
    const std::string replaced = ReplaceAllIgnoreCase(text, find, repl);
    // The colour check box decides whether the replaced text goes back coloured or plain.
    if (c_.CheckBoxPageControlGUIRightTopEitireSrc->isChecked())
        SetColouredHtml(pane, replaced);
    else
        SetRichText(pane, q(replaced));
}

// The clipboard text goes in as it is; replaceWordIn trims it when used.
void WebGuiPage::btnEditRemoveFolderPasteClick() { c_.EditGUISearchWord->setText(QGuiApplication::clipboard()->text()); }

void WebGuiPage::btnGUIReplaceWordPasteClick() { c_.EditGUIReplaceWord->setText(QGuiApplication::clipboard()->text()); }

void WebGuiPage::btnMakeGUIRTReloadClick()
{
    AppState &s = st();
    TProfDHTMLEdit2 *ed = s.GActiveEditor;
    // An HTTP document is not reloaded from disk, and an empty path box opens the file dialog
    // instead.
    if (ed && ed->IsHttpDocument()) return;
    const std::string box = Trim(pathToSjis(c_.BtnEditDownloadLocalFile->text()));
    if (box.empty()) {
        MenuFileOpenClick();
        return;
    }
    // A path naming no existing file empties GGUIFile and both the original and working panes.
    s.GGUIFile = FileExists(box) ? box : std::string();
    const std::string text = s.GGUIFile.empty() ? std::string() : LoadTextFile(s.GGUIFile);
    c_.RichEditPageControlGUIRightOrgEntireSrc->setText(text);
    c_.RichEditPageControlGUIRightEntireSrc->setText(text);
}

void WebGuiPage::btnMakeGUIRTColorClick()
{
    if (!c_.RichEditPageControlGUIRightEntireSrc->text().empty()) ColorHTMLRichEdit(c_.RichEditPageControlGUIRightEntireSrc);
}

void WebGuiPage::btnMakeGUIRTBlackClick()
{
    if (!c_.RichEditPageControlGUIRightEntireSrc->text().empty()) PlainRichEdit(c_.RichEditPageControlGUIRightEntireSrc);
}

void WebGuiPage::btnMakeGUIBuld2HTMLSrcClick()
{
    // The after-pane replaces the whole source only when both panes hold text.
    const std::string after = c_.RichEditPageControlGUIRightEntireSrcAfter->text();
    if (after.empty() || c_.RichEditPageControlGUIRightEntireSrc->text().empty()) return;
    c_.RichEditPageControlGUIRightEntireSrc->setText(after);
}

void WebGuiPage::btnPanelPageControlGUIRightTab02AllHTMLSrcTopWordWrapClick()
{
    // The stored setting is flipped first. The text is taken before the wrap mode changes and set
    // back after it, and colour is reapplied only when the colour box is on.
    bool &wrap = st().GGUIAllSrcWordWrap;
    wrap = !wrap;
    TRichEdit *pane = c_.RichEditPageControlGUIRightEntireSrc;
    const std::string text = pane->text();
    pane->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    pane->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pane->setText(text);
    if (c_.CheckBoxPageControlGUIRightTopEitireSrc->isChecked()) ColorHTMLRichEdit(pane);
}

void WebGuiPage::PageControlGUIRightTab03OrgHTMLSrcRightChange()
{
    // Each change of tab refills the body pane, coloured, from the editor's body read as
    // Shift_JIS.
    showColoured(c_.RichEditPageControlGUIRightBody, EditorSourceSjis(st().GActiveEditor, EditorPart::Body));
}
