/*
 * Holds the local CSS tools. Some buttons clear a result list and then rerun an action of the
 * download CSS page. Another removes the leading slash from the sheets that engine downloaded.
 * Others copy or clear text, pick a folder or a save file, and scan a local folder by mask and
 * extension. A scan fills the page's lists and replaces the shared GLocalFileList and GWorkList,
 * and it can also write the work lines to a text file. The scan runs on the window thread and
 * sends each path through the progress signal to the count label, running pending events so the
 * label repaints between files.
 */
#include "download/pages/CssToolsPage.h"
#include "download/pages/DownloadPage.h"
#include "platform/EngineWait.h"
#include "state/AppState.h"
#include "download/CssTools.h"
#include "download/pages/DownloadCssPage.h"
#include "platform/FolderPicker.h"
#include "platform/QtSjis.h"
#include "base/FileUtils.h"
#include "base/StrUtils.h"
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>

namespace {

// The same message is used for a missing save folder and for a missing CSS folder.
const char *kNoFolder = "ﾌｫﾙﾀﾞｰが存在しません";

} // namespace

CssToolsPage::CssToolsPage(DownloadPageControls c, DownloadPageContext ctx, QObject *parent)
    : QObject(parent), c_(c), ctx_(std::move(ctx))
{
    auto &d = c_.doc;
    auto &dl = c_.dl;
    layoutPage();
    connect(d.btnReGetPageImageCSS, &QPushButton::clicked, this, [this] { btnReGetPageImageCSSClick(); });
    connect(d.btnCSSRedownload, &QPushButton::clicked, this, [this] { btnCSSRedownloadClick(); });
    connect(d.BtnCSSFirstRemoveSlash, &QPushButton::clicked, this, [this] { BtnCSSFirstRemoveSlashClick(); });
    connect(d.btnMainTopCssCOPY, &QPushButton::clicked, this, [this] { btnMainTopCssCOPYClick(); });
    connect(d.btnCSSClear, &QPushButton::clicked, this, [this] { btnCSSClearClick(); });
    connect(d.BtnTopCssppageClose, &QPushButton::clicked, this, [this] { BtnTopCssppageCloseClick(); });
    // Both close buttons share the same handler and so emit closeRequested alike.
    connect(d.btnCloseLocalCSS, &QPushButton::clicked, this, [this] { BtnTopCssppageCloseClick(); });
    connect(d.btnGetImageFromLocalFolder, &QPushButton::clicked, this, [this] { btnGetImageFromLocalFolderClick(); });
    // The folder box's button and the separate button open the same folder picker.
    connect(dl.BtnEditCSSLocalFolder, &TBtnEdit::buttonClicked, this, [this] { btnGetImageFromLocalFolderClick(); });
    connect(d.btnGetLocalCSSImage, &QPushButton::clicked, this, [this] { btnGetLocalCSSImageClick(); });
    connect(dl.BtnEditSaveFile, &TBtnEdit::buttonClicked, this, [this] { BtnEditSaveFileButtonClick(); });
    // progress carries each scanned path to the label as text.
    connect(this, &CssToolsPage::progress, d.LabelCSSFileCount, &QLabel::setText);
}

void CssToolsPage::layoutPage()
{
    auto &dl = c_.dl;
    // The defaults fill only empty fields, so values already entered are kept.
    if (dl.EditFilenameInitial->text().isEmpty()) dl.EditFilenameInitial->setText(QStringLiteral("*"));
    if (dl.ComboBoxExt->count() == 0)
        dl.ComboBoxExt->addItems({QStringLiteral("css"), QStringLiteral("ico"), QStringLiteral("gif"), QStringLiteral("jpg")});
    dl.ComboBoxExt->setEditable(true);
    if (dl.ComboBoxExt->currentText().isEmpty()) dl.ComboBoxExt->setEditText(QStringLiteral("css"));
    dl.CheckBoxRecursiveSearch->setText(QStringLiteral("ｻﾌﾞﾌｫﾙﾀﾞｰも検索対象とする"));
    c_.doc.SplitterLocalCSS->setOrientation(Qt::Horizontal);
    dl.BtnEditCSSLocalFolder->setMinimumWidth(360);
    dl.BtnEditSaveFile->setMinimumWidth(360);
}

void CssToolsPage::btnReGetPageImageCSSClick()
{
    c_.dl.ListBoxAdjusttedCSS->clear();
    // The adjusted list is emptied first so the rerun's lines do not add to the old ones.
    ctx_.downloadCssPage->btnGetPageImageCSSClick();
}

void CssToolsPage::btnCSSRedownloadClick()
{
    c_.dl.ListBoxDownloadedCSSFile->clear();
    ctx_.downloadCssPage->btnMainTopCSSdownloadClick();
}

void CssToolsPage::BtnCSSFirstRemoveSlashClick()
{
    DownloadCssPage &css = *ctx_.downloadCssPage;
    // Does nothing while the download CSS page reports a running job.
    if (css.running()) return;
    // The sheets to change are the lines the download CSS engine holds under
    // "GDownloadedCssFiles".
    const std::vector<std::string> files = css.engine().Lines("GDownloadedCssFiles");
    std::string root = toSjis(c_.dl.BtnEditCSSSaveFolder->text());
    std::vector<std::string> done;
    // A negative result lists nothing. The results are appended without clearing the list, so
    // repeated runs add up.
    if (TopImageCSSRemoveFirstSlash(files, root, done) < 0) return;
    for (const std::string &F : done) c_.dl.ListBoxRemoveSlashCSS->addItem(fromSjis(F));
}

void CssToolsPage::btnMainTopCssCOPYClick()
{
    QGuiApplication::clipboard()->setText(c_.dl.MemoTopCSSText->toPlainText());
}

void CssToolsPage::btnCSSClearClick()
{
    // The page is asked to clear its lists before both memos are emptied.
    emit c_.page.listsClearAsked();
    c_.dl.MemoTopCSSText->clear();
    c_.dl.MemoDownloadHTMLText->clear();
}

void CssToolsPage::BtnTopCssppageCloseClick() { emit c_.page.closeRequested(); }

void CssToolsPage::btnGetImageFromLocalFolderClick()
{
    TBtnEdit *box = c_.dl.BtnEditCSSLocalFolder;
    std::string start = toSjis(box->text());
    if (start.empty()) start.push_back('/');  // not = "/": GCC 12 warns falsely of an overlap there
    const std::string F = pickFolder ? pickFolder(start) : SelectFolder(QString::fromUtf8(kSelectFolderCaption), start);
    if (F.empty()) return;
    // The chosen folder always ends in "/"; a cancel leaves the box unchanged.
    box->setText(fromSjis(F.back() == '/' ? F : F + "/"));
}

void CssToolsPage::BtnEditSaveFileButtonClick()
{
    std::string chosen;
    if (saveTxt) {
        chosen = saveTxt("dummy.txt");
    } else {
        const QString c = QFileDialog::getSaveFileName(ctx_.window, QString(), QStringLiteral("dummy.txt"),
                                                       QStringLiteral("ﾃｷｽﾄ・ﾌｧｲﾙ（ *.txt ）(*.txt)"));
        // A name that does not round-trip through Shift_JIS is dropped, which acts as a cancel.
        if (!c.isEmpty() && fromSjis(toSjis(c)) == c) chosen = toSjis(c);
    }
    if (chosen.empty()) return;
    // The extension is forced to .txt whatever the dialog returned.
    c_.dl.BtnEditSaveFile->setText(fromSjis(ChangeFileExtension(chosen, ".txt")));
}

void CssToolsPage::btnGetLocalCSSImageClick()
{
    auto &dl = c_.dl;
    auto &d = c_.doc;
    AppState &st = state();
    const std::string save = Trim(toSjis(dl.BtnEditSaveFile->text()));
    // The save box is checked first. When its folder does not exist, the box is cleared, the user
    // is told, and no scan runs.
    if (!save.empty() && !FolderExists(folderPart(save))) {
        dl.BtnEditSaveFile->clear();
        emit c_.page.messageAsked(QString::fromUtf8(kNoFolder));
        return;
    }
    const std::string folder = Trim(toSjis(dl.BtnEditCSSLocalFolder->text()));
    if (folder.empty()) return;
    if (!FolderExists(folder)) {
        dl.BtnEditCSSLocalFolder->clear();
        emit c_.page.messageAsked(QString::fromUtf8(kNoFolder));
        return;
    }
    emit c_.page.fileResetAsked();
    // A blank mask means "*". A mask that is not blank is used as typed, without trimming.
    const std::string mask = Trim(toSjis(dl.EditFilenameInitial->text())).empty() ? std::string("*")
                                                                             : toSjis(dl.EditFilenameInitial->text());
    emit c_.page.listsClearAsked();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LocalCssRead r;
    GetHTMLFileList(mask, folder, toSjis(dl.ComboBoxExt->currentText()), dl.CheckBoxRecursiveSearch->isChecked(), r,
                    [this](const std::string &p) {
                        emit progress(fromSjis(p));
                        // The label repaints between files.
                        platform::RunPendingEvents(platform::Input::HeldBack);
                    });
    QApplication::restoreOverrideCursor();
    d.ListBoxCSSFileList->clear();
    for (const std::string &F : r.FileList) d.ListBoxCSSFileList->addItem(fromSjis(F));
    d.ListBoxRecursiveFileList->clear();
    for (const std::string &F : r.AllList) d.ListBoxRecursiveFileList->addItem(fromSjis(F));
    // The shared lists are replaced, not added to.
    StringList &local = st.list(SharedList::GLocalFileList);
    StringList &work = st.list(SharedList::GWorkList);
    local.clear();
    work.clear();
    for (const std::string &F : r.LocalFileList) local.add(F);
    for (const std::string &l : r.WorkList) work.add(l);
    d.ListBoxCSSFileLoaded->clear();
    for (const std::string &F : r.LocalFileList) d.ListBoxCSSFileLoaded->addItem(fromSjis(F));
    d.ListBoxCSSInnerImage->clear();
    for (const std::string &u : CssInnerImages(r.WorkList)) d.ListBoxCSSInnerImage->addItem(fromSjis(u));
    if (!save.empty()) {
        std::string text;
        // The work lines are written one per line, each ended by CR LF; a failed write is reported
        // with the file name.
        for (const std::string &l : r.WorkList) text += l + "\r\n";
        if (!WriteWholeFile(save, text))
            emit c_.page.messageAsked(QStringLiteral("保存できませんでした\r\n【 ") + fromSjis(save) + QStringLiteral(" 】"));
    }
    // The caption is reset to show a new, unsaved file.
    st.GCaptionFile.clear();
    emit c_.page.captionAsked(fromSjis(st.GCaptionPrefix) + QStringLiteral("[  新規 ] "));
}
