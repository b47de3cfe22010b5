// The HTML editing control: one browser pane whose document is in design mode (or browse
// mode), with page scripts off and the program's own script in an isolated world. Loads wait
// until the new document is complete, a load error or the time bound; every document read is
// one bounded script call; the source the host reads is written by the control's own writer.
#pragma once
#include "htmledit/PendingStates.h"
#include "htmledit/TCustomProfDHTMLEdit.h"
#include "htmledit/TableMarkup.h"
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class EngineWait;
}
class StringList;
class QMenu;
class TWebbrowser;

class TProfDHTMLEdit2 : public TCustomProfDHTMLEdit {
    Q_OBJECT
public:
    explicit TProfDHTMLEdit2(QWidget *parent = nullptr);
    ~TProfDHTMLEdit2() override;

    // Display options; applied at the next document set-up.
    bool UseDivOnCarriageReturn = false;
    bool SourceCodePreservation = false;
    bool ScrollBars = true;
    bool Flat = false;
    bool FlatScrollBars = false;
    void SetFlat(bool Value);
    void SetScrollBars(bool Value) { ScrollBars = Value; }
    void SetFlatScrollBars(bool Value) { FlatScrollBars = Value; }
    // Shown on a right click in the document when it has items.
    QPointer<QMenu> PopupMenu;
    TNotifyEvent OnPaste;

    QString GetAbout() const;
    unsigned GetHostInfo() const;

    bool BrowseMode();
    void SetBrowseMode(bool Value);
    bool QueryBrowseMode();
    bool ShowDetails() const { return FShowDetails; }
    void SetShowDetails(bool Value);
    bool ShowBorders() const { return FShowBorders; }
    void SetShowBorders(bool Value);
    bool ShowGlyphs(bool Show);
    bool ShowZeroBorders(bool Show);

    // Every read and load asks this first: a deferred engine page is made at that first use.
    bool IsBusy() const override
    {
        const_cast<TProfDHTMLEdit2 *>(this)->createEngine();
        return machine_.busy();
    }
    // Whether the document is a page loaded whole (or one the control or the host wrote into
    // it); false while a load is going and after one failed, timed out or was stopped, so
    // that nothing half-loaded is ever written back over the page's file.
    enum class PageLoad { Whole, Loading, Failed };
    PageLoad pageLoad() const { return pageLoad_; }
    bool LoadedWhole() const { return pageLoad_ == PageLoad::Whole && !machine_.busy(); }
    int pendingState() const { return machine_.state(); }
    // Bytes of the page's file that did not read in its encoding (UnreadCharset, "UTF-8" say)
    // and stand as replacement characters in the document: 0 for a page read whole. Set by a
    // load from a file and kept until the next load, whatever the host writes into the
    // document meanwhile, so that the file is never written over unasked; MarkReadWhole once
    // the file holds the document.
    std::size_t UnreadBytes() const { return unreadBytes_; }
    QString UnreadCharset() const { return unreadCharset_; }
    void MarkReadWhole() { unreadBytes_ = 0; }
    // The document, unless an operation is pending.
    bool TryGetDocument() const;

    bool LoadURL(const QString &URL);
    // The longest a load waits for the engine: its bound and the reset after it.
    qint64 LoadBoundMs() const;
    // Ends the load or reset being waited for now as its bound would (the load fails); the
    // user's stop of a page that takes too long.
    void StopLoad();
    // What a load of a file reads of its document as it ends. Document: the engine's whole
    // serialization, which names the charset and frames, stands as the stored source and serves
    // the writer's next read. Nothing: a host that has the page's source already and stores its
    // own is spared that read (seconds on a page of megabytes); the stored source is left empty
    // for the host, the charset and frames are named from the file as the program reads it, and
    // the writer reads the document when it is first asked.
    enum class LoadEndRead { Document, Nothing };
    // FileName: Shift_JIS; a name without a folder is taken relative to the base URL.
    // WithoutFrames: the file is loaded for its address alone (the host writes the page that is
    // to be shown into it next): its frames and inline frames load nothing.
    bool LoadFromFile(const std::string &FileName, bool WithoutFrames = false, LoadEndRead Read = LoadEndRead::Document);
    // The file gives the document its address and Page (the file as the host reads it) is the
    // document, written once into a document the engine makes at the file's address from Page's
    // doctype: the engine neither loads the file nor the program's reading of it first.
    bool LoadFromFileAs(const std::string &FileName, const QString &Page, bool WithoutFrames = false,
                        LoadEndRead Read = LoadEndRead::Document);
    bool NewDocument();
    void SetSource(const QString &Html);
    // Writes the source: Shift_JIS when every character survives, else UTF-16 with FF FE.
    // A bare name goes to the program's folder. False on "BUSY"/"ERROR" or a failed write;
    // the old file is then untouched.
    bool SaveToFile(const std::string &FileName);
    // The open dialog, then the chosen file loaded (OnOpenDialog when it is in); cancelled:
    // FileName is the document's location and OnOpenDialogCancel fires. "BUSY" while a load
    // is pending.
    void OpenDocument(const QString &InitialDir, QString &FileName);
    // The save dialog, then the source written as SaveToFile writes it; FileName is the
    // document's new location, "" when cancelled, busy or not written (the user is told).
    void SaveDocumentAs(const QString &InitialDir, QString &FileName);
    // Design mode off and on again, the caret and selection kept.
    void RefreshDesignMode();
    // The two dialogs; replaceable so that a test runs without them. "" means cancelled.
    std::function<QString(QWidget *Parent, const QString &InitialDir)> OpenDialog, SaveDialog;
    QString ReadDocumentHTML();
    // The body source the editor would give after SetSource(Html), read from Html parsed
    // beside the document: the document is not replaced, laid out or reloaded.
    QString BodySourceOf(const QString &Html);
    QString GetDocumentHTML() override { return ReadDocumentHTML(); }
    QString GetBaseElementHref();
    void SetBaseElementHref(const QString &URL);
    QString GetTitle() override;
    QString GetDocumentLocation();
    bool IsDirty() const { return dirty_; }
    void SetDirty(bool Value) { dirty_ = Value; }
    bool PreservesSource() const override { return SourceCodePreservation; }

    QString GenerateSource(const htmledit::WriterContext &Ctx) override;
    // GetSource, with Work given that source off the window's thread while the page is asked
    // whether the document is still as the read its load sent found it (an answer that waits
    // behind the engine's layout of a large page). True when Work ran on Source and stands;
    // false when it did not run (no such read was owed) or the document had changed, Source
    // then read afresh. Work owns what it uses: one that no longer stands is let run out.
    bool GetSourceBeside(QString &Source, std::function<void(const QString &)> Work);
    QString GenerateElementSource(const QString &Tag, const htmledit::WriterContext &Ctx) override;

    // A script in the program's world of the current document, bounded by Timeout; an
    // invalid answer without a document, on time-out or when the document was replaced.
    QVariant evalDoc(const QString &Script);
    // As evalDoc for a script expression whose value is a text: a large one is read a slice at a
    // time, so that no one answer holds the window.
    QVariant evalText(const QString &Expression);
    // Text as an argument of a script for evalDoc: a large one is handed over beforehand a slice
    // at a time and stands as the expression that joins them; empty when a slice was refused.
    QString textArgument(const QString &Text);
    // The engine page, made now if it was deferred.
    TWebbrowser *browser() const;
    // While on, new editors leave their engine page (the costly part of their creation) for
    // startDeferredEngines or their first use, so a window full of editors shows at once.
    static void deferEngines(bool On);
    static void startDeferredEngines();
    void createEngine();
    // Counts documents: engine loads plus the documents the control writes itself.
    quint64 documentGeneration() const;
    // The view's widget that takes keys and the mouse (it changes with the renderer).
    QWidget *focusTarget() const;

    // ---- editing: caret, selection, block formats (TProfDHTMLEdit2Editing.cpp) ----
    bool GetUseDivOnCarriageReturn() const { return UseDivOnCarriageReturn; }
    bool IsWholeDocumentSelected();
    // Characters of the body's text before the caret (a line break counts one); -1 for a
    // selected element, without a document or on error.
    int GetCaretPosition();
    void SetCaretPosition(int Pos);
    int GetSelectionLength();
    void SetSelectionLength(int Len);
    // A tag name ("pre", "h1" ...; the default format is "p"); "BUSY"/"ERROR".
    QString GetBlockFormat();
    bool IsDefaultBlockFormat();
    bool IsInOrderedList();
    bool IsInUnorderedList();
    // The engine's editing actions at a client point; False when no menu can be shown.
    bool ShowContextMenu(int X, int Y);
    bool IsImageSelected();
    bool GetSelectedLink(QString &Href, QString &Target);
    QString GetSelectedText();
    // Replaces the selection by plain text (a line end becomes a line break), one undo step.
    void SetSelectedText(const QString &Text);
    bool InTableCell() { return CanSplitCell(); }
    // False, and nothing written, outside a table or when the table's width cannot be read.
    bool GetSelectedTableInfo(int &Rows, int &Cols, QString &Caption, htmledit::TProfDHTMLEditTableAttrs *Attrs);
    QString GetSelectedElementId();
    QString GetSelectedElementClass();
    // Only the selection is written: "" for none or a caret.
    QString GetSelectionSource();
    QString GetSelectedElementSource();
    void SetSelectedElementHTML(const QString &Html);
    bool InsertHTML(const QString &Html);
    bool CanInsertHTML();

    // ---- tables: each command checks everything before it changes the table ----
    htmledit::TProfDHTMLEditTableAttrs TableAttrs;
    htmledit::TProfDHTMLEditTableCellAttrs TableCellAttrs;
    bool InsertTable(int Rows, int Cols, const QString &Caption);
    bool CanInsertTable() { return CanInsertHTML(); }
    bool IsInTable();
    bool InsertRow() { return tableCommand("insertRow", true); }
    bool CanInsertRow() { return tableCommand("insertRow", false); }
    bool DeleteRow() { return tableCommand("deleteRow", true); }
    bool CanDeleteRow() { return tableCommand("deleteRow", false); }
    bool InsertColumn() { return tableCommand("insertColumn", true); }
    bool CanInsertColumn() { return tableCommand("insertColumn", false); }
    bool DeleteColumn() { return tableCommand("deleteColumn", true); }
    bool CanDeleteColumn() { return tableCommand("deleteColumn", false); }
    bool InsertCell() { return tableCommand("insertCell", true); }
    bool CanInsertCell() { return tableCommand("insertCell", false); }
    bool DeleteCells() { return tableCommand("deleteCells", true); }
    bool CanDeleteCells() { return tableCommand("deleteCells", false); }
    bool SplitCell() { return tableCommand("split", true); }
    bool CanSplitCell() { return tableCommand("split", false); }
    bool MergeCells() { return tableCommand("merge", true); }
    bool CanMergeCells() { return tableCommand("merge", false); }

    // ---- the page's parts; lists hold Shift_JIS lines ----
    void SetModified(bool Value);
    QString GetDocumentText();
    QString ExtractScriptBlocks();
    QString ExtractStyleBlocks();
    bool GetBackgroundImageList(const std::string &BaseURL, bool Append, StringList &List);
    bool GetIFrameList(StringList &List);
    bool GetScriptFileList(StringList &List);
    bool GetImageList(StringList *List, bool Append = false);
    bool GetLinkList(StringList *List);
    bool GetAnchorList(StringList &List);
    bool GetBlockFormats(StringList &List);
    QString GetHrefAtPoint(int X, int Y);

signals:
    // A load's progress in percent, while the control waits for it.
    void LoadProgress(int Percent);
    // The pending operation (the engine's start, a load, a reset) has ended: IsBusy() is false.
    void Settled();

public:

    // ---- the edit-control interface for an outside checker (TProfDHTMLEdit2EditControl.cpp) ----
    // A line is one word of the body (the page's word segmentation); a position is the
    // control's own character position in the body, not an offset into the plain text.
    int EMGetLineCount();
    int EMLineFromChar(int Pos);
    int EMLineIndex(int Line);
    // At most Size bytes of the word in Shift_JIS, no NUL; the number of bytes.
    int EMGetLine(int Line, std::string &Out, int Size);
    int EMGetSel(int *Start, int *End);
    int EMSetSel(int Start, int End);
    int EMReplaceSel(const std::string &Text);
    int EMExGetSel(int &CpMin, int &CpMax);
    // The selected text in Shift_JIS; "BUSY" without a document, "ERROR" after an error.
    std::string EMGetSelText();
    int EMGetFirstVisibleLine() { return 0; }
    int EMLineScroll();
    int EMScrollCaret() { return EMLineScroll(); }
    // Point may not be null (that raises the error the program reports).
    int EMPosFromChar(QPoint *Point, int Pos);
    int EMCharFromPos(const QPoint &Point);
    // Clears the word cache and every underline.
    void WMPaint();
    int editClientMode() const { return FEditClientMode; }
    // Underlined segments since the last WMPaint.
    int highlightCount() const;

protected:
    bool creationDone() const override { return machine_.state() != htmledit::psCreating; }
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void setRedraw(bool On) override;

private:
    // Content, when given, is the document the load makes at Target's address (a local path).
    bool waitWhileBusy(int State, const QString &Target, const QByteArray *Content = nullptr);
    // Until the control's first document is set up, bounded by Timeout; false if it is not.
    bool waitForCreation();
    void navigateOwn(const QString &Target, const QByteArray *Content = nullptr);
    void handleTimeout();
    void onLoadStarted();
    void onDocumentComplete(bool Ok, const QString &Url, std::uint64_t Id);
    void dispatch(htmledit::PendingEvent Event);
    // The source a finished load's charset and frames are read from.
    QString loadedSource(bool Loaded);
    bool loadFile(const std::string &FileName, bool WithoutFrames, const QString *Page, LoadEndRead Read);
    // The file at Path as the program reads it: what it cannot read, and the text the document
    // takes or the charset and frames are named from. Made off the window's thread.
    struct ProgramReading {
        std::size_t unread = 0;
        QString unreadCharset;
        std::optional<QString> text;
        // Where no text is made and Names was asked: the charset and frames the file names.
        bool named = false;
        QString charset;
        bool iframe = false;
    };
    // Apply: the reading is to become the document; Always: the text is made even where the
    // engine reads the file as the program does (the host has given the document itself);
    // Names: the charset and frames are named from the file where no text is made.
    static ProgramReading readFileAsTheProgramReads(const QString &Path, bool Apply, bool Always, bool Names = false);
    // After a load of the file at Path: a page that declares no encoding becomes the document as
    // the program reads it (unless Apply is false: the host writes its own reading next). False
    // when that document did not come. Read: the file as the program reads it, where that is
    // not the engine's reading.
    bool readAsTheProgramReads(const QString &Path, bool Apply = true, QString *Read = nullptr);
    bool applyReading(ProgramReading Reading, bool Apply, QString *Read);
    // The document's own serialization as a load ends, read once for the writer too.
    QString readLoadedDocument();
    // The read the loading page sends as its parser ends, slice by slice over the console; its
    // markup and the writer's tree are made from it as soon as it is whole.
    struct SentRead;
    std::shared_ptr<SentRead> sent_, treeAhead_;
    quint64 sentLoads_ = 0;
    void armSentRead(bool On);
    // A read not taken holds a large page's text and tree: let go of off the window's thread.
    static void letGo(std::shared_ptr<SentRead> &Read);
    void takeSentSlice(QStringView Slice);
    void setUpDocument();
    bool applySheet();
    QString sheetText() const;
    void runDoc(const QString &Script);
    // While GetSourceBeside reads: the source written from the read a load sent is returned
    // unchecked, the check owed to its caller.
    bool checkDeferred_ = false, checkOwed_ = false;
    // The whole document for the writer; Answered false when the page did not answer.
    htmledit::DomSnapshot documentSnapshot(bool &Answered);
    // The page-side document the whole-document reads take: empty for the editor's own.
    QString readFrom_;
    qsizetype snapshotChars_ = 0;  // size of the last snapshot read: a large page is written off the window's thread
    void onBeforeNavigate(const QString &Url, bool *Cancel);
    void onConsole(const QString &Message);
    void watchFocusProxy();
    bool writeDocument(const QString &Html);
    bool forwardKey(QEvent *Event);
    void sendKey(int Key, Qt::KeyboardModifiers Mods, const QString &Text);
    void pushEditingRules();
    void convertParagraphsToDiv();
    bool tableCommand(const char *Name, bool Run);
    QString evalString(const QString &Script, bool *Ok = nullptr);
    htmledit::WriterContext documentContext();
    QString sharedSource();

    int rulesState() const { return (UseBrOnCarriageReturn ? 1 : 0) | (UseDivOnCarriageReturn ? 2 : 0) | (WantTabs ? 4 : 0); }
    int rulesState_ = -1;  // the flags the page's rules were made for
    QSet<int> eatenKeys_;
    bool passKey_ = false;
    QString sourceCache_, sourceKey_;
    struct EmWord {
        int Start = 0, End = 0;
        QString Text;
        bool InUrl = false;
    };
    bool loadWords();
    void addHighlight(int From, int To);
    int FEditClientMode = 0;
    bool FSkipNextHighlight = false;
    int FLastGetLine = 0, FLastLineIndex = 0;
    const void *FPosQueryBuffer = nullptr;
    int FPendingHighlightStart = 2147483647;
    QPoint FCharFromPosPoint;
    QVector<EmWord> words_;
    bool wordsCached_ = false;
    QWidget *underlines_ = nullptr;

    TWebbrowser *browser_ = nullptr;
    bool engineMade_ = false;
    htmledit::PendingMachine machine_;
    QString token_;
    bool allowNavigation_ = false;
    bool started_ = false;
    bool edit_ = true;  // the mode new documents get
    bool FBrowseMode = false, FShowDetails = false, FShowBorders = false;
    bool dirty_ = false;
    bool glyphsShown_ = false, bordersShown_ = false;
    bool inChange_ = false;
    bool displayQueued_ = false;
    bool waiting_ = false;
    bool stopAsked_ = false;
    bool boundPassed_ = false;  // the last wait ended by its bound or a stop
    PageLoad pageLoad_ = PageLoad::Whole;
    std::size_t unreadBytes_ = 0;
    QString unreadCharset_;
    // The next load's bound in milliseconds (0: the Timeout); a large file gets more time.
    qint64 nextBoundMs_ = 0;
    QString loadedHtml_;  // the document's own serialization, read as the last load ended
    bool readAtLoadEnd_ = true;  // whether the load waited for now reads its document as it ends
    // The whole-document read made as the last load ended, for the writer's next read while
    // the document stays as it was; readFrom_ as it was then.
    QString heldSourceText_, heldFrom_;
    quint64 ownWrites_ = 0;
    quint64 probedGeneration_ = ~quint64(0);  // the document a script has answered in
    QString documentFile_;  // the local file the document was loaded from or saved to
    platform::EngineWait *wait_ = nullptr;  // the load wait running, for its stop
    QPointer<QWidget> proxy_;
};
