/*
 * Builds the WebGUI page's editors and routes their events. CreateCanvas adds a tab sheet to
 * PageControlGUILeft on each call, places a new editor filling it, wires its events to this
 * object's handlers and makes it the active editor through the context's shared pointer.
 * CreateTempEditor and CreateCurrentEditor put editors on the hidden sheet and the current-editor
 * sheet and publish them the same way. Click, change and key-down go on to std::function handlers
 * assigned from outside, with key-down first catching the paste-as-text keys.
 */
#include "webgui/WebGuiEditorTabs.h"
#include "htmledit/EditingRules.h"
#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/Controls.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The editor fills its sheet.
void fillSheet(QWidget *sheet, QWidget *w)
{
    // Only a sheet's first editor builds its layout, with zero margins so the editor reaches the
    // sheet's edges; a later widget is added to that same vertical layout.
    if (!sheet->layout()) {
        auto *lay = new QVBoxLayout(sheet);
        lay->setContentsMargins(0, 0, 0, 0);
    }
    sheet->layout()->addWidget(w);
}
} // namespace

WebGuiEditorTabs::WebGuiEditorTabs(const WebGuiEditorContext &Ctx, QObject *parent) : QObject(parent), ctx_(Ctx)
{
    // One menu, parented to the left tab control, is shared as the popup of every canvas this
    // object creates.
    popupMenuEditor_ = new QMenu(ctx_.PageControlGUILeft);
    popupMenuEditor_->setObjectName(QStringLiteral("PopupMenuEditor"));
}

TProfDHTMLEdit2 *WebGuiEditorTabs::CreateCanvas(const QString &)
{
    QTabWidget *tabs = ctx_.PageControlGUILeft;
    auto *sheet = new TTabSheet(tabs);
    // n is the tab count after the addition: with two tabs open, the new sheet is "EditorTab3",
    // captioned "新規[ 3 ]", and its editor is "Editor3".
    const int n = tabs->count() + 1;
    sheet->setObjectName(QStringLiteral("EditorTab%1").arg(n));
    tabs->addTab(sheet, QStringLiteral("新規[ %1 ]").arg(n));
    auto *ed = new TProfDHTMLEdit2(sheet);
    ed->setObjectName(QStringLiteral("Editor%1").arg(n));
    fillSheet(sheet, ed);
    ed->SetFlatScrollBars(true);
    ed->PopupMenu = popupMenuEditor_;
    ed->OnCreate = [this](QObject *s) { EditorCreate(s); };
    ed->OnClick = [this](QObject *s) { EditorClick(s); };
    ed->OnDblClick = [this](QObject *s) { EditorDblClick(s); };
    ed->OnChange = [this](QObject *s) { EditorChange(s); };
    // The mouse handlers here take only the sender, so the button, modifiers and coordinates are
    // dropped.
    ed->OnMouseDown = [this](QObject *s, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { EditorMouseDown(s); };
    ed->OnMouseMove = [this](QObject *s, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { EditorMouseMove(s); };
    ed->OnMouseUp = [this](QObject *s, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { EditorMouseUp(s); };
    // Key is passed by reference so that EditorKeyDown can set it to 0 and the key is swallowed.
    ed->OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { EditorKeyDown(s, k, m); };
    ed->OnKeyPress = [this](QObject *s, int &k, Qt::KeyboardModifiers) { EditorKeyPress(s, k); };
    ed->OnKeyUp = [this](QObject *s, int &k, Qt::KeyboardModifiers) { EditorKeyUp(s, k); };
    ed->OnSetSource = [this](QObject *s) { EditorSetSource(s); };
    ed->OnDisplayChanged = [this](QObject *s) { EditorDisplayChanged(s); };
    ed->SourceCodeOptions = htmledit::kEditorSourceOptions;
    tabs->setCurrentWidget(sheet);
    // The newest canvas becomes the active editor, the one a paste key writes into; with no shared
    // pointer in the context nothing is published.
    if (ctx_.GActiveEditor) *ctx_.GActiveEditor = ed;
    ed->UseBrOnCarriageReturn = true;
    ed->UseDivOnCarriageReturn = true;
    return ed;
}

TProfDHTMLEdit2 *WebGuiEditorTabs::CreateTempEditor(const QString &)
{
    QWidget *sheet = ctx_.hiddenSheet;
    // Hidden: it only loads pages for the download page to read; the page's controls stay.
    auto *ed = new TProfDHTMLEdit2(sheet);
    ed->setObjectName(QStringLiteral("GTempEditor"));
    ed->hide();
    ed->SourceCodeOptions = htmledit::kEditorSourceOptions;
    // A second call replaces the shared pointer; the earlier editor stays a child of the hidden
    // sheet.
    if (ctx_.GTempEditor) *ctx_.GTempEditor = ed;
    return ed;
}

TProfDHTMLEdit2 *WebGuiEditorTabs::CreateCurrentEditor(const QString &)
{
    QWidget *sheet = ctx_.PageControlGUIRightTab03OrgHTMLSrcRightTab06CurrentEditor;
    auto *ed = new TProfDHTMLEdit2(sheet);
    ed->setObjectName(QStringLiteral("GCurrentEditor"));
    fillSheet(sheet, ed);
    ed->SourceCodeOptions = htmledit::kEditorSourceOptions;
    if (ctx_.GCurrentEditor) *ctx_.GCurrentEditor = ed;
    return ed;
}

void WebGuiEditorTabs::EditorCreate(QObject *) {}
void WebGuiEditorTabs::EditorDblClick(QObject *) {}
void WebGuiEditorTabs::EditorMouseDown(QObject *) {}
void WebGuiEditorTabs::EditorMouseMove(QObject *) {}
void WebGuiEditorTabs::EditorMouseUp(QObject *) {}
void WebGuiEditorTabs::EditorKeyPress(QObject *, int &) {}
void WebGuiEditorTabs::EditorKeyUp(QObject *, int &) {}
void WebGuiEditorTabs::EditorSetSource(QObject *) {}
void WebGuiEditorTabs::EditorDisplayChanged(QObject *) {}

void WebGuiEditorTabs::EditorClick(QObject *Sender)
{
    if (EditorClickHandler) EditorClickHandler(Sender);
}

void WebGuiEditorTabs::EditorChange(QObject *Sender)
{
    if (EditorChangeHandler) EditorChangeHandler(Sender);
}

// Ctrl+V and Shift+Insert paste the clipboard as plain text into the active editor; the
// engine never sees the key, so no markup comes along.
void WebGuiEditorTabs::EditorKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    if (htmledit::IsPasteAsTextKey(Key, Shift & Qt::ShiftModifier, Shift & Qt::ControlModifier, Shift & Qt::AltModifier)) {
        Key = 0;
        // The text goes to the active editor, not to Sender; with no active editor the key is
        // still swallowed and nothing is pasted.
        TProfDHTMLEdit2 *ed = ctx_.GActiveEditor ? *ctx_.GActiveEditor : nullptr;
        if (ed) ed->SetSelectedText(QGuiApplication::clipboard()->text());
        return;
    }
    // Only non-paste keys reach the assigned handler; with none assigned they pass on unchanged.
    if (EditorKeyDownHandler) EditorKeyDownHandler(Sender, Key, Shift);
}
