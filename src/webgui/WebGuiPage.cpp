// The WebGUI page's making and wiring, its status bar and window title, and the small helpers the
// page's files share.
#include "webgui/WebGuiPage.h"
#include "platform/EngineWait.h"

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
#include "base/StringList.h"
#include "encoding/TextConverter.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include "html/reindent/HtmlReindent.h"
#include "webgui/WebGuiEditorIo.h"
#include "webgui/WebGuiPageInternal.h"
#include "webgui/WebGuiText.h"

#include <QApplication>
#include <QFileInfo>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>

#include <sys/stat.h>

namespace webgui_page {

// Converts Shift_JIS text to a QString for display; use qp below for file paths.
QString q(const std::string &sjis) { return fromSjis(sjis); }

// Converts each entry with fromSjis in list order. Reserving the count up front avoids regrowing
// the list on large inputs.
QStringList linesOf(const StringList &list)
{
    QStringList out;
    out.reserve(list.count());
    for (int i = 0; i < list.count(); ++i) out << fromSjis(list[i]);
    return out;
}
QString qp(const std::string &sjisPath) { return pathFromSjis(sjisPath); }

std::string showColoured(TRichEdit *pane, const std::string &sjis)
{
    return SetColouredHtml(pane, sjis);
}

// canonicalFilePath resolves links and "..", but it is empty for a file that does not exist. When
// both paths exist they are compared canonically; otherwise the absolute paths are compared, which
// can differ for the same file reached through a link.
bool sameFile(const std::string &a, const std::string &b)
{
    const QFileInfo fa(q(a)), fb(q(b));
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

}  // namespace webgui_page

using namespace webgui_page;

namespace {

// A cancelled dialog gives an empty QString, which maps to "" without a path conversion, matching
// the "" means cancelled rule in WebGuiDialogs.
std::string sjisPathOrEmpty(const QString &path) { return path.isEmpty() ? std::string() : pathToSjis(path); }

}  // namespace

WebGuiDialogs WebGuiDialogs::system()
{
    WebGuiDialogs d;
    // The filter has two entries split by ";;". Qt takes each entry's patterns from its closing
    // ASCII parentheses; the full-width ones inside the label are only text.
    const QString filter = QStringLiteral("HTMLﾃｷｽﾄ（ *.html/htm ） (*.html *.htm);;すべてのﾌｧｲﾙ（　*.* ） (*)");
    // The filter is captured by value, so the lambda stays usable after system() returns. The
    // starting folder arrives in Shift_JIS and is converted as a path.
    d.openHtml = [filter](QWidget *parent, const std::string &folder) {
        return sjisPathOrEmpty(QFileDialog::getOpenFileName(parent, QString(), qp(folder), filter));
    };
    // The save asks itself before it replaces a file, by the name it writes, which may not be
    // the one chosen here.
    d.saveHtml = [filter](QWidget *parent, const std::string &folder) {
        return sjisPathOrEmpty(
            QFileDialog::getSaveFileName(parent, QString(), qp(folder), filter, nullptr, QFileDialog::DontConfirmOverwrite));
    };
    // Returns the clicked QMessageBox::StandardButton as an int. Closing the box is answered by
    // Qt; with Cancel present, NoButton lets Qt pick the default.
    d.ask = [](QWidget *parent, const QString &text, bool withCancel) {
        auto buttons = QMessageBox::Yes | QMessageBox::No;
        if (withCancel) buttons |= QMessageBox::Cancel;
        // A question without a cancel asks before an edit or a file is lost: Enter gives "いいえ",
        // the answer that loses nothing.
        return int(QMessageBox::question(parent, QApplication::applicationName(), text, buttons,
                                         withCancel ? QMessageBox::NoButton : QMessageBox::No));
    };
    return d;
}

// The initializer binds c_ to controls_, and the body builds the widgets on B's sheets, so the
// controls exist before start() wires them; start() must therefore come after construction.
WebGuiPage::WebGuiPage(FormBuilder &B, QObject *parent) : QObject(parent), c_(controls_) { controls_.build(B); }

// The page's own download browser replaces any WebBrowserDownload in ctx, so GetFrameset always
// reads from this page's browser. The layout runs before setPanelHeight(90), which matches
// requestedHeight_'s default, and every signal connection is made after that.
void WebGuiPage::start(WebGuiPageContext ctx)
{
    ctx_ = std::move(ctx);
    ctx_.WebBrowserDownload = c_.WebBrowserDownload;
    // Five panels are set: 0 takes the charset, 2 takes progress text and 3 takes the base URL
    // (see StatusbarHomeURL, progress and GUIApptitle).
    c_.StatusBar->setPanelWidths({120, 300, 200, 300, 300});
    layoutPage();
    setPanelHeight(90);
    labelOptions();
    c_.CheckBoxPageControlGUIRightTopEitireSrc->setChecked(true);
    c_.CheckBoxPageControlGUIRightTopOrgEitireSrc->setChecked(true);
    c_.CheckBoxGUIIndent->setChecked(true);
    for (TSpinEdit *e : {c_.SpinEditLinkEnd, c_.SpinEditImageEnd}) e->setRange(-1, 1000000);

    connect(c_.btnGUIEditorURLNavigate, &QPushButton::clicked, this, [this] { btnGUIEditorURLNavigateClick(); });
    // The address opens on Enter or a pick from its list, never while it is being typed.
    c_.ComboBoxGUIEditorURL->setEditable(true);
    // Typed or opened addresses are not added to the list by the combo box; offerUrl adds them
    // once.
    c_.ComboBoxGUIEditorURL->setInsertPolicy(QComboBox::NoInsert);
    // With the focus in the box, the combo box takes the key and hands it to its line edit
    // directly (past any filter there), so both are watched.
    c_.ComboBoxGUIEditorURL->installEventFilter(this);
    // lineEdit() returns a pointer only for an editable box; setEditable(true) above makes this
    // branch run.
    if (QLineEdit *e = c_.ComboBoxGUIEditorURL->lineEdit()) e->installEventFilter(this);
    // A pick from the list opens at once. Enter is taken by eventFilter instead, which consumes
    // it, so the box's own Enter handling does not run as well.
    connect(c_.ComboBoxGUIEditorURL, &QComboBox::textActivated, this, [this] { btnGUIEditorURLNavigateClick(); });
    connect(c_.btnGUIEditorURLOpen, &QPushButton::clicked, this, [this] { btnGUIEditorURLOpenClick(); });
    connect(c_.btnOpenFileDirect, &QPushButton::clicked, this, [this] { btnOpenFileDirectClick(); });
    connect(c_.sbGUILocalIEOpen, &QToolButton::clicked, this, [this] { sbGUILocalIEOpenClick(); });
    connect(c_.btnGUITDCheck, &QPushButton::clicked, this, [this] { btnGUITDCheckClick(); });
    connect(c_.sbGUITDCheckSave, &QToolButton::clicked, this, [this] { sbGUITDCheckSaveClick(); });
    connect(c_.sbGUITDCheckOpenIE, &QToolButton::clicked, this, [this] { sbGUITDCheckOpenIEClick(); });
    connect(c_.btnbtnGUITDClear, &QPushButton::clicked, this, [this] { btnbtnGUITDClearClick(); });
    connect(c_.btnGUITD3Check, &QPushButton::clicked, this, [this] { btnGUITD3CheckClick(); });
    connect(c_.btnSaveIndentHTML, &QPushButton::clicked, this, [this] { btnSaveIndentHTMLClick(); });
    connect(c_.btnRichEditPageControlGUIRightEntireSrcAfterRemoveFolder, &QPushButton::clicked, this,
            [this] { btnRichEditPageControlGUIRightEntireSrcAfterRemoveFolderClick(); });
    connect(c_.btnGUIEditorURLRetryNavigate, &QPushButton::clicked, this, [this] { btnGUIEditorURLRetryNavigateClick(); });
    connect(c_.ToolButtonSave, &QToolButton::clicked, this, [this] { ToolButtonSaveClick(); });
    connect(c_.ToolButtonSaveWithName, &QToolButton::clicked, this, [this] { ToolButtonSaveWithNameClick(); });
    connect(c_.PageControlGUILeft, &QTabWidget::currentChanged, this, [this] { PageControlGUILeftChange(); });

    // The toolbar, in its button order, with the hints it shows.
    const std::pair<QToolButton *, const char *> hints[] = {
        {c_.ToolButtonOpen, "ﾎﾞﾀﾝとﾀﾌﾞ表示のみ"},
        {c_.ToolBtnHTMLSrc, "ｵﾌﾞｼﾞｪｸﾄのHTMLをﾎﾟｯﾌﾟｱｯﾌﾟ表示/非表示"},
        {c_.ToolButtonExit, "終了"},
        {c_.ToolButton5, "再読み込み"},
        {c_.ToolButtonBorderVisible, "表の枠線表示で「Ｂｏｒｄｅｒ＝０」の場合に、枠線を表示/非表示"},
        {c_.ToolButtonShowDetail, "詳細の表示/非表示"},
        {c_.ToolButton2, "ＩＥの表示"},
        {c_.ToolButtonSave, "上書き保存"},
        {c_.ToolButtonTemp, "HTMLのｲﾝﾃﾞﾝﾄ整形"},
        {c_.ToolButtonSaveWithName, "名前を付けて保存"},
        {c_.ToolButtonGUICOPY, "ｲﾝﾃﾞﾝﾄ整形結果をｸﾘｯﾌﾟﾎﾞｰﾄﾞへｺﾋﾟｰ"},
    };
    // The hint strings are UTF-8 literals, so they are converted with fromUtf8 and not with the
    // Shift_JIS helpers.
    for (const auto &[button, hint] : hints) button->setToolTip(QString::fromUtf8(hint));
    // The whole-source pane's wrap follows the saved GGUIAllSrcWordWrap setting at start.
    c_.RichEditPageControlGUIRightEntireSrc->setLineWrapMode(st().GGUIAllSrcWordWrap ? QPlainTextEdit::WidgetWidth
                                                                                      : QPlainTextEdit::NoWrap);
    c_.ToolButtonBorderVisible->setCheckable(true);
    c_.ToolButtonShowDetail->setCheckable(true);
    c_.EditHeaderRoot->hide();
    c_.LabelEditHeaderRoot->hide();
    // Each inner lambda keeps its own copy of the member-function pointer h, so the connection
    // stays valid after tool or push returns.
    auto tool = [this](QToolButton *b, void (WebGuiPage::*h)()) { connect(b, &QToolButton::clicked, this, [this, h] { (this->*h)(); }); };
    auto push = [this](QPushButton *b, void (WebGuiPage::*h)()) { connect(b, &QPushButton::clicked, this, [this, h] { (this->*h)(); }); };
    tool(c_.ToolButtonOpen, &WebGuiPage::ToolButtonOpenClick);
    tool(c_.ToolBtnHTMLSrc, &WebGuiPage::ToolBtnHTMLSrcClick);
    tool(c_.ToolButtonExit, &WebGuiPage::ToolButtonExitClick);
    tool(c_.ToolButton5, &WebGuiPage::ToolButton5Click);
    tool(c_.ToolButtonBorderVisible, &WebGuiPage::ToolButtonBorderVisibleClick);
    tool(c_.ToolButtonShowDetail, &WebGuiPage::ToolButtonShowDetailClick);
    tool(c_.ToolButton2, &WebGuiPage::ToolButton2Click);
    tool(c_.ToolButtonTemp, &WebGuiPage::ToolButtonTempClick);
    tool(c_.ToolButtonGUICOPY, &WebGuiPage::ToolButtonGUICOPYClick);
    push(c_.btnGUIEditorURLPaste, &WebGuiPage::btnGUIEditorURLPasteClick);
    tool(c_.sbWebGUIEditorOpenIE, &WebGuiPage::sbWebGUIEditorOpenIEClick);
    push(c_.btnGUIEditorLocalFile, &WebGuiPage::btnGUIEditorLocalFileClick);
    push(c_.btnGUILoclaFolderCheck, &WebGuiPage::btnGUILoclaFolderCheckClick);
    push(c_.btnEditRemoveFolderRemoveAll, &WebGuiPage::btnEditRemoveFolderRemoveAllClick);
    push(c_.btnEditRemoveFolderPaste, &WebGuiPage::btnEditRemoveFolderPasteClick);
    push(c_.btnGUIReplaceWordPaste, &WebGuiPage::btnGUIReplaceWordPasteClick);
    push(c_.btnGUISaveLocalHTMLSrcWihtIndent, &WebGuiPage::btnGUISaveLocalHTMLSrcWihtIndentClick);
    push(c_.btnGUIReload, &WebGuiPage::btnGUIReloadClick);
    push(c_.btnPageControlWebGUITopTab02MakeColor, &WebGuiPage::btnPageControlWebGUITopTab02MakeColorClick);
    push(c_.btnPageControlWebGUITopTab02MakeBlack, &WebGuiPage::btnPageControlWebGUITopTab02MakeBlackClick);
    push(c_.btnPageControlWebGUITopTab02COPY2Clipboard, &WebGuiPage::btnPageControlWebGUITopTab02COPY2ClipboardClick);
    push(c_.btnReMakeBodyColor, &WebGuiPage::btnReMakeBodyColorClick);
    push(c_.btnMakeGUIRTReload, &WebGuiPage::btnMakeGUIRTReloadClick);
    push(c_.btnMakeGUIRTColor, &WebGuiPage::btnMakeGUIRTColorClick);
    push(c_.btnMakeGUIRTBlack, &WebGuiPage::btnMakeGUIRTBlackClick);
    push(c_.btnMakeGUIBuld2HTMLSrc, &WebGuiPage::btnMakeGUIBuld2HTMLSrcClick);
    push(c_.btnPanelPageControlGUIRightTab02AllHTMLSrcTopWordWrap,
         &WebGuiPage::btnPanelPageControlGUIRightTab02AllHTMLSrcTopWordWrapClick);
    connect(c_.PageControlGUIRightTab03OrgHTMLSrcRight, &QTabWidget::currentChanged, this,
            [this] { PageControlGUIRightTab03OrgHTMLSrcRightChange(); });
    connect(c_.ListBoxRichEditPageControlGUIRightEntireLocalFolder, &TListBox::itemClicked, this,
            [this] { ListBoxRichEditPageControlGUIRightEntireLocalFolderClick(); });
    connect(c_.PageControlWebGUITop, &QTabWidget::currentChanged, this, [this] { PageControlWebGUITopChange(); });
}

// When panelHeightEvent handles the event, the filter returns false so the watched widget still
// receives it. Return and keypad Enter, on the combo box or on its line edit, open the address and
// are consumed. Every other event goes to QObject::eventFilter.
bool WebGuiPage::eventFilter(QObject *watched, QEvent *event)
{
    if (panelHeightEvent(watched, event)) return false;
    if (event->type() == QEvent::KeyPress &&
        (watched == c_.ComboBoxGUIEditorURL || watched == c_.ComboBoxGUIEditorURL->lineEdit())) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnGUIEditorURLNavigateClick();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- helpers ------------------------------------------------------------------------------

void WebGuiPage::setStatus(int panel, const std::string &sjis) { c_.StatusBar->setPanelText(panel, q(sjis)); }

// Messages go out as a signal so the window shows the modal box; this class never opens one
// itself.
void WebGuiPage::tell(const QString &text) { emit messageAsked(text); }

// An absent editor or an unready document gives "" rather than nullopt. Only a failed read gives
// nullopt, so callers can tell "no page yet" apart from "the editor did not answer".
std::optional<std::string> WebGuiPage::editorSource() const
{
    // Without a document the opened page's text stands; a read that did not answer is no page.
    TProfDHTMLEdit2 *ed = st().GActiveEditor;
    if (!ed || !ed->DocumentReady()) return std::string();
    std::string s;
    if (!ReadEditorSourceSjis(ed, EditorPart::Whole, s)) return std::nullopt;
    return s;
}

std::string WebGuiPage::currentSource() const
{
    // While the editor loads (or without one) the opened page's text stands for it.
    std::optional<std::string> s = editorSource();
    // Both nullopt and an empty editor text fall back to the opened page's GPageSource. A failed
    // read therefore never yields an empty source here.
    if (s && !s->empty()) return std::move(*s);
    return st().GPageSource;
}

// Writes to panel 2, the one GUIApptitle clears, then runs pending events so the text is painted
// while the long step still holds the thread.
void WebGuiPage::progress(const QString &text)
{
    c_.StatusBar->setPanelText(2, text);
    platform::RunPendingEvents(platform::Input::HeldBack);
}

// --- waits, the page on screen, its titles -------------------------------------------------------

void WebGuiPage::GUIScreen(const std::string &DocName)
{
    // GGUIFile and GGUIDocName both take DocName; GUIApptitle later shows GGUIFile on the main
    // status bar. The sub-tab panel grows to 140 from the start value of 90.
    st().GGUIFile = DocName;
    st().GGUIDocName = DocName;
    emit showRequested();
    setPanelHeight(140);
}

// Without an active editor, nothing changes: the status bar and the title keep their old texts.
// For example, a charset of "UTF-8" shows as "[ UTF-8 ]" in panel 0.
void WebGuiPage::StatusbarHomeURL()
{
    TProfDHTMLEdit2 *ed = st().GActiveEditor;
    if (!ed) return;
    setStatus(0, sj("[ ") + toSjis(ed->GetCharset()) + sj(" ]"));
    // window() is the top-level window holding the editor tabs, so the title is set there and not
    // on a tab.
    if (QWidget *w = c_.PageControlGUILeft->window())
        w->setWindowTitle(QStringLiteral("[ ") + ed->GetHomeURL() + QStringLiteral(" ]"));
    setStatus(3, sj(" 【 ") + toSjis(ed->GetBaseURL()) + sj(" 】"));
}

// Panel 2, the progress text, is cleared even without an editor. StatusBar1 is used only when the
// window handed one in the context.
void WebGuiPage::GUIApptitle()
{
    AppState &s = st();
    TProfDHTMLEdit2 *ed = s.GActiveEditor;
    if (ed) {
        setStatus(0, sj("[ ") + toSjis(ed->GetCharset()) + sj(" ]"));
        if (QWidget *w = c_.PageControlGUILeft->window())
            w->setWindowTitle(q(sj(" 【 ") + s.GAppName + sj(" 】 - [ ")) + ed->GetDocumentFileName() + QStringLiteral(" ]"));
    }
    setStatus(2, std::string());
    if (ctx_.StatusBar1) ctx_.StatusBar1->setPanelText(3, QStringLiteral(" 【 %1 】").arg(qp(s.GGUIFile)));
}

// Only asks; the window decides which browser windows close and whether the user's choice allows
// it.
void WebGuiPage::CloseIE() { emit browserWindowsCloseAsked(); }
