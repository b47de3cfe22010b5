/*
 * Rewrites a url prefix in the style sheets under a folder tree; the search defaults to "url(/"
 * and the replacement to "url(../". Execute resolves the folder to an absolute path and runs
 * ::CSSUrlReplace on "css" files recursively. Only when that pass returns zero or less does it run
 * ::ZZCSSUrlReplace with "bss". The member wrappers show the wait cursor, fill two list boxes from
 * each scan and gather the failed files, so that a single message can name every file that could
 * not be written.
 */
#include "download/pages/CssUrlReplacePage.h"
#include "download/pages/DownloadPage.h"
#include "download/FolderCssReplace.h"
#include "platform/FolderPicker.h"
#include "platform/QtSjis.h"
#include "base/FileUtils.h"
#include "base/StrUtils.h"
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include "platform/Controls.h"

namespace {

// A null box is skipped, so callers can pass a list box that may not exist.
void fill(TListBox *box, const std::vector<std::string> &lines)
{
    if (!box) return;
    box->clear();
    for (const std::string &l : lines) box->addItem(fromSjis(l));
}

// The folder as an absolute path with "/" at its end, so the writes can be held inside it.
std::string absoluteFolder(const std::string &Folder)
{
    std::string F = toSjis(QFileInfo(fromSjis(Folder)).absoluteFilePath());
    // An empty result stays empty and gets no "/".
    if (!F.empty() && F.back() != '/') F += '/';
    return F;
}

void pickInto(TBtnEdit *box)
{
    // Opens the picker at the box's current text. A cancel leaves the box unchanged; otherwise the
    // chosen folder is stored with a "/" at its end.
    std::string start = toSjis(box->text());
    const std::string F = SelectFolder(QString::fromUtf8(kSelectFolderCaption), start);
    if (F.empty()) return;
    box->setText(fromSjis(F.back() == '/' ? F : F + "/"));
}

} // namespace

int MakeHTMLFileList(const std::string &Mask, const std::string &Folder, bool Recursive, TListBox *AllList,
                     TListBox *FileList, const std::string &Ext)
{
    std::vector<std::string> all, files;
    // On a negative result both boxes keep their earlier contents. Otherwise both are replaced,
    // and the count from the vector overload is returned.
    const int n = MakeHTMLFileList(Mask, Folder, Recursive, all, files, Ext);
    if (n < 0) return n;
    fill(AllList, all);
    fill(FileList, files);
    return n;
}

CssUrlReplacePage::CssUrlReplacePage(DownloadPageControls c, DownloadPageContext ctx, QObject *parent)
    : QObject(parent), c_(c), ctx_(std::move(ctx))
{
    auto &dl = c_.dl;
    auto &rp = c_.rep;
    // With these defaults, "url(/img/a.png)" becomes "url(../img/a.png)".
    dl.EditCSSURLSearch->setText(QStringLiteral("url(/"));
    dl.EditCSSUrlReplace->setText(QStringLiteral("url(../"));
    // The HTML-folder button is hidden, though its click stays connected below.
    rp.BtnEditPageControlMainBodyHTML->hide();
    dl.BtnEditPageControlMainBodyCSSUrl->setMinimumWidth(360);
    dl.BtnEditPageControlMainBodyHTMLFolder->setMinimumWidth(360);
    rp.SplitterPageControlMainBodyCSSUrl->setOrientation(Qt::Vertical);
    connect(rp.btnCSSUrlReplaceExecute, &QPushButton::clicked, this, [this] { btnCSSUrlReplaceExecuteClick(); });
    connect(rp.btnEditCSSURLSearchPaste, &QPushButton::clicked, this, [this] { btnEditCSSURLSearchPasteClick(); });
    connect(rp.btnEditCSSUrlReplacePaste, &QPushButton::clicked, this, [this] { btnEditCSSUrlReplacePasteClick(); });
    connect(rp.btnPageControlMainBodyCSSUrl, &QPushButton::clicked, this, [this] { btnPageControlMainBodyCSSUrlClick(); });
    connect(rp.BtnEditPageControlMainBodyHTML, &QPushButton::clicked, this,
            [this] { BtnEditPageControlMainBodyHTMLClick(); });
    connect(rp.btnREplaceALLCssUrl, &QPushButton::clicked, this, [this] { btnREplaceALLCssUrlClick(); });
}

int CssUrlReplacePage::CSSUrlReplace(const std::string &Mask, const std::string &Folder, const std::string &Ext,
                                     const std::string &Search, const std::string &Replacement, bool Recursive,
                                     std::vector<std::string> &Failed)
{
    auto &rp = c_.rep;
    std::vector<std::string> all, files;
    CssReplaceReport rep;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The cursor is restored before the result is checked, so a failure does not leave it waiting.
    const int r = ::CSSUrlReplace(Mask, Folder, Ext, Search, Replacement, Recursive, all, files, rep);
    QGuiApplication::restoreOverrideCursor();
    // A negative result leaves the lists as they were and adds nothing to Failed.
    if (r < 0) return r;
    fill(rp.ListBoxListBoxPageControlMainBodyCSSUrlLeftBottom, all);
    fill(rp.ListBoxListBoxPageControlMainBodyCSSUrlLeftTop, files);
    // Failed is appended to rather than replaced, so both passes of one run add to the same list.
    Failed.insert(Failed.end(), rep.Failed.begin(), rep.Failed.end());
    return r;
}

int CssUrlReplacePage::ZZCSSUrlReplace(const std::string &Mask, const std::string &Folder, const std::string &Ext,
                                       const std::string &Search, const std::string &Replacement, bool Recursive,
                                       std::vector<std::string> &Failed)
{
    auto &rp = c_.rep;
    std::vector<std::string> all, files;
    CssReplaceReport rep;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Same steps as CSSUrlReplace, but calling ::ZZCSSUrlReplace.
    const int r = ::ZZCSSUrlReplace(Mask, Folder, Ext, Search, Replacement, Recursive, all, files, rep);
    QGuiApplication::restoreOverrideCursor();
    if (r < 0) return r;
    fill(rp.ListBoxListBoxPageControlMainBodyCSSUrlLeftBottom, all);
    fill(rp.ListBoxListBoxPageControlMainBodyCSSUrlLeftTop, files);
    Failed.insert(Failed.end(), rep.Failed.begin(), rep.Failed.end());
    return r;
}

void CssUrlReplacePage::btnCSSUrlReplaceExecuteClick()
{
    auto &dl = c_.dl;
    const std::string Folder = Trim(toSjis(dl.BtnEditPageControlMainBodyCSSUrl->text()));
    if (Folder.empty()) return;
    // A missing folder stops the run before any file is touched, and the page is asked to report
    // it.
    if (!FolderExists(Folder)) {
        dl.BtnEditCSSLocalFolder->clear();
        emit c_.page.folderMissing(Folder, "%1", 110);
        return;
    }
    const std::string root = absoluteFolder(Folder);
    const std::string Search = toSjis(dl.EditCSSURLSearch->text());
    const std::string Replacement = toSjis(dl.EditCSSUrlReplace->text());
    std::vector<std::string> failed;
    // The "bss" pass runs only when the "css" pass returned zero or an error.
    if (CSSUrlReplace("*", root, "css", Search, Replacement, true, failed) <= 0)
        ZZCSSUrlReplace("*", root, "bss", Search, Replacement, true, failed);
    // All failures from both passes appear together in a single message.
    if (!failed.empty()) {
        QString text = QStringLiteral("書き込めなかったﾌｧｲﾙがあります：");
        for (const std::string &l : failed) text += QStringLiteral("\n") + fromSjis(l);
        emit c_.page.messageAsked(text);
    }
}

void CssUrlReplacePage::btnEditCSSURLSearchPasteClick()
{
    // The clipboard text replaces the search text rather than being added to it.
    c_.dl.EditCSSURLSearch->setText(QGuiApplication::clipboard()->text());
}

void CssUrlReplacePage::btnEditCSSUrlReplacePasteClick()
{
    // The clipboard text replaces the replacement text as well.
    c_.dl.EditCSSUrlReplace->setText(QGuiApplication::clipboard()->text());
}

// Picks the folder whose style sheets the run rewrites.
void CssUrlReplacePage::btnPageControlMainBodyCSSUrlClick() { pickInto(c_.dl.BtnEditPageControlMainBodyCSSUrl); }

// Picks into the HTML folder box; the button that calls this is hidden.
void CssUrlReplacePage::BtnEditPageControlMainBodyHTMLClick() { pickInto(c_.dl.BtnEditPageControlMainBodyHTMLFolder); }
