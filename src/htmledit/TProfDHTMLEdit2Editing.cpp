// The editing control's editing services: caret and selection, the selection's source and
// HTML insertion, tables and the page's parts. Every document read is one bounded script
// call into the page script's editing part.
#include "htmledit/EditingRules.h"
#include "htmledit/EditorPageScript.h"
#include "htmledit/HtmlEditUnit.h"
#include "htmledit/PageParts.h"
#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/QtSjis.h"
#include "platform/TWebbrowser.h"
#include "base/StringList.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QWebEngineView>

using namespace htmledit;

namespace {
// Implements the editor's caret, selection, table and page-listing queries on top of the page
// script object `e`. Each reading method first checks TryGetDocument, then makes one evalDoc call.
// Structured results arrive as JSON text and are parsed here, mostly through objectOf.
// Text-returning methods report kBusy when no document is available and kError when the script
// yields nothing. URL results go through documentContext, and the background-image, iframe,
// script-file, script-block and style-block lists share one cached generated source from
// sharedSource, which is reused until its key changes.
QJsonObject objectOf(const QString &Json) { return QJsonDocument::fromJson(Json.toUtf8()).object(); }

// The leading digits of a number attribute; 0 when there are none.
int intValue(const QString &S)
{
    int v = 0;
    bool percent = false;
    // The percent flag from ParseHTMLLength is read into a local and then dropped, so only the
    // number survives.
    return ParseHTMLLength(S.trimmed(), v, percent) ? v : 0;
}
} // namespace

// An invalid or null QVariant counts as failure and gives an empty string, while a script that
// returns an empty string still counts as success; Ok may be null when the caller does not need to
// tell these apart.
QString TProfDHTMLEdit2::evalString(const QString &Script, bool *Ok)
{
    const QVariant v = evalDoc(Script);
    const bool ok = v.isValid() && !v.isNull();
    if (Ok) *Ok = ok;
    return ok ? v.toString() : QString();
}

// Starts from the writer context for the current SourceCodeOptions, then fills in the document's
// location data from one script call that returns the URL and the href of every base element, with
// an empty entry for a base element that has no href attribute.
WriterContext TProfDHTMLEdit2::documentContext()
{
    WriterContext c = writerContext(SourceCodeOptions);
    const QJsonObject o = objectOf(evalString(QStringLiteral(
        "var b=document.getElementsByTagName('base'),h=[];for(var i=0;i<b.length;i++)h.push(b[i].getAttribute('href')===null?'':b[i].href);"
        "return JSON.stringify({url:document.URL,base:h});")));
    // Only a location beginning with '/' is treated as a local file path; any other location
    // leaves documentFile empty.
    c.documentFile = GetDocumentLocation().startsWith(QLatin1Char('/')) ? GetDocumentLocation() : QString();
    c.documentUrl = o.value(QLatin1String("url")).toString();
    const QJsonArray b = o.value(QLatin1String("base")).toArray();
    // A base href is used only when there is exactly one base element; zero, two or more leave
    // baseHref empty.
    c.baseHref = b.size() == 1 ? b.at(0).toString() : QString();
    return c;
}

// ---- key rules -------------------------------------------------------------------------

void TProfDHTMLEdit2::pushEditingRules()
{
    // Builds the key rule table from the two carriage-return settings, then remembers rulesState()
    // in rulesState_ before sending the table and the WantTabs flag to the page as JavaScript
    // literals.
    KeyRuleFlags f;
    f.UseBr = UseBrOnCarriageReturn;
    f.UseDiv = UseDivOnCarriageReturn;
    const QString table = KeyRuleTable(f);
    rulesState_ = rulesState();
    runDoc(QStringLiteral("e.setRules(%1,%2);").arg(JsStringLiteral(table), WantTabs ? QStringLiteral("true") : QStringLiteral("false")));
}

// Does nothing while busy. divSnapshot must return a two-entry array; the second entry is the
// current text, and the body is rewritten with the caret kept only when conversion actually
// changed it.
void TProfDHTMLEdit2::convertParagraphsToDiv()
{
    if (IsBusy()) return;
    const QJsonArray a = QJsonDocument::fromJson(evalString(QStringLiteral("return e.divSnapshot();")).toUtf8()).array();
    if (a.size() != 2) return;
    const QString now = a.at(1).toString();
    const QString conv = ConvertNewParagraphsToDiv(a.at(0).toString(), now);
    if (conv != now) evalDoc(QStringLiteral("return e.setBodyKeepCaret(%1);").arg(JsStringLiteral(conv)));
}

// ---- caret and selection -------------------------------------------------------------

bool TProfDHTMLEdit2::IsWholeDocumentSelected() { return TryGetDocument() && evalDoc(QStringLiteral("return e.whole();")).toBool(); }

// Returns -1 both when there is no document and when the script returns null, so callers cannot
// tell these cases apart.
int TProfDHTMLEdit2::GetCaretPosition()
{
    if (!TryGetDocument()) return -1;
    const QVariant v = evalDoc(QStringLiteral("return e.caretPos();"));
    return v.isValid() && !v.isNull() ? v.toInt() : -1;
}

void TProfDHTMLEdit2::SetCaretPosition(int Pos)
{
    // Negative positions are clamped, so -5 sets the caret at 0.
    if (TryGetDocument()) evalDoc(QStringLiteral("return e.setCaret(%1);").arg(std::max(0, Pos)));
}

// Uses the same -1 convention as GetCaretPosition.
int TProfDHTMLEdit2::GetSelectionLength()
{
    if (!TryGetDocument()) return -1;
    const QVariant v = evalDoc(QStringLiteral("return e.selLength();"));
    return v.isValid() && !v.isNull() ? v.toInt() : -1;
}

void TProfDHTMLEdit2::SetSelectionLength(int Len)
{
    // Negative lengths are clamped to 0 before reaching the page.
    if (TryGetDocument()) evalDoc(QStringLiteral("return e.setSelLength(%1);").arg(std::max(0, Len)));
}

// Returns one of two sentinel strings instead of an empty string: kBusy without a document, kError
// when the script fails.
QString TProfDHTMLEdit2::GetBlockFormat()
{
    if (!TryGetDocument()) return kBusy;
    bool ok = false;
    const QString v = evalString(QStringLiteral("return e.blockFormat();"), &ok);
    return ok ? v : kError;
}

// The first entry of the block format list is taken as the default; when the list cannot be read
// or is empty, the answer is true.
bool TProfDHTMLEdit2::IsDefaultBlockFormat()
{
    StringList formats;
    if (!GetBlockFormats(formats) || formats.empty()) return true;
    return GetBlockFormat() == fromSjis(formats[0]);
}

bool TProfDHTMLEdit2::IsInOrderedList()
{
    return TryGetDocument() && evalDoc(QStringLiteral("return document.queryCommandState('insertOrderedList');")).toBool();
}

bool TProfDHTMLEdit2::IsInUnorderedList()
{
    return TryGetDocument() && evalDoc(QStringLiteral("return document.queryCommandState('insertUnorderedList');")).toBool();
}

// Builds a menu from the page's own editing actions, with separators before Cut and Select All to
// give three groups. X and Y are coordinates in the view and are mapped to global coordinates.
bool TProfDHTMLEdit2::ShowContextMenu(int X, int Y)
{
    if (!TryGetDocument()) return false;
    auto *page = browser()->page();
    QMenu menu(this);
    for (auto a : {QWebEnginePage::Undo, QWebEnginePage::Redo, QWebEnginePage::Cut, QWebEnginePage::Copy,
                   QWebEnginePage::Paste, QWebEnginePage::SelectAll}) {
        if (a == QWebEnginePage::Cut || a == QWebEnginePage::SelectAll) menu.addSeparator();
        menu.addAction(page->action(a));
    }
    if (menu.actions().isEmpty()) return false;
    menu.popup(browser()->view()->mapToGlobal(QPoint(X, Y)));
    // popup comes first, so a menu that did not appear returns false before the blocking exec
    // call.
    if (!menu.isVisible()) return false;
    menu.exec();  // runs until a choice or a dismissal
    return true;
}

// True only when the selection type is "Control" and its tag is "IMG"; unparsable JSON gives an
// empty object and therefore false.
bool TProfDHTMLEdit2::IsImageSelected()
{
    if (!TryGetDocument()) return false;
    const QJsonObject o = objectOf(evalString(QStringLiteral("return e.selectedInfo();")));
    return o.value(QLatin1String("type")).toString() == QLatin1String("Control") && o.value(QLatin1String("tag")).toString() == QLatin1String("IMG");
}

// Both outputs are cleared first, so every false return leaves them empty. The script returns the
// raw attribute (v) and its resolved form (abs), and ConvertUrlAttribute chooses the written form
// using the document context.
bool TProfDHTMLEdit2::GetSelectedLink(QString &Href, QString &Target)
{
    Href.clear();
    Target.clear();
    if (!TryGetDocument()) return false;
    bool ok = false;
    const QString j = evalString(QStringLiteral("return e.selectedLink();"), &ok);
    if (!ok) return false;
    const QJsonObject o = objectOf(j);
    const QString v = ConvertUrlAttribute(QStringLiteral("a"), o.value(QLatin1String("v")).toString(),
                                          o.value(QLatin1String("abs")).toString(), documentContext());
    Href = v;
    Target = o.value(QLatin1String("target")).toString();
    return true;
}

QString TProfDHTMLEdit2::GetSelectedText()
{
    if (!TryGetDocument()) return kBusy;
    bool ok = false;
    const QString v = evalString(QStringLiteral("return e.selectedText();"), &ok);
    return ok ? v : kError;
}

void TProfDHTMLEdit2::SetSelectedText(const QString &Text)
{
    if (TryGetDocument()) evalDoc(QStringLiteral("return e.setSelectedText(%1);").arg(JsStringLiteral(Text)));
}

// Returns false without touching any output when there is no document, when the script fails, or
// when a non-empty width cannot be parsed. Attrs starts as a copy of the caller's values, and
// Rows, Cols and Caption are set only on success.
bool TProfDHTMLEdit2::GetSelectedTableInfo(int &Rows, int &Cols, QString &Caption, TProfDHTMLEditTableAttrs *Attrs)
{
    if (!TryGetDocument()) return false;
    bool ok = false;
    const QString j = evalString(QStringLiteral("return e.tableInfo();"), &ok);
    if (!ok) return false;
    const QJsonObject o = objectOf(j);
    auto text = [&](const char *k) { return o.value(QLatin1String(k)).toString(); };
    // Everything is read before anything is written.
    TProfDHTMLEditTableAttrs a;
    if (Attrs) {
        a = *Attrs;
        const QString w = text("width").trimmed();
        int width = 0;
        bool percent = false;
        if (!w.isEmpty() && !ParseHTMLLength(w, width, percent)) return false;
        // Border, spacing and padding are stored as single bytes from their leading numbers.
        a.BorderSize = static_cast<unsigned char>(intValue(text("border")));
        a.CellSpacing = static_cast<unsigned char>(intValue(text("cellSpacing")));
        a.CellPadding = static_cast<unsigned char>(intValue(text("cellPadding")));
        a.Background = toSjis(text("background"));
        // An empty colour attribute maps to clNone instead of being parsed.
        a.BgColor = text("bgColor").isEmpty() ? clNone : HTMLColorToColorW(text("bgColor"));
        a.BorderColor = text("borderColor").isEmpty() ? clNone : HTMLColorToColorW(text("borderColor"));
        const QString al = text("align");
        // Any align value other than left, right or center, including an empty one, becomes
        // haDefault.
        a.Align = al == QLatin1String("left") ? haLeft : al == QLatin1String("right") ? haRight : al == QLatin1String("center") ? haCenter : haDefault;
        a.Width = static_cast<unsigned short>(width);
        // The percent flag comes from the trailing '%': for "80%" the parsed number goes into
        // Width and WidthInPercent is true.
        a.WidthInPercent = !w.isEmpty() && w.endsWith(QLatin1Char('%'));
    }
    if (Attrs) *Attrs = a;
    // Missing rows or cols keys read as 0.
    Rows = o.value(QLatin1String("rows")).toInt();
    Cols = o.value(QLatin1String("cols")).toInt();
    Caption = text("caption");
    return true;
}

// Reads the id from the same selectedInfo object that IsImageSelected uses; an absent key gives an
// empty string, not kError.
QString TProfDHTMLEdit2::GetSelectedElementId()
{
    if (!TryGetDocument()) return kBusy;
    bool ok = false;
    const QString j = evalString(QStringLiteral("return e.selectedInfo();"), &ok);
    return ok ? objectOf(j).value(QLatin1String("id")).toString() : kError;
}

QString TProfDHTMLEdit2::GetSelectedElementClass()
{
    if (!TryGetDocument()) return kBusy;
    bool ok = false;
    const QString j = evalString(QStringLiteral("return e.selectedInfo();"), &ok);
    return ok ? objectOf(j).value(QLatin1String("cls")).toString() : kError;
}

// The script reports a kind k. "none" gives an empty string. "text" gives either the raw HTML or
// escaped plain text, depending on PreservesSource. Other kinds give either the raw HTML with
// design-time attributes removed, or source regenerated from the node snapshot.
QString TProfDHTMLEdit2::GetSelectionSource()
{
    if (!TryGetDocument()) return kBusy;
    bool ok = false;
    const QString j = evalString(QStringLiteral("return e.selectionSource();"), &ok);
    if (!ok) return kError;
    const QJsonObject o = objectOf(j);
    const QString k = o.value(QLatin1String("k")).toString();
    if (k == QLatin1String("none")) return QString();
    if (k == QLatin1String("text"))
        return PreservesSource() ? o.value(QLatin1String("html")).toString()
                                 : EscapeText(o.value(QLatin1String("text")).toString(), SourceCodeOptions);
    if (PreservesSource()) return RemoveDesignTimeAttributes(o.value(QLatin1String("html")).toString());
    DomNode node;
    // The node object is serialised back to compact JSON because ParseSnapshotNode takes text; a
    // snapshot it cannot parse gives kError.
    if (!ParseSnapshotNode(QString::fromUtf8(QJsonDocument(o.value(QLatin1String("node")).toObject()).toJson(QJsonDocument::Compact)), node))
        return kError;
    const QString src = GenerateSourceCode(node, 0, documentContext());
    // For the "span" kind, the generated wrapper is stripped by UnwrapSpanSource.
    return k == QLatin1String("span") ? UnwrapSpanSource(src) : src;
}

// Follows the same two paths as GetSelectionSource for the enclosing element, without the none,
// text and span cases.
QString TProfDHTMLEdit2::GetSelectedElementSource()
{
    if (!TryGetDocument()) return kBusy;
    bool ok = false;
    const QString j = evalString(QStringLiteral("return e.elementSource();"), &ok);
    if (!ok) return kError;
    const QJsonObject o = objectOf(j);
    if (PreservesSource()) return RemoveDesignTimeAttributes(o.value(QLatin1String("html")).toString());
    DomNode node;
    if (!ParseSnapshotNode(QString::fromUtf8(QJsonDocument(o.value(QLatin1String("node")).toObject()).toJson(QJsonDocument::Compact)), node))
        return kError;
    return GenerateSourceCode(node, 0, documentContext());
}

void TProfDHTMLEdit2::SetSelectedElementHTML(const QString &Html)
{
    if (TryGetDocument()) evalDoc(QStringLiteral("return e.setElementHtml(%1);").arg(JsStringLiteral(Html)));
}

// Adds a browse-mode check that InsertHTML itself does not make; InsertHTML checks only
// TryGetDocument.
bool TProfDHTMLEdit2::CanInsertHTML() { return IsReady() && !QueryBrowseMode(); }

bool TProfDHTMLEdit2::InsertHTML(const QString &Html)
{
    if (!TryGetDocument()) return false;
    return evalDoc(QStringLiteral("return e.insertHtml(%1);").arg(JsStringLiteral(Html))).toBool();
}

// ---- tables ----------------------------------------------------------------------------

bool TProfDHTMLEdit2::InsertTable(int Rows, int Cols, const QString &Caption)
{
    // The markup is built from the TableAttrs and TableCellAttrs members and goes through
    // InsertHTML, so success is whatever the page's insertHtml returns.
    if (!CanInsertTable()) return false;
    return InsertHTML(BuildTableMarkup(Rows, Cols, Caption, TableAttrs, TableCellAttrs));
}

bool TProfDHTMLEdit2::IsInTable() { return TryGetDocument() && evalDoc(QStringLiteral("return e.isInTable();")).toBool(); }

// Name is placed between single quotes as given, and Run is passed as a JavaScript boolean; the
// result is the script's boolean, or false without a document.
bool TProfDHTMLEdit2::tableCommand(const char *Name, bool Run)
{
    if (!TryGetDocument()) return false;
    return evalDoc(QStringLiteral("return e.table('%1',%2);").arg(QLatin1String(Name), Run ? QStringLiteral("true") : QStringLiteral("false")))
        .toBool();
}

// ---- the page's parts ------------------------------------------------------------------

void TProfDHTMLEdit2::SetModified(bool Value)
{
    // SetDirty is called only when the control is ready and the flag actually changes, so repeated
    // calls with the same value do nothing.
    if (IsReady() && IsDirty() != Value) SetDirty(Value);
}

QString TProfDHTMLEdit2::GetDocumentText()
{
    if (!TryGetDocument()) return kBusy;
    bool ok = false;
    QString t = evalString(QStringLiteral("return e.documentText();"), &ok);
    if (!ok) return kError;
    // Line ends are normalised first, so the doubling below sees only CRLF pairs.
    t = NormalizeLineEnds(t);
    // When neither div nor br mode is set, each line break is doubled: "a\r\nb" becomes
    // "a\r\n\r\nb".
    if (!UseDivOnCarriageReturn && !UseBrOnCarriageReturn) t.replace(QStringLiteral("\r\n"), QStringLiteral("\r\n\r\n"));
    return t;
}

// Joins the document generation, the page's version counter, the source options and the base URL
// into a key; for example, generation 3, version 17, options 0 and an empty base URL give
// "3/17/0/". A matching key returns the cached source without regenerating.
QString TProfDHTMLEdit2::sharedSource()
{
    if (!TryGetDocument()) return kBusy;
    // The page counts its own changes: one generated source serves every list until the next.
    const QString key = QStringLiteral("%1/%2/%3/%4")
                            .arg(documentGeneration())
                            .arg(evalString(QStringLiteral("return String(e.version);")))
                            .arg(SourceCodeOptions)
                            .arg(GetBaseURL());
    if (key == sourceKey_ && !sourceCache_.isEmpty()) return sourceCache_;
    const QString s = GenerateSource(writerContext(SourceCodeOptions));
    // Sentinels are returned uncached, so the next call tries again.
    if (s == kBusy || s == kError) return s;
    sourceKey_ = key;
    sourceCache_ = s;
    return s;
}

QString TProfDHTMLEdit2::ExtractScriptBlocks()
{
    const QString s = sharedSource();
    // kBusy and kError pass straight through, so callers see the same sentinels as sharedSource.
    return s == kBusy || s == kError ? s : htmledit::ExtractScriptBlocks(s);
}

QString TProfDHTMLEdit2::ExtractStyleBlocks()
{
    const QString s = sharedSource();
    return s == kBusy || s == kError ? s : htmledit::ExtractStyleBlocks(s);
}

namespace {
void addAll(StringList &List, const QStringList &Items)
{
    // Appends to the existing list; each URL is converted with urlToSjis.
    for (const QString &i : Items) List.add(urlToSjis(i));
}
} // namespace

bool TProfDHTMLEdit2::GetBackgroundImageList(const std::string &BaseURL, bool Append, StringList &List)
{
    // With Append false, the list is cleared even when the source later turns out to be
    // unavailable.
    if (!Append) List.clear();
    const QString s = sharedSource();
    if (s == kBusy || s == kError) return false;
    QStringList items;
    const bool found = ScanBackgroundImages(s, fromSjis(BaseURL), items);
    // Items are added even when the scanner reports false; the return value is the scanner's
    // result.
    addAll(List, items);
    return found;
}

bool TProfDHTMLEdit2::GetIFrameList(StringList &List)
{
    List.clear();
    const QString s = sharedSource();
    if (s == kBusy || s == kError) return false;
    QStringList items;
    const bool found = ScanIFrames(s, items);
    addAll(List, items);
    return found;
}

bool TProfDHTMLEdit2::GetScriptFileList(StringList &List)
{
    List.clear();
    const QString s = sharedSource();
    if (s == kBusy || s == kError) return false;
    QStringList items;
    // Unlike the other scans, its result is ignored, so success does not depend on any script file
    // being found.
    ScanScriptFiles(s, GetBaseURL(), items);
    addAll(List, items);
    return true;
}

// Each array entry is a [raw, resolved] pair. An empty or unparsable array returns false, even
// though a non-append call has already cleared the list.
bool TProfDHTMLEdit2::GetImageList(StringList *List, bool Append)
{
    if (!List || !TryGetDocument()) return false;
    if (!Append) List->clear();
    const QJsonArray a = QJsonDocument::fromJson(evalString(QStringLiteral("return e.urls('images');")).toUtf8()).array();
    if (a.isEmpty()) return false;
    const WriterContext c = documentContext();
    // The document URL's scheme is passed to FinishImageUrl for every entry.
    const QString scheme = SchemeOf(c.documentUrl);
    for (const auto &v : a) {
        const QJsonArray p = v.toArray();
        List->add(urlToSjis(FinishImageUrl(ConvertUrlAttribute(QStringLiteral("img"), p.at(0).toString(), p.at(1).toString(), c), scheme)));
    }
    return true;
}

bool TProfDHTMLEdit2::GetLinkList(StringList *List)
{
    if (!List || !TryGetDocument()) return false;
    List->clear();
    const QJsonArray a = QJsonDocument::fromJson(evalString(QStringLiteral("return e.urls('links');")).toUtf8()).array();
    if (a.isEmpty()) return false;
    const WriterContext c = documentContext();
    const QString scheme = SchemeOf(c.documentUrl);
    for (const auto &v : a) {
        const QJsonArray p = v.toArray();
        // First tries to express the link as a location inside the same document, using the local
        // file path when there is one and the URL otherwise; an empty result falls back to normal
        // URL conversion.
        QString href = SameDocumentLocation(p.at(1).toString(), c.documentFile.isEmpty() ? c.documentUrl : c.documentFile);
        if (href.isEmpty()) href = ConvertUrlAttribute(QStringLiteral("a"), p.at(0).toString(), p.at(1).toString(), c);
        List->add(urlToSjis(FinishLinkUrl(href, scheme)));
    }
    return true;
}

bool TProfDHTMLEdit2::GetAnchorList(StringList &List)
{
    List.clear();
    if (!TryGetDocument()) return false;
    bool ok = false;
    const QString j = evalString(QStringLiteral("return e.urls('anchors');"), &ok);
    if (!ok) return false;
    // Unparsable JSON gives an empty array, so the list stays empty while the method still returns
    // true.
    for (const auto &v : QJsonDocument::fromJson(j.toUtf8()).array()) List.add(toSjis(v.toString()));
    return true;
}

bool TProfDHTMLEdit2::GetBlockFormats(StringList &List)
{
    if (!TryGetDocument()) return false;
    bool ok = false;
    const QString j = evalString(QStringLiteral("return e.blockFormats();"), &ok);
    if (!ok) return false;
    // The script's whole string is handed to List.setText in one piece; on failure the list is
    // left untouched.
    List.setText(toSjis(j));
    return true;
}

QString TProfDHTMLEdit2::GetHrefAtPoint(int X, int Y)
{
    if (!TryGetDocument()) return kBusy;
    bool ok = false;
    const QString j = evalString(QStringLiteral("return e.hrefAt(%1,%2);").arg(X).arg(Y), &ok);
    if (!ok) return kError;
    const QJsonArray a = QJsonDocument::fromJson(j.toUtf8()).array();
    // Any result that is not a two-entry array gives an empty string, which is distinct from both
    // sentinels.
    if (a.size() != 2) return QString();
    return ConvertUrlAttribute(QStringLiteral("a"), a.at(0).toString(), a.at(1).toString(), documentContext());
}
