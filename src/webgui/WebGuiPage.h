// The WebGUI page " WebGUI・ｲﾝﾃﾞﾝﾄ整形 ": opening local pages into editor tabs, the source
// panes and analysis sub-tabs, the indentation run with its result and saves, and the saves of
// the edited page. It holds the handlers under their own names; what it needs of the main
// window comes in a small context, and what happened on it, or what it asks of the window and
// the other pages, it tells by signals, so this folder does not depend on the window.
//
// Texts are Shift_JIS with CRLF line ends. The page's editors are those of its editor tabs
// (makeEditorTabs): until they are made the page works on the text of the opened file.
//
// The page keeps its controls to itself: the window and the other pages hand it an address or
// a file, or read its choices, through its public methods, and never write its boxes.
#pragma once
#include "net/WebFetch.h"
#include "platform/SettingRows.h"
#include "webgui/WebGuiControls.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AppState;
class FormBuilder;
class WebGuiEditorTabs;
class WebGuiToolPages;
class TProfDHTMLEdit2;
class TListBox;
class TStatusBar;
class TWebbrowser;

// What the window hands the page: the shared state, its status bar and the re-indent timers.
struct WebGuiPageContext {
    AppState *state = nullptr;
    TStatusBar *StatusBar1 = nullptr;
    QTimer *TimerGUILocalIndent = nullptr, *TimerGUIIndent = nullptr;
    TWebbrowser *WebBrowserDownload = nullptr;  // reads a frameset's frames (the page's own, set by the page)
};

// The dialogs, the question box and the clipboard, replaceable so tests run without them.
// Names are Shift_JIS paths; "" means cancelled.
struct WebGuiDialogs {
    std::function<std::string(QWidget *parent, const std::string &folder)> openHtml;
    std::function<std::string(QWidget *parent, const std::string &folder)> saveHtml;
    // QMessageBox::Yes, No or Cancel.
    std::function<int(QWidget *parent, const QString &text, bool withCancel)> ask;
    static WebGuiDialogs system();
};

class WebGuiPage : public QObject {
    Q_OBJECT
public:
    // Makes the page's controls on the window's tab sheets, which B knows by name.
    explicit WebGuiPage(FormBuilder &B, QObject *parent = nullptr);
    ~WebGuiPage() override;
    // The page starts its work with what the window hands it in ctx.
    void start(WebGuiPageContext ctx);
    // The page's editors: its editor tabs, the current editor on its sub-tab and the hidden
    // editors on HiddenSheet (a sheet of another page); the window's shared editor pointers
    // are kept current by them.
    WebGuiEditorTabs &makeEditorTabs(QWidget *HiddenSheet, TProfDHTMLEdit2 **Active, TProfDHTMLEdit2 **Temp,
                                     TProfDHTMLEdit2 **Current);
    WebGuiEditorTabs &editorTabs() const { return *editorTabs_; }
    // The tools beside the editor (searches, style sheets, lists); they tell what they ask of
    // the window and the other pages by their own signals.
    WebGuiToolPages &makeTools();
    WebGuiToolPages &tools() const { return *tools_; }

    // --- what the window and the other pages ask of the page ----------------------------------
    // The editor's address box shows Url.
    void takeUrl(const QString &Url);
    // Url joins the address box's item list, once.
    void offerUrl(const QString &Url);
    // The address box is emptied: items and text.
    void clearUrls();
    // The address box's dropped list stays as wide as its widest address.
    void keepUrlListFitted();
    // The page is turned to: its browsing tab in front, the whole source on the right.
    void showFront();
    // The browsing tab in front.
    void showBrowsingTab();
    // The whole source in front on the right, as at the start.
    void showWholeSourceTab();
    // The editing area above the editor: the height the user set, and the height it has now.
    int editAreaSetting() const;
    void setEditAreaHeight(int Height);
    // The page's own status bar names the editing area's height.
    void reportEditAreaHeight(int Height);
    // Two options on the browsing tab that a whole-page download follows: where the folder of
    // a saved page's local files is written (0: left as it is), and what an empty "src"
    // becomes (0: left, 1: a mark). The download page describes them: a title and choices
    // where they have none yet, the first choice until the user picks one.
    int nodePosition() const;
    int emptyElement() const;
    void describeNodePosition(const QString &Title, const QStringList &Choices);
    void describeEmptyElement(const QString &Title, const QStringList &Choices);
    // The frameset tab in front.
    void showFrameTab();
    // The frameset tab's address box shows Url and its browser loads it.
    void browseFrameset(const QString &Url);
    // The local-file box names File, the page the next open or save starts from.
    void showLocalFile(const QString &File);
    // The local file is forgotten: the box is emptied.
    void forgetLocalFile();
    // A local page another page had opened here (Path, Shift_JIS) is the page's document.
    void takeHandedFile(const std::string &Path);
    // The link a batch went on to last, where the page's link list takes up.
    void setLinkViewIndex(int Index);
    // A local page (File, Shift_JIS) opens in the editor.
    void openFile(const std::string &File);
    // Url opens in the editor; a frameset, which the editor does not open, goes to the page's
    // frameset tab instead.
    void openFrameset(const std::string &Url);
    // The page starts afresh for a download: its tabs closed without a question (a modified
    // tab is kept), its panes and lists emptied.
    void clearForDownload();
    // The window's re-indent timers went off: the hidden editor takes the page opened last
    // (Url: the address row's page, else the local file).
    void reindentTimerFired(bool Url);
    // The page's panes: the frameset's, the links' and the image view's.
    QList<TWebbrowser *> browsers() const;

    // The window's resets: its start values, the current file's reset, the return to the
    // initial state; the lists' tab stops in dialog units of Unit pixels; the lists and texts a
    // new run starts without, and the style-sheet and script lists of a local page.
    void initialize();
    void fileReset();
    void releaseReset();
    void setListTabStops(int Unit);
    void clearLists();
    void clearLocalLists();
    // The page's rows of the settings file.
    std::vector<SettingKey> settingRows();

    // --- what the window hands the page ------------------------------------------------------
    // The download page's " 文字ｺｰﾄﾞ " choice, how a fetched page's raw text is read: handed
    // at the start and at each change.
    void setWebCharCode(int Code) { webCharCode_ = Code; }
    // The answers to pagePartsAsked and sourceViewerStateAsked, handed while the page waits
    // on the signal.
    void takePagePartsRead(bool Read) { pagePartsRead_ = Read; }
    void takeSourceViewerShowing(bool Showing) { sourceViewerShowing_ = Showing; }

    WebGuiDialogs dialogs = WebGuiDialogs::system();

    // --- the editor tabs' documents ------------------------------------------------------------
    // A new editor tab (made current); without editor tabs, an empty sheet captioned "新規[ n ]".
    QWidget *createCanvas();
    // The edited page's source ("" without an editor document); nullopt when the editor did
    // not answer.
    std::optional<std::string> editorSource() const;
    // Whether the tab's document was changed by the user.
    static bool tabModified(QWidget *tab);

    // --- the editors' events ---------------------------------------------------------------------
    // A click: the selection's source to the source panes (or the source viewer), the table
    // around it and the size of a clicked local image to the status bar, the body once per page.
    void EditorClick(QObject *Sender);
    // A change: the charset to the status bar.
    void EditorChange(QObject *Sender);
    void SetFormSource(const std::string &Html);
    void SetGUISource(const std::string &Html);

    // --- editor tabs ---------------------------------------------------------------------------
    // Closes the current tab (resets it when it is the only one). A modified tab is closed only
    // after the user agrees; with NoAsk it is kept and a fresh tab is made current instead.
    // False when the user kept the tab.
    bool CloseTab(int NoAsk);
    bool isFreshTab(QWidget *tab) const;
    // Before the program ends: while an editor tab holds changes the user is asked, and that tab
    // is shown. False when the user keeps the window.
    bool QuitAllowed();
    // The user's switch of editor tab: its editor becomes the current one.
    void PageControlGUILeftChange();
    static TProfDHTMLEdit2 *editorOf(QWidget *tab);
    void GUIAllClear();
    void GUIEditorClearAll();
    // The status bar and the window caption for the current editor's document: its charset,
    // home and base URL; then its file name in the caption and the main status bar.
    void StatusbarHomeURL();
    void GUIApptitle();

    // --- web pages ------------------------------------------------------------------------------
    void btnGUIEditorURLNavigateClick();
    // The same open, from the button beside the hint for a page whose objects give no source.
    void btnGUIEditorURLRetryNavigateClick() { btnGUIEditorURLNavigateClick(); }
    // Loads Url into the current editor: -1 for a frameset page (listed on " FrameSet "), else 0.
    // The page is fetched off the window's thread, the window answering meanwhile, with its
    // progress in the status bar; the URL row's button (captioned "中止" meanwhile) or Esc
    // stops it. An open asked for while one runs is not begun.
    int OpenURL(const std::string &Url, int = 0, int = 0, int = 0);
    bool openRunning() const { return opening_; }
    // Ends a running open's fetch (within a second); nothing when none runs.
    void stopOpen();
    // The window is closing: an open that runs stops as its stop would and fills nothing more.
    void abandonOpen();
    // The frames of WebBrowserDownload's document once it has loaded, added after the items
    // ListBoxFrameURL holds.
    void GetFrameset();
    // The hidden editor loads the opened URL (the timer's handler calls this).
    void TimerGUIIndentTimer();

    // --- local files ----------------------------------------------------------------------------
    void btnGUIEditorURLOpenClick();
    void MenuFileOpenClick();
    void btnOpenFileDirectClick();
    void sbGUILocalIEOpenClick();
    int GUIFileOpenCommon(const std::string &FileName, int = 0);
    int OpenFile(const std::string &FileName, int = 0, int = 0, int = 0);
    // The page as opened, after the iframe question: Text is what the editor and panes get.
    int OpenFileText(const std::string &FileName, std::string Text);

    // --- sub-tabs -------------------------------------------------------------------------------
    void PageControlWebGUITopChange();
    // A sub-tab brought forward while an open ran is built once the page has come.
    void subTabWhenPageCame();
    void btnGUIReloadClick();
    void btnPageControlWebGUITopTab02MakeColorClick();
    void btnPageControlWebGUITopTab02MakeBlackClick();
    void btnPageControlWebGUITopTab02COPY2ClipboardClick();
    void btnReMakeBodyColorClick();
    void btnMakeGUIRTReloadClick();
    void btnMakeGUIRTColorClick();
    void btnMakeGUIRTBlackClick();
    void btnMakeGUIBuld2HTMLSrcClick();
    void btnPanelPageControlGUIRightTab02AllHTMLSrcTopWordWrapClick();
    // A switch of the raw-source tabs shows the editor's body beside them.
    void PageControlGUIRightTab03OrgHTMLSrcRightChange();

    // --- indentation run --------------------------------------------------------------------------
    void btnGUITDCheckClick();
    void btnGUITD3CheckClick() { btnGUITDCheckClick(); }
    // The result's save, when there is a result.
    void btnSaveIndentHTMLClick();
    void sbGUITDCheckSaveClick();
    void sbGUITDCheckOpenIEClick();
    void btnbtnGUITDClearClick();
    // The hidden editor loads the opened file (the timer's handler calls this).
    void TimerGUILocalIndentTimer();

    // --- saves of the edited page ------------------------------------------------------------------
    void ToolButtonSaveClick();
    void ToolButtonSaveWithNameClick();
    // The page assembled from the editor, the opened file's folder taken out of its references,
    // marked with the page it was made from, saved under a chosen name and shown.
    void btnGUISaveLocalHTMLSrcWihtIndentClick();
    // The drive folders and this machine's own paths named in RichEdit's text, listed on
    // " ﾛｰｶﾙ・ﾌｫﾙﾀﾞ "; Msg is the message for them, empty when there is none.
    void CheckRemoveFolder(TRichEdit *RichEdit, std::string &Msg);
    // The same over a text the pane is known to hold.
    void checkRemoveFolderIn(const std::string &text, std::string &Msg);
    void CloseIE();
    // The style-sheet addresses of the current editor's document, one leading "/" removed.
    QStringList sheetReferences();
    // The same into List; the count.
    int GetCSS(TListBox *List);
    // The style sheets the editor's document links, "\\" written "/"; List stays as it is
    // without a document.
    int CSSFromDOM(TListBox *List);

    // --- toolbar ------------------------------------------------------------------------------------
    void ToolButtonOpenClick();
    void ToolBtnHTMLSrcClick();
    void ToolButtonExitClick();
    void ToolButton5Click();
    void ToolButtonBorderVisibleClick();
    void ToolButtonShowDetailClick();
    void ToolButton2Click();
    void ToolButtonTempClick();
    void ToolButtonGUICOPYClick();

    // --- URL row, local-file row and the whole-source tools ----------------------------------------
    void btnGUIEditorURLPasteClick();
    void sbWebGUIEditorOpenIEClick();
    void btnGUIEditorLocalFileClick();
    void btnGUILoclaFolderCheckClick();
    void ListBoxRichEditPageControlGUIRightEntireLocalFolderClick();
    void btnEditRemoveFolderRemoveAllClick();
    // The same replacement in the processed source " 処理後のHTMLｿｰｽ ".
    void btnRichEditPageControlGUIRightEntireSrcAfterRemoveFolderClick();
    void btnEditRemoveFolderPasteClick();
    void btnGUIReplaceWordPasteClick();

    // State only this page reads.
    std::string GLocalPageSource, GIndentSource, GGUIBaseHref;
    // The text of the page opened last as read (Shift_JIS, CRLF): what the source views show
    // when the editor gives them nothing.
    std::string MemoHTMLOrg;
    std::string GIndentBodyTag;  // the body start tag of the last indentation run
    bool GIndentSourcePrepared = false, GAltBodySourceShown = false;
    bool GHtmlSrcTabBuilt = false, GHeadTabBuilt = false, GBodyTabBuilt = false, GCssTabBuilt = false,
         GJavaTabBuilt = false, GLinkTabBuilt = false, GImageTabBuilt = false;

signals:
    // What happened on the page.
    // An editor tab closed, or the only one emptied.
    void tabClosed();
    // A web page opened in the editor: its links, each as the address it names from the page.
    void linksListed(const QStringList &Links);
    // The style sheets an opened page refers to were listed.
    void pageSheetsListed(const QStringList &Sheets);
    // A local page (File, Shift_JIS) became the page's document: the page the other pages'
    // repairs and browsers work on.
    void pageFileOpened(const std::string &File);
    // A frameset's page opened (Url, Shift_JIS): its frames are listed on " FrameSet ".
    void framesetOpened(const std::string &Url);
    // A local page opened by one of the page's open buttons (File, Shift_JIS), its panes filled.
    void localPageOpened(const std::string &File);

    // What the page asks of the window and the other pages.
    void listsResetAsked();                          // the window's lists and page files emptied
    void captionAsked(const std::string &Document);  // the window's caption names Document
    void messageAsked(const QString &Text);          // a modal message box
    void noticeAsked(const QString &Text);           // the short-lived notice window
    void showRequested();                            // " WebGUI・ｲﾝﾃﾞﾝﾄ整形 " in front
    void browserWindowsCloseAsked();                 // the program's browser windows closed, when chosen
    void webRootForgetAsked();                       // a page saved here has no web root
    void closeRequested();                           // "終了": the window closes
    // The source viewer window: shown or hidden, and its text (coloured as its check box says).
    void sourceViewerToggleAsked();
    void sourceViewerTextAsked(const std::string &Html);
    // Questions answered at once by the window: whether the source viewer is showing
    // (takeSourceViewerShowing), and whether a local page's parts can be read (File, Shift_JIS;
    // takePagePartsRead).
    void sourceViewerStateAsked();
    void pagePartsAsked(const std::string &File);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppState &st() const { return *ctx_.state; }
    void setStatus(int panel, const std::string &sjis);
    void tell(const QString &text);
    std::string currentSource() const;
    void setPanelHeight(int h);
    void applyPanelHeight();
    int panelRoom(bool dragged = false) const;
    int wholeRows(int h) const;
    int openRowsHeight() const;
    int rowsHeight() const;
    void layoutFileListTabs();
    void layoutSourceTextTabs();
    void layoutAggregateTabs();
    bool panelHeightEvent(QObject *watched, QEvent *event);
    void layoutPage();
    void fitSourcePaneWidth();
    // The whole-source pane and the lower tabs share the height below the pane's toolbar.
    void shareSourceSplit(bool lowerFirst);
    bool lowerFirst_ = false;  // the user brought a lower tab forward
    QWidget *sourceView_ = nullptr;  // the view the whole-source tab scrolls in
    bool shareQueued_ = false;       // a share of the whole-source tab waits for the event loop
    void labelOptions();
    int requestedHeight_ = 90, appliedHeight_ = -1;
    // The height the user dragged the sub-tabs to, until the page asks for one again; -1: none.
    int draggedHeight_ = -1;
    QWidget *panelBar_ = nullptr;  // the handle under the sub-tabs
    void dragPanel(int h);
    QWidget *pageViewport_ = nullptr;  // the view the page scrolls in
    // A step of a long open, shown in the status bar while it runs.
    void progress(const QString &text);
    void replaceWordIn(TRichEdit *pane);
    void markTab(QWidget *tab, bool fresh);
    QWidget *newTab();
    void reportSave(const std::string &file, bool ok, const std::string &why);
    // Tells why the current editor's page may not be saved over File; true when refused.
    bool saveRefused(const std::string &File);
    // True when the user would not have File overwritten: it is read-only, or the editor holds
    // it with bytes it could not read. Backup: the save keeps the old file under its "YY_" name.
    bool overwriteDeclined(const std::string &File, bool Backup = false);
    // After a save over the tab's own page: its editor and the charset panel name Shift_JIS.
    void pageFileNowSjis();
    // The whole-source pane filled from the page (remembered, so that a change made in the
    // pane afterwards is told from the page's own text).
    void showWholeSource(const std::string &Text, bool Colour);
    // What the overwrite and the save-as write: the whole-source pane when the user changed
    // it there, else the editor's page as it stands now. False, with the user told, when the
    // editor did not answer: the save must not fall back on the page as it was opened.
    bool pageTextToSave(std::string &Out);
    void loadHiddenEditor(bool url);
    void GUIScreen(const std::string &DocName);
    void MenuFileOpenClick(bool closeCurrent);
    // The checks before an open touches anything: the file's text (iframes disabled when the
    // user agreed), false when it is refused (the user is told why).
    bool acceptLocalFile(const std::string &FileName, std::string &Text);
    // The open buttons' road: the checks, then (closeCurrent) the current tab closed, then the open.
    bool openLocal(const std::string &FileName, bool closeCurrent);
    void showPageParts();
    // The editor document's anchors into " Body "'s list.
    void showAnchors();
    void namePageInLabels(const QString &Page);
    // The href of every style-sheet link of the editor's document as written; empty without one.
    QStringList sheetLinks();
    bool closeAllTabs();

    bool indentRunning_ = false;   // an indentation run is going (off the window's thread)
    quint64 pageGeneration_ = 0;   // counts opens; a hidden-editor load for an older page is dropped
    std::string roundTripIn_, roundTripOut_;
    // The hidden editor's source as its load was checked, kept for the first run on the page:
    // reading a large page again takes seconds. Valid while the open and the editor's document
    // are those it was read from.
    std::string hiddenSource_;
    quint64 hiddenSourcePage_ = ~quint64(0), hiddenSourceDocument_ = 0;
    // The source the open read from the editor that shows the local page, unedited: the hidden
    // editor loads the same file and reading would give the same text again.
    std::string shownSource_;
    quint64 shownSourcePage_ = ~quint64(0);
    // The hidden editor's load waits for the editor's own operation to end.
    bool hiddenAwaitsSettle_ = false;
    QMetaObject::Connection hiddenSettle_;
    quint64 roundTripGeneration_ = ~quint64(0);
    // The fetch of the open that runs: a stop ends it, its owner waits for it.
    HttpResponse fetchPage(const std::string &Url);
    // The source panes' texts of a fetched page, each holder's own, read with the editor's.
    struct UrlPaneTexts {
        std::string org, text, localSource, pageSource, body, baseHref;
    };
    struct UrlReadings;
    // OpenURL, the panes' texts of the page handed to Panes when given.
    int openUrl(const std::string &Url, UrlPaneTexts *Panes);
    class OpenWait;
    // The URL row's open: since when it runs and the bound it stated, both in milliseconds.
    QElapsedTimer openClock_;
    qint64 openDeadline_ = 0;
    std::shared_ptr<std::atomic<bool>> openStop_ = std::make_shared<std::atomic<bool>>(false);
    // Set when the window closes during the open: the page's readings end at their next step.
    // (The user's stop ends the load alone: the panes still show the page fetched.)
    std::shared_ptr<std::atomic<bool>> openAbandoned_ = std::make_shared<std::atomic<bool>>(false);
    bool opening_ = false;
    int pageComing_ = 0;            // a local page is being loaded and its panes filled
    bool subTabAfterOpen_ = false;  // a sub-tab waits for the page that comes
    bool closing_ = false;  // the window closes: an open unwinds at its next step
    std::string fetched_;          // the opened URL's raw text, fetched once per open
    bool fetchOk_ = false;
    std::string paneShown_;        // the whole-source pane's text as the page last filled it

    int webCharCode_ = 0;
    bool pagePartsRead_ = false, sourceViewerShowing_ = false;

    WebGuiControls controls_;
    WebGuiEditorTabs *editorTabs_ = nullptr;
    WebGuiToolPages *tools_ = nullptr;
    WebGuiControls &c_;
    WebGuiPageContext ctx_;
};
