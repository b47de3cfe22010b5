/*
 * Gathers the style sheets and scripts a WebGUI page refers to and joins them into text panes.
 * Each list click or join button turns a reference into a block through ComprehensiveListBoxGUICSS
 * or its script twin. These fetch the reference over HTTP or load it from disk, resolved against
 * the source that document() picks, convert it by the chosen charset item, and leave the converted
 * text in the shared GFileLines list. The busy_ flag, held by BusyScope, turns away a second
 * fetch-driven handler while one runs. Colour rows and further sheet references are pulled out of
 * the pane shown in the CSS tab control, and the sheet and script panes can be saved to files.
 */
#include "webgui/WebGuiSheetsPage.h"

#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/Controls.h"
#include "platform/QtSjis.h"
#include "state/AppState.h"
#include "base/FileUtils.h"
#include "html/HtmlRewrite.h"
#include "base/StrUtils.h"
#include "encoding/TextConverter.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include "webgui/SheetAggregation.h"
#include "webgui/WebGuiListsPage.h"
#include "webgui/WebGuiPage.h"
#include "webgui/WebGuiText.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QPainter>
#include <set>

namespace {

// Scans from the top, so with several rows selected the first one wins; an empty list or no
// selection gives an empty string.
QString firstSelected(const TListBox *l)
{
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->isSelected()) return l->item(i)->text();
    return QString();
}

// Each row's text is passed through toSjis, in list order, so the strings match the std::string
// helpers used below.
std::vector<std::string> listItems(const TListBox *l)
{
    std::vector<std::string> items;
    for (int i = 0; i < l->count(); ++i) items.push_back(toSjis(l->item(i)->text()));
    return items;
}

// The reverse of listItems; reserving up front avoids regrowth on long lists.
QStringList sjisLines(const std::vector<std::string> &items)
{
    QStringList lines;
    lines.reserve(qsizetype(items.size()));
    for (const std::string &s : items) lines << fromSjis(s);
    return lines;
}

// Replaces every row of the list with the given items.
void setItems(TListBox *l, const std::vector<std::string> &items) { l->setLines(sjisLines(items)); }

// The heading of the block that stands in for a sheet the server did not return.
std::string banner(const std::string &name) { return sj("/*********■■【 ") + name + sj(" 】●● **********/"); }
std::string separator() { return "/* " + std::string(77, '=') + " */"; }
std::string notOnServer()
{
    // The message put in that block instead of the sheet's text.
    return sj("Ｗｅｂファイルがサイトのサーバーに存在しないため、ダウンロードできませんでした");
}

// The scheme and host of a URL with a "/" after them.
std::string siteRoot(const std::string &url)
{
    const std::size_t s = url.find("://");
    if (s == std::string::npos) return "";
    const std::size_t slash = url.find('/', s + 3);
    return slash == std::string::npos ? url + "/" : url.substr(0, slash + 1);
}

// The text between "【" and "】" of a caption, trimmed.
std::string captionName(const std::string &caption)
{
    // Cuts after the first open bracket and before the last close bracket, so "【 x.js 】" gives
    // "x.js". A caption with neither mark is only trimmed.
    std::string c = caption;
    const std::string open = sj("【"), close = sj("】");
    if (const std::size_t a = c.find(open); a != std::string::npos) c = c.substr(a + open.size());
    if (const std::size_t z = c.rfind(close); z != std::string::npos) c = c.substr(0, z);
    return Trim(c);
}

// Removes every occurrence of Sub, letters of either case.
std::string removeNoCase(const std::string &s, const std::string &sub)
{
    // An empty Sub returns the text unchanged; an empty pattern would be found again at the same
    // place on every pass and the loop would never move on.
    if (sub.empty()) return s;
    std::string out;
    const std::string low = LowerCase(s), lsub = LowerCase(sub);
    std::size_t from = 0;
    // Positions found in the lowered copies are cut from the original, so this relies on LowerCase
    // keeping every byte in place. Removing "c:\site\" from "C:\Site\css\a.css" leaves
    // "css\a.css".
    for (std::size_t at; (at = low.find(lsub, from)) != std::string::npos; from = at + sub.size()) out += s.substr(from, at - from);
    return out + s.substr(from);
}

// Sets the flag for its own lifetime and clears it on every exit, early returns included.
struct BusyScope {
    bool &flag;
    explicit BusyScope(bool &f) : flag(f) { flag = true; }
    ~BusyScope() { flag = false; }
};

// A pane's text as its lines, each ending in CRLF, so that a block appended after it starts
// on a line of its own.
std::string paneLines(const TRichEdit *pane)
{
    // An empty pane stays empty, so text appended to it does not start with a blank line.
    std::string t = pane->text();
    if (!t.empty() && t.back() != '\n') t += "\r\n";
    return t;
}

// Reads v as 0xRRGGBB, so 0x102030 gives red 16, green 32 and blue 48.
QColor rgb(unsigned v) { return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)); }

}  // namespace

// --- colour rows ------------------------------------------------------------------------------

void TColorRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const
{
    // Empty rows and rows starting with a blank are not painted at all, not even with the default
    // style.
    const QString text = i.data(Qt::DisplayRole).toString();
    const std::string row = toSjis(text);
    const std::size_t blank = row.find(' ');
    if (row.empty() || blank == 0) return;
    // ColorRowColors supplies both the row's background and its text colour.
    const RowColors rc = ColorRowColors(row);
    p->save();
    p->fillRect(o.rect, rgb(rc.Back));
    p->setPen(rgb(rc.Text));
    p->drawText(o.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    p->restore();
}

QSize TColorRowDelegate::sizeHint(const QStyleOptionViewItem &o, const QModelIndex &i) const
{
    // The width comes from the base delegate and the height is the fixed value given when the
    // delegate was made.
    return QSize(QStyledItemDelegate::sizeHint(o, i).width(), height_);
}

// --- the page ---------------------------------------------------------------------------------

WebGuiSheetsPage::WebGuiSheetsPage(WebGuiControls &c, WebGuiPage &page, AppState &st, QObject *parent)
    : QObject(parent), c_(c), page_(page), st_(st)
{
    // The order of these labels matters: the chosen item's index is what ConvertSheetText
    // receives.
    const QStringList charsets{QStringLiteral("自動"), QStringLiteral("EUC-JP"), QStringLiteral("UTF-8"),
                               QStringLiteral("Shift_JIS"), QStringLiteral("ISO(JIS)"), QStringLiteral("そのまま")};
    // Items are only filled in when the group has none, so items set before this are kept.
    if (c_.RadioGroupWebGUICSS->itemCount() == 0) c_.RadioGroupWebGUICSS->setItems(charsets);
    if (c_.RadioGroupWebGUIJAVA->itemCount() == 0) {
        QStringList j = charsets;
        // Only the label of the fourth script item differs; its index, and so the conversion it
        // selects, stays the same.
        j[3] = QStringLiteral("Shitt_JIS");
        c_.RadioGroupWebGUIJAVA->setItems(j);
    }
    // A group with no choice gets the first item, so the index read later is normally not
    // negative.
    for (TRadioGroup *g : {c_.RadioGroupWebGUICSS, c_.RadioGroupWebGUIJAVA})
        if (g->itemIndex() < 0) g->setItemIndex(0);
    c_.PageControlPanelPageControlWebGUITopTab05CSS->hide();
    c_.EditGUISelectedCSS->setReadOnly(true);
    c_.EditlGUISelectedJAVA->setReadOnly(true);
    // Each delegate is parented to its list, which owns it. The row heights differ: 16 in the
    // colour list, 12 in the right-hand list.
    c_.ListBoxGUICSSColorList->setItemDelegate(new TColorRowDelegate(16, c_.ListBoxGUICSSColorList));
    c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSTop->setItemDelegate(
        new TColorRowDelegate(12, c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSTop));
    c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSTop->setMaximumHeight(160);

    // These helpers connect a list click or button click to a member handler that takes no
    // arguments, dropping the signal's arguments.
    auto click = [this](TListBox *l, void (WebGuiSheetsPage::*h)()) {
        connect(l, &TListBox::itemClicked, this, [this, h] { (this->*h)(); });
    };
    auto button = [this](QAbstractButton *b, void (WebGuiSheetsPage::*h)()) {
        connect(b, &QAbstractButton::clicked, this, [this, h] { (this->*h)(); });
    };
    click(c_.ListBoxGUICSS, &WebGuiSheetsPage::ListBoxGUICSSClick);
    click(c_.ListBoxGUIJAVA, &WebGuiSheetsPage::ListBoxGUIJAVAClick);
    click(c_.ListBoxGUIJAVAALll, &WebGuiSheetsPage::ListBoxGUIJAVAALllClick);
    click(c_.ListBoxGUICSSColorList, &WebGuiSheetsPage::ListBoxGUICSSColorListClick);
    click(c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSTop,
          &WebGuiSheetsPage::ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSTopClick);
    button(c_.btnMakeCSSText, &WebGuiSheetsPage::btnMakeCSSTextClick);
    button(c_.btnMakeJAVAText, &WebGuiSheetsPage::btnMakeJAVATextClick);
    button(c_.btnClearGUICSS, &WebGuiSheetsPage::btnClearGUICSSClick);
    button(c_.btnClearGUIJAVA, &WebGuiSheetsPage::btnClearGUIJAVAClick);
    button(c_.btnAppendCSS, &WebGuiSheetsPage::btnAppendCSSClick);
    button(c_.tnAppendJAVA, &WebGuiSheetsPage::tnAppendJAVAClick);
    button(c_.btnSaveGUIJavFile, &WebGuiSheetsPage::btnSaveGUIJavFileClick);
    button(c_.btnGetGUIColor, &WebGuiSheetsPage::btnGetGUIColorClick);
    button(c_.btnClearGUIColor, &WebGuiSheetsPage::btnClearGUIColorClick);
    button(c_.btnGetGUICSSFile, &WebGuiSheetsPage::btnGetGUICSSFileClick);
    button(c_.btnSaveGUICSSFile, &WebGuiSheetsPage::btnSaveGUICSSFileClick);
    button(c_.btnGUIEditCSSPaste, &WebGuiSheetsPage::btnGUIEditCSSPasteClick);
    button(c_.btnGUIEditCSSPClear, &WebGuiSheetsPage::btnGUIEditCSSPClearClick);
    // Each local page the WebGUI page opens has its sheets listed and joined by localPageOpened.
    connect(&page_, &WebGuiPage::localPageOpened, this, &WebGuiSheetsPage::localPageOpened);
}

void WebGuiSheetsPage::tell(const QString &text)
{
    emit messageAsked(text);
}

WebGuiSheetsPage::Doc WebGuiSheetsPage::document() const
{
    // The reference source is picked in order: an HTTP document in the active editor, a local file
    // in it, the page the WebGUI page opened, then an HTTP address typed in the URL box. If none
    // applies, the Doc stays empty and not HTTP.
    Doc d;
    TProfDHTMLEdit2 *e = st_.GActiveEditor;
    if (e && e->IsHttpDocument()) {
        d.http = true;
        d.file = toSjis(e->GetDocumentFileName());
        d.base = toSjis(e->GetBaseURL());
        // Without a base URL from the editor, references resolve against the scheme and host of
        // the document's address.
        if (d.base.empty()) d.base = siteRoot(d.file);
        return d;
    }
    if (e && !e->GetDocumentFileName().isEmpty() && !IsHttpUrl(toSjis(e->GetDocumentFileName()))) {
        d.file = toSjis(e->GetDocumentFileName());
        // For a local document, relative references resolve against the file EditorReferenceFile
        // gives, which may differ from the document itself.
        d.refs = EditorReferenceFile(e, d.file);
        return d;
    }
    // No document in the editor yet: the page the WebGUI page opened.
    if (!st_.GGUIFile.empty()) {
        d.file = d.refs = st_.GGUIFile;
        return d;
    }
    // Used only when nothing is loaded; a non-HTTP entry in the box leaves the Doc empty.
    const std::string url = urlToSjis(c_.ComboBoxGUIEditorURL->currentText().trimmed());
    if (IsHttpUrl(url)) {
        d.http = true;
        d.file = url;
        d.base = siteRoot(url);
    }
    return d;
}

std::string WebGuiSheetsPage::fetch(const std::string &Url)
{
    // The wait cursor is shown for the whole fetch and restored once it returns.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string text = FetchTextWaiting(Url);
    QApplication::restoreOverrideCursor();
    return text;
}

// Adds text on a line of its own below what the pane already holds.
void WebGuiSheetsPage::appendText(TRichEdit *pane, const std::string &text) { pane->setText(paneLines(pane) + text); }

std::string WebGuiSheetsPage::ComprehensiveListBoxGUICSS(const std::string &Url)
{
    AppState &st = st_;
    std::string ref = Url, text;
    const Doc d = document();
    if (d.http) {
        // Cleared before the fetch so a failed download leaves no earlier sheet's lines behind.
        st.list(SharedList::GFileLines).clear();
        const std::string abs = ResolveSheetReference(ref, d.file, d.base, page_.GGUIBaseHref, false);
        c_.EditGUISelectedCSS->setText(fromSjis(abs));
        text = fetch(abs);
        // When the server sends an HTML page instead of a sheet, an explanatory block is returned
        // in its place, so the joined text still shows which reference failed.
        if (IsHtmlPageText(text))
            return banner(ref) + "\r\n\r\n" + notOnServer() + "\r\n" + separator() + "\r\n\r\n";
        ref = abs;
        emit linkUrlSent(fromSjis(abs));
        const int slash = LastSlashPosB(abs);
        // The edit box gets the address up to its last slash as LastSlashPosB reports it; a
        // negative position gives an empty box.
        c_.EditGUICSS->setText(fromSjis(abs.substr(0, std::size_t(std::max(slash, 0)))));
    } else if (IsHttpUrl(ref)) {
        text = fetch(ref);
        if (IsHtmlPageText(text)) return "";
    } else {
        const std::string orig = ref;
        ref = CombineLocalPath(d.refs.empty() ? d.file : d.refs, ref);
        if (!FileExists(ref)) {
            // A missing local file is reported in a message box, and the URL box text plus the
            // original reference is passed on as a link to try.
            tell(fromSjis(st.GMsgPathNotFound) + QStringLiteral("\r\n\r\n【 ") + fromSjis(ref) + QStringLiteral(" 】\r\n\r\n") +
                 fromSjis(st.GMsgSearchOtherPath));
            emit linkUrlSent(c_.ComboBoxGUIEditorURL->currentText() + fromSjis(orig));
            return "";
        }
        text = LoadTextFile(ref);
    }
    if (text.empty()) return "";
    // The max guards against an unset choice; the index picks the conversion.
    const std::string converted = ConvertSheetText(text, std::max(0, c_.RadioGroupWebGUICSS->itemIndex()));
    st.list(SharedList::GFileLines).setText(converted);
    // GFileLines keeps the converted text, and SheetFileBlock wraps the same text under the
    // reference's name.
    return SheetFileBlock(ref, converted);
}

std::string WebGuiSheetsPage::ComprehensiveListBoxGUIJAVA(const std::string &Url)
{
    AppState &st = st_;
    std::string ref = Url, text;
    const Doc d = document();
    if (d.http) {
        const std::string abs = ResolveSheetReference(ref, d.file, d.base, page_.GGUIBaseHref, true);
        ref = abs;
        c_.EditlGUISelectedJAVA->setText(fromSjis(abs));
        st.list(SharedList::GFileLines).clear();
        text = fetch(abs);
        if (IsHtmlPageText(text)) return banner(abs) + "\r\n\r\n" + notOnServer() + "\r\n\r\n";
        emit linkUrlSent(fromSjis(abs));
    } else if (IsHttpUrl(ref)) {
        text = fetch(ref);
        if (IsHtmlPageText(text)) return "";
    } else {
        ref = CombineLocalPath(d.refs.empty() ? d.file : d.refs, ref);
        if (!FileExists(ref)) return "";
        text = LoadTextFile(ref);
    }
    if (text.empty()) return "";
    const std::string converted = ConvertSheetText(text, std::max(0, c_.RadioGroupWebGUIJAVA->itemIndex()));
    st.list(SharedList::GFileLines).setText(converted);
    return SheetFileBlock(ref, converted);
}

void WebGuiSheetsPage::ListBoxGUICSSClick()
{
    // Ignored while another handler of this page holds busy_; BusyScope keeps the flag raised
    // until this returns.
    if (busy_) return;
    BusyScope busy(busy_);
    // The individual pane is cleared before the empty-list check, so an empty list still leaves it
    // blank.
    c_.MemoGUICSSIndiv->clear();
    if (c_.ListBoxGUICSS->count() == 0) return;
    c_.ListBoxWebGUILeftTab05CSSTab03Search->clear();
    const std::string ref = toSjis(firstSelected(c_.ListBoxGUICSS));
    if (ref.empty()) return;
    c_.ListBoxGUICSSColorList->clear();
    c_.ListBoxGUICSSFile->clear();
    const std::string text = ComprehensiveListBoxGUICSS(ref);
    c_.MemoGUICSSIndiv->setText(text);
    // The block is added to the joined pane, and the whole joined text is copied to the right-hand
    // CSS pane.
    appendText(c_.MemoGUICSS, text);
    c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab07CSS->setText(c_.MemoGUICSS->text());
    // The individual tab must be current before the colour step below, which reads the pane of the
    // current tab; this way the colours come from this sheet alone.
    c_.PageControlWebGUITopTab05CSSRight->setCurrentWidget(c_.PageControlWebGUITopTab05CSSRightTab02Indiv);
    c_.LabelGUISelectedCSS->setText(QStringLiteral("【 ") + fromSjis(ref) + QStringLiteral(" 】"));
    btnGetGUIColorClick();
}

void WebGuiSheetsPage::ListBoxGUIJAVAClick()
{
    if (busy_) return;
    BusyScope busy(busy_);
    c_.MemoGUIJJavaIndiv->clear();
    if (c_.ListBoxGUIJAVA->count() == 0) return;
    const std::string ref = toSjis(firstSelected(c_.ListBoxGUIJAVA));
    if (ref.empty()) return;
    std::string text = ComprehensiveListBoxGUIJAVA(ref);
    // FixJS is applied before the text reaches any pane, so both the individual and the joined
    // panes get the fixed script.
    if (c_.CheckBoxFixJS->isChecked()) text = FixJS(text);
    c_.MemoGUIJJavaIndiv->setText(text);
    appendText(c_.MemoGUIJAVA, c_.MemoGUIJJavaIndiv->text());
    c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab08JAVA->setText(c_.MemoGUIJAVA->text());
    c_.LabelGUISelectedJAVA->setText(QStringLiteral("【 ") + fromSjis(ref) + QStringLiteral(" 】"));
    c_.PageControlGUIJAVA->setCurrentWidget(c_.PageControlGUIJAVATab02JavaIndiv);
}

void WebGuiSheetsPage::ListBoxGUIJAVAALllClick()
{
    // Only local files that exist are loaded; a URL or missing path only sets the caption and
    // switches tab. This handler does not check busy_.
    const std::string f = toSjis(firstSelected(c_.ListBoxGUIJAVAALll));
    if (f.empty()) return;
    c_.LabelGUISelectedJAVA->setText(QStringLiteral("【 ") + fromSjis(f) + QStringLiteral(" 】"));
    if (!IsHttpUrl(f) && FileExists(f)) {
        const std::string text = LoadTextFile(f);
        st_.list(SharedList::GFileLines).setText(text);
        c_.MemoGUIJJavaIndiv->setText(SheetFileBlock(f, text));
    }
    c_.PageControlGUIJAVA->setCurrentWidget(c_.PageControlGUIJAVATab02JavaIndiv);
}

void WebGuiSheetsPage::btnMakeCSSTextClick()
{
    // Rebuilds the joined text from scratch: the inner style text first, then one block per
    // non-empty listed reference, in list order.
    if (busy_ || c_.ListBoxGUICSS->count() == 0) return;
    BusyScope busy(busy_);
    c_.ListBoxWebGUILeftTab05CSSTab03Search->clear();
    std::string all = paneLines(c_.MemoGUICSSInner);
    c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab07CSS->clear();
    for (const std::string &item : listItems(c_.ListBoxGUICSS))
        if (!item.empty()) all += ComprehensiveListBoxGUICSS(item);
    c_.MemoGUICSS->setText(all);
    c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab07CSS->setText(all);
    // The same text also fills the right-hand HTML source pane.
    c_.RichEditPageControlGUIRightTab01HTMLSrcRightTab01All->setText(all);
    c_.PageControlWebGUITopTab05CSSRight->setCurrentWidget(c_.PageControlWebGUITopTab05CSSRightTab01AllText);
}

void WebGuiSheetsPage::btnMakeJAVATextClick()
{
    // Every listed script is joined (the hit list is not a list of scripts).
    if (busy_ || c_.ListBoxGUIJAVA->count() == 0) return;
    // The joined script text starts from the inner script pane, then one block per listed script.
    BusyScope busy(busy_);
    c_.ListBoxJAVASearch->clear();
    std::string all = paneLines(c_.MemoGUIJJavaIndivInner);
    c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab08JAVA->clear();
    for (const std::string &item : listItems(c_.ListBoxGUIJAVA))
        if (!item.empty()) all += ComprehensiveListBoxGUIJAVA(item);
    c_.MemoGUIJAVA->setText(all);
    c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab08JAVA->setText(all);
    c_.PageControlGUIJAVA->setCurrentWidget(c_.PageControlGUIJAVATab01JavaAll);
}

void WebGuiSheetsPage::btnClearGUICSSClick()
{
    // Resets the joined sheet text to the inner style text alone.
    c_.MemoGUICSS->setText(paneLines(c_.MemoGUICSSInner));
    c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab07CSS->clear();
}

void WebGuiSheetsPage::btnClearGUIJAVAClick()
{
    // Resets the joined script text to the inner script text alone.
    c_.MemoGUIJAVA->setText(paneLines(c_.MemoGUIJJavaIndivInner));
    c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab08JAVA->clear();
}

void WebGuiSheetsPage::btnAppendCSSClick()
{
    // Typed text, with its spaces removed, is added as it stands; it is not passed through
    // TidySheetList.
    const std::string entry = ReplaceAll(toSjis(c_.EditGUICSS->text()), " ", "");
    if (!entry.empty()) {
        c_.ListBoxGUICSS->addItem(fromSjis(entry));
        return;
    }
    // With the edit box empty, a file is picked instead. It is added only when the list caption
    // yields a folder, and that folder, in any letter case, is removed from the chosen path.
    const std::string chosen = dialogs.open(c_.ListBoxGUICSS, QStringLiteral("CSSﾌｧｲﾙ (*.css);;すべてのﾌｧｲﾙ (*)"));
    if (chosen.empty()) return;
    const std::string folder = CaptionFolder(toSjis(c_.LabelGUICSS->text()));
    if (folder.empty()) return;
    c_.ListBoxGUICSS->addItem(fromSjis(removeNoCase(chosen, folder)));
    // The whole list is then rewritten in the form TidySheetList returns.
    setItems(c_.ListBoxGUICSS, TidySheetList(listItems(c_.ListBoxGUICSS)));
}

void WebGuiSheetsPage::tnAppendJAVAClick()
{
    const std::string entry = ReplaceAll(toSjis(c_.EditGUIJAVA->text()), " ", "");
    if (!entry.empty()) {
        c_.ListBoxGUIJAVA->addItem(fromSjis(entry));
        return;
    }
    const std::string chosen = dialogs.open(c_.ListBoxGUIJAVA, QStringLiteral("JAVAﾌｧｲﾙ (*.js);;すべてのﾌｧｲﾙ (*)"));
    if (chosen.empty()) return;
    const std::string folder = CaptionFolder(toSjis(c_.LabelGUIJAVA->text()));
    // Unlike the sheet version, the script list is not tidied afterwards.
    if (!folder.empty()) c_.ListBoxGUIJAVA->addItem(fromSjis(removeNoCase(chosen, folder)));
}

void WebGuiSheetsPage::btnSaveGUIJavFileClick()
{
    const std::string text = c_.MemoGUIJJavaIndiv->text();
    if (text.empty()) return;
    std::string preset;
    // The preset name comes from the selected script's caption, with its extension changed to js.
    if (!c_.LabelGUISelectedJAVA->text().isEmpty())
        preset = ChangeFileExtension(filePart(captionName(toSjis(c_.LabelGUISelectedJAVA->text()))), "js");
    const std::string chosen = dialogs.save(c_.MemoGUIJJavaIndiv, preset, QStringLiteral("JAVAﾌｧｲﾙ (*.js);;すべてのﾌｧｲﾙ (*)"));
    if (chosen.empty()) return;
    // The extension is forced to js whatever name was typed. BackupSaveResult only carries the
    // result, so SaveStatusText can word a failure.
    const SaveResult r = SaveChosenFile(ChangeFileExtension(chosen, "js"), text);
    BackupSaveResult b;
    b.Save = r;
    if (!r.ok()) tell(QStringLiteral("保存できませんでした【 %1 】\r\n%2").arg(fromSjis(r.Path), fromSjis(SaveStatusText(b))));
}

int WebGuiSheetsPage::GUICSSLocalFile2TextView(const std::string &BaseFile, const QStringList &Refs)
{
    // Returns -1 on every path; an empty reference list changes nothing.
    if (Refs.isEmpty()) return -1;
    std::vector<std::string> items;
    for (const QString &r : Refs) items.push_back(toSjis(r));
    // LocalSheetsOfPage works out the obtained sheets, local names, sheet list and joined text;
    // each goes to its own signal, list or pane.
    const LocalSheetsView v = LocalSheetsOfPage(BaseFile, items);
    emit obtainedSheetsFound(sjisLines(v.Obtained));
    emit sheetLocalNamesFound(sjisLines(v.LocalNames));
    setItems(c_.ListBoxGUICSSAll, v.Sheets);
    emit page_.pageSheetsListed(sjisLines(v.Sheets));
    c_.MemoGUICSS->setText(v.Text);
    c_.RichEditPageControlGUIRightTab01HTMLSrcRightTab01All->setText(v.Text);
    return -1;
}

void WebGuiSheetsPage::localPageOpened(const std::string &FileName)
{
    // References are always announced, but they are only joined when the editor is not showing an
    // HTTP document.
    const QStringList refs = page_.sheetReferences();
    emit page_.pageSheetsListed(refs);
    TProfDHTMLEdit2 *e = st_.GActiveEditor;
    if ((!e || !e->IsHttpDocument()) && !refs.isEmpty()) GUICSSLocalFile2TextView(EditorReferenceFile(e, FileName), refs);
}

// --- colours and references of a sheet ------------------------------------------------------------

void WebGuiSheetsPage::btnGetGUIColorClick()
{
    // Reads the pane of the current CSS tab. Any other tab gives empty text, which still clears
    // both lists.
    const bool dup = c_.CheckBoxCSSColorDupIgnore->isChecked();
    c_.ListBoxGUICSSColorList->clear();
    c_.ListBoxGUICSSFile->clear();
    QWidget *tab = c_.PageControlWebGUITopTab05CSSRight->currentWidget();
    std::string text;
    if (tab == c_.PageControlWebGUITopTab05CSSRightTab01AllText) text = c_.MemoGUICSS->text();
    else if (tab == c_.PageControlWebGUITopTab05CSSRightTab02Indiv) text = c_.MemoGUICSSIndiv->text();
    else if (tab == c_.PageControlWebGUITopTab05CSSRightTab03Inner) {
        text = c_.MemoGUICSSInner->text();
        // Style tags, with or without attributes, are removed from the inner text so only rules
        // are scanned.
        for (const char *t : {"<STYLE>", "</STYLE>", "<style>", "</style>"}) text = ReplaceAll(text, t, "");
        text = DeleteBetween(DeleteBetween(text, "<STYLE ", ">"), "<style ", ">");
    }
    // Comments are removed before extraction.
    text = DeleteBetween(text, "/*", "*/");
    text = ReplaceAll(text, "\"\\\"}\\\"\"", "");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CssColorRows rows = ExtractCssColors(text, dup);
    // The colour rows go to both colour lists and the extracted values go to the file list.
    for (const std::string &r : rows.Colors) c_.ListBoxGUICSSColorList->addItem(fromSjis(r));
    for (const std::string &v : rows.Values) c_.ListBoxGUICSSFile->addItem(fromSjis(v));
    c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSTop->clear();
    for (const std::string &r : rows.Colors) c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSTop->addItem(fromSjis(r));
    QApplication::restoreOverrideCursor();
}

void WebGuiSheetsPage::btnClearGUIColorClick()
{
    c_.ListBoxGUICSSColorList->clear();
    c_.ListBoxGUICSSFile->clear();
}

void WebGuiSheetsPage::ListBoxGUICSSColorListClick()
{
    std::string name, rest;
    // A row ParseColorRow rejects does nothing. The edit box gets the row's rest, or the name when
    // there is none. The name goes to the clipboard and the colour box.
    if (!ParseColorRow(toSjis(firstSelected(c_.ListBoxGUICSSColorList)), name, rest)) return;
    c_.EditGUICSS->setText(fromSjis(rest.empty() ? name : rest));
    QApplication::clipboard()->setText(fromSjis(name));
    c_.EditCSSColor->setText(fromSjis(name));
}

void WebGuiSheetsPage::ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSTopClick()
{
    std::string name, rest;
    if (!ParseColorRow(toSjis(firstSelected(c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSTop)), name, rest))
        return;
    // This list works in lower case: "Red" is shown and copied as "red".
    const std::string lower = LowerCase(name);
    c_.EditPageControllGUIRightTab02AllHTMLSrcTab07CSS->setText(fromSjis(rest.empty() ? lower : rest));
    QApplication::clipboard()->setText(fromSjis(lower));
}

void WebGuiSheetsPage::btnGetGUICSSFileClick()
{
    // Only the individual and inner tabs are scanned; on any other tab nothing is added.
    QWidget *tab = c_.PageControlWebGUITopTab05CSSRight->currentWidget();
    std::string text;
    if (tab == c_.PageControlWebGUITopTab05CSSRightTab02Indiv) text = c_.MemoGUICSSIndiv->text();
    else if (tab == c_.PageControlWebGUITopTab05CSSRightTab03Inner) text = c_.MemoGUICSSInner->text();
    if (text.empty()) return;
    const std::string base = toSjis(c_.EditGUICSS->text());
    std::set<std::string> found;
    // Collects targets of both @import statements and url(...) values, keeping only those whose
    // lowered text contains ".css". The std::set merges duplicates and orders them before they are
    // added.
    for (auto [left, right] : {std::pair{"@import ", ";"}, std::pair{"url(", ")"}}) {
        std::vector<std::string> targets;
        ListCssRefUrls(text, left, right, base, targets, 0);
        for (const std::string &t : targets)
            if (PosText(".css", LowerCase(t)) > 0) found.insert(Trim(t));
    }
    for (const std::string &u : found) c_.ListBoxGUICSS->addItem(fromSjis(u));
    setItems(c_.ListBoxGUICSS, TidySheetList(listItems(c_.ListBoxGUICSS)));
}

void WebGuiSheetsPage::btnSaveGUICSSFileClick()
{
    QWidget *tab = c_.PageControlWebGUITopTab05CSSRight->currentWidget();
    // Only the joined and individual tabs can be saved; the extension is forced to css only for
    // the joined text.
    const bool all = tab == c_.PageControlWebGUITopTab05CSSRightTab01AllText;
    if (!all && tab != c_.PageControlWebGUITopTab05CSSRightTab02Indiv) return;
    const std::string text = all ? c_.MemoGUICSS->text() : c_.MemoGUICSSIndiv->text();
    if (text.empty()) return;
    std::string preset;
    if (!c_.LabelGUISelectedCSS->text().trimmed().isEmpty())
        preset = ChangeFileExtension(filePart(UrlToLocalFileName(toSjis(c_.LabelGUISelectedCSS->text()))), "css");
    const std::string chosen = dialogs.save(c_.MemoGUICSS, preset, QStringLiteral("CSSﾌｧｲﾙ (*.css);;すべてのﾌｧｲﾙ (*)"));
    if (chosen.empty()) return;
    const SaveResult r = SaveChosenFile(all ? ChangeFileExtension(chosen, "css") : chosen, text);
    BackupSaveResult b;
    b.Save = r;
    if (!r.ok()) tell(QStringLiteral("保存できませんでした【 %1 】\r\n%2").arg(fromSjis(r.Path), fromSjis(SaveStatusText(b))));
}

void WebGuiSheetsPage::btnGUIEditCSSPasteClick() { c_.EditGUICSS->setText(QApplication::clipboard()->text()); }
void WebGuiSheetsPage::btnGUIEditCSSPClearClick() { c_.EditGUICSS->clear(); }
