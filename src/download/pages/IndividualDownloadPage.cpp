/*
 * Wires the individual-download and CSS-list tabs to handlers that fetch one URL, save it under a
 * chosen folder, show the fetched source and the saved copy, and list the style sheets the source
 * imports. The fetching handlers share one BackgroundJob. Each one checks its input on the window
 * thread, starts a worker lambda that copies everything it needs, and passes a second lambda that
 * restores the cursor, shows the result and emits fetchFinished. Results go into AppState
 * (GDirectText and the shared string lists) and into list boxes in the shared controls. Text
 * crosses between Qt strings and Shift-JIS std::string through toSjis/fromSjis at every widget
 * boundary.
 */
#include "download/pages/IndividualDownloadPage.h"
#include "download/pages/DownloadPage.h"
#include "platform/FlowLayout.h"
#include <QBoxLayout>
#include "state/AppState.h"
#include "download/pages/EnterFilter.h"
#include "download/RepairText.h"
#include "download/pages/BrowserDocPage.h"
#include "download/SaveTree.h"
#include "platform/FolderPicker.h"
#include "platform/QtSjis.h"
#include "base/FileUtils.h"
#include "html/HtmlRewrite.h"
#include "base/StrUtils.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QUrl>

namespace {

// Shown whenever a URL is empty or IsHttpUrl rejects it.
const char *kBadUrlMsg = "URLが指定されていないか、正しくありません（ 「 http://・・」となっていません）";
const char *kNotObtained = "取得できませんでした";


// Turns a Shift-JIS local path into a file URL string that the embedded browser views can navigate
// to.
QString fileUrl(const std::string &Local) { return QUrl::fromLocalFile(fromSjis(Local)).toString(); }

// A cancelled dialog (empty result) leaves the box as it was. Otherwise the folder is written back
// with exactly one trailing '/', so "C:/site" becomes "C:/site/" and "C:/site/" stays as it is.
void pickFolderInto(TBtnEdit *box)
{
    const std::string F = SelectFolder(QString::fromUtf8(kSelectFolderCaption), toSjis(box->text()));
    if (F.empty()) return;
    box->setText(fromSjis(F.back() == '/' ? F : F + "/"));
}


} // namespace

IndividualDownloadPage::IndividualDownloadPage(DownloadPageControls c, DownloadPageContext ctx, QObject *parent)
    : QObject(parent), c_(c), ctx_(std::move(ctx)), job_(this)
{
    auto &dl = c_.dl;
    auto &rp = c_.rep;
    dl.RadioGroupIndividual->setTitle(QStringLiteral(" 文字コード （ charset ）"));
    dl.RadioGroupIndividual->setItems({QStringLiteral("自動"), QStringLiteral("EUC-JP"), QStringLiteral("UTF-8"),
                                       QStringLiteral("ISO(JIS)"), QStringLiteral("SJIS"), QStringLiteral("そのまま")});
    // Index 0 is the automatic charset mode. The selected index is passed on unchanged as CharMode
    // when a download starts.
    dl.RadioGroupIndividual->setItemIndex(0);
    dl.RadioGroupRemoveUrlRootIndividual->setTitle(QStringLiteral(" CSSﾌｧｲﾙ内の「 url(/・・ 」の処理 "));
    dl.RadioGroupRemoveUrlRootIndividual->setItems(
        {QStringLiteral("除去する"), QStringLiteral("何もしない"), QStringLiteral("．．／・・・")});
    dl.RadioGroupRemoveUrlRootIndividual->setItemIndex(0);
    // The choices side by side: one under another they made the rows above the source taller
    // than a small screen's lower page.
    dl.RadioGroupIndividual->setColumns(3);
    dl.RadioGroupRemoveUrlRootIndividual->setColumns(3);
    // The row of the download buttons flows into more lines on a narrow window instead of
    // running past its edge.
    MakeRowFlow(rp.btnDownLoadSaveFile);
    // These stay hidden, but btnListBoxDownloadCanNotCSSFile is still connected below, so its
    // handler can be reached through code.
    for (QWidget *w : {static_cast<QWidget *>(rp.btnListBoxDownloadCanNotCSSFile),
                       static_cast<QWidget *>(rp.btnBatchNotFoundCSSFle),
                       static_cast<QWidget *>(rp.ListBoxDownloadCanNotCSSFile)})
        w->hide();
    dl.ComboBoxURLDirect->setEditable(true);
    dl.ComboBoxURLDirect->setMinimumWidth(420);
    dl.BtnEditDownloadDirectFolder->setMinimumWidth(300);
    dl.BtnEditDownloadDirectLocalFilename->setMinimumWidth(200);
    rp.SplitterDownloadText->setOrientation(Qt::Horizontal);
    dl.EditWebFile->setMinimumWidth(360);
    dl.BtnEditWebSaveLocalFile->setMinimumWidth(300);
    rp.SplitterGetwebFileList->setOrientation(Qt::Horizontal);
    // The lists and their tabs take the larger share of the page: the lists side by side below
    // them need less to stay readable than a tab of two lists one above the other.
    if (auto *rows = qobject_cast<QBoxLayout *>(rp.SplitterGetwebFileList->parentWidget()->layout()))
        rows->setStretchFactor(rp.SplitterGetwebFileList, 3);
    dl.PageControlMainBodyTab04GetwebFileListRight->setTabText(0, QStringLiteral(" CSSﾃｷｽﾄ "));

    // Connects a button to a member handler. The inner lambda drops the clicked(bool) argument, so
    // every handler here takes no parameters.
    auto click = [this](QAbstractButton *b, void (IndividualDownloadPage::*h)()) {
        connect(b, &QAbstractButton::clicked, this, [this, h] { (this->*h)(); });
    };
    click(rp.btnDownLoadSaveFile, &IndividualDownloadPage::btnDownLoadSaveFileClick);
    click(rp.btnRichEditHTMLSrc01Ssave, &IndividualDownloadPage::btnRichEditHTMLSrc01SsaveClick);
    click(rp.btnDownloadDirect, &IndividualDownloadPage::btnDownloadDirectClick);
    click(rp.btnSaveIndividualText, &IndividualDownloadPage::btnSaveIndividualTextClick);
    click(rp.btnGetCSSListFromIndividualFile, &IndividualDownloadPage::btnGetCSSListFromIndividualFileClick);
    click(rp.btnDownloadDirectPaste, &IndividualDownloadPage::btnDownloadDirectPasteClick);
    click(rp.btnDownloadDirectSConcactePaste, &IndividualDownloadPage::btnDownloadDirectSConcactePasteClick);
    click(rp.btnDirectUrl2Url, &IndividualDownloadPage::btnDirectUrl2UrlClick);
    click(rp.btnDownLoadDirectFolder, &IndividualDownloadPage::btnDownLoadDirectFolderClick);
    click(rp.btnLoadLocalFile, &IndividualDownloadPage::btnLoadLocalFileClick);
    click(rp.btnBrowseIndivudial, &IndividualDownloadPage::btnBrowseIndivudialClick);
    click(rp.btnDirectDownloadRichClear, &IndividualDownloadPage::btnDirectDownloadRichClearClick);
    click(rp.BtnRichCOPY2Clipboard, &IndividualDownloadPage::BtnRichCOPY2ClipboardClick);
    click(rp.btnListBoxDownloadCanNotCSSFile, &IndividualDownloadPage::btnListBoxDownloadCanNotCSSFileClick);
    click(rp.btnDownloadIndividualWebFile, &IndividualDownloadPage::btnDownloadIndividualWebFileClick);
    click(rp.btnWebOneFilePaste, &IndividualDownloadPage::btnWebOneFilePasteClick);
    click(rp.btnWebSaveFoldeder, &IndividualDownloadPage::btnWebSaveFoldederClick);
    connect(dl.BtnEditDownloadDirectFolder, &TBtnEdit::buttonClicked, this,
            [this] { BtnEditDownloadDirectFolderButtonClick(); });
    connect(dl.BtnEditWebSaveLocalFile, &TBtnEdit::buttonClicked, this,
            [this] { BtnEditWebSaveLocalFileButtonClick(); });
    // This folder button and the separate btnWebSaveFoldeder button both run
    // btnWebSaveFoldederClick.
    connect(dl.BtnEditWebSaveLocalFileFolder, &TBtnEdit::buttonClicked, this, [this] { btnWebSaveFoldederClick(); });
    connect(rp.btnEditWebFile, &QPushButton::clicked, dl.EditWebFile, &QLineEdit::clear);
    connect(rp.btnWebSaveLocalFileClear, &QPushButton::clicked, dl.BtnEditWebSaveLocalFile, &QLineEdit::clear);
    connect(rp.btnWebgetClear, &QPushButton::clicked, rp.LabelGetWebFile, &QLabel::clear);
    connect(dl.ListBoxPageControlMainBodyTab04GetwebFileListCSS, &TListBox::itemClicked, this,
            [this] { ListBoxPageControlMainBodyTab04GetwebFileListCSSClick(); });
    // lineEdit() exists only for an editable combo box, so this must come after setEditable(true)
    // above. Pressing Enter in the URL box starts the same download as the button.
    if (QLineEdit *le = dl.ComboBoxURLDirect->lineEdit())
        connect(le, &QLineEdit::returnPressed, this, [this] { btnDownLoadSaveFileClick(); });
    // Enter in the web-file box runs EditWebFileKeyDown, which may hand the URL on to the
    // individual download.
    dl.EditWebFile->installEventFilter(new EnterFilter(this, [this] { EditWebFileKeyDown(); }));
}

// Callers treat an empty result as "no folder". A relative path is resolved by QFileInfo against
// the current working directory, and a '/' is appended, so " out " becomes "<cwd>/out/".
std::string IndividualDownloadPage::absoluteFolder(const std::string &Folder) const
{
    if (Trim(Folder).empty()) return {};
    std::string F = toSjis(QFileInfo(fromSjis(Trim(Folder))).absoluteFilePath());
    if (!F.empty() && F.back() != '/') F += '/';
    return F;
}

// Clicks are ignored while any job of this page is running. The button stays disabled with a wait
// cursor until the result lambda re-enables it.
void IndividualDownloadPage::btnDownLoadSaveFileClick()
{
    auto &dl = c_.dl;
    std::string Url = Trim(toSjis(dl.ComboBoxURLDirect->currentText()));
    if (Url.empty() || job_.running()) return;
    if (Url.back() == '/') {
        Url += "index.html";
        dl.ComboBoxURLDirect->setEditText(fromSjis(Url));
    }
    if (!IsHttpUrl(Url)) {
        emit c_.page.messageAsked(QString::fromUtf8(kBadUrlMsg));
        return;
    }
    c_.rep.PageControlDownloadHTML->setCurrentWidget(c_.rep.PageControlDownloadHTMLTab0SearchList);
    IndividualOptions o;
    o.Folder = absoluteFolder(toSjis(dl.BtnEditDownloadDirectFolder->text()));
    o.LocalName = toSjis(dl.BtnEditDownloadDirectLocalFilename->text());
    o.WebFileOnly = c_.rep.CheckBoxIndividualWebFileOnly->isChecked();
    // itemIndex() is negative when nothing is selected; clamping to 0 picks the first choice.
    o.CharMode = std::max(0, dl.RadioGroupIndividual->itemIndex());
    o.UrlAdjust = std::max(0, dl.RadioGroupRemoveUrlRootIndividual->itemIndex());
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    c_.rep.btnDownLoadSaveFile->setEnabled(false);
    // Url and o are captured by value, so the worker never reads widgets.
    job_.start<IndividualOutcome>([Url, o] { return DownLoadAnsSaveFile(Url, o); },
                                  [this, Url](const IndividualOutcome &r) {
                                      QGuiApplication::restoreOverrideCursor();
                                      c_.rep.btnDownLoadSaveFile->setEnabled(true);
                                      showOutcome(Url, r);
                                      if (!r.Msg.empty()) emit c_.page.messageAsked(fromSjis(r.Msg));
                                      // Opening the saved file is delegated to the document page's
                                      // handler, and only when that page exists.
                                      if (c_.rep.CheckBoxIndividualOpenAfterDownload->isChecked())
                                          if (BrowserDocPage *doc = c_.page.docPage()) doc->btnIEOpenLocalFileClick();
                                      emit fetchFinished();
                                  });
}

// Shows one download outcome. NotAFile marks only the web label with "●". NoFolder reports the
// missing folder through folderMissing. Outcomes other than Saved mark both labels with "●" and
// put the local path into status panel 3. Saved marks them with "○" and then loads or previews the
// file.
void IndividualDownloadPage::showOutcome(const std::string &Url, const IndividualOutcome &o)
{
    auto &dl = c_.dl;
    AppState &st = state();
    TWebbrowser *view = dl.WebBrowserIndividualDownloadImage;
    switch (o.What) {
    case IndividualOutcome::NotAFile:
        dl.LabelDownloadDirectWebFilename->setText(QStringLiteral("●　") + fromSjis(Url));
        return;
    case IndividualOutcome::NoFolder: {
        // The folder argument is empty; "%2" and 1 are passed as they stand to the page's
        // folder-missing handling.
        emit c_.page.folderMissing(std::string(), "%2", 1);
        return;
    }
    case IndividualOutcome::Saved: break;
    default:
        dl.LabelDownloadDirectWebFilename->setText(QStringLiteral("●【　") + fromSjis(Url) + QStringLiteral(" 】"));
        dl.LabelDownloadDirectLocalFilename->setText(QStringLiteral("●【　") + fromSjis(o.Local) + QStringLiteral(" 】"));
        ctx_.StatusBar1->setPanelText(3, QStringLiteral("　【 ") + fromSjis(o.Local) + QStringLiteral(" 】"));
        return;
    }
    dl.LabelDownloadDirectWebFilename->setText(QStringLiteral("○【") + fromSjis(Url) + QStringLiteral(" 】"));
    dl.LabelDownloadDirectLocalFilename->setText(QStringLiteral("○【") + fromSjis(o.Local) + QStringLiteral(" 】"));
    ctx_.StatusBar1->setPanelText(3, QStringLiteral("　【 ") + fromSjis(o.Local) + QStringLiteral(" 】"));
    if (o.Text) {
        // The saved text is read back from disk, so GDirectText holds the saved copy rather than
        // the worker's buffer.
        st.GDirectText = LoadTextFile(o.Local);
        GetHTMLPageControlMainBodyDowloadLeftChange();
        // The line has the form "Url<TAB>○Local".
        // ListBoxPageControlMainBodyTab04GetwebFileListCSSClick splits it at the tab and strips
        // the mark to find the file again.
        dl.ListBoxPageControlMainBodyTab04GetwebFileListCSS->addItem(fromSjis(Url + "\t" + toSjis(QStringLiteral("○")) + o.Local));
        if (!o.Shown.empty()) c_.rep.RichEditHTMLSrc01->setText(o.Shown);
        view->Navigate(fileUrl(o.Local));
    } else {
        st.GDirectText.clear();
        const std::string local = o.Local;
        // local is copied because o is a reference that may not outlive this call. The view is the
        // timer's context object, so the call is dropped if the view is destroyed first. The file
        // is shown only if it exists after 500 ms.
        QTimer::singleShot(500, view, [view, local] {
            if (FileExists(local)) view->Navigate(fileUrl(local));
        });
    }
}

// Replaces GDirectText with the result of RewriteCharsetDeclsToSjis on it. showOutcome calls this
// right after loading a saved text file.
void IndividualDownloadPage::GetHTMLPageControlMainBodyDowloadLeftChange()
{
    AppState &st = state();
    st.GDirectText = RewriteCharsetDeclsToSjis(st.GDirectText);
}

// The source view and both labels are cleared before the URL is checked. A rejected URL therefore
// leaves only the "●" web label. On success the converted text goes both to the source view and to
// GDirectText.
void IndividualDownloadPage::btnRichEditHTMLSrc01SsaveClick()
{
    auto &dl = c_.dl;
    c_.rep.RichEditHTMLSrc01->clear();
    dl.LabelDownloadDirectWebFilename->clear();
    dl.LabelDownloadDirectLocalFilename->clear();
    const std::string Url = Trim(toSjis(dl.ComboBoxURLDirect->currentText()));
    if (!IsHttpUrl(Url)) {
        emit c_.page.messageAsked(QString::fromUtf8(kBadUrlMsg));
        dl.LabelDownloadDirectWebFilename->setText(QStringLiteral("●　") + fromSjis(Url));
        return;
    }
    // The charset radio index selects the conversion that FetchConvertedText applies; negative
    // becomes 0.
    const int mode = std::max(0, dl.RadioGroupIndividual->itemIndex());
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    job_.start<FetchedText>([Url, mode] { return FetchConvertedText(Url, mode); },
                            [this, Url](const FetchedText &t) {
                                auto &dl = c_.dl;
                                QGuiApplication::restoreOverrideCursor();
                                if (!t.Ok) {
                                    emit c_.page.messageAsked(QString::fromUtf8(kNotObtained));
                                    dl.LabelDownloadDirectWebFilename->setText(QStringLiteral("●　") + fromSjis(Url));
                                } else {
                                    c_.rep.RichEditHTMLSrc01->setText(t.Text);
                                    state().GDirectText = t.Text;
                                    dl.LabelDownloadDirectWebFilename->setText(QStringLiteral("○【") + fromSjis(Url) +
                                                                               QStringLiteral(" 】"));
                                }
                                emit fetchFinished();
                            });
}

// Fetches the text without conversion and only shows it. Unlike the converted fetch, it leaves
// GDirectText and the labels untouched.
void IndividualDownloadPage::btnDownloadDirectClick()
{
    const std::string Url = Trim(toSjis(c_.dl.ComboBoxURLDirect->currentText()));
    if (!IsHttpUrl(Url)) {
        emit c_.page.messageAsked(QString::fromUtf8(kBadUrlMsg));
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    job_.start<FetchedText>([Url] { return FetchRawText(Url); }, [this](const FetchedText &t) {
        QGuiApplication::restoreOverrideCursor();
        if (!t.Ok) emit c_.page.messageAsked(QString::fromUtf8(kNotObtained));
        else c_.rep.RichEditHTMLSrc01->setText(t.Text);
        emit fetchFinished();
    });
}

// Saves the source view's current text as the file the URL maps to under the download folder. A
// URL without an http scheme, or with HostEndSlashPos 0, returns silently with the local label
// already cleared.
void IndividualDownloadPage::btnSaveIndividualTextClick()
{
    auto &dl = c_.dl;
    dl.LabelDownloadDirectLocalFilename->clear();
    const std::string Url = Trim(toSjis(dl.ComboBoxURLDirect->currentText()));
    if (!HoldsHttpScheme(Url)) return;
    if (HostEndSlashPos(Url) == 0) return;
    const std::string folder = absoluteFolder(toSjis(dl.BtnEditDownloadDirectFolder->text()));
    if (folder.empty()) {
        // An empty or blank folder box is reported with the arguments "%2" and 55.
        emit c_.page.folderMissing(std::string(), "%2", 55);
        return;
    }
    // The same path rules as the download: percent-escapes decoded, nothing outside the folder.
    const std::string Local = IndividualLocalPath(Url, folder, std::string(), false);
    // IndividualLocalPath returns empty when the mapped path would fall outside the folder.
    if (Local.empty()) {
        emit c_.page.messageAsked(QStringLiteral("保存先が保存ﾌｫﾙﾀﾞｰの外になるため、保存できません"));
        return;
    }
    dl.BtnEditDownloadDirectLocalFilename->setText(fromSjis(Local));
    SaveTree tree(folder);
    const SaveResult r = tree.Write(Local, c_.rep.RichEditHTMLSrc01->text(), Url);
    // The manifest is saved even when the write failed.
    tree.SaveManifest();
    // An EmptyText status ends without any message. Every other failure is reported with the local
    // path.
    if (r.ok()) dl.LabelDownloadDirectLocalFilename->setText(QStringLiteral("○【") + fromSjis(Local) + QStringLiteral(" 】"));
    else if (r.Status != SaveStatus::EmptyText)
        emit c_.page.messageAsked(QStringLiteral("ﾌｧｲﾙを保存できません   【 ") + fromSjis(Local) + QStringLiteral(" 】"));
}

// The text box is taken untrimmed. The -1/0 result of GetCSSListFromText is not used here.
void IndividualDownloadPage::btnGetCSSListFromIndividualFileClick()
{
    const std::string Url = toSjis(c_.dl.ComboBoxURLDirect->currentText());
    if (HoldsHttpScheme(Url))
        GetCSSListFromText(Url, c_.rep.RichEditHTMLSrc01->text());
}

// On a negative ListImportedSheets result it returns -1 and leaves every list untouched. Otherwise
// GCssUrlList and GCssTextLines are replaced with the same imported URLs and GWorkList with the
// single CssText. Two list boxes are refilled with those URLs and the not-found box with the local
// file names UrlToLocalFileName derives from them. It then returns 0.
int IndividualDownloadPage::GetCSSListFromText(const std::string &Url, const std::string &CssText)
{
    auto &dl = c_.dl;
    AppState &st = state();
    std::vector<std::string> urls;
    if (ListImportedSheets(Url, CssText, urls) < 0) return -1;
    StringList &cssUrls = st.list(SharedList::GCssUrlList);
    StringList &lines = st.list(SharedList::GCssTextLines);
    cssUrls.clear();
    lines.clear();
    st.list(SharedList::GWorkList).clear();
    st.list(SharedList::GWorkList).add(CssText);
    for (const std::string &u : urls) {
        lines.add(u);
        cssUrls.add(u);
    }
    for (TListBox *box : {dl.ListBoxPageControlDownloadRightTab02CSSWebFilename,
                             dl.ListBoxPageControlMainBodyTab09CantObtainedRightTab03CSSWebfile}) {
        box->clear();
        for (int i = 0; i < cssUrls.count(); ++i) box->addItem(fromSjis(cssUrls[i]));
    }
    TListBox *names = dl.ListBoxPageControlMainTopRightTab11WebNotFoundFile;
    names->clear();
    for (int i = 0; i < cssUrls.count(); ++i) names->addItem(fromSjis(UrlToLocalFileName(cssUrls[i])));
    return 0;
}

// Clipboard text that is not an http URL is ignored entirely. Accepted text fills the URL box and
// the local-path label.
void IndividualDownloadPage::btnDownloadDirectPasteClick()
{
    const std::string t = Trim(toSjis(QGuiApplication::clipboard()->text()));
    if (!IsHttpUrl(t)) return;
    c_.dl.ComboBoxURLDirect->setEditText(fromSjis(t));
    c_.rep.LabelWebAbsoluteUrl->setText(fromSjis(ParentRefUrlToLocalPath(t)));
}

// Appends the clipboard to the current URL and downloads at once; btnDownLoadSaveFileClick does
// the URL checks.
void IndividualDownloadPage::btnDownloadDirectSConcactePasteClick()
{
    c_.dl.ComboBoxURLDirect->setEditText(c_.dl.ComboBoxURLDirect->currentText() + QGuiApplication::clipboard()->text());
    btnDownLoadSaveFileClick();
}

// Copies this tab's URL into the other URL box, ComboBoxUrl.
void IndividualDownloadPage::btnDirectUrl2UrlClick() { c_.dl.ComboBoxUrl->setEditText(c_.dl.ComboBoxURLDirect->currentText()); }

void IndividualDownloadPage::btnDownLoadDirectFolderClick() { pickFolderInto(c_.dl.BtnEditDownloadDirectFolder); }

// Picks a folder through a save-file dialog. The dialog proposes "dummy.html" inside the current
// folder, and only the directory of the chosen name is kept, with a trailing '/'. The proposal
// joins the box text directly, so it expects that text to end in '/'. Cancelling leaves the box
// unchanged.
void IndividualDownloadPage::BtnEditDownloadDirectFolderButtonClick()
{
    const QString name = QFileDialog::getSaveFileName(ctx_.window, QString(), c_.dl.BtnEditDownloadDirectFolder->text() +
                                                                          QStringLiteral("dummy.html"));
    if (name.isEmpty()) return;
    c_.dl.BtnEditDownloadDirectFolder->setText(QFileInfo(name).absolutePath().trimmed() + QLatin1Char('/'));
}

// Writes the source view's text to a file chosen in a dialog that proposes the name
// UrlToLocalFileName derives from the URL. A cancelled dialog or an empty text saves nothing.
void IndividualDownloadPage::btnLoadLocalFileClick()
{
    const std::string Url = toSjis(c_.dl.ComboBoxURLDirect->currentText());
    const QString name = QFileDialog::getSaveFileName(ctx_.window, QString(), fromSjis(UrlToLocalFileName(Url)));
    const std::string text = c_.rep.RichEditHTMLSrc01->text();
    if (name.isEmpty() || text.empty()) return;
    if (!SaveTextFile(text, toSjis(name)).ok())
        emit c_.page.messageAsked(QStringLiteral("ﾌｧｲﾙを保存できません   【 ") + name + QStringLiteral(" 】"));
}

void IndividualDownloadPage::btnBrowseIndivudialClick()
{
    const std::string Url = toSjis(c_.dl.ComboBoxURLDirect->currentText());
    if (Url.find("http://") != std::string::npos) emit c_.page.desktopBrowserAsked(Url);
}

void IndividualDownloadPage::btnDirectDownloadRichClearClick()
{
    c_.dl.WebBrowserIndividualDownloadImage->Navigate(QStringLiteral("about:blank"));
}

void IndividualDownloadPage::BtnRichCOPY2ClipboardClick()
{
    // Copies GDirectText, the last loaded or fetched text, not whatever is in the source view.
    if (!state().GDirectText.empty()) QGuiApplication::clipboard()->setText(fromSjis(state().GDirectText));
}

void IndividualDownloadPage::btnListBoxDownloadCanNotCSSFileClick()
{
    const QString t = QGuiApplication::clipboard()->text();
    // Appends raw clipboard text to the hidden not-obtained CSS list.
    if (!t.isEmpty()) c_.rep.ListBoxDownloadCanNotCSSFile->addItem(t);
}

// --- " ＣＳＳﾌｧｲﾙ一覧 " -------------------------------------------------------------------

void IndividualDownloadPage::EditWebFileKeyDown()
{
    // The save folder comes from BtnEditHTMLPageSaveFolder, not from this tab's download folder.
    // Nothing happens without a folder or with a URL shorter than 7 characters.
    auto &dl = c_.dl;
    const std::string folder = absoluteFolder(toSjis(dl.BtnEditHTMLPageSaveFolder->text()));
    const std::string Url = Trim(toSjis(dl.EditWebFile->text()));
    if (folder.empty() || Url.size() < 7) return;
    // Only when HostEndSlashPos is positive is a save path computed. Otherwise any path already in
    // the box is kept.
    if (HostEndSlashPos(Url) > 0) {
        const std::string Local = IndividualLocalPath(Url, folder, std::string(), false);
        if (Local.empty()) {
            emit c_.page.messageAsked(QStringLiteral("保存先が保存ﾌｫﾙﾀﾞｰの外になるため、保存できません"));
            return;
        }
        dl.BtnEditWebSaveLocalFile->setText(fromSjis(Local));
    }
    // The hand-over happens only when both the URL and a save path are present.
    if (!dl.EditWebFile->text().isEmpty() && !dl.BtnEditWebSaveLocalFile->text().isEmpty())
        btnDownloadIndividualWebFileClick();
}

// Downloads nothing itself: it copies the URL into the direct-download box and switches the main
// tabs to the download-text page, where the download is started.
void IndividualDownloadPage::btnDownloadIndividualWebFileClick()
{
    auto &dl = c_.dl;
    if (dl.EditWebFile->text().isEmpty()) return;
    dl.ComboBoxURLDirect->setEditText(dl.EditWebFile->text());
    ctx_.frame.PageControlMainBody->setCurrentWidget(ctx_.frame.PageControlMainBodyTab05DownloadText);
}

// Handles lines of the form "Url<TAB>marks+path" written by showOutcome.
void IndividualDownloadPage::ListBoxPageControlMainBodyTab04GetwebFileListCSSClick()
{
    auto &dl = c_.dl;
    const std::string line = ListBoxSelected(dl.ListBoxPageControlMainBodyTab04GetwebFileListCSS);
    if (line.empty()) return;
    // The CSS text tab is shown even when the line has no tab and nothing more happens.
    dl.PageControlMainBodyTab04GetwebFileListRight->setCurrentWidget(dl.PageControlMainBodyTab04GetwebFileListRightTab01CSSText);
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) return;
    dl.EditWebFile->setText(fromSjis(line.substr(0, tab)));
    const std::string path = StripOutcomeMarks(line.substr(tab + 1));
    // Only existing non-image CSS or JS files are converted and shown. Other selections only fill
    // the URL box.
    if (IsImagePath(path) || !IsCssOrJsPath(path) || !FileExists(path)) return;
    const ConvertedView v = ConvertObtainedFileInPlace(path);
    if (!v.Ok) {
        emit c_.page.messageAsked(fromSjis(v.Error));
        return;
    }
    // The file is reloaded from disk after the in-place conversion, so the memo shows what is now
    // saved rather than v.Text.
    c_.rep.MemoPageControlMainBodyTab04GetwebFileListRightTab01CSSText->setPlainText(fromSjis(LoadTextFile(path)));
}

// Raw clipboard text, unchecked; btnDownloadIndividualWebFileClick only requires it to be
// non-empty.
void IndividualDownloadPage::btnWebOneFilePasteClick() { c_.dl.EditWebFile->setText(QGuiApplication::clipboard()->text()); }

// Writes the chosen folder, with a trailing '/', into the save-path box.
void IndividualDownloadPage::BtnEditWebSaveLocalFileButtonClick() { pickFolderInto(c_.dl.BtnEditWebSaveLocalFile); }

void IndividualDownloadPage::btnWebSaveFoldederClick() { pickFolderInto(c_.dl.BtnEditWebSaveLocalFileFolder); }
