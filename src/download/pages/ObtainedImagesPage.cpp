/*
 * Builds and drives the page for obtained images and single-file downloads. The constructor lays
 * out the widgets, adds a Folder menu to the window's menu bar and connects each button, list
 * click and Enter key to a handler. Handlers read the boxes as Shift_JIS strings and check the URL
 * and save folder before acting. Single downloads run one at a time on job_, and the finish
 * callback restores the cursor and button. The batch download hands the image list to the
 * DownloadCssPage engine, while search position and default folder are kept in the shared
 * AppState.
 */
#include "download/pages/ObtainedImagesPage.h"
#include "state/AppState.h"
#include "base/PathGuard.h"
#include "download/pages/DownloadPage.h"
#include "download/pages/EnterFilter.h"
#include "download/ObtainedImages.h"
#include "download/RepairText.h"
#include "download/pages/DownloadCssPage.h"
#include "platform/FolderPicker.h"
#include "platform/IniFile.h"
#include "platform/QtSjis.h"
#include "base/FileUtils.h"
#include "base/StrUtils.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include "encoding/TextConverter.h"
#include <QLabel>
#include <QClipboard>
#include <algorithm>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

namespace {

// Messages shared by several handlers and shown through the page's messageAsked signal; they are
// UTF-8 literals, read with u8.
const char *kBadUrlMsg = "URLが指定されていないか、正しくありません（ 「 http://・・」となっていません）";
const char *kNoSaveFolder = "「保存」ﾌｫﾙﾀﾞｰが指定されていません";
const char *kOutsideFolder = "保存先が保存ﾌｫﾙﾀﾞｰの外になるため、保存できません";

// Turns the UTF-8 message literals into QString; paths and list texts go through fromSjis instead.
QString u8(const char *s) { return QString::fromUtf8(s); }

// A path typed relative to nowhere is taken from the current folder, as a file dialog would.
std::string absolutePath(const std::string &Path)
{
    // An empty path, or one already starting at '/', is returned as it is; only relative paths are
    // resolved.
    if (Path.empty() || Path[0] == '/') return Path;
    // Resolved through QString because QFileInfo works on Unicode, then turned back into a
    // Shift_JIS byte string like the rest of the page's paths.
    std::string a = toSjis(QFileInfo(fromSjis(Path)).absoluteFilePath());
    // If the typed path ended in '/' but the resolved one does not, the slash is put back so the
    // value still reads as a folder, e.g. "img/" stays a folder form after becoming absolute.
    if (Path.back() == '/' && (a.empty() || a.back() != '/')) a += '/';
    return a;
}

} // namespace

// Only sets up the layout, menu and connections; nothing is downloaded or read from disk here.
ObtainedImagesPage::ObtainedImagesPage(DownloadPageControls c, DownloadPageContext ctx, QObject *parent)
    : QObject(parent), c_(c), ctx_(std::move(ctx)), job_(this)
{
    auto &dl = c_.dl;
    auto &rp = c_.rep;
    rp.SplitterMainBodyTab02PageInnerFile->setOrientation(Qt::Horizontal);
    rp.PanelMainBodyTab02PageInnerFileTop->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The run's last file, shown as it goes: a long URL or path is clipped at the window's
    // edge instead of widening the page and pushing the boxes beside it out of sight.
    for (QLabel *l : {static_cast<QLabel *>(dl.LabelWebFile), static_cast<QLabel *>(dl.LabelLocalFile)}) {
        // Ignored lets the layout size the label below its text's width, while the vertical policy
        // is kept as it was.
        QSizePolicy p(QSizePolicy::Ignored, l->sizePolicy().verticalPolicy());
        p.setHorizontalStretch(1); // the room the row has left, not a sliver
        l->setSizePolicy(p);
        // An explicit minimum width replaces the text-based minimum, so the label can shrink
        // almost to nothing.
        l->setMinimumWidth(1);
    }
    dl.EditDownloadLWebFileIndividual->setMinimumWidth(360);
    dl.BtnEditDownloadLocalFileIndividual->setMinimumWidth(300);
    dl.EditImageSearch->setMinimumWidth(160);
    // The height spin box only offers 20 to 1000, so topHeightAsked and the saved setting stay in
    // that range.
    dl.SpinEditMainTopPanelHeight->setRange(20, 1000);
    // The " ﾌｧｲﾙ " sheet comes first, the attempts second.
    QTabWidget *right = dl.PageControlMainBodyTab02PageInnerFileRight;
    // Inserting at index 0 puts the file sheet before the attempts sheet, and setCurrentIndex(0)
    // then opens on it.
    right->insertTab(0, rp.PageControlMainBodyTab02PageInnerFileRightTab00File, QStringLiteral(" ﾌｧｲﾙ "));
    right->setTabText(right->indexOf(dl.PageControlMainBodyTab02PageInnerFileRightTab01TryDownLoad),
                      QStringLiteral(" ﾀﾞｳﾝﾛｰﾄﾞ "));
    right->setCurrentIndex(0);

    MenuFolder = ctx_.menuBar->addMenu(QStringLiteral("Folder"));
    MenuFolder->setObjectName(QStringLiteral("MenuFolder"));
    // Creates one action, stores it in the member passed by reference, gives it an object name and
    // runs the member function when it is triggered.
    auto item = [this](QAction *&a, const char *name, const char *caption, void (ObtainedImagesPage::*h)()) {
        a = MenuFolder->addAction(u8(caption));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, h] { (this->*h)(); });
    };
    item(MenuFolderSetDefaultFolder, "MenuFolderSetDefaultFolder", "保存ﾌｫﾙﾀﾞの設定",
         &ObtainedImagesPage::MenuFolderSetDefaultFolderClick);
    item(MenuFoldeRemoveDefaultFolder, "MenuFoldeRemoveDefaultFolder", "保存ﾌｫﾙﾀﾞの解除",
         &ObtainedImagesPage::MenuFoldeRemoveDefaultFolderClick);
    item(MenuFolderViewDefaultFolder, "MenuFolderViewDefaultFolder", "保存ﾌｫﾙﾀﾞの確認",
         &ObtainedImagesPage::MenuFolderViewDefaultFolderClick);

    // Same wiring for buttons: the click calls the given member function on this page.
    auto click = [this](QAbstractButton *b, void (ObtainedImagesPage::*h)()) {
        connect(b, &QAbstractButton::clicked, this, [this, h] { (this->*h)(); });
    };
    click(rp.btnSearch, &ObtainedImagesPage::btnSearchClick);
    click(rp.btnSearchNext, &ObtainedImagesPage::btnSearchNextClick);
    click(rp.btnDownloadImageAndCSS, &ObtainedImagesPage::btnDownloadImageAndCSSClick);
    click(rp.btnIndividualDownloadCheck, &ObtainedImagesPage::btnIndividualDownloadCheckClick);
    click(rp.btnListBoxBodyPageCSSImageBtchDownload, &ObtainedImagesPage::btnListBoxBodyPageCSSImageBtchDownloadClick);
    click(rp.btnTranfer2Individual, &ObtainedImagesPage::btnTranfer2IndividualClick);
    click(rp.btnRemakeLocalFile, &ObtainedImagesPage::btnRemakeLocalFileClick);
    click(rp.btnGetFromBaseUrl, &ObtainedImagesPage::btnGetFromBaseUrlClick);
    click(rp.btnSaveIndividualImageFoder, &ObtainedImagesPage::btnSaveIndividualImageFoderClick);
    click(rp.btnClearImageListBox, &ObtainedImagesPage::btnClearImageListBoxClick);
    click(rp.btnSaveListBoxBodyImageDownloaded, &ObtainedImagesPage::btnSaveListBoxBodyImageDownloadedClick);
    click(rp.btnListBoxBodyPageCSSImagePaste, &ObtainedImagesPage::btnListBoxBodyPageCSSImagePasteClick);
    click(rp.btnClearListBoxFrameSet, &ObtainedImagesPage::btnClearListBoxFrameSetClick);
    connect(dl.BtnEditDownloadLocalFileIndividual, &TBtnEdit::buttonClicked, this,
            [this] { BtnEditDownloadLocalFileIndividualButtonClick(); });
    // Return in the search box runs a fresh search from row 0, the same as the search button.
    connect(dl.EditImageSearch, &QLineEdit::returnPressed, this, [this] { btnSearchClick(); });
    connect(dl.ListBoxAbsExistFile, &TListBox::itemClicked, this, [this] { ListBoxAbsExistFileClick(); });
    connect(dl.ListBoxObtainedCSS, &TListBox::itemClicked, this, [this] { ListBoxObtainedCSSClick(); });
    connect(dl.ListBoxCSSDownloadedFile, &TListBox::itemClicked, this, [this] { ListBoxCSSDownloadedFileClick(); });
    // Only Enter applies the height; a change of the value alone does nothing.
    dl.SpinEditMainTopPanelHeight->installEventFilter(new EnterFilter(this, [this] { SpinEditMainTopPanelHeightEnter(); }));
}

// Uses the pickFolder callback when one is set, otherwise the platform folder dialog starting at
// Start; callers treat an empty result as nothing chosen.
std::string ObtainedImagesPage::chooseFolder(const std::string &Start)
{
    return pickFolder ? pickFolder(Start) : SelectFolder(u8(kSelectFolderCaption), Start);
}

// --- search -------------------------------------------------------------------------------

int ObtainedImagesPage::DoListBoxSearch(TListBox *ListBox, const std::string &Word, int, int Start)
{
    // Copies the rows as Shift_JIS strings and leaves the matching to the free DoListBoxSearch;
    // the third argument is ignored.
    std::vector<std::string> items;
    for (int i = 0; i < ListBox->count(); ++i) items.push_back(toSjis(ListBox->item(i)->text()));
    return ::DoListBoxSearch(items, Word, Start);
}

// A negative index means no hit: only the label changes and GSearchNextIndex keeps the last hit,
// so Next still continues from there.
void ObtainedImagesPage::showSearchHit(int Index)
{
    auto &dl = c_.dl;
    if (Index < 0) {
        c_.rep.LabelSearch->setText(QStringLiteral("見つかりません"));
        return;
    }
    dl.ListBoxBodyPageCSSImage->setCurrentRow(Index);
    c_.rep.LabelSearch->setText(QString::number(Index));
    state().GSearchNextIndex = Index;
}

void ObtainedImagesPage::btnSearchClick()
{
    showSearchHit(DoListBoxSearch(c_.dl.ListBoxBodyPageCSSImage, toSjis(c_.dl.EditImageSearch->text()), 0, 0));
}

void ObtainedImagesPage::btnSearchNextClick()
{
    TListBox *list = c_.dl.ListBoxBodyPageCSSImage;
    // Continues one row past the last hit, clamped to 0..count: after a hit at row 4 of 10 it
    // starts at 5, and an index of -1 gives 0.
    const int start = std::clamp(state().GSearchNextIndex + 1, 0, list->count());
    showSearchHit(DoListBoxSearch(list, toSjis(c_.dl.EditImageSearch->text()), 0, start));
}

// --- one file -----------------------------------------------------------------------------

void ObtainedImagesPage::btnDownloadImageAndCSSClick()
{
    auto &dl = c_.dl;
    // A second click while a download is running is ignored.
    if (job_.running()) return;
    const std::string Url = Trim(toSjis(dl.EditDownloadLWebFileIndividual->text()));
    // The local box is trimmed, sanitized and made absolute before any check, so later checks see
    // the same path that gets written.
    const std::string Local = absolutePath(SanitizeLocalPath(Trim(toSjis(dl.BtnEditDownloadLocalFileIndividual->text()))));
    if (!IsHttpUrl(Url)) {
        emit c_.page.messageAsked(u8(kBadUrlMsg));
        return;
    }
    const std::string folder = folderPart(Local);
    if (folder.empty()) {
        emit c_.page.messageAsked(u8(kNoSaveFolder));
        return;
    }
    // The file goes where the box names it, never to a place a ".." climbs to from there.
    const std::size_t climb = folder.find("/../");
    // The folder up to its first "/../" is the root the file must stay under: for "/a/b/../c/" the
    // root is "/a/b", and Local is checked against it.
    if (!IsPathBelowRoot(climb == std::string::npos ? folder : folder.substr(0, climb), Local)) {
        emit c_.page.messageAsked(QStringLiteral("保存先に「 .. 」を含むﾊﾟｽは指定できません"));
        return;
    }
    // The folder is created before the file name is checked, so a box naming only a folder still
    // creates it before the message.
    CreateFolder(folder, std::string(), 53);
    if (filePart(Local).empty()) {
        emit c_.page.messageAsked(QStringLiteral("ファイル名が指定されていません"));
        return;
    }
    // The wait cursor and disabled button last until the finish callback below restores both.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    c_.rep.btnDownloadImageAndCSS->setEnabled(false);
    // Url and Local are captured by value so the worker never touches the widgets; the label shows
    // the URL and either the saved path or ●●● on failure, and fetchFinished is sent either way.
    job_.start<bool>([Url, Local] { return DownloadRawFile(Url, Local); }, [this, Url, Local](const bool &ok) {
        QGuiApplication::restoreOverrideCursor();
        c_.rep.btnDownloadImageAndCSS->setEnabled(true);
        c_.rep.LabelDownloadedSuccsessfully->setText(QStringLiteral("〔 ") + fromSjis(Url) + QStringLiteral(" 〕 -> 【 ") +
                                                     (ok ? fromSjis(Local) : QStringLiteral("●●●")) + QStringLiteral(" 】"));
        emit fetchFinished();
    });
}

void ObtainedImagesPage::btnIndividualDownloadCheckClick()
{
    auto &dl = c_.dl;
    auto &rp = c_.rep;
    if (job_.running()) return;
    const std::string Url = Trim(toSjis(dl.EditDownloadLWebFileIndividual->text()));
    if (!IsHttpUrl(Url)) {
        emit c_.page.messageAsked(u8(kBadUrlMsg));
        return;
    }
    const std::string box = Trim(toSjis(dl.BtnEditDownloadLocalFileIndividual->text()));
    if (box.empty()) {
        emit c_.page.messageAsked(u8(kNoSaveFolder));
        return;
    }
    // The raw box text is what folderMissing reports, while the absolute form is what is checked.
    std::string folder = absolutePath(box);
    if (!FolderExists(folder)) {
        emit c_.page.folderMissing(box, "%3", 2);
        return;
    }
    // folder cannot be empty here, since the box was non-empty; the trailing '/' gives
    // DownloadCheckedFile a folder form.
    if (folder.back() != '/') folder += '/';
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    rp.btnIndividualDownloadCheck->setEnabled(false);
    job_.start<CheckedDownload>([Url, folder] { return DownloadCheckedFile(Url, folder); },
                                [this, Url](const CheckedDownload &d) {
                                    auto &rp = c_.rep;
                                    QGuiApplication::restoreOverrideCursor();
                                    rp.btnIndividualDownloadCheck->setEnabled(true);
                                    const QString bad = QStringLiteral("●　");
                                    // Saved shows the URL and saved path; NotAFile marks only the
                                    // URL; Refused marks the URL and reports the outside-folder
                                    // message; any other outcome marks both labels.
                                    switch (d.What) {
                                    case CheckedDownload::Saved:
                                        rp.LabelIndividualDownloadWebFile->setText(fromSjis(Url));
                                        rp.LabelDownloadedSuccsessfully->setText(fromSjis(d.Local));
                                        break;
                                    case CheckedDownload::NotAFile:
                                        rp.LabelIndividualDownloadWebFile->setText(bad + fromSjis(Url));
                                        break;
                                    case CheckedDownload::Refused:
                                        rp.LabelIndividualDownloadWebFile->setText(bad + fromSjis(Url));
                                        emit c_.page.messageAsked(u8(kOutsideFolder));
                                        break;
                                    default:
                                        rp.LabelIndividualDownloadWebFile->setText(bad + fromSjis(Url));
                                        rp.LabelDownloadedSuccsessfully->setText(bad + fromSjis(d.Local));
                                    }
                                    emit fetchFinished();
                                });
}

// --- the image list again -------------------------------------------------------------------

void ObtainedImagesPage::btnListBoxBodyPageCSSImageBtchDownloadClick()
{
    auto &dl = c_.dl;
    DownloadCssPage *css = ctx_.downloadCssPage;
    // The empty-list message comes before the CSS page is consulted, so it shows even when that
    // page is missing or busy.
    if (dl.ListBoxBodyPageCSSImage->count() == 0) {
        emit c_.page.messageAsked(QStringLiteral("ImageListBoxが「 空 」です"));
        return;
    }
    // With no CSS page, or one already running, the click does nothing.
    if (!css || css->running()) return;
    const std::string Url = toSjis(dl.ComboBoxUrl->currentText());
    const std::string Folder = toSjis(dl.BtnEditHTMLPageSaveFolder->text());
    if (!css->CheckSaveFolderExists(Url, Folder, 1070, 107)) {
        emit c_.page.messageAsked(QStringLiteral("ﾍﾟｰｼﾞUrlが「 空 」です"));
        return;
    }
    // The list is copied as it is now; rows added during the run are not seen by the engine.
    std::vector<std::string> lines;
    for (int i = 0; i < dl.ListBoxBodyPageCSSImage->count(); ++i) lines.push_back(toSjis(dl.ListBoxBodyPageCSSImage->item(i)->text()));
    // Options and browser images are set on the engine before start, so the run uses the values
    // current at the click.
    css->readOptions();
    css->engine().Opt.BrowserImages = css->browserImages(Url);
    css->engine().Set("ListBoxBodyPageCSSImage", lines);
    // The base web directory is passed with '\' separators instead of '/'.
    const std::string webDir = ReplaceAll(toSjis(dl.EditBaseWebDir->text()), "/", "\\");
    c_.rep.btnListBoxBodyPageCSSImageBtchDownload->setEnabled(false);
    css->start(
        [Url, Folder, webDir](DownloadEngine &e) {
            e.BeginRun();
            // BeginRun comes first; the result is clamped at 0 and downloaded files go to the list
            // named "ListBoxBodyImageDownloaded".
            return std::max(0, e.MainTopImagedownload(Url, Folder, webDir, "ListBoxBodyImageDownloaded", 0));
        },
        [this](int) {
            c_.rep.btnListBoxBodyPageCSSImageBtchDownload->setEnabled(true);
            emit imageListFinished();
        });
}

// --- list clicks --------------------------------------------------------------------------

void ObtainedImagesPage::ListBoxAbsExistFileClick()
{
    auto &dl = c_.dl;
    auto &rp = c_.rep;
    // The browser sheet is shown first, even when the click then stops on an empty line or a
    // missing file.
    rp.PageControlMainBodyTab02PageInnerFileLeft->setCurrentWidget(rp.PageControlMainBodyTab02PageInnerFileLeftTab02Browser);
    const std::string line = ListBoxSelected(dl.ListBoxAbsExistFile);
    if (line.empty()) return;
    const std::string path = AbsExistLinePath(line);
    if (!FileExists(path)) return;
    // CSS and JS files, judged by the lowercased path, are shown as text; anything else is opened
    // in the browser view.
    if (IsCssOrJsPath(LowerCase(path))) {
        // Shown in the file's own encoding (a UTF-8 sheet is no Shift_JIS text).
        rp.MemoPageControlMainBodyTab02PageInnerFileLeftTab03Text->setPlainText(
            QString::fromUtf8(ConvertTextToUtf8(ReadFileBytes(path))));
        rp.PageControlMainBodyTab02PageInnerFileLeft->setCurrentWidget(rp.PageControlMainBodyTab02PageInnerFileLeftTab03Text);
    } else {
        dl.WebBrowserFoundLocalImageFile->Navigate(QUrl::fromLocalFile(fromSjis(path)).toString());
    }
}

void ObtainedImagesPage::ListBoxObtainedCSSClick()
{
    auto &dl = c_.dl;
    const std::string line = ListBoxSelected(dl.ListBoxObtainedCSS);
    const ObtainedCssPick p =
        PickObtainedCssLine(line, toSjis(dl.EditDownloadLWebFileIndividual->text()), toSjis(dl.EditBaseWebDir->text()));
    // An empty pick clears both labels; the local and URL parts below are applied independently of
    // each other.
    if (p.Empty) {
        dl.LabelLocalFile->clear();
        dl.LabelWebFile->clear();
    }
    if (p.HasLocal) {
        dl.BtnEditDownloadLocalFileIndividual->setText(fromSjis(p.LocalFile));
        dl.LabelLocalFile->setText(fromSjis(p.LocalFile));
        QGuiApplication::clipboard()->setText(fromSjis(p.ClipName));
    }
    // The search word is always copied, even when the pick carries none.
    dl.EditImageSearch->setText(fromSjis(p.SearchWord));
    if (p.HasUrl) {
        dl.LabelWebFile->setText(fromSjis(p.WebLabel));
        dl.EditDownloadLWebFileIndividual->setText(fromSjis(p.Url));
        dl.ComboBoxURLDirect->setEditText(fromSjis(p.Url));
    }
}

void ObtainedImagesPage::ListBoxCSSDownloadedFileClick()
{
    auto &dl = c_.dl;
    // The URL comes from the selected line; a line with no http URL stops at the message.
    const std::string Url = DownloadLineUrl(ListBoxSelected(dl.ListBoxCSSDownloadedFile));
    if (!IsHttpUrl(Url)) {
        emit c_.page.messageAsked(u8(kBadUrlMsg));
        return;
    }
    const std::string box = Trim(toSjis(dl.BtnEditDownloadDirectFolder->text()));
    if (box.empty()) {
        emit c_.page.messageAsked(u8(kNoSaveFolder));
        return;
    }
    if (!FolderExists(absolutePath(box))) {
        emit c_.page.folderMissing(box, "%4", 4);
        return;
    }
    // An empty result means the URL's folder would fall outside the chosen folder, so nothing is
    // filled in.
    const std::string folder = UrlFolderInside(absolutePath(box), Url);
    if (folder.empty()) {
        emit c_.page.messageAsked(u8(kOutsideFolder));
        return;
    }
    dl.ComboBoxURLDirect->setEditText(fromSjis(Url));
    dl.BtnEditDownloadDirectFolder->setText(fromSjis(folder));
    // The file name box is cleared so the direct download takes the name from the URL and folder
    // just set.
    dl.BtnEditDownloadDirectLocalFilename->clear();
}

// --- small handlers -------------------------------------------------------------------------

void ObtainedImagesPage::btnTranfer2IndividualClick()
{
    auto &dl = c_.dl;
    // Copies the individual download's URL and local path to the direct download boxes, with the
    // folder taken from the local path.
    dl.ComboBoxURLDirect->setEditText(dl.EditDownloadLWebFileIndividual->text());
    dl.BtnEditDownloadDirectLocalFilename->setText(dl.BtnEditDownloadLocalFileIndividual->text());
    dl.BtnEditDownloadDirectFolder->setText(fromSjis(folderPart(toSjis(dl.BtnEditDownloadLocalFileIndividual->text()))));
}

void ObtainedImagesPage::btnRemakeLocalFileClick()
{
    c_.page.pasteSingleFileUrl(toSjis(c_.dl.EditDownloadLWebFileIndividual->text()));
}

void ObtainedImagesPage::btnGetFromBaseUrlClick()
{
    c_.dl.EditDownloadLWebFileIndividual->setText(c_.dl.ComboBoxUrl->currentText());
}

void ObtainedImagesPage::btnSaveIndividualImageFoderClick()
{
    std::string start = toSjis(c_.dl.BtnEditDownloadLocalFileIndividual->text());
    // With the box empty, the dialog starts at the default save folder.
    if (start.empty()) start = state().GSaveDefaultFolder;
    const std::string F = chooseFolder(start);
    if (F.empty()) return;
    // The box keeps folders with a trailing '/', as the download handlers expect.
    c_.dl.BtnEditDownloadLocalFileIndividual->setText(fromSjis(F.back() == '/' ? F : F + "/"));
}

void ObtainedImagesPage::BtnEditDownloadLocalFileIndividualButtonClick()
{
    auto &dl = c_.dl;
    const std::string box = toSjis(dl.BtnEditDownloadLocalFileIndividual->text());
    // The dialog proposes "dummy.gif" when GDownloadLocalFile is set or the box is empty, else the
    // box's file name; only the chosen folder is kept, with a trailing '/'.
    const std::string proposal =
        !state().GDownloadLocalFile.empty() || box.empty() ? std::string("dummy.gif") : filePart(box);
    const QString name = QFileDialog::getSaveFileName(ctx_.window, QString(), fromSjis(folderPart(box) + proposal));
    if (name.isEmpty()) return;
    dl.BtnEditDownloadLocalFileIndividual->setText(QFileInfo(name).absolutePath() + QLatin1Char('/'));
}

void ObtainedImagesPage::btnClearImageListBoxClick()
{
    c_.dl.ListBoxBodyPageCSSImage->clear();
    // Both the image list and the list of images downloaded from it are cleared.
    c_.dl.ListBoxBodyImageDownloaded->clear();
}

void ObtainedImagesPage::btnSaveListBoxBodyImageDownloadedClick()
{
    QStringList lines;
    TListBox *list = c_.dl.ListBoxBodyImageDownloaded;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    // Rows are joined with CRLF and end with one: "a","b" becomes "a\r\nb\r\n"; an empty list puts
    // an empty string.
    QGuiApplication::clipboard()->setText(lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void ObtainedImagesPage::btnListBoxBodyPageCSSImagePasteClick()
{
    const QString t = QGuiApplication::clipboard()->text();
    // The whole clipboard text becomes one row, and only when it holds an http scheme.
    if (HoldsHttpScheme(toSjis(t))) c_.dl.ListBoxBodyPageCSSImage->addItem(t);
}

void ObtainedImagesPage::btnClearListBoxFrameSetClick()
{
    // The stored frame set pages and their list are cleared together.
    state().GFrameSetPage.clear();
    c_.dl.ListBoxFrameSet->clear();
}

void ObtainedImagesPage::MenuFolderSetDefaultFolderClick()
{
    const std::string F = chooseFolder(std::string());
    if (F.empty()) return;
    // Stored with a trailing '/', like the other folder boxes.
    state().GSaveDefaultFolder = F.back() == '/' ? F : F + "/";
}

void ObtainedImagesPage::MenuFoldeRemoveDefaultFolderClick() { state().GSaveDefaultFolder.clear(); }

// The status bar names no default folder.
void ObtainedImagesPage::MenuFolderViewDefaultFolderClick() {}

void ObtainedImagesPage::SpinEditMainTopPanelHeightEnter()
{
    auto *spin = c_.dl.SpinEditMainTopPanelHeight;
    // interpretText takes in what was typed before value() is read; without it the previous value
    // could be used.
    spin->interpretText();
    const int h = spin->value();
    // The height is applied before saving, so it takes effect even with no settings file.
    emit c_.page.topHeightAsked(h);
    const std::string &ini = state().GSettingsFile;
    // Only an existing settings file is written; a failed write names the file in the message.
    if (ini.empty() || !FileExists(ini)) return;
    TIniFile file(ini);
    if (!file.WriteInteger("PageHTML", "MainTopPanelHeight", h))
        emit c_.page.messageAsked(QStringLiteral("設定ﾌｧｲﾙに書き込めません   【 ") + pathFromSjis(ini) + QStringLiteral(" 】"));
}
