/*
 * Runs the tab for files that could not be obtained. The user lists server directories and missing
 * file names, and a background run (run_) tries them and saves what it finds under a chosen
 * folder. Before each run the page seeds run_ with the visible list boxes and the three shared
 * AppState lists. During the run, run_ reports list changes, label text and stop-button enabling
 * through callbacks that post queued calls to this object. apply() routes each change by name, to
 * a box in boxes_ or to a shared list. Stopping goes through the event filter. A double-click on
 * either of two lists opens an overlay editor that commits on focus loss or an outside click.
 */
#include "download/pages/NotFoundPage.h"
#include "download/pages/DownloadPage.h"
#include "state/AppState.h"
#include "download/pages/BrowserDocPage.h"
#include "download/pages/DownloadCssPage.h"
#include "download/RepairText.h"
#include "download/pages/IndividualDownloadPage.h"
#include "platform/FlowLayout.h"
#include "platform/FolderPicker.h"
#include "platform/QtSjis.h"
#include "base/FileUtils.h"
#include "base/StrUtils.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QKeyEvent>
#include "platform/Controls.h"
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QUrl>
#include <QWebEngineScript>

namespace {

// Shown whenever a URL is empty or IsHttpUrl rejects it.
const char *kBadUrlMsg = "URLが指定されていないか、正しくありません（ 「 http://・・」となっていません）";


// Maps list names to shared AppState lists. The same names seed the run and route its changes back
// in apply(). The static map is built on first use.
const std::map<std::string, SharedList> &sharedLists()
{
    static const std::map<std::string, SharedList> m = {{"GObtainedFileList", SharedList::GObtainedFileList},
                                                        {"GExistFileList", SharedList::GExistFileList},
                                                        {"GNotFoundDownloadList", SharedList::GNotFoundDownloadList}};
    return m;
}

} // namespace

NotFoundPage::NotFoundPage(DownloadPageControls c, DownloadPageContext ctx, QObject *parent)
    : QObject(parent), c_(c), ctx_(std::move(ctx)), job_(this)
{
    auto &dl = c_.dl;
    auto &rp = c_.rep;
// Each box is registered under its member name as a string (#n), so ListChange.List names coming
// from run_ find the matching widget.
#define VK_BOX(n) boxes_[#n] = dl.n;
    VK_BOX(ListBoxPageControlMainTopRightTab11WebDir) VK_BOX(ListBoxPageControlMainTopRightTab11WebNotFoundFile)
    VK_BOX(ListBoxTriedWebFile) VK_BOX(ListBoxWeb2WinFile) VK_BOX(ListBoxFoundWebFile)
    VK_BOX(ListBoxPageControlMainBodyTab09NotFoundRightTab03CSS) VK_BOX(ListBoxDowloadLocalFile)
    VK_BOX(ListBoxDownloadedCSSFile) VK_BOX(ListstBoxPageControlMainBodyTab04GetwebFileListListBoxObatained)
#undef VK_BOX
    boxes_["ListBoxPanelPageControlMainTopTab12NotFoundCSS"] = rp.ListBoxPanelPageControlMainTopTab12NotFoundCSS;

    dl.PageControlPanelPageControlMainBodyTab09CantObtainedRight->setTabText(0, QStringLiteral(" 実在ﾌｧｲﾙ一覧  "));
    // Moves the second tab to the front.
    dl.PageControlPanelPageControlMainBodyTab09CantObtainedRight->tabBar()->moveTab(1, 0);
    rp.SplitterCantObtained->setOrientation(Qt::Horizontal);
    dl.ListBoxPageControlMainTopRightTab11WebDir->setSortingEnabled(true);
    for (TListBox *l : {dl.ListBoxPageControlMainTopRightTab11WebNotFoundFile,
                           rp.ListBoxDownloadCanNotCSSFile}) {
        l->setWordWrap(true);
        l->setTextElideMode(Qt::ElideNone);
        // l is captured per list, so each double-click edits the current item of the list that was
        // clicked.
        connect(l, &TListBox::itemDoubleClicked, this, [this, l] { openListEditor(l); });
    }
    dl.BtnEditTriedWebFileSaveFolder->setMinimumWidth(300);
    dl.EditCanNotObtainedSeverUrl->setMinimumWidth(300);
    dl.EditCanNotObtainedWebUrl->setMinimumWidth(300);
    rp.ListBoxWebBrowserMainImage->setMaximumHeight(80);
    // The rows of buttons above the lists flow into more lines on a narrow window instead of
    // running past its edge, which would push the lists' right pane out of sight too.
    for (QWidget *row : std::initializer_list<QWidget *>{rp.btnDownLoadNotFoundFile, rp.btnAppendServerDirectory, rp.btnNotFoundFileAdd})
        MakeRowFlow(row);

    auto click = [this](QAbstractButton *b, void (NotFoundPage::*h)()) {
        connect(b, &QAbstractButton::clicked, this, [this, h] { (this->*h)(); });
    };
    click(rp.btnDownLoadNotFoundFile, &NotFoundPage::btnDownLoadNotFoundFileClick);
    click(rp.btnNitFoundFileStop, &NotFoundPage::btnNitFoundFileStopClick);
    click(rp.btnTriedWebFileSaveFolder, &NotFoundPage::btnTriedWebFileSaveFolderClick);
    click(rp.btnAppendServerDirectory, &NotFoundPage::btnAppendServerDirectoryClick);
    click(rp.btnClearServerDirectory, &NotFoundPage::btnClearServerDirectoryClick);
    click(rp.btnNotFoudGFileClear, &NotFoundPage::btnNotFoudGFileClearClick);
    click(rp.btnCanNotObtainedSeverUrl, &NotFoundPage::btnCanNotObtainedSeverUrlClick);
    click(rp.btnSelectedSeraveDirectoryPaste, &NotFoundPage::btnSelectedSeraveDirectoryPasteClick);
    click(rp.btnNotFoundFileAdd, &NotFoundPage::btnNotFoundFileAddClick);
    click(rp.btnCanNotObtainedwebFile, &NotFoundPage::btnCanNotObtainedwebFileClick);
    click(rp.btnNotFoundFilePaste, &NotFoundPage::btnNotFoundFilePasteClick);
    click(rp.btnGetfromOleObject, &NotFoundPage::btnGetfromOleObjectClick);
    connect(dl.EditCanNotObtainedSeverUrl, &QLineEdit::returnPressed, this, [this] { btnAppendServerDirectoryClick(); });
    connect(dl.EditCanNotObtainedWebUrl, &QLineEdit::returnPressed, this, [this] { EditCanNotObtainedWebUrlEnter(); });
    connect(dl.ListBoxPageControlMainTopRightTab11WebDir, &TListBox::itemClicked, this,
            [this] { ListBoxPageControlMainTopRightTab11WebDirClick(); });
    connect(dl.ListBoxPageControlMainTopRightTab11WebNotFoundFile, &TListBox::itemClicked, this,
            [this] { ListBoxPageControlMainTopRightTab11WebNotFoundFileClick(); });
    connect(dl.ListBoxFoundWebFile, &TListBox::itemClicked, this, [this] { ListBoxFoundWebFileClick(); });
    // The filter watches this button's enabled changes, which eventFilter turns into run_.Stop.
    rp.btnNitFoundFileStop->installEventFilter(this);

    // Each change is copied into a call queued to this object's thread, so list widgets and shared
    // lists are only changed there whatever thread run_ reports from.
    run_.SetSink([this](const ListChange &c) {
        QMetaObject::invokeMethod(this, [this, c] { apply(c); }, Qt::QueuedConnection);
    });
    run_.EnableStop = [this] {
        QMetaObject::invokeMethod(this, [this] { c_.rep.btnNitFoundFileStop->setEnabled(true); }, Qt::QueuedConnection);
    };
    run_.Label = [this](const std::string &t) {
        QMetaObject::invokeMethod(this, [this, t] { c_.rep.LabelTryWebFile->setText(fromSjis(t)); }, Qt::QueuedConnection);
    };
}

bool NotFoundPage::eventFilter(QObject *watched, QEvent *event)
{
    // While a job runs, run_.Stop follows the stop button: disabling it sets Stop to true, and
    // enabling it sets Stop to false.
    if (watched == c_.rep.btnNitFoundFileStop && event->type() == QEvent::EnabledChange && job_.running())
        run_.Stop = !c_.rep.btnNitFoundFileStop->isEnabled();
    // While the editor is open this filter is installed on the whole application. A press on a
    // non-widget object yields null from qobject_cast and counts as outside.
    if (editor_ && event->type() == QEvent::MouseButtonPress && watched != editor_ &&
        !editor_->isAncestorOf(qobject_cast<QWidget *>(watched))) {
        // A press outside the editor commits it.
        commitListEditor();
    }
    if (editor_ && watched == editor_ && event->type() == QEvent::FocusOut) commitListEditor();
    // Events are never consumed here.
    return QObject::eventFilter(watched, event);
}

// Unknown list names are dropped. For shared lists, Clear and Set empty the list first. Add and
// AddTop both append Line at the end. Lines are then appended for every kind.
void NotFoundPage::apply(const ListChange &c)
{
    auto it = boxes_.find(c.List);
    if (it != boxes_.end()) {
        ApplyListChange(it->second, c);
        return;
    }
    auto sh = sharedLists().find(c.List);
    if (sh == sharedLists().end()) return;
    StringList &l = state().list(sh->second);
    if (c.What == ListChange::Clear || c.What == ListChange::Set) l.clear();
    if (c.What == ListChange::Add || c.What == ListChange::AddTop) l.add(c.Line);
    for (const std::string &s : c.Lines) l.add(s);
}

std::vector<std::string> NotFoundPage::boxLines(TListBox *box) const
{
    std::vector<std::string> out;
    for (int i = 0; i < box->count(); ++i) out.push_back(toSjis(box->item(i)->text()));
    return out;
}

// Returns early while a job runs, when either the directory list or the file list is empty, or
// when the save folder is blank or missing.
void NotFoundPage::btnDownLoadNotFoundFileClick()
{
    auto &dl = c_.dl;
    auto &rp = c_.rep;
    AppState &st = state();
    if (job_.running()) return;
    if (dl.ListBoxPageControlMainTopRightTab11WebDir->count() == 0 ||
        dl.ListBoxPageControlMainTopRightTab11WebNotFoundFile->count() == 0)
        return;
    const std::string folder = Trim(toSjis(dl.BtnEditTriedWebFileSaveFolder->text()));
    if (folder.empty()) {
        emit c_.page.messageAsked(QStringLiteral("「保存」ﾌｫﾙﾀﾞｰが指定されていません"));
        return;
    }
    if (!FolderExists(folder)) {
        emit c_.page.folderMissing(folder, "%6", 6);
        return;
    }
    dl.PageControlPanelPageControlMainBodyTab09CantObtainedRight->setCurrentWidget(
        rp.PageControlMainBodyTab09CantObtainedRightTab01NotFoundFile);

    NotFoundOptions &o = run_.Opt;
    // The save folder is made absolute with a trailing '/' before the run uses it.
    o.SaveFolder = toSjis(QFileInfo(fromSjis(folder)).absoluteFilePath()) + "/";
    o.WebRoot = st.GWebRoot;
    o.GlobalFile = st.GGlobalFile;
    o.CssUrlRoot = st.GCssUrlRoot;
    o.RemoveCSSRoot = std::max(0, dl.RadioGroupRemoveCSSRoot->itemIndex());
    o.CharCodeMode = std::max(0, dl.RadioGroupCharCodeMode->itemIndex());
    o.Prefixes.clear();
    // Backslashes in the base directory become '/', so "img\\sub" becomes "img/sub". A blank entry
    // adds no prefix.
    if (std::string wd = Trim(toSjis(dl.EditBaseWebDir->text())); !wd.empty()) o.Prefixes.push_back(ReplaceAll(wd, "\\", "/"));
    run_.BeginRun();
    // The run starts from the lists as the user sees them; its changes come back queued.
    run_.SetSink({});
    // The sink is empty during seeding, so these Set calls are not queued back into apply() to
    // rewrite the boxes they were just read from.
    auto quiet = [this](const char *name, const std::vector<std::string> &lines) { run_.Set(name, lines); };
    quiet("ListBoxPageControlMainTopRightTab11WebDir", boxLines(dl.ListBoxPageControlMainTopRightTab11WebDir));
    quiet("ListBoxPageControlMainTopRightTab11WebNotFoundFile",
          boxLines(dl.ListBoxPageControlMainTopRightTab11WebNotFoundFile));
    quiet("ListBoxBodyImageDownloaded", boxLines(dl.ListBoxBodyImageDownloaded));
    quiet("ListBoxPageControlMainBodyTab09CantObtainedRightTab03CSSWebfile",
          boxLines(dl.ListBoxPageControlMainBodyTab09CantObtainedRightTab03CSSWebfile));
    for (const auto &[name, id] : sharedLists()) {
        std::vector<std::string> l;
        const StringList &s = st.list(id);
        for (int i = 0; i < s.count(); ++i) l.push_back(s[i]);
        quiet(name.c_str(), l);
    }
    for (const char *name : {"ListBoxTriedWebFile", "ListBoxFoundWebFile",
                             "ListBoxPageControlMainBodyTab09NotFoundRightTab03CSS", "ListBoxWeb2WinFile",
                             "ListBoxDowloadLocalFile", "ListBoxDownloadedCSSFile"})
        quiet(name, boxLines(boxes_[name]));
    // Reinstalls the queued sink once seeding is done, so the run's own changes reach the widgets.
    run_.SetSink([this](const ListChange &c) {
        QMetaObject::invokeMethod(this, [this, c] { apply(c); }, Qt::QueuedConnection);
    });

    // The selected directory is read here so the worker never touches a widget.
    const std::string selected = Trim(toSjis(dl.EditSelecetedServerDirectory->text()));
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    rp.btnDownLoadNotFoundFile->setEnabled(false);
    job_.start<int>(
        [this, selected] {
            run_.Run(selected);
            return 0;
        },
        [this](const int &) {
            // After the run this puts the memo text in place and switches to the existing-file
            // tab. It also re-enables the start, stop and download-all buttons.
            auto &dl = c_.dl;
            auto &rp = c_.rep;
            QGuiApplication::restoreOverrideCursor();
            rp.btnDownLoadNotFoundFile->setEnabled(true);
            rp.MemoMainTopNotFoundCSS->setPlainText(fromSjis(run_.MemoText));
            dl.PageControlPanelPageControlMainBodyTab09CantObtainedRight->setCurrentWidget(
                dl.PageControlMainBodyTab09CantObtainedRightTab01ExistFile);
            // Index 1 of the view-after-save choice opens the result in the document page, and
            // also shows the global file if one exists.
            if (dl.RadioGroupViewAfterSave->itemIndex() == 1) {
                if (BrowserDocPage *doc = c_.page.docPage()) doc->btnIEOpenLocalFileClick();
                const std::string &file = state().GGlobalFile;
                if (!file.empty() && FileExists(file)) emit c_.page.localPageShown(file);
            }
            rp.btnNitFoundFileStop->setEnabled(true);
            dl.btnDownloadAll->setEnabled(true);
            emit runFinished();
        });
}

// Only disables the button; eventFilter turns that change into run_.Stop while a job is running.
void NotFoundPage::btnNitFoundFileStopClick() { c_.rep.btnNitFoundFileStop->setEnabled(false); }

// The dialog starts in the HTML page save folder, or in the default folder when that box is empty.
void NotFoundPage::btnTriedWebFileSaveFolderClick()
{
    AppState &st = state();
    std::string start = toSjis(c_.dl.BtnEditHTMLPageSaveFolder->text());
    if (start.empty()) start = st.GSaveDefaultFolder;
    const std::string F = SelectFolder(QString::fromUtf8(kSelectFolderCaption), start);
    if (F.empty()) return;
    c_.dl.BtnEditTriedWebFileSaveFolder->setText(fromSjis(F.back() == '/' ? F : F + "/"));
}

void NotFoundPage::btnAppendServerDirectoryClick()
{
    std::string d = Trim(toSjis(c_.dl.EditCanNotObtainedSeverUrl->text()));
    if (d.empty()) return;
    if (d.back() != '/') d += '/';
    TListBox *l = c_.dl.ListBoxPageControlMainTopRightTab11WebDir;
    if (l->findItems(fromSjis(d), Qt::MatchExactly).isEmpty()) l->addItem(fromSjis(d));
}

void NotFoundPage::btnClearServerDirectoryClick() { c_.dl.ListBoxPageControlMainTopRightTab11WebDir->clear(); }

void NotFoundPage::btnNotFoudGFileClearClick() { c_.dl.ListBoxPageControlMainTopRightTab11WebNotFoundFile->clear(); }

void NotFoundPage::btnCanNotObtainedSeverUrlClick()
{
    c_.dl.EditCanNotObtainedSeverUrl->setText(QGuiApplication::clipboard()->text());
}

void NotFoundPage::btnSelectedSeraveDirectoryPasteClick()
{
    c_.dl.EditSelecetedServerDirectory->setText(QGuiApplication::clipboard()->text());
}

void NotFoundPage::btnNotFoundFileAddClick()
{
    // Only the file name that UrlToLocalFileName derives from the URL is added; an empty name is
    // skipped.
    const std::string name = UrlToLocalFileName(Trim(toSjis(c_.dl.EditCanNotObtainedWebUrl->text())));
    if (!name.empty()) c_.dl.ListBoxPageControlMainTopRightTab11WebNotFoundFile->addItem(fromSjis(name));
}

void NotFoundPage::EditCanNotObtainedWebUrlEnter()
{
    btnNotFoundFileAddClick();
    // The box is cleared so the next name can be typed at once.
    c_.dl.EditCanNotObtainedWebUrl->clear();
}

void NotFoundPage::btnCanNotObtainedwebFileClick()
{
    c_.dl.EditCanNotObtainedWebUrl->setText(QGuiApplication::clipboard()->text());
    btnNotFoundFileAddClick();
}

void NotFoundPage::btnNotFoundFilePasteClick()
{
    const QString t = QGuiApplication::clipboard()->text();
    // Adds raw clipboard text with no conversion to a file name.
    if (!t.isEmpty()) c_.dl.ListBoxPageControlMainTopRightTab11WebNotFoundFile->addItem(t);
}

void NotFoundPage::ListBoxPageControlMainTopRightTab11WebDirClick()
{
    const std::string d = ListBoxSelected(c_.dl.ListBoxPageControlMainTopRightTab11WebDir);
    if (d.empty()) return;
    // A non-http entry is reported instead of being copied into the server-URL box.
    if (IsHttpUrl(d)) c_.dl.EditCanNotObtainedSeverUrl->setText(fromSjis(d));
    else emit c_.page.messageAsked(QString::fromUtf8(kBadUrlMsg));
}

void NotFoundPage::ListBoxPageControlMainTopRightTab11WebNotFoundFileClick()
{
    auto &dl = c_.dl;
    std::string d = toSjis(dl.EditCanNotObtainedSeverUrl->text());
    const std::string name = ListBoxSelected(dl.ListBoxPageControlMainTopRightTab11WebNotFoundFile);
    if (d.find("http://") == std::string::npos || name.empty()) return;
    if (d.back() != '/') d += '/';
    dl.EditCanNotObtainedSeverUrl->setText(fromSjis(d + name));
    dl.ComboBoxURLDirect->setEditText(fromSjis(d + name));
}

void NotFoundPage::btnGetfromOleObjectClick()
{
    // The list is filled when the page answers, however late: a bounded wait gave up on a busy
    // page and the click did nothing.
    QPointer<NotFoundPage> self(this);
    // The QPointer lets the callback detect that the page was destroyed before the browser
    // answered. An empty result leaves the list as it was.
    c_.dl.WebBrowserMain->evalAsync(QStringLiteral("Array.from(document.images, i => i.src)"),
                                    [self](const QVariant &v) {
                                        const QVariantList srcs = v.toList();
                                        if (!self || srcs.isEmpty()) return;
                                        TListBox *l = self->c_.rep.ListBoxWebBrowserMainImage;
                                        l->clear();
                                        for (const QVariant &s : srcs) l->addItem(s.toString());
                                    });
}

void NotFoundPage::ListBoxFoundWebFileClick()
{
    auto &dl = c_.dl;
    AppState &st = state();
    const std::string line = ListBoxSelected(dl.ListBoxFoundWebFile);
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) return;
    const std::string url = line.substr(0, tab);
    const std::string path = StripOutcomeMarks(line.substr(tab + 1));
    QPlainTextEdit *memo = dl.MemoPageControlMainBodyTab09CantObtainedRightTab02CSSWebfile;
    // Images are shown twice, from the web URL and from the saved file; a missing saved file is
    // reported.
    if (IsImagePath(path)) {
        if (IsHttpUrl(url)) dl.WebBrowserFoundWebImageFile->Navigate(fromSjis(url));
        if (FileExists(path)) dl.WebBrowserFoundLocalImageFile->Navigate(QUrl::fromLocalFile(fromSjis(path)).toString());
        else emit c_.page.messageAsked(QStringLiteral("ﾌｧｲﾙが存在しません   【 ") + fromSjis(path) + QStringLiteral(" 】"));
        return;
    }
    if (!IsCssOrJsPath(LowerCase(path))) return;
    // An existing CSS or JS file is converted in place and the converted text is shown. A missing
    // one gets a banner built from AppState pieces saying it was not on the server.
    if (FileExists(path)) {
        const ConvertedView v = ConvertObtainedFileInPlace(path);
        if (!v.Ok) {
            emit c_.page.messageAsked(fromSjis(v.Error));
            return;
        }
        memo->setPlainText(fromSjis(v.Text));
        return;
    }
    std::string t = st.GCssBannerHead + path + st.GCssBannerTail + "\r\n\r\n" +
                    toSjis(QStringLiteral("Ｗｅｂファイルがサイトのサーバーに存在しないため、ダウンロードできませんでした")) +
                    "\r\n" + st.GCssSeparator + "\r\n\r\n";
    memo->setPlainText(fromSjis(t));
}

void NotFoundPage::openListEditor(TListBox *list)
{
    // Any open editor is committed first. The row index is kept, not the item, and is checked
    // again at commit.
    TListBoxItem item = list->currentItem();
    if (!item) return;
    if (editor_) commitListEditor();
    editedList_ = list;
    editedRow_ = list->row(item);
    auto *ed = new QPlainTextEdit(ctx_.window);
    QFont font = ed->font();
    font.setPointSize(10);
    ed->setFont(font);
    ed->setPlainText(item->text());
    const QRect r = list->visualItemRect(item);
    const QPoint topLeft = list->viewport()->mapTo(ctx_.window, r.topLeft());
    // The editor is placed over the item's rect in window coordinates, 2 pixels higher and 4
    // pixels taller, across the viewport's full width.
    ed->setGeometry(topLeft.x(), topLeft.y() - 2, list->viewport()->width(), r.height() + 4);
    ed->show();
    ed->raise();
    ed->setFocus();
    ed->installEventFilter(this);
    // The application-wide filter lets presses anywhere reach eventFilter while editing.
    qApp->installEventFilter(this);
    editor_ = ed;
}

void NotFoundPage::commitListEditor()
{
    QPlainTextEdit *ed = editor_;
    if (!ed) return;
    // editor_ is cleared before the editor is hidden, so a FocusOut caused by hiding it finds no
    // editor and does not commit twice.
    editor_ = nullptr;
    qApp->removeEventFilter(this);
    // The row is checked again because the list may have shrunk while editing; an out-of-range row
    // discards the edit.
    if (editedList_ && editedRow_ >= 0 && editedRow_ < editedList_->count())
        editedList_->item(editedRow_)->setText(ed->toPlainText());
    // Freed once the event that committed has returned.
    ed->hide();
    ed->deleteLater();
}
