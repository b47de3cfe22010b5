/*
 * Reads a style sheet into the CSS memo, lists its url(...) references, and downloads each one
 * into a chosen folder on a background job. Each result line is posted back to the list as soon as
 * its download ends. loadSheet records the sheet's detected encoding and whether it began with
 * UTF-8's byte-order mark in sheetCharset_ and sheetMark_. sheetBytes reads those two fields when
 * the edited copy in the save memo is written back, so a save keeps the encoding of the sheet
 * loaded last. Clicking a sheet in the CSS list loads it and then lists its references; the
 * listing reads the memo, so it depends on the load running first.
 */
#include "download/pages/CssImagePage.h"
#include "download/pages/DownloadPage.h"
#include "state/AppState.h"
#include "download/CssImageDownload.h"
#include "download/RepairText.h"
#include "platform/FolderPicker.h"
#include "platform/QtSjis.h"
#include "base/FileUtils.h"
#include "html/HtmlRewrite.h"
#include "base/StrUtils.h"
#include "encoding/JCode.h"
#include "encoding/TextConverter.h"
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>

namespace {


// A memo's lines as UTF-8, each line ended by CR LF.
std::string memoUtf8(const TMemo *memo)
{
    const QString t = memo->toPlainText();
    // An empty memo gives an empty string, which sheetBytes treats as nothing to write. Otherwise
    // every line, the last one included, ends in CR LF: "a\nb" becomes "a\r\nb\r\n".
    if (t.isEmpty()) return {};
    const QByteArray u = t.toUtf8();
    return ReplaceAll(std::string(u.constData(), std::size_t(u.size())), "\n", "\r\n") + "\r\n";
}

// Swaps the two bytes of each pair, turning little-endian UTF-16 into big-endian. The mark FF FE
// becomes FE FF. A trailing odd byte is left where it is.
std::string swapUtf16Order(std::string b)
{
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
}

// Returns the trimmed box as an absolute folder ending in "/", or empty when the box is blank;
// callers treat empty as no folder. A path starting with "/" is kept as written. Any other path is
// resolved against the process's working directory by QFileInfo, so "img" becomes "<cwd>/img/".
std::string absoluteFolder(const std::string &Box)
{
    const std::string b = Trim(Box);
    if (b.empty()) return {};
    std::string a = b[0] == '/' ? b : toSjis(QFileInfo(fromSjis(b)).absoluteFilePath());
    if (a.back() != '/') a += '/';
    return a;
}

} // namespace

CssImagePage::CssImagePage(DownloadPageControls c, DownloadPageContext ctx, QObject *parent)
    : QObject(parent), c_(c), ctx_(std::move(ctx)), job_(this)
{
    auto &dl = c_.dl;
    auto &rp = c_.rep;
    rp.PanelMainBodyTab06GetDowloadImageFileTop->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    rp.SplitterMainBodyTab06GetDowloadImageFile->setOrientation(Qt::Horizontal);
    dl.ComboBoxBatchDownloadURL->setEditable(true);
    dl.ComboBoxBatchDownloadURL->setMinimumWidth(420);
    dl.BtnEditBatchCSSFilename->setMinimumWidth(300);
    dl.BtnEditBatchDownloadFolder->setMinimumWidth(300);

    // Connects a button's clicked signal to a member handler given as a pointer, so each wiring
    // below is a single call.
    auto click = [this](QAbstractButton *b, void (CssImagePage::*h)()) {
        connect(b, &QAbstractButton::clicked, this, [this, h] { (this->*h)(); });
    };
    click(rp.btnBatchDownloadImageFromCSSFile, &CssImagePage::btnBatchDownloadImageFromCSSFileClick);
    click(rp.btnDownloadIndividual, &CssImagePage::btnDownloadIndividualClick);
    click(rp.btnListBoxPageControlTab06GetDowloadImageFileTab01Remove,
          &CssImagePage::btnListBoxPageControlTab06GetDowloadImageFileTab01RemoveClick);
    click(rp.btnListBoxPageControlTab06GetDowloadImageFileTab01Save,
          &CssImagePage::btnListBoxPageControlTab06GetDowloadImageFileTab01SaveClick);
    click(rp.btnListBoxPageControlTab06GetDowloadImageFileTab01SaveAs,
          &CssImagePage::btnListBoxPageControlTab06GetDowloadImageFileTab01SaveAsClick);
    click(rp.btnBatchDownloadURLpaste, &CssImagePage::btnBatchDownloadURLpasteClick);
    click(rp.BtnBatchDownloadFolder, &CssImagePage::BtnBatchDownloadFolderClick);
    click(rp.btnListBoxPageControlTab06GetDowloadImageFileTab03CSSListClear,
          &CssImagePage::btnListBoxPageControlTab06GetDowloadImageFileTab03CSSListClearClick);
    connect(dl.BtnEditBatchCSSFilename, &TBtnEdit::buttonClicked, this, [this] { BtnEditBatchCSSFilenameButtonClick(); });
    connect(dl.BtnEditBatchDownloadFolder, &TBtnEdit::buttonClicked, this, [this] { BtnEditBatchDownloadFolderButtonClick(); });
    connect(rp.ListBoxPageControlTab06GetDowloadImageFileTab03CSSList, &TListBox::itemClicked, this,
            [this] { ListBoxPageControlTab06GetDowloadImageFileTab03CSSListClick(); });
}

std::vector<std::string> CssImagePage::references() const
{
    std::vector<std::string> lines;
    // Downloads take whatever the reference list holds at the time, not what the memo holds.
    TListBox *list = c_.dl.ListBoxDownloadMainBodyObtainImageFile;
    for (int i = 0; i < list->count(); ++i) lines.push_back(toSjis(list->item(i)->text()));
    return CssImageRefsOf(lines);
}

void CssImagePage::btnBatchDownloadImageFromCSSFileClick()
{
    auto &dl = c_.dl;
    const std::string css = toSjis(dl.MemoBatchDownloadCSS->toPlainText());
    // An empty memo changes nothing. If ListCssUrls fails, the earlier lists also stay as they
    // were.
    if (css.empty()) return;
    std::vector<std::string> refs;
    // The memo's LF line ends are turned into CR LF before the references are parsed.
    if (!ListCssUrls(ReplaceAll(css, "\n", "\r\n"), refs)) return;
    // Every result list is emptied before it is refilled, so no line from an earlier sheet stays
    // beside the new ones.
    dl.ListBoxDownloadMainBodyObtainImageFile->clear();
    for (const std::string &r : refs) dl.ListBoxDownloadMainBodyObtainImageFile->addItem(fromSjis(r));
    const std::string base = Trim(toSjis(dl.ComboBoxBatchDownloadURL->currentText()));
    const CssImageBase b = CssImageBaseOf(base);
    dl.LabelDownloadURLRoot->setText(QStringLiteral("【 ") + fromSjis(b.Root) + QStringLiteral(" 】"));
    dl.LabelDownloadUrlPage->setText(QStringLiteral("[ ") + fromSjis(b.Folder) + QStringLiteral(" ]"));
    dl.ListBoxDownloadMainBodyObtainImageFileWeb->clear();
    c_.rep.ListBoxDownloadTargetLocalFile->clear();
    dl.ListBoxDownloadedLocalFile->clear();
    // Each destination shown in the web list is built from the absolute form of the folder box.
    const std::string folder = absoluteFolder(toSjis(dl.BtnEditBatchDownloadFolder->text()));
    for (const std::string &l : CssImageListLines(refs, base, folder))
        dl.ListBoxDownloadMainBodyObtainImageFileWeb->addItem(fromSjis(l));
}

void CssImagePage::btnDownloadIndividualClick()
{
    auto &dl = c_.dl;
    // A second click while a download runs is ignored.
    if (job_.running()) return;
    const std::vector<std::string> refs = references();
    const std::string folder = absoluteFolder(toSjis(dl.BtnEditBatchDownloadFolder->text()));
    const std::string base = Trim(toSjis(dl.ComboBoxBatchDownloadURL->currentText()));
    // A run needs references, a folder box that names an existing folder, and a base URL; if any
    // of these is missing, nothing is cleared or started.
    if (refs.empty() || folder.empty() || !FolderExists(folder) || base.empty()) return;
    dl.ListBoxDownloadMainBodyObtainImageFileWeb->clear();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor and the disabled button stay until the done callback below restores them.
    c_.rep.btnDownloadIndividual->setEnabled(false);
    // Each line reaches the list as its attempt ends, so the window shows the run as it goes.
    TListBox *list = dl.ListBoxDownloadMainBodyObtainImageFileWeb;
    // The worker calls this for each line. The queued invokeMethod posts the addItem to this
    // object's thread, and l is captured by value so the string outlives the worker's call.
    auto line = [this, list](const std::string &l) {
        QMetaObject::invokeMethod(this, [list, l] { list->addItem(fromSjis(l)); }, Qt::QueuedConnection);
    };
    // refs, base and folder are captured by value, so the worker reads no widget. The count it
    // returns is passed on in downloadFinished.
    job_.start<int>([refs, base, folder, line] { return DownloadCssImages(refs, base, folder, line); },
                    [this](const int &saved) {
                        QGuiApplication::restoreOverrideCursor();
                        c_.rep.btnDownloadIndividual->setEnabled(true);
                        emit downloadFinished(saved);
                    });
}

void CssImagePage::btnListBoxPageControlTab06GetDowloadImageFileTab01RemoveClick()
{
    // Worked on the characters (as UTF-8, whose bytes outside ASCII are never a reference's),
    // so that a character Shift_JIS lacks stays itself.
    const QByteArray u = c_.dl.MemoBatchDownloadCSS->toPlainText().toUtf8();
    // The result goes to the save memo; the memo holding the loaded sheet keeps its text.
    const std::string t = RemoveCssUrlRoots(std::string(u.constData(), std::size_t(u.size())));
    c_.rep.MemoBatchDownloadCSSSave->setPlainText(QString::fromUtf8(t.data(), qsizetype(t.size())));
}

bool CssImagePage::sheetBytes(const TMemo *Memo, const std::string &File, std::string &Out)
{
    Out.clear();
    const std::string utf8 = memoUtf8(Memo);
    // Returns true with an empty Out, and both save buttons then write nothing.
    if (utf8.empty()) return true;
    // The sheet is written in the encoding it was read in: its @charset, or what a browser
    // made of its bytes, still holds for what is written.
    switch (sheetCharset_) {
    // The UTF-8 mark is written only when the loaded file began with one.
    case TCharset::Utf8: Out = (sheetMark_ ? "\xEF\xBB\xBF" : "") + utf8; return true;
    case TCharset::Utf16Le: Out = Utf8ToUtf16LeBytes(utf8, "\xFF\xFE"); return true;
    // The big-endian form is built by converting to little-endian with FF FE first and then
    // swapping every pair.
    case TCharset::Utf16Be: Out = swapUtf16Order(Utf8ToUtf16LeBytes(utf8, "\xFF\xFE")); return true;
    default: break;
    }
    // Unknown, and any charset other than EUC or JIS, is written as Shift_JIS.
    const TJapaneseOut to = sheetCharset_ == TCharset::Euc   ? TJapaneseOut::Euc
                            : sheetCharset_ == TCharset::Jis ? TJapaneseOut::Jis
                                                             : TJapaneseOut::Sjis;
    // Every character is checked before converting. When the target encoding lacks one, the user
    // is told the encoding's name (Unknown is shown as Shift_JIS) and the file, and nothing is
    // written.
    if (to == TJapaneseOut::Sjis ? !Utf8FitsSjis(utf8) : !LackingIn(utf8, to).empty()) {
        emit c_.page.messageAsked(QStringLiteral("ｽﾀｲﾙｼｰﾄの文字ｺｰﾄﾞ（ %1 ）で書けない文字があるため、保存しませんでした   【 %2 】")
                         .arg(QString::fromUtf8(CharsetDisplayName(sheetCharset_ == TCharset::Unknown ? TCharset::Sjis
                                                                                                      : sheetCharset_)),
                              fromSjis(File)));
        return false;
    }
    Out = Utf8ToJapanese(utf8, to, TSjisMissing::Question);
    return true;
}

void CssImagePage::btnListBoxPageControlTab06GetDowloadImageFileTab01SaveClick()
{
    // Writes to the path in the filename box, which loadSheet last set.
    const std::string file = Trim(toSjis(c_.dl.BtnEditBatchCSSFilename->text()));
    if (c_.rep.MemoBatchDownloadCSSSave->toPlainText().isEmpty() || file.empty()) return;
    std::string text;
    if (!sheetBytes(c_.rep.MemoBatchDownloadCSSSave, file, text) || text.empty()) return;
    if (!SaveTextFile(text, file).ok())
        emit c_.page.messageAsked(QStringLiteral("ﾌｧｲﾙを保存できません   【 ") + fromSjis(file) + QStringLiteral(" 】"));
}

void CssImagePage::btnListBoxPageControlTab06GetDowloadImageFileTab01SaveAsClick()
{
    if (c_.rep.MemoBatchDownloadCSSSave->toPlainText().isEmpty()) return;
    const std::string proposal = toSjis(c_.dl.BtnEditBatchCSSFilename->text());
    // pickSaveFile replaces the dialog in tests. The chosen path is not put back into the filename
    // box.
    const std::string file = pickSaveFile ? pickSaveFile(proposal)
                                          : toSjis(QFileDialog::getSaveFileName(ctx_.window, QString(), fromSjis(proposal),
                                                                            QStringLiteral("CSS (*.css);;* (*)")));
    if (file.empty()) return;
    std::string text;
    if (!sheetBytes(c_.rep.MemoBatchDownloadCSSSave, file, text) || text.empty()) return;
    if (!SaveTextFile(text, file).ok())
        emit c_.page.messageAsked(QStringLiteral("ﾌｧｲﾙを保存できません   【 ") + fromSjis(file) + QStringLiteral(" 】"));
}

void CssImagePage::loadSheet(const std::string &File)
{
    // The box takes the name even when the file cannot be opened; an unreadable file gives empty
    // bytes and so an empty memo.
    c_.dl.BtnEditBatchCSSFilename->setText(fromSjis(File));
    QFile f(pathFromSjis(File));
    const QByteArray raw = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    const std::string bytes(raw.constData(), std::size_t(raw.size()));
    // A sheet is read in its own encoding: its byte-order mark, its @charset, else what its
    // bytes are; a save writes it back so.
    sheetCharset_ = DetectCharset(bytes);
    sheetMark_ = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    // CR LF and lone CR line ends both become LF, so the memo sees one line end per line.
    QString text = QString::fromUtf8(ConvertTextToUtf8(bytes));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Loaded as lines: the last line end starts no empty line.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    c_.dl.MemoBatchDownloadCSS->setPlainText(text);
}

void CssImagePage::BtnEditBatchCSSFilenameButtonClick()
{
    // pickOpenFile replaces the dialog in tests; a cancel gives an empty path and loads nothing.
    const std::string file = pickOpenFile ? pickOpenFile("dummy.txt")
                                          : toSjis(QFileDialog::getOpenFileName(ctx_.window, QString(), QStringLiteral("dummy.txt")));
    if (!file.empty()) loadSheet(file);
}

void CssImagePage::btnBatchDownloadURLpasteClick()
{
    // The clipboard text replaces the URL box's text rather than being added to it.
    c_.dl.ComboBoxBatchDownloadURL->setEditText(QGuiApplication::clipboard()->text());
}

void CssImagePage::BtnBatchDownloadFolderClick()
{
    // The picker starts in the HTML page's save folder, or in the global default folder when that
    // box is empty.
    std::string start = toSjis(c_.dl.BtnEditHTMLPageSaveFolder->text());
    if (start.empty()) start = state().GSaveDefaultFolder;
    const std::string F = pickFolder ? pickFolder(start) : SelectFolder(QString::fromUtf8(kSelectFolderCaption), start);
    if (F.empty()) return;
    c_.dl.BtnEditBatchDownloadFolder->setText(fromSjis(F.back() == '/' ? F : F + "/"));
}

void CssImagePage::ListBoxPageControlTab06GetDowloadImageFileTab03CSSListClick()
{
    const std::string file = ListBoxSelected(c_.rep.ListBoxPageControlTab06GetDowloadImageFileTab03CSSList);
    // A selection that names no existing file is ignored. Otherwise the sheet is loaded before its
    // references are listed, because the listing reads the memo that loadSheet fills.
    if (file.empty() || !FileExists(file)) return;
    loadSheet(file);
    btnBatchDownloadImageFromCSSFileClick();
}

void CssImagePage::btnListBoxPageControlTab06GetDowloadImageFileTab03CSSListClearClick()
{
    // Empties the list of sheets; the memo and the result lists keep their contents.
    c_.rep.ListBoxPageControlTab06GetDowloadImageFileTab03CSSList->clear();
}
