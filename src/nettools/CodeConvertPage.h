// The page " 文字ｺｰﾄﾞ変換 ": it builds its controls on the tab sheet it is given and keeps them
// to itself; what others may ask of it are its public methods, and what it asks of the window
// it tells by a signal. The page's text and file names, which the window's reset clears too,
// come in a small context, so this folder does not depend on the window.
#pragma once
#include "base/FileUtils.h"
#include "nettools/CodeConvert.h"
#include "platform/FormBuilder.h"
#include "platform/TLargeMemo.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

class QProgressDialog;

// The window's part in the page: its shared text and file names.
struct TConvPageContext {
    std::shared_ptr<const std::string> *GConvText = nullptr;
    std::string *GConvFile = nullptr, *GConvSaveFile = nullptr;
};

// The file dialogs and the clipboard, replaceable so tests run without them. Names are
// Shift_JIS paths; "" means cancelled.
struct TConvDialogs {
    std::function<std::string(QWidget *parent)> openFile;
    std::function<std::string(QWidget *parent)> saveFile;
    std::function<QString()> clipboardText;
    // A yes-or-no question before a save (the text as the page shows it); true for yes. None
    // given: the answer is no.
    std::function<bool(QWidget *parent, const QString &question)> ask;
    static TConvDialogs system();
};

// A text of the window as Shift_JIS with CR LF line ends; a memo's text so, and back.
std::string textSjis(QString text);
std::string memoSjis(const TMemo *memo);
void setMemoSjis(TMemo *memo, const std::string &sjis);

class CodeConvertPage : public QObject {
    Q_OBJECT
public:
    // Builds the page's controls on Sheet, the tab sheet " 文字ｺｰﾄﾞ変換 ", at their start values.
    CodeConvertPage(QWidget *Sheet, TConvPageContext ctx, QObject *parent = nullptr);
    ~CodeConvertPage() override;

    // The choices back at their start values (the window's Initialize).
    void reset();

    TConvDialogs dialogs = TConvDialogs::system();
    // A file from this size on is read and converted off the window's thread, with progress and
    // "中止", so the window answers meanwhile; a save of this size on is written so too.
    std::size_t backgroundFrom = 4u << 20;
    // True while such a read runs; "中止" (or Cancel()) ends it with both panes empty.
    bool Loading() const { return load_ != nullptr; }
    void CancelLoad();
    // True while such a save writes; "中止" (or CancelSave()) ends it with nothing written, an
    // old file left as it was.
    bool Saving() const { return save_ != nullptr; }
    void CancelSave();
    // Called off the window's thread as each piece of such a save is handed to the write.
    std::function<void()> savePieceHanded;

    int UtilFileOpen(const std::string &FileName, int Source);
    void UtilCodeConversion(const std::string &Text);
    // True when the file was written. Overwrite: the file read is written again (its encoding
    // may change: that is asked first).
    bool UtilSaveFile(const std::string &FileName, bool Overwrite = false);

    void ToolButtonPageControlMainBodyTab08UtilOpenClick();
    void ToolButtonPasteFromClipboardClick();
    void ToolButtonPageControlMainBodyTab08UtiRelOpenClick();
    void ToolButtonPageControlMainBodyTab08UtiSaveClick();
    void ToolButtonPageControlMainBodyTab08UtisaveWithNameClick();
    void btnPageControlMainBodyTab08UtisaveWithNameClick() { ToolButtonPageControlMainBodyTab08UtisaveWithNameClick(); }
    void ToolButtonPageControlMainBodyTab08UtiSerachClick();
    void btnUtilCodeConversionClick();
    void btnUtilCodeClipboard2MemoPageControlMainBodyTab08UtilLeftClick();
    void ToolButtonPageControlMainBodyTab08UtilExitClick();

signals:
    // "終了": the File menu's close.
    void closeRequested();

private:
    struct Controls {
#define VK_CONTROL VK_DECLARE_CONTROL
#include "nettools/CodeConvertControls.def"
#undef VK_CONTROL
        void build(FormBuilder &b)
        {
#define VK_CONTROL VK_BUILD_CONTROL
#include "nettools/CodeConvertControls.def"
#undef VK_CONTROL
        }
    };
    void setUpControls();
    struct Load;
    struct Save;
    QProgressDialog *progressDialog(const QString &Label, void (CodeConvertPage::*Stop)());
    // The file's pieces written, off the window's thread from backgroundFrom bytes on.
    SaveResult writeFile(const PieceSource &Next, const std::string &FileName, std::size_t Size);
    void showOpened(const std::string &FileName);
    void reportSaved(const std::string &name, bool ok);
    // The read of a large file: the bytes read and converted off the window's thread.
    void startLoad(const std::string &FileName);
    void loadConverted();
    void finishLoad(bool cancelled);
    // A read's texts for the page's text and both panes, each held once, their lines found:
    // made off the window's thread for a large file.
    struct Prepared {
        std::shared_ptr<const std::string> source;
        LargeText left, right;
        int readCode = -1;
        bool readMark = false, sourceDecoded = false;
        TCharset utf16Mark = TCharset::Unknown, utf16Order = TCharset::Utf16Le;
    };
    static Prepared prepare(TConvRead r);
    void show(Prepared p);

    Controls c_;
    TConvPageContext ctx_;
    std::unique_ptr<Load> load_;
    std::unique_ptr<Save> save_;
    // What the text in the panes was read as: the item of its encoding (-1 for the clipboard),
    // a UTF-8 byte-order mark, a source decoded from UTF-16 already.
    // sourceUtf8_: the page's source (GConvText) is UTF-8, as the left pane shows it.
    int readCode_ = -1;
    // sourceIsFile_: the source is the file's bytes as read (no save has written it since).
    bool readMark_ = false, sourceDecoded_ = false, sourceUtf8_ = false, sourceIsFile_ = false;
    // The item of the encoding the page's source was read in (-1: the clipboard), which the
    // saves do not change; the form of UTF-16 the file holds (Utf16Le with its mark as a save
    // writes it, Utf16Be, Unknown for no mark) and, for no mark, whether its units are
    // big-endian; whether the right pane changed since a read filled it.
    int sourceCode_ = -1;
    TCharset utf16Form_ = TCharset::Utf16Le;
    bool utf16UnmarkedBe_ = false;
    bool rightEdited_ = false;
    // Why the last save wrote nothing, for the status bar; "" after a save that was declined.
    std::string saveFailure_;
};
