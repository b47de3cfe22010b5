#include "nettools/CodeConvertPage.h"

#include "nettools/CodeConvert.h"
#include "platform/FlowLayout.h"
#include "platform/OffWindowThread.h"
#include "platform/QtSjis.h"
#include "base/FileUtils.h"
#include "base/LineEnds.h"
#include "encoding/JCode.h"
#include "net/WebFetch.h"

#include <QApplication>
#include <QBoxLayout>
#include <QProgressDialog>
#include <QTextDocument>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>
#include <QStyle>
#include <cerrno>
#include <fcntl.h>
#include "platform/FreedHeap.h"
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// A chosen name that Shift_JIS cannot hold would come back naming another file.
std::string sjisPathOrEmpty(const QString &path)
{
    if (path.isEmpty()) return {};
    const std::string s = toSjis(path);
    return fromSjis(s) == path ? s : std::string();
}

}  // namespace

TConvDialogs TConvDialogs::system()
{
    TConvDialogs d;
    d.openFile = [](QWidget *parent) {
        return sjisPathOrEmpty(QFileDialog::getOpenFileName(
            parent, QString(), QString(),
            QStringLiteral("ﾃｷｽﾄ・HTML (*.txt *.htm *.html *.css *.js *.xml);;すべてのﾌｧｲﾙ (*)")));
    };
    // The dialog asks before it lets an existing file be chosen.
    d.saveFile = [](QWidget *parent) {
        return sjisPathOrEmpty(QFileDialog::getSaveFileName(
            parent, QString(), QString(),
            QStringLiteral("ﾃｷｽﾄ・HTML (*.txt *.htm *.html *.css *.js *.xml);;すべてのﾌｧｲﾙ (*)")));
    };
    d.clipboardText = [] { return QApplication::clipboard()->text(); };
    d.ask = [](QWidget *parent, const QString &question) {
        return QMessageBox::question(parent, QStringLiteral("文字ｺｰﾄﾞ変換"), question, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    return d;
}

std::string memoSjis(const TMemo *memo)
{
    // The raw text: toPlainText() would make every no-break space a blank.
    QString t = memo->document()->toRawText();
    t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    t.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return textSjis(std::move(t));
}

std::string textSjis(QString text)
{
    // One pass over the window's own UTF-16, line ends made CR LF on the way, without copies of
    // a large pane made first. A character Shift_JIS lacks is kept as its
    // numeric reference, not lost to "?".
    return Utf16ToSjisWith(std::u16string_view(reinterpret_cast<const char16_t *>(text.constData()), size_t(text.size())),
                           TSjisMissing::HtmlRef, true);
}

void setMemoSjis(TMemo *memo, const std::string &sjis)
{
    QString t = fromSjis(sjis);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    memo->setPlainText(t);
}

CodeConvertPage::CodeConvertPage(QWidget *Sheet, TConvPageContext ctx, QObject *parent)
    : QObject(parent), ctx_(std::move(ctx))
{
    FormBuilder b(Sheet);
    b.add(Sheet);
    c_.build(b);
    setUpControls();
    reset();
}

void CodeConvertPage::reset()
{
    for (TRadioGroup *g : {c_.RadioGroupUtilCharCode, c_.RadioGroupUtilOut, c_.RadioGroupLetterCase}) g->setItemIndex(0);
}

void CodeConvertPage::setUpControls()
{
    const QStringList codes{QStringLiteral("自動"),    QStringLiteral("Shift_JIS"), QStringLiteral("EUC-JP"),
                            QStringLiteral("UTF-8"),   QStringLiteral("Unicode"),   QStringLiteral("UTF-8N"),
                            QStringLiteral("ISO(JIS)")};
    c_.RadioGroupUtilCharCode->setItems(codes);
    QStringList out = codes;
    out[0] = QStringLiteral("そのまま");
    c_.RadioGroupUtilOut->setItems(out);
    c_.RadioGroupLetterCase->setItems({QStringLiteral("何もしない"), QStringLiteral("小文字に変換")});
    // The encoding groups stand side by side in two lines each, the letter case in one, so that
    // at 1024x768 the panes below keep their lines and the page's status bar stays in sight.
    for (TRadioGroup *g : {c_.RadioGroupUtilCharCode, c_.RadioGroupUtilOut}) g->setColumns(4);
    c_.RadioGroupLetterCase->setColumns(2);
    // Three rows: the tools, the two encodings, the output options and buttons.
    QWidget *top = c_.PanelPageControlMainBodyTab08UtilTop;
    delete top->layout();
    auto *rows = new QVBoxLayout(top);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(2);
    const QList<QList<QWidget *>> rowWidgets{
        {c_.ToolButtonPageControlMainBodyTab08UtilOpen, c_.ToolButtonPasteFromClipboard,
         c_.ToolButtonPageControlMainBodyTab08UtiRelOpen, c_.ToolButtonPageControlMainBodyTab08UtiSave,
         c_.ToolButtonPageControlMainBodyTab08UtisaveWithName, c_.ToolButtonPageControlMainBodyTab08UtiSerach,
         c_.ToolButtonPageControlMainBodyTab08UtilExit},
        {c_.RadioGroupUtilCharCode, c_.RadioGroupUtilOut},
        {c_.RadioGroupLetterCase, c_.CheckBoxOpenIEAfterConversion, c_.btnUtilCodeConversion,
         c_.btnUtilCodeClipboard2MemoPageControlMainBodyTab08UtilLeft, c_.btnPageControlMainBodyTab08UtisaveWithName}};
    // Each row wraps where the window is too narrow for it (the two encodings on a 1024-pixel
    // screen), so no choice is cut off and the page never scrolls sideways.
    for (const auto &ws : rowWidgets) {
        auto *row = new TFlowLayout;
        for (QWidget *w : ws) row->addWidget(w);
        rows->addLayout(row);
    }
    // The rows take the height of their lines (more than one where a row wraps) and the panes
    // below take the rest.
    top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (auto *page = top->parentWidget() ? qobject_cast<QBoxLayout *>(top->parentWidget()->layout()) : nullptr)
        page->setStretchFactor(top, 0);
    c_.SplitterPageControlMainBodyTab08Util->setOrientation(Qt::Horizontal);
    c_.StatusBarPageControlMainBodyTab08Util->setPanelWidths({100, 500, 500, 300});
    c_.StatusBarPageControlMainBodyTab08Util->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    c_.MemoPageControlMainBodyTab08UtilRight->setToolTip(QStringLiteral("変更するのは「 右 」ﾍﾟｲﾝです"));

    QStyle *st = QApplication::style();
    struct Tool {
        TSpeedButton *b;
        QStyle::StandardPixmap icon;
        const char *hint;
        void (CodeConvertPage::*h)();
    };
    const Tool tools[] = {
        {c_.ToolButtonPageControlMainBodyTab08UtilOpen, QStyle::SP_DialogOpenButton, "開く（ 読み込む ）",
         &CodeConvertPage::ToolButtonPageControlMainBodyTab08UtilOpenClick},
        {c_.ToolButtonPasteFromClipboard, QStyle::SP_FileDialogContentsView, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから貼付け",
         &CodeConvertPage::ToolButtonPasteFromClipboardClick},
        {c_.ToolButtonPageControlMainBodyTab08UtiRelOpen, QStyle::SP_BrowserReload,
         "すでに開いていたﾌｧｲﾙを再度、開く（ 読み込む ）",
         &CodeConvertPage::ToolButtonPageControlMainBodyTab08UtiRelOpenClick},
        {c_.ToolButtonPageControlMainBodyTab08UtiSave, QStyle::SP_DialogSaveButton, "上書き保存",
         &CodeConvertPage::ToolButtonPageControlMainBodyTab08UtiSaveClick},
        {c_.ToolButtonPageControlMainBodyTab08UtisaveWithName, QStyle::SP_DriveFDIcon,
         "「 右 」ﾍﾟｲﾝのﾃｷｽﾄを名前を付けて保存",
         &CodeConvertPage::ToolButtonPageControlMainBodyTab08UtisaveWithNameClick},
        {c_.ToolButtonPageControlMainBodyTab08UtiSerach, QStyle::SP_ArrowForward, "",
         &CodeConvertPage::ToolButtonPageControlMainBodyTab08UtiSerachClick},
        {c_.ToolButtonPageControlMainBodyTab08UtilExit, QStyle::SP_DialogCloseButton, "終了",
         &CodeConvertPage::ToolButtonPageControlMainBodyTab08UtilExitClick},
    };
    for (const Tool &t : tools) {
        t.b->setIcon(st->standardIcon(t.icon));
        t.b->setToolTip(QString::fromUtf8(t.hint));
        connect(t.b, &QToolButton::clicked, this, t.h);
    }
    connect(c_.MemoPageControlMainBodyTab08UtilRight, &TLargeMemo::textChanged, this, [this] {
        rightEdited_ = true;
        // The pane changed since: it is no longer the text saved.
        TStatusBar *bar = c_.StatusBarPageControlMainBodyTab08Util;
        if (bar->panelText(2).startsWith(QStringLiteral(" Saved!! "))) bar->setPanelText(2, QString());
    });
    connect(c_.btnUtilCodeConversion, &QPushButton::clicked, this, &CodeConvertPage::btnUtilCodeConversionClick);
    connect(c_.btnUtilCodeClipboard2MemoPageControlMainBodyTab08UtilLeft, &QPushButton::clicked, this,
            &CodeConvertPage::btnUtilCodeClipboard2MemoPageControlMainBodyTab08UtilLeftClick);
    connect(c_.btnPageControlMainBodyTab08UtisaveWithName, &QPushButton::clicked, this,
            &CodeConvertPage::btnPageControlMainBodyTab08UtisaveWithNameClick);
}

int CodeConvertPage::UtilFileOpen(const std::string &FileName, int Source)
{
    if (save_) return 0;
    if (Source == 0) {
        CancelLoad();
        struct stat st {};
        if (!FileName.empty() && ::stat(ToSystemPath(FileName).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::size_t>(st.st_size) >= backgroundFrom) {
            startLoad(FileName);
            return 0;
        }
        TConvRead read;
        const int charCode = c_.RadioGroupUtilCharCode->itemIndex();
        // A missing file reads as an empty text; one that is there but unreadable changes nothing.
        if (!ReadConvFileSource(FileName, charCode, read)) {
            if (FileExists(FileName)) {
                c_.StatusBarPageControlMainBodyTab08Util->setPanelText(
                    1, QStringLiteral(" 読み込めませんでした [ ") + fromSjis(FileName) + QStringLiteral(" ]"));
                return 0;
            }
            read = ReadConvSource(std::string(), charCode);
        }
        show(prepare(std::move(read)));
    } else {
        // The right pane as UTF-8 when the text holds characters Shift_JIS lacks, else Shift_JIS:
        // the pane shows every character (a no-break space too); a save writes what Shift_JIS
        // lacks as a numeric reference. The left pane is not touched.
        const QString clip = dialogs.clipboardText ? dialogs.clipboardText() : QString();
        std::string sjis = textSjis(clip);
        std::string text = FinishConvText(sjis);
        *ctx_.GConvText = std::make_shared<const std::string>(std::move(sjis));
        readCode_ = sourceCode_ = -1;
        readMark_ = sourceUtf8_ = sourceIsFile_ = false;
        utf16Form_ = TCharset::Utf16Le;
        utf16UnmarkedBe_ = false;
        // The clipboard's text is characters, not bytes of some encoding.
        sourceDecoded_ = true;
        if (fromSjis(toSjis(clip)) != clip) {
            const QByteArray u = clip.toUtf8();
            c_.MemoPageControlMainBodyTab08UtilRight->setText(
                std::make_shared<std::string>(FinishConvText(std::string(u.constData(), size_t(u.size())))),
                TextBytes::Utf8);
        } else {
            c_.MemoPageControlMainBodyTab08UtilRight->setText(std::make_shared<std::string>(std::move(text)),
                                                             TextBytes::Sjis);
        }
    }
    *ctx_.GConvFile = FileName;
    *ctx_.GConvSaveFile = *ctx_.GConvFile;
    showOpened(FileName);
    // What the panes held before (a large file's text) goes back to the system.
    ReturnFreedHeap();
    return 0;
}

CodeConvertPage::Prepared CodeConvertPage::prepare(TConvRead r)
{
    Prepared p;
    p.readCode = r.Read;
    p.readMark = r.Utf8Mark;
    p.sourceDecoded = r.Read == cvUtf16;
    p.utf16Mark = r.Utf16Mark;
    p.utf16Order = r.Utf16Order;
    // A UTF-16 text's characters that Shift_JIS lacks are shown on the left too.
    const bool leftUtf8 = !r.SourceUtf8.empty();
    p.source = std::make_shared<const std::string>(leftUtf8 ? std::move(r.SourceUtf8) : std::move(r.Source));
    p.left.assign(p.source, leftUtf8 ? TextBytes::Utf8 : TextBytes::Sjis);
    // The right pane shares the source's bytes when the reading changed none of them; bytes of
    // its own are changed in place by an edit, not copied first.
    if (!r.Utf8.empty()) p.right.assign(std::make_shared<std::string>(std::move(r.Utf8)), TextBytes::Utf8);
    else if (!leftUtf8 && (r.TextIsSource || r.OwnText == *p.source)) p.right.assign(p.source, TextBytes::Sjis);
    else if (r.TextIsSource) p.right.assign(std::make_shared<std::string>(std::move(r.Source)), TextBytes::Sjis);
    else p.right.assign(std::make_shared<std::string>(std::move(r.OwnText)), TextBytes::Sjis);
    return p;
}

void CodeConvertPage::show(Prepared p)
{
    *ctx_.GConvText = std::move(p.source);
    readCode_ = sourceCode_ = p.readCode;
    readMark_ = p.readMark;
    sourceDecoded_ = p.sourceDecoded;
    utf16Form_ = p.readCode == cvUtf16 ? p.utf16Mark : TCharset::Utf16Le;
    utf16UnmarkedBe_ = p.readCode == cvUtf16 && p.utf16Order == TCharset::Utf16Be;
    sourceUtf8_ = p.left.encoding() == TextBytes::Utf8;
    sourceIsFile_ = true;
    c_.MemoPageControlMainBodyTab08UtilLeft->setText(std::move(p.left));
    c_.MemoPageControlMainBodyTab08UtilRight->setText(std::move(p.right));
    rightEdited_ = false;
}

void CodeConvertPage::UtilCodeConversion(const std::string &Text)
{
    if (save_) return;
    // The right pane keeps every character of the source that the output item holds;
    // "そのまま" reads the source in the encoding it was read in.
    const int out = ResolveOutCode(c_.RadioGroupUtilOut->itemIndex(), sourceCode_);
    TConvPane r = ConvertLeftToRightPane(Text, sourceUtf8_, sourceDecoded_, out);
    // What the output lacks goes as in a save: a page keeps it as numeric references, a plain
    // text asks before each becomes "?".
    const TLacking lacking = ConvLacking(r.Bytes, r.Utf8, out);
    if (!lacking.empty()) {
        const bool html = IsHtmlSave(*ctx_.GConvFile, r.Bytes);
        if (!html && !(dialogs.ask && dialogs.ask(c_.MemoPageControlMainBodyTab08UtilRight->window(),
                                                  QString::fromUtf8(LeftToRightQuestion(lacking, out)))))
            return;
        r = PaneWithHeldOnly(std::move(r), out, html ? TSjisMissing::HtmlRef : TSjisMissing::Question);
    }
    c_.MemoPageControlMainBodyTab08UtilRight->setText(std::make_shared<std::string>(std::move(r.Bytes)),
                                                     r.Utf8 ? TextBytes::Utf8 : TextBytes::Sjis);
}

bool CodeConvertPage::UtilSaveFile(const std::string &FileName, bool Overwrite)
{
    // One save at a time: the window answers while a large one writes.
    if (save_) return false;
    saveFailure_.clear();
    const TLargeMemo *right = c_.MemoPageControlMainBodyTab08UtilRight;
    const int item = c_.RadioGroupUtilOut->itemIndex(), letterCase = c_.RadioGroupLetterCase->itemIndex();
    const int out = ResolveOutCode(item, readCode_);
    const bool paneUtf8 = right->encoding() == TextBytes::Utf8;
    // Held for the save: a pane changed meanwhile changes a copy.
    const std::shared_ptr<const std::string> paneBytes = right->text();
    const std::string &pane = *paneBytes;
    // What the output cannot hold, and an overwrite in another encoding, are asked about before
    // anything is written: a page keeps such characters as references, a plain text as "?".
    const bool html = IsHtmlSave(FileName, pane);
    const TLacking lacking = ConvLacking(pane, paneUtf8, out);
    // An overwrite of a file whose read replaced bytes would lose them: looked for only then.
    const std::shared_ptr<const std::string> source = *ctx_.GConvText;
    const bool damaged = Overwrite && sourceIsFile_ && source && ConvSourceDamaged(*source, readCode_);
    // A file read and not edited since, overwritten in the encoding it was read in, is written
    // as the bytes it held (its line ends made CR LF), whenever its declarations name that
    // encoding already: a conversion there and back would write some characters in another
    // form ("¥" after ESC ( J, JIS X 0212 "～") or move the escapes of ISO-2022-JP. (A UTF-16
    // source is decoded text: its bytes are made again, in the order it was read in.)
    const char *declName = SaveCharsetName(out) ? SaveCharsetName(out) : "Shift_JIS";
    const bool asRead = Overwrite && sourceIsFile_ && !rightEdited_ && letterCase != 1 && !damaged && source &&
                        out == sourceCode_ && out != cvUtf16 && !HasCharsetDeclsToRename(*source, declName);
    const TLacking forms = !asRead ? ConvFormChanges(pane, paneUtf8, out) : TLacking{};
    const std::string question =
        asRead ? std::string() : SaveQuestion(lacking, html, out, Overwrite ? readCode_ : -1, Overwrite, damaged, forms);
    if (!question.empty() &&
        !(dialogs.ask && dialogs.ask(c_.MemoPageControlMainBodyTab08UtilRight->window(), QString::fromUtf8(question))))
        return false;
    // "そのまま" on a UTF-8 text that began with its byte-order mark writes the mark again.
    const std::string_view mark = item == cvAuto && readMark_ && out == cvUtf8 && !asRead ? "\xEF\xBB\xBF" : "";
    // A UTF-16 file overwritten or saved by "そのまま" keeps its byte order, and its lack of a
    // byte-order mark.
    const TCharset utf16Form = out == cvUtf16 && (item == cvAuto || Overwrite) ? utf16Form_ : TCharset::Utf16Le;
    const bool utf16Be = utf16Form == TCharset::Utf16Be || (utf16Form == TCharset::Unknown && utf16UnmarkedBe_);
    // The pieces of the file, handed to the write one by one; bytes made whole first are kept here.
    std::string built;
    PieceSource next;
    auto writeWhole = [&](std::string bytes) {
        built = std::move(bytes);
        int k = mark.empty() ? 1 : 0;
        next = [&built, mark, k](std::string_view &Piece) mutable {
            if (k > 1) return false;
            Piece = k++ == 0 ? mark : std::string_view(built);
            return true;
        };
    };
    if (asRead) {
        writeWhole(*source);
    } else if (utf16Form != TCharset::Utf16Le) {
        std::string b = paneUtf8 ? BuildUtf8PaneSaveBytes(pane, out, letterCase)
                                 : BuildSaveBytes(*memoSjisShared(right), out, letterCase);
        if (utf16Be) b = SwapUtf16Order(std::move(b));
        writeWhole(utf16Form == TCharset::Unknown ? b.substr(2) : std::move(b));
    } else if ((out == cvUtf8 || out == cvUtf8N) && paneUtf8 && letterCase != 1 && !HasCharsetDeclsToRename(pane, "UTF-8") &&
               lineEndGrowth(pane) == 0) {
        // A UTF-8 pane whose declarations and line ends are what the file takes is the file
        // itself, written from the pane: a copy of a large text made only to be written doubled
        // the save's memory.
        const bool ended = pane.empty() || pane.back() == '\n';
        int k = mark.empty() ? 1 : 0;
        next = [&pane, mark, ended, k](std::string_view &Piece) mutable {
            switch (k++) {
            case 0: Piece = mark; return true;
            case 1: Piece = pane; return true;
            case 2: Piece = "\r\n"; return !ended;
            default: return false;
            }
        };
    } else if (IsUnicodeOutput(out) && paneUtf8) {
        // A Unicode file holds every character of the pane: written as themselves.
        writeWhole(BuildUtf8PaneSaveBytes(pane, out, letterCase));
    } else if (!IsUnicodeOutput(out) && (paneUtf8 || !lacking.empty())) {
        // Each character straight from the pane's own text to the output, never through the
        // references of a Shift_JIS form.
        writeWhole(BuildUtf8PaneJapaneseBytes(paneUtf8 ? pane : SjisToUtf8(*memoSjisShared(right)), out, letterCase,
                                              html ? TSjisMissing::HtmlRef : TSjisMissing::Question));
    } else {
        // The pane's bytes are converted and written a piece at a time: a large text is not held
        // a second time in the output's encoding.
        const std::shared_ptr<const std::string> sjis = memoSjisShared(right);
        auto pieces = SaveBytesPieces(*sjis, out, letterCase);
        bool first = true;
        next = [sjis, pieces = std::move(pieces), first, mark](std::string_view &Piece) mutable {
            if (std::exchange(first, false) && !mark.empty()) {
                Piece = mark;
                return true;
            }
            return pieces(Piece);
        };
    }
    const SaveResult r = writeFile(next, FileName, std::max(pane.size(), built.size()));
    if (r.Status == SaveStatus::WriteFailed && r.Error == ECANCELED) {
        saveFailure_ = "中止しました";
        return false;
    }
    if (!r.ok()) {
        saveFailure_ = SaveFailureCause(int(r.Status), r.Error);
        return false;
    }
    // The file now holds the text in this encoding: the next overwrite keeps it. Written as it
    // was read, it is still the source, its byte-order mark and all.
    readCode_ = out;
    sourceIsFile_ = asRead;
    if (!asRead) readMark_ = !mark.empty();
    utf16Form_ = utf16Form;
    utf16UnmarkedBe_ = utf16Be && utf16Form == TCharset::Unknown;
    if (c_.CheckBoxOpenIEAfterConversion->isChecked() && FileExists(r.Path)) OpenUrlInBrowser(r.Path);
    return true;
}

// --- a large save, written without freezing the window --------------------------------------

struct CodeConvertPage::Save {
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> written{0};
};

// The window a long read or save shows its progress in, its "中止" wired to Stop; it closes itself
// when closed.
QProgressDialog *CodeConvertPage::progressDialog(const QString &Label, void (CodeConvertPage::*Stop)())
{
    auto *dlg = new QProgressDialog(Label, QStringLiteral("中止"), 0, 100, c_.MemoPageControlMainBodyTab08UtilRight->window());
    dlg->setWindowTitle(QStringLiteral("文字ｺｰﾄﾞ変換"));
    dlg->setWindowModality(Qt::NonModal);
    dlg->setMinimumDuration(0);
    dlg->setAutoClose(false);
    dlg->setAutoReset(false);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    connect(dlg, &QProgressDialog::canceled, this, [this, dlg, Stop] {
        // Closed with its window (the program ending closes every window) it is no "中止": a
        // save the user asked for finishes.
        if (const QWidget *w = dlg->parentWidget(); w && !w->isVisible()) return;
        (this->*Stop)();
    });
    return dlg;
}

SaveResult CodeConvertPage::writeFile(const PieceSource &Next, const std::string &FileName, std::size_t Size)
{
    if (Size < backgroundFrom) return SaveTextFileInPieces(Next, FileName);
    save_ = std::make_unique<Save>();
    Save &s = *save_;
    for (TLargeMemo *m : {c_.MemoPageControlMainBodyTab08UtilLeft, c_.MemoPageControlMainBodyTab08UtilRight})
        m->setReadOnly(true);
    QProgressDialog *dlg = progressDialog(QStringLiteral("保存中 [ ") + fromSjis(FileName) + QStringLiteral(" ]"), &CodeConvertPage::CancelSave);
    dlg->show();
    QPointer<QProgressDialog> progress = dlg;
    auto *poll = new QTimer(dlg);
    connect(poll, &QTimer::timeout, dlg, [dlg, &s, Size] {
        dlg->setValue(int(std::min<std::size_t>(99, s.written.load() * 100 / Size)));
    });
    poll->start(100);
    QPointer<QTimer> polling = poll;
    // Only "中止" stops it: the program's end, the window closed meanwhile, waits for the save
    // to finish, so that nothing the user asked to save is lost unasked.
    const SaveResult r = platform::OffWindowWait(
        platform::Input::Taken,
        [&] {
            // The pieces cut to a bounded size, so that the stop and the progress are looked at
            // while a long piece is written.
            constexpr std::size_t kStep = std::size_t(1) << 20;
            std::string_view rest;
            const PieceSource cut = [&](std::string_view &Piece) {
                if (rest.empty()) {
                    if (!Next(rest)) return false;
                    if (rest.empty()) {
                        Piece = {};
                        return true;
                    }
                }
                Piece = rest.substr(0, kStep);
                rest.remove_prefix(Piece.size());
                s.written += Piece.size();
                if (savePieceHanded) savePieceHanded();
                return true;
            };
            return SaveTextFileInPieces(cut, FileName, &s.stop);
        });
    if (polling) polling->stop();
    if (progress) progress->close();
    for (TLargeMemo *m : {c_.MemoPageControlMainBodyTab08UtilLeft, c_.MemoPageControlMainBodyTab08UtilRight})
        m->setReadOnly(false);
    save_.reset();
    return r;
}

void CodeConvertPage::CancelSave()
{
    if (save_) save_->stop = true;
}

// The panel names the text the panes hold now; a save reported there was of another.
void CodeConvertPage::showOpened(const std::string &FileName)
{
    c_.StatusBarPageControlMainBodyTab08Util->setPanelText(1, QStringLiteral("[ ") + fromSjis(FileName) + QStringLiteral(" ]"));
    c_.StatusBarPageControlMainBodyTab08Util->setPanelText(2, QString());
}

void CodeConvertPage::reportSaved(const std::string &name, bool ok)
{
    QString text;
    if (ok) text = QStringLiteral(" Saved!! [ ");
    else if (saveFailure_.empty()) text = QStringLiteral(" 保存しませんでした [ ");
    else text = QStringLiteral(" 保存できませんでした（") + QString::fromUtf8(saveFailure_) + QStringLiteral("） [ ");
    c_.StatusBarPageControlMainBodyTab08Util->setPanelText(2, text + fromSjis(name) + QStringLiteral(" ]"));
}

void CodeConvertPage::ToolButtonPageControlMainBodyTab08UtilOpenClick()
{
    const std::string name = dialogs.openFile ? dialogs.openFile(c_.MemoPageControlMainBodyTab08UtilLeft->window()) : "";
    if (name.empty()) return;
    UtilFileOpen(name, 0);
    TLargeMemo *left = c_.MemoPageControlMainBodyTab08UtilLeft, *right = c_.MemoPageControlMainBodyTab08UtilRight;
    if (!Loading() && right->isEmpty()) right->setText(left->text(), left->encoding());
}

void CodeConvertPage::ToolButtonPasteFromClipboardClick()
{
    UtilFileOpen("clipborad.text", 1);
}

void CodeConvertPage::ToolButtonPageControlMainBodyTab08UtiRelOpenClick()
{
    if (FileExists(*ctx_.GConvSaveFile)) UtilFileOpen(*ctx_.GConvSaveFile, 0);
    else ToolButtonPageControlMainBodyTab08UtilOpenClick();
}

void CodeConvertPage::ToolButtonPageControlMainBodyTab08UtiSaveClick()
{
    if (save_ || c_.MemoPageControlMainBodyTab08UtilRight->isEmpty()) return;
    if (FileExists(*ctx_.GConvFile)) {
        const std::string name = *ctx_.GConvFile;
        reportSaved(name, UtilSaveFile(name, true));
    } else {
        ToolButtonPageControlMainBodyTab08UtisaveWithNameClick();
    }
}

void CodeConvertPage::ToolButtonPageControlMainBodyTab08UtisaveWithNameClick()
{
    if (save_ || c_.MemoPageControlMainBodyTab08UtilRight->isEmpty()) return;
    const std::string name = dialogs.saveFile ? dialogs.saveFile(c_.MemoPageControlMainBodyTab08UtilRight->window()) : "";
    if (name.empty()) return;
    const bool ok = UtilSaveFile(name);
    // A name that was not written is no file to re-open or overwrite.
    if (ok) {
        *ctx_.GConvFile = name;
        *ctx_.GConvSaveFile = *ctx_.GConvFile;
    }
    reportSaved(name, ok);
}

void CodeConvertPage::ToolButtonPageControlMainBodyTab08UtiSerachClick()
{
    if (FileExists(*ctx_.GConvSaveFile)) OpenUrlInBrowser(*ctx_.GConvSaveFile);
}

void CodeConvertPage::btnUtilCodeConversionClick()
{
    if (*ctx_.GConvText && !(*ctx_.GConvText)->empty()) UtilCodeConversion(**ctx_.GConvText);
}

void CodeConvertPage::btnUtilCodeClipboard2MemoPageControlMainBodyTab08UtilLeftClick()
{
    const QString clip = dialogs.clipboardText ? dialogs.clipboardText() : QString();
    *ctx_.GConvText = std::make_shared<const std::string>(textSjis(clip));
    sourceUtf8_ = sourceIsFile_ = false;
    sourceDecoded_ = true;
    sourceCode_ = -1;
    c_.MemoPageControlMainBodyTab08UtilLeft->setPlainText(clip);
}

void CodeConvertPage::ToolButtonPageControlMainBodyTab08UtilExitClick()
{
    emit closeRequested();
}

// --- a large file, read without freezing the window ---------------------------------------

struct CodeConvertPage::Load {
    std::string file;
    int charCode = 0;
    unsigned generation = 0;
    std::atomic<bool> cancel{false};
    std::atomic<int> readPercent{0};
    QFuture<void> worker;
    // Written by the worker before it hands over, read by the window after.
    bool unreadable = false;
    Prepared prepared;
    QPointer<QProgressDialog> progress;
};

CodeConvertPage::~CodeConvertPage()
{
    // The panes may be gone already: only the worker is stopped.
    if (!load_) return;
    load_->cancel = true;
    load_->worker.waitForFinished();
    if (load_->progress) load_->progress->close();
}

namespace {

unsigned gLoadGeneration = 0;

} // namespace

void CodeConvertPage::startLoad(const std::string &FileName)
{
    load_ = std::make_unique<Load>();
    Load &l = *load_;
    l.file = FileName;
    l.charCode = c_.RadioGroupUtilCharCode->itemIndex();
    l.generation = ++gLoadGeneration;
    for (TLargeMemo *m : {c_.MemoPageControlMainBodyTab08UtilLeft, c_.MemoPageControlMainBodyTab08UtilRight}) {
        m->clear();
        // Nothing is typed into a pane whose text is on its way.
        m->setReadOnly(true);
    }
    // What the panes held before goes back to the system now, not only at the program's end.
    ReturnFreedHeap();
    c_.StatusBarPageControlMainBodyTab08Util->setPanelText(1, QStringLiteral("読み込み中 [ ") + fromSjis(FileName) +
                                                                 QStringLiteral(" ]"));
    // The panes no longer hold what was saved.
    c_.StatusBarPageControlMainBodyTab08Util->setPanelText(2, QString());
    QProgressDialog *dlg = progressDialog(QStringLiteral("読み込み中 [ ") + fromSjis(FileName) + QStringLiteral(" ]"), &CodeConvertPage::CancelLoad);
    dlg->show();
    l.progress = dlg;

    // The read's progress, while the worker reads.
    const unsigned gen = l.generation;
    auto *poll = new QTimer(dlg);
    connect(poll, &QTimer::timeout, this, [this, gen, poll] {
        if (!load_ || load_->generation != gen) return poll->stop();
        // The read is most of the time; the conversion after it the rest.
        if (load_->progress) load_->progress->setValue(load_->readPercent * 9 / 10);
    });
    poll->start(100);

    l.worker = platform::OffWindowStart(
        this,
        [this, &l] {
            TConvRead read;
            if (!ReadConvFileSource(l.file, l.charCode, read, &l.cancel, &l.readPercent)) l.unreadable = true;
            else if (!l.cancel) l.prepared = prepare(std::move(read));
        },
        [this, gen] {
            if (load_ && load_->generation == gen) loadConverted();
        });
}

void CodeConvertPage::loadConverted()
{
    Load &l = *load_;
    l.worker.waitForFinished();
    if (l.cancel) return finishLoad(true);
    if (l.unreadable) {
        const std::string name = l.file;
        finishLoad(true);
        c_.StatusBarPageControlMainBodyTab08Util->setPanelText(
            1, QStringLiteral(" 読み込めませんでした [ ") + fromSjis(name) + QStringLiteral(" ]"));
        return;
    }
    finishLoad(false);
}

void CodeConvertPage::finishLoad(bool cancelled)
{
    std::unique_ptr<Load> l = std::move(load_);
    l->worker.waitForFinished();
    if (l->progress) l->progress->close();
    for (TLargeMemo *m : {c_.MemoPageControlMainBodyTab08UtilLeft, c_.MemoPageControlMainBodyTab08UtilRight})
        m->setReadOnly(false);
    if (cancelled) {
        // The panes were emptied for the read: the page holds no file now, so an overwrite asks
        // for a name rather than write the typed text over the file read before.
        ctx_.GConvFile->clear();
        ctx_.GConvText->reset();
        readCode_ = sourceCode_ = -1;
        readMark_ = sourceDecoded_ = sourceUtf8_ = sourceIsFile_ = rightEdited_ = false;
        utf16Form_ = TCharset::Utf16Le;
        c_.StatusBarPageControlMainBodyTab08Util->setPanelText(1, QStringLiteral(" 中止しました [ ") + fromSjis(l->file) +
                                                                     QStringLiteral(" ]"));
    } else {
        show(std::move(l->prepared));
        *ctx_.GConvFile = l->file;
        *ctx_.GConvSaveFile = *ctx_.GConvFile;
        showOpened(l->file);
    }
    l.reset();
    ReturnFreedHeap();
}

void CodeConvertPage::CancelLoad()
{
    if (!load_) return;
    load_->cancel = true;
    finishLoad(true);
}
