/*
 * Builds the download window's controls, keeps them in a known state and gives the rest of the
 * program small calls that fill, read or clear those controls. The constructor builds three
 * control sets through the FormBuilder, with dl_ built first because rep_ and doc_ take it.
 * makeParts must run next: it makes the five sub-pages that share one context. Until then, the
 * calls that forward to a sub-page or write to the shared state do nothing. rowsOf lists every
 * stored setting as a section, key and control binding, in the order the rows are read and
 * written.
 */
#include "download/pages/DownloadPage.h"
#include "download/DownloadEngine.h"
#include "download/PageNames.h"
#include "download/pages/BrowserDocPage.h"
#include "download/pages/CssToolsPage.h"
#include "download/pages/DownloadAllPage.h"
#include "download/pages/DownloadCssPage.h"
#include "download/pages/DownloadRepairPage.h"
#include "base/FileUtils.h"
#include "net/UrlMap.h"
#include "platform/BoxItems.h"
#include "platform/FormBuilder.h"
#include "platform/IniFile.h"
#include "platform/QtSjis.h"
#include "platform/RichEditTools.h"
#include "state/AppState.h"
#include "state/HeldSettings.h"
#include <QDir>
#include <QFile>
#include <QTextDocument>
#include <algorithm>
#include <memory>

namespace {
// The hint put in LabelDownloadedFile by initialize and again each time pageShown runs; it names
// the stop button by its caption.
const QString kDownloadHint = QStringLiteral(
    "ﾀﾞｳﾝﾛｰﾄﾞが終わらない場合は「 ﾀﾞｳﾝﾛｰﾄﾞ中止 」ﾎﾞﾀﾝをｸﾘｯｸしてください（ﾌﾟﾛｸﾞﾗﾑを閉じても中止されます） ");
} // namespace

DownloadPage::DownloadPage(FormBuilder &B, QObject *parent) : QObject(parent)
{
    auto &b = B;
    dl_.build(b);
    rep_.build(b, dl_);
    doc_.build(b, dl_);
    // The window's initial state is what "初期状態に戻す" returns to.
    dl_.CheckBoxSaveLocalFile->setChecked(true);
    // The saved copy opens in the desktop's browser only when the user ticks this.
    dl_.CheckBoxOpenIE->setChecked(false);
    // Each change of the page's character-code choice is passed on through webCharCodeChanged.
    connect(dl_.RadioGroupWebCharCode, &TRadioGroup::itemIndexChanged, this, &DownloadPage::webCharCodeChanged);
}

void DownloadPage::makeParts(DownloadPageContext Ctx)
{
    state_ = Ctx.state;
    const DownloadPageControls c{dl_, rep_, doc_, *this};
    // The CSS page is made before downloadCssPage is set, so it is the only part whose context
    // lacks that pointer. The parts are parented to this page, so Qt deletes them with it.
    css_ = new DownloadCssPage(c, Ctx, this);
    Ctx.downloadCssPage = css_; // the parts made after it share its runs
    all_ = new DownloadAllPage(c, Ctx, this);
    docPage_ = new BrowserDocPage(c, Ctx, this);
    cssTools_ = new CssToolsPage(c, Ctx, this);
    repair_ = new DownloadRepairPage(c, Ctx, this);
}

// The caption and item texts of a choice, in item order: the text at position n is the label of
// item index n, and index 0 leaves things as they are.
DownloadPage::OptionWords DownloadPage::nodePositionWords()
{
    return {QStringLiteral(" HTMLﾛｰｶﾙ・ﾌｧｲﾙのﾌｫﾙﾀﾞｰの位置  "),
            {QStringLiteral("何もしない"), QStringLiteral("絶対ﾊﾟｽ「 例：　d：/download/・・/・・/ 」に置換する"),
             QStringLiteral("ＵＲＬのﾙｰﾄからのﾃﾞｨﾚｸﾄﾘと同じ位置のﾌｫﾙﾀﾞｰとする")}};
}

DownloadPage::OptionWords DownloadPage::emptyElementWords()
{
    return {QStringLiteral(" 「 <img src=” ” （ 空 ） 」の場合の処理 "),
            {QStringLiteral("何もしない"), QStringLiteral("「 ■■■ 」を挿入する")}};
}

void DownloadPage::setWebGuiOptions(int NodePosition, int EmptyElement)
{
    webGuiNodePosition_ = NodePosition;
    webGuiEmptyElement_ = EmptyElement;
}

// Does nothing until makeParts has made the document page.
void DownloadPage::showTargetSource(TWebbrowser *Target)
{
    if (docPage_) docPage_->showTargetSource(Target);
}

// Uses a fresh engine of its own, so this call neither waits for nor is stopped by the CSS page's
// runs. Lines is replaced only when the result is zero or more; on a negative result it keeps
// whatever the caller passed in.
int DownloadPage::pageParts(const std::string &File, std::vector<std::string> &Lines)
{
    DownloadEngine engine;
    const int r = engine.MainTopGetPageImageCSS(File, 1);
    if (r >= 0) Lines = engine.Lines("ListBoxPageCSS");
    return r;
}

QWidget *DownloadPage::editorSheet() const { return dl_.PageControlmainBodyRightTab02Download; }

TWebbrowser *DownloadPage::mainBrowser() const { return dl_.WebBrowserMain; }

// The three image browsers, always in this order.
QList<TWebbrowser *> DownloadPage::imageBrowsers() const
{
    return {dl_.WebBrowserIndividualDownloadImage, dl_.WebBrowserFoundWebImageFile, dl_.WebBrowserFoundLocalImageFile};
}

void DownloadPage::showHtmlSourceTab() { dl_.PageControlMainBodyRight->setCurrentWidget(dl_.PageControlmainBodyRightTab01HTMLSrc); }

// Goes straight to the CSS page's engine. Before makeParts has made that page, nothing is asked or
// waited for.
void DownloadPage::stopAndWait()
{
    if (css_) css_->engine().StopAndWait();
}

// Reloads three list boxes from text files in the save folder. A folder box that is empty after
// trimming does nothing at all.
void DownloadPage::loadListFiles()
{
    QString folder = dl_.BtnEditHTMLPageSaveFolder->text().trimmed();
    if (folder.isEmpty()) return;
    // The folder joined with a separator, so a folder typed without one still finds its lists.
    const QDir dir(folder);
    const struct {
        const char *file;
        TListBox *box;
    } lists[] = {{"YUrlPathFile.txt", dl_.ListBoxAdjusttedCSS},
                 {"YCSSFile.txt", dl_.ListBoxDownloadedCSSFile},
                 {"YContent.txt", dl_.ListBoxAdjustCSSRoot}};
    for (const auto &l : lists) {
        QFile f(dir.filePath(QString::fromLatin1(l.file)));
        // A file that is missing or cannot be opened leaves its box as it was. A file that opens
        // replaces the box's contents, even when it has no lines.
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = f.readAll();
        StringList lines;
        // The raw bytes are split into lines unconverted; each line is converted by fromSjis only
        // when it is added to the box.
        lines.setText(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
        l.box->clear();
        for (const auto &line : lines.items()) l.box->addItem(fromSjis(line));
    }
}

// Sets the first-start state: every listed radio group at its first item, the standard top height,
// the listed labels emptied and the download hint shown.
void DownloadPage::initialize()
{
    auto &dl = dl_;
    for (TRadioGroup *g :
         {dl.RadioGroupCharCodeMode, dl.RadioGroupViewAfterSave, dl.RadioGroupWebCharCode,
          dl.RadioGroupRemoveCSSRoot, dl.RadioGroupRemoveLinkCSSRoot, dl.RadioGroupCSSJavaChangeChaCode,
          dl.RadioGroupWebRoot, dl.RadioGroupRomoveHTMLSrcRoot, dl.RadioGroupRemoveHrefRoot,
          dl.RadioGroupRemoveRelativeUp, dl.RadioGroupRemoveUrlRoot, dl.RadioGroupRemoveUrlRelative,
          dl.RadioGroupCloseAllIEBeforeOpen, dl.RadioGroupIEOpenWithTargetUrl, dl.RadioGroupIndividual,
          dl.RadioGroupRemoveUrlRootIndividual, dl.RadioGroupWebHreffRoot})
        g->setItemIndex(0);
    dl.SpinEditMainTopPanelHeight->setValue(kStandardTopHeight);
    for (TLabel *l : {dl.LabelDownloadAllCSS, dl.LabelSaveCSS, dl.LabelSaveImage, dl.LabeSaveHTML,
                      dl.LabelDownloadDirectWebFilename, dl.LabelDownloadDirectLocalFilename,
                      dl.LabelDownloadURLRoot, dl.LabelDownloadUrlPage})
        l->clear();
    dl.LabelDownloadedFile->setText(kDownloadHint);
}

// Empties the page's source, text and browser views and returns the web character-code choice to
// its first item.
void DownloadPage::fileReset()
{
    dl_.RadioGroupWebCharCode->setItemIndex(0);
    dl_.LabelSelectedUrlComboBoxNo->setText(QStringLiteral(" "));
    dl_.RichEditpageHTML->clear();
    dl_.RichEditDownload->clear();
    dl_.MemoDownloadText->clear();
    dl_.WebBrowserMain->Navigate(QStringLiteral("about:blank"));
    // The stop button is enabled again. Disabling it is how a running run is asked to stop.
    dl_.btnDownloadStop->setEnabled(true);
}

// Clears the URL and path boxes and sets the checks and choices back for a fresh use.
void DownloadPage::releaseReset()
{
    auto &dl = dl_;
    // The TBtnEdit boxes are cast so that one list can hold them together with plain line edits;
    // this static_cast needs TBtnEdit to derive from QLineEdit.
    for (QLineEdit *e :
         {dl.EditPageUrl, dl.EditCSSDomain, dl.EditCSSBaseDir, static_cast<QLineEdit *>(dl.BtnEditCSSLocalFolder),
          static_cast<QLineEdit *>(dl.BtnEditCSSSaveFolder), static_cast<QLineEdit *>(dl.BtnEditSaveFile),
          dl.EditBaseWebDir, static_cast<QLineEdit *>(dl.BtnEditHTMLPageSaveFolder),
          static_cast<QLineEdit *>(dl.BtnEditLocalFilename), dl.EditWebFile,
          static_cast<QLineEdit *>(dl.BtnEditWebSaveLocalFile), static_cast<QLineEdit *>(dl.BtnEditWebSaveLocalFileFolder),
          dl.EditImageSearch, dl.EditDownloadLWebFileIndividual,
          static_cast<QLineEdit *>(dl.BtnEditDownloadLocalFileIndividual), dl.EditSelecetedServerDirectory,
          static_cast<QLineEdit *>(dl.BtnEditTriedWebFileSaveFolder), dl.EditCanNotObtainedSeverUrl,
          dl.EditCanNotObtainedWebUrl, static_cast<QLineEdit *>(dl.BtnEditDownloadDirectFolder),
          static_cast<QLineEdit *>(dl.BtnEditDownloadDirectLocalFilename)})
        e->clear();
    // Only the edit text is emptied; the combo boxes keep their item lists.
    for (QComboBox *c : {dl.ComboBoxUrl, dl.ComboBoxDirectUrl, dl.ComboBoxURLDirect}) c->setEditText(QString());
    dl.CheckBoxSaveLocalFile->setChecked(true);
    // The saved copy opens in the desktop's browser only when the user ticks this.
    dl.CheckBoxOpenIE->setChecked(false);
    for (TCheckBox *c : {dl.CheckBoxInhibitBrowser, dl.CheckBoxOpenIEWithWeb, dl.CheckBoxHtm, dl.CheckBoxGoImmediate,
                         dl.CheckBoxDoNotEmptyFolder})
        c->setChecked(false);
    dl.RadioGroupCharCodeMode->setItemIndex(0);
    // Unlike initialize, which sets this choice to its first item, this reset sets it to the
    // second.
    dl.RadioGroupRemoveRelativeUp->setItemIndex(1);
    dl.SpinEditMainTopPanelHeight->setValue(kStandardTopHeight);
}

// Sets each listed box's tab stops from its row, scaled by Unit, and gives every box the same
// horizontal extent of 900.
void DownloadPage::setListTabStops(int Unit)
{
    auto &dl = dl_;
    const struct {
        TListBox *box;
        QVector<int> stops;
    } rows[] = {
        {dl.ListBoxFrameSet, {1, 400, 0}},
        {dl.ListBoxObtainedCSS, {1, 300, 0}},
        {dl.ListBoxMainTopDownloadList, {1, 400, 0}},
        {dl.ListBoxPageControlMainBodyTab04GetwebFileListCSS, {1, 300, 0}},
        {dl.ListBoxBodyImageDownloaded, {1, 260, 0}},
        {dl.ListBoxBodyPageCSSImage, {1, 300, 0}},
        {dl.ListBoxGetWebFileList, {1, 300, 0}},
        {dl.ListBoxCSSDownloadedFile, {1, 300, 0}},
        {dl.ListBoxZZCSSFile, {1, 200, 0}},
        {dl.ListBoxAdjLocalFile, {1, 250, 0}},
        {dl.ListBoxDownloadMainBodyObtainImageFile, {1, 400, 0}},
        {dl.ListBoxInnerUrlCSS, {1, 400, 0}},
        {dl.ListBoxDownloadMainBodyObtainImageFileWeb, {1, 400, 0}},
        {dl.ListBoxDownloadedLocalFile, {1, 400, 0}},
        {dl.ListBoxTriedWebFile, {1, 300, 0}},
        {dl.ListBoxFoundWebFile, {1, 300, 0}},
        {dl.ListBoxPageControlMainBodyTab09CantObtainedRightTab03CSSWebfile, {1, 300, 0}},
        {dl.ListBoxAdjusttedCSS, {1, 300, 300}},
        {dl.ListBoxCSSLocalFilename, {1, 30, 300}},
        {dl.ListBoxWebRawWinFile, {1, 300, 300}},
        {dl.ListBoxWebMaskedWinFile, {1, 300, 300}},
        {dl.ListstBoxPageControlMainBodyTab04GetwebFileListListBoxObatained, {1, 100, 300}},
        {dl.ListBoxAbsExistFile, {1, 200, 300}},
        {dl.ListBoxReplaceFileList, {1, 100, 300}},
        {dl.ListBoxWeb2WinFile, {1, 100, 300}},
        {dl.ListBoxPageControlMainBodyTab09NotFoundRightTab03CSS, {1, 100, 300}},
    };
    for (const auto &r : rows) {
        QVector<int> px;
        for (int s : r.stops)
            if (s > 1) px << s * Unit;
        r.box->setTabStops(px);
        r.box->setHorizontalExtent(900);
    }
}

void DownloadPage::clearLists()
{
    auto &dl = dl_;
    for (TListBox *b :
         {dl.ListBoxBodyPageCSSImage, dl.ListBoxBodyImageDownloaded, dl.ListBoxMainTopCSSUrlImage,
          dl.ListBoxMainTopDownloadList, dl.ListstBoxPageControlMainBodyTab04GetwebFileListListBoxObatained,
          dl.ListBoxPageControlMainBodyTab04GetwebFileListCSS, dl.ListBoxPageOther, dl.ListBoxWebPageCSS,
          dl.ListBoxCSSLocalFilename, dl.ListBoxCSSDownloadedFile, dl.ListBoxDowloadLocalFile, dl.ListBoxAdjLocalFile,
          dl.ListBoxPageCSS, dl.ListBoxObtainedCSS, dl.ListBoxGetWebFileList, dl.ListBoxInnerUrlCSS,
          dl.ListBoxDownloadedCSSFile, dl.ListBoxPageControlMainTopRightTab11WebDir,
          dl.ListBoxPageControlMainTopRightTab11WebNotFoundFile,
          dl.ListBoxMainBodyTab04GetwebFileListRightTab03CSSNotGetFileList, dl.ListBoxFoundWebFile,
          dl.ListBoxTriedWebFile, dl.ListBoxPageControlDownloadRightTab02CSSWebFilename,
          dl.ListBoxPageControlMainBodyTab09CantObtainedRightTab03CSSWebfile,
          dl.ListBoxPageControlMainBodyTab09NotFoundRightTab03CSS, dl.ListBoxAdjustCSSRoot,
          dl.ListBoxComprehensiveCSSList, dl.ListBoxPageControlMainBodyTab04WebFileListRightTab04CSS,
          dl.ListBoxPageControlMainBodyTab04LocalFileListRightTab04CSS})
        if (b->count() > 0) b->clear(); // an empty list's clear still resets its model and view
    // An empty memo without history is left alone: its clear builds a fresh document.
    for (TMemo *m : {dl.MemoPageControlMainBodyTab09CantObtainedRightTab02CSSWebfile,
                     dl.MemoPageControlMainBodyTab09CantObtainedRightTab03CSSWebfile, dl.MemoDownloadHTMLText}) {
        const QTextDocument *d = m->document();
        // Clears the memo only when it has text or undo or redo history.
        if (!(d->isEmpty() && !d->isUndoAvailable() && !d->isRedoAvailable())) m->clear();
    }
    // Cleared every time, whatever it holds.
    dl.RichEditpageHTML->clear();
}

// The same rows as settingKeys, but bound to this window's controls, so they can read and write
// values.
std::vector<SettingKey> DownloadPage::settingRows() { return rowsOf(dl_); }

std::vector<SettingKey> DownloadPage::settingKeys()
{
    // Bound to no control: only the rows' names, types and rules are read from these.
    DownloadControls none;
    return rowsOf(none);
}

int DownloadPage::heldStandardTopHeight(const HeldSettings &Held)
{
    // As the height's field takes it: its start value, or the kept one within its range.
    const std::string *text = Held.find("PageHTML", "MainTopPanelHeight");
    // With no kept value, kStandardTopHeight is used. A kept value is parsed with that same
    // default and held to 20..1000, so a kept 1500 gives 1000 and a kept 5 gives 20. The section
    // and key must match the "MainTopPanelHeight" row in rowsOf.
    return text ? std::clamp(IniParseInt(*text, kStandardTopHeight), 20, 1000) : kStandardTopHeight;
}

// Each row goes under whatever section was set last, so moving a row past a section line moves its
// key. The same key names, such as "Url" and "Folder", occur in more than one section.
std::vector<SettingKey> DownloadPage::rowsOf(DownloadControls &dl)
{
    SettingRows r;
    using R = IniRule;
    r.section = "PageHTML";
    r.text("Url", dl.ComboBoxUrl);
    r.number("MainTopPanelHeight", dl.SpinEditMainTopPanelHeight, R::PositiveElse, kStandardTopHeight);
    r.text("WebBaseDir", dl.EditBaseWebDir);
    r.text("Folder", dl.BtnEditHTMLPageSaveFolder, R::FolderMustExist);
    r.text("File", dl.BtnEditLocalFilename);
    r.check("Save", dl.CheckBoxSaveLocalFile);
    r.check("DontChangePage", dl.CheckBoxDontChangePage);
    r.check("OpenIE", dl.CheckBoxOpenIE);
    r.check("OpenIEWithWeb", dl.CheckBoxOpenIEWithWeb);
    r.section = "DirectHTML";
    r.text("Url", dl.ComboBoxDirectUrl);
    r.section = "Individual";
    r.text("Url", dl.EditWebFile);
    r.text("LocalFile", dl.BtnEditWebSaveLocalFile, R::FileMustExist);
    {
        // An empty stored folder takes the page save folder, read just before.
        TBtnEdit *e = dl.BtnEditWebSaveLocalFileFolder, *page = dl.BtnEditHTMLPageSaveFolder;
        // Because rows are loaded in order, the fallback reads the page save folder as the
        // PageHTML "Folder" row has just set it.
        r.add("Folder", IniType::String, [e] { return toSjis(e->text()); },
              [e, page](const std::string &s) { e->setText(s.empty() ? page->text() : fromSjis(s)); },
              R::FolderMustExist);
    }
    r.text("IndividualFolder", dl.BtnEditDownloadLocalFileIndividual, R::FolderMustExist);
    r.section = "BatchDownload";
    r.text("Folder", dl.BtnEditBatchDownloadFolder, R::FolderMustExist);
    {
        TBtnEdit *e = dl.BtnEditBatchCSSFilename;
        TMemo *memo = dl.MemoBatchDownloadCSS;
        // Loading sets the file name first and then, if the name is not empty, fills the memo from
        // that file. Saving writes only the file name, not the memo.
        r.add("CSS", IniType::String, [e] { return toSjis(e->text()); },
              [e, memo](const std::string &s) {
                  e->setText(fromSjis(s));
                  if (s.empty()) return;
                  // Loaded as lines: the last line end starts no empty line.
                  std::string text = LoadTextFile(s);
                  // Only one trailing CR LF pair is removed, so "a\r\nb\r\n" becomes "a\r\nb". A
                  // lone trailing LF is kept.
                  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
                  memo->setPlainText(fromSjis(text));
              },
              R::FileMustExist);
    }
    // The standard height is written under two more names, never read from them.
    r.section = "WebSearch";
    r.number("PageHeight", dl.SpinEditMainTopPanelHeight, R::None, 0, false);
    r.section = "NetSearch";
    r.number("Height", dl.SpinEditMainTopPanelHeight, R::None, 0, false);
    r.section = "CSSUrl";
    r.text("Page", dl.EditPageUrl);
    r.text("Domain", dl.EditCSSDomain);
    r.text("CSSBaseDir", dl.EditCSSBaseDir);
    r.text("FileInitial", dl.EditFilenameInitial);
    r.text("FileExt", dl.ComboBoxExt);
    r.text("LocalFolder", dl.BtnEditCSSLocalFolder);
    {
        TBtnEdit *e = dl.BtnEditCSSSaveFolder, *tried = dl.BtnEditTriedWebFileSaveFolder;
        // Loading fills both the CSS save folder and the tried-file folder with the same value;
        // saving writes the CSS save folder alone.
        r.add("SaveFolder", IniType::String, [e] { return toSjis(e->text()); },
              [e, tried](const std::string &s) {
                  e->setText(fromSjis(s));
                  tried->setText(fromSjis(s));
              },
              R::FolderMustExist);
    }
    r.text("SaveFile", dl.BtnEditSaveFile);
    r.radio("CharCodeMode", dl.RadioGroupCharCodeMode);
    r.radio("ViewAfterSave", dl.RadioGroupViewAfterSave);
    r.radio("CloseAllIEBeforeOpen", dl.RadioGroupCloseAllIEBeforeOpen);
    r.radio("TargetOpenIEAfterSave", dl.RadioGroupIEOpenWithTargetUrl);
    r.check("Recursive", dl.CheckBoxRecursiveSearch);
    r.section = "CSSAdjustUrl";
    r.text("HTMLFolder", dl.BtnEditPageControlMainBodyHTMLFolder, R::FolderMustExist);
    r.text("CSSFolder", dl.BtnEditPageControlMainBodyCSSUrl, R::FolderMustExist);
    r.text("Search", dl.EditCSSURLSearch);
    r.text("Replace", dl.EditCSSUrlReplace);
    r.radio("RemoveCSSRoot", dl.RadioGroupRemoveCSSRoot);
    r.radio("RemoveLinkCSSRoot", dl.RadioGroupRemoveLinkCSSRoot);
    r.radio("CSSJavaChangeCode", dl.RadioGroupCSSJavaChangeChaCode);
    r.radio("RemoveHTMLSrcRoot", dl.RadioGroupRomoveHTMLSrcRoot);
    r.radio("RemoveHrefRoot", dl.RadioGroupRemoveHrefRoot);
    r.radio("RemoveUrlRoot", dl.RadioGroupRemoveUrlRoot);
    r.radio("RemoveUrlRelative", dl.RadioGroupRemoveUrlRelative);
    r.radio("RemoveRelativeFolder", dl.RadioGroupRemoveRelativeUp);
    r.radio("WebHreffRoot", dl.RadioGroupWebHreffRoot);
    r.section = "Direct";
    r.text("URL", dl.ComboBoxURLDirect);
    r.text("SaveFolder", dl.BtnEditDownloadDirectFolder, R::FolderMustExist);
    return r.v;
}

// Copies the loaded page URL into the batch URL box; it has to run after the settings have been
// loaded.
void DownloadPage::settingsLoaded() { dl_.ComboBoxBatchDownloadURL->setEditText(dl_.ComboBoxUrl->currentText()); }

void DownloadPage::takePageUrl(const QString &Url)
{
    // The local name was the page's that the box held: kept for another page, every download
    // of that page asked whether its own name should win.
    if (Url != dl_.ComboBoxUrl->currentText()) dl_.BtnEditLocalFilename->clear();
    dl_.ComboBoxUrl->setEditText(Url);
}

// Boxes is a bit set: each bit that is set fills its own box, several bits fill several boxes, and
// 0 fills none. The page box goes through takePageUrl, so its local-name rule applies too.
void DownloadPage::takeUrl(const QString &Url, unsigned Boxes)
{
    if (Boxes & DownloadPageBox) takePageUrl(Url);
    if (Boxes & DownloadDirectBox) dl_.ComboBoxDirectUrl->setEditText(Url);
    if (Boxes & DownloadLinkBox) dl_.ComboBoxURLDirect->setEditText(Url);
    if (Boxes & DownloadSingleFileBox) dl_.EditDownloadLWebFileIndividual->setText(Url);
    if (Boxes & DownloadBatchBox) dl_.ComboBoxBatchDownloadURL->setEditText(Url);
}

// Adds the URL to the item lists of the page box and the direct box, through AddItemOnce for each.
void DownloadPage::offerUrl(const QString &Url)
{
    AddItemOnce(dl_.ComboBoxUrl, Url);
    AddItemOnce(dl_.ComboBoxDirectUrl, Url);
}

void DownloadPage::clearUrlLists()
{
    dl_.ComboBoxUrl->clear();
    dl_.ComboBoxDirectUrl->clear();
}

void DownloadPage::clearUrlBoxes()
{
    // Both the item list and the edit text are emptied.
    for (QComboBox *box : {dl_.ComboBoxDirectUrl, dl_.ComboBoxUrl}) {
        box->clear();
        box->setEditText(QString());
    }
    dl_.BtnEditLocalFilename->clear(); // it named the page the box held
}

// Unlike forgetSaveFolder, this also empties the downloaded-file label.
void DownloadPage::forgetSavedPage()
{
    dl_.BtnEditHTMLPageSaveFolder->clear();
    dl_.LabelDownloadedFile->clear();
}

void DownloadPage::forgetSaveFolder() { dl_.BtnEditHTMLPageSaveFolder->clear(); }

void DownloadPage::clearFrameSet() { dl_.ListBoxFrameSet->clear(); }

QString DownloadPage::pageUrl() const { return dl_.ComboBoxUrl->currentText(); }

// Only records the URL in the browser without loading it; pageShown uses it when the page box is
// empty.
void DownloadPage::holdPage(const QString &Url) { dl_.WebBrowserMain->setPendingUrl(Url); }

void DownloadPage::browsePage() { dl_.WebBrowserMain->Navigate(dl_.ComboBoxUrl->currentText()); }

// Fixes the width at 600 and keeps the current height.
void DownloadPage::widenBrowser() { dl_.WebBrowserMain->resize(600, dl_.WebBrowserMain->height()); }

void DownloadPage::showPageHtml(const std::string &Html) { SetColouredHtml(dl_.RichEditpageHTML, Html); }

void DownloadPage::reportPageNotObtained()
{
    dl_.MemoDownloadText->setPlainText(QStringLiteral("取得できませんでした"));
}

void DownloadPage::takeNotObtainedUrl(const QString &Url) { dl_.EditCanNotObtainedSeverUrl->setText(Url); }

int DownloadPage::standardTopHeight() const { return dl_.SpinEditMainTopPanelHeight->value(); }

// True only when the second item of the choice is selected.
bool DownloadPage::closesBrowserWindowsFirst() const { return dl_.RadioGroupCloseAllIEBeforeOpen->itemIndex() == 1; }

QSpinBox *DownloadPage::standardTopHeightField() const { return dl_.SpinEditMainTopPanelHeight; }

// Fills the URL boxes, then calls Arrived with the main browser. When the browser is not inhibited
// and there is a URL, it navigates to that URL and calls Arrived after that load completes;
// otherwise it calls Arrived at once. An empty Arrived is skipped.
void DownloadPage::pageShown(const QString &SearchUrl, std::function<void(TWebbrowser *Browser)> Arrived)
{
    dl_.WebBrowserMain->setMinimumWidth(0);
    if (!SearchUrl.isEmpty()) takePageUrl(SearchUrl);
    // A page the browser was given without loading it is the page's current page.
    if (dl_.ComboBoxUrl->currentText().isEmpty()) dl_.ComboBoxUrl->setEditText(dl_.WebBrowserMain->pendingUrl());
    // The direct box always ends up with the same text as the page box.
    dl_.ComboBoxDirectUrl->setEditText(dl_.ComboBoxUrl->currentText());
    dl_.LabelDownloadedFile->setText(kDownloadHint);
    TWebbrowser *wb = dl_.WebBrowserMain;
    auto show = [wb, Arrived] {
        if (Arrived) Arrived(wb);
    };
    const QString url = dl_.ComboBoxUrl->currentText();
    if (!dl_.CheckBoxInhibitBrowser->isChecked() && !url.isEmpty()) {
        // The HTML is read when the new page has arrived, not from the page being left.
        auto conn = std::make_shared<QMetaObject::Connection>();
        *conn = QObject::connect(wb, &TWebbrowser::DocumentComplete, wb, [conn, show](const QString &) {
            QObject::disconnect(*conn);
            show();
        });
        wb->Navigate(url);
    } else {
        show();
    }
}

void DownloadPage::showPageSource(const std::string &Html)
{
    dl_.RichEditpageHTML->setText(Html);
    ColorHTMLRichEdit(dl_.RichEditpageHTML);
}

void DownloadPage::showTryDownloadTab()
{
    dl_.PageControlMainBodyTab02PageInnerFileRight->setCurrentWidget(dl_.PageControlMainBodyTab02PageInnerFileRightTab01TryDownLoad);
}

void DownloadPage::showExistingFileTab()
{
    dl_.PageControlPanelPageControlMainBodyTab09CantObtainedRight->setCurrentWidget(
        dl_.PageControlMainBodyTab09CantObtainedRightTab01ExistFile);
}

void DownloadPage::showCssTextTab()
{
    dl_.PageControlMainBodyTab04GetwebFileListRight->setCurrentWidget(dl_.PageControlMainBodyTab04GetwebFileListRightTab01CSSText);
}

// Fills the boxes that MainBaseDirNamesOf names from the URL and the current local name. Each
// field it leaves empty leaves its control unchanged.
std::optional<QString> DownloadPage::setMainBaseDir(const std::string &Url)
{
    std::optional<QString> spread;
    const MainBaseDirNames n = MainBaseDirNamesOf(Url, toSjis(dl_.BtnEditLocalFilename->text()));
    if (n.Spread) {
        // The spread URL comes from the page box, not from Url, after urlToSjis and
        // RemoveGoogleUrl. Only in this case is it returned; otherwise the result is empty.
        const QString page = fromSjis(RemoveGoogleUrl(urlToSjis(dl_.ComboBoxUrl->currentText())));
        dl_.EditPageUrl->setText(page);
        dl_.ComboBoxDirectUrl->setEditText(page);
        dl_.ComboBoxBatchDownloadURL->setEditText(page);
        dl_.ComboBoxURLDirect->setEditText(page);
        dl_.EditWebFile->setText(page);
        spread = page;
    }
    if (n.BaseWebDir) dl_.EditBaseWebDir->setText(fromSjis(*n.BaseWebDir));
    // This only ever sets the second item; it never sets the choice back.
    if (n.RelativeUpToOne) dl_.RadioGroupRemoveRelativeUp->setItemIndex(1);
    if (n.Label) dl_.LabelDownloadedFile->setText(fromSjis(*n.Label));
    if (n.LocalName) dl_.BtnEditLocalFilename->setText(fromSjis(*n.LocalName));
    return spread;
}

// Works like setMainBaseDir, but with FrameNamesOf. LocalFolder is always overwritten, even when
// the controls are left as they were.
void DownloadPage::setLocalFileName(const std::string &Url, std::string &LocalFolder)
{
    const FrameNames n = FrameNamesOf(Url, toSjis(dl_.BtnEditLocalFilename->text()));
    if (n.BaseWebDir) dl_.EditBaseWebDir->setText(fromSjis(*n.BaseWebDir));
    if (n.CopyPageUrl) {
        // Here the page box's URL is copied as it is, without the conversion setMainBaseDir
        // applies.
        dl_.EditPageUrl->setText(dl_.ComboBoxUrl->currentText());
        dl_.ComboBoxDirectUrl->setEditText(dl_.ComboBoxUrl->currentText());
    }
    if (n.Label) dl_.LabelDownloadedFile->setText(fromSjis(*n.Label));
    if (n.LocalName) dl_.BtnEditLocalFilename->setText(fromSjis(*n.LocalName));
    LocalFolder = n.LocalFolder;
}

void DownloadPage::pasteSingleFileUrl(const std::string &Url)
{
    const SingleDownloadNames n = SingleDownloadNamesOf(Url, toSjis(dl_.BtnEditHTMLPageSaveFolder->text()));
    // When SingleDownloadNamesOf reports no change, the label and both boxes keep their text.
    if (!n.Changed) return;
    dl_.LabelWebFile->setText(fromSjis(n.WebFile));
    dl_.EditDownloadLWebFileIndividual->setText(fromSjis(n.WebFile));
    dl_.BtnEditDownloadLocalFileIndividual->setText(fromSjis(n.LocalPath));
}

// Appends to the list; earlier lines stay. The next two calls do the same for their lists.
void DownloadPage::addObtainedSheets(const QStringList &Lines)
{
    for (const QString &l : Lines) dl_.ListBoxObtainedCSS->addItem(l);
}

void DownloadPage::addSheetLocalNames(const QStringList &Lines)
{
    for (const QString &l : Lines) dl_.ListBoxCSSLocalFilename->addItem(l);
}

void DownloadPage::addFrames(const QStringList &Urls)
{
    for (const QString &u : Urls) dl_.ListBoxFrameSet->addItem(u);
}

// The comprehensive sheet list, read and replaced as a whole, one line per entry.
QStringList DownloadPage::pageSheets() const { return dl_.ListBoxComprehensiveCSSList->lines(); }

void DownloadPage::setPageSheets(const QStringList &Sheets) { dl_.ListBoxComprehensiveCSSList->setLines(Sheets); }

int DownloadPage::webCharCode() const { return dl_.RadioGroupWebCharCode->itemIndex(); }

void DownloadPage::takePageFile(const std::string &File)
{
    // Does nothing until makeParts has given the page the shared state; forgetWebRoot has the same
    // rule.
    if (state_) state_->GGlobalFile = File;
}

void DownloadPage::forgetWebRoot()
{
    if (state_) state_->GWebRoot.clear();
}
