#include "download/pages/DownloadCssPage.h"
#include "state/AppState.h"
#include "download/pages/BrowserDocPage.h"
#include "download/pages/DownloadPage.h"
#include "platform/FolderPicker.h"
#include "platform/OffWindowThread.h"
#include "platform/QtSjis.h"
#include "base/FileUtils.h"
#include "net/UrlMap.h"
#include "base/StrUtils.h"
#include "net/WebFetch.h"
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include "platform/Controls.h"
#include <QWebEngineScript>

namespace {

const char *kBadUrlMsg = "URLが指定されていないか、正しくありません（ 「 http://・・」となっていません）";


} // namespace

DownloadCssPage::DownloadCssPage(DownloadPageControls c, DownloadPageContext ctx, QObject *parent)
    : QObject(parent), c_(c), ctx_(std::move(ctx))
{
    auto &dl = c_.dl;
    dl.RadioGroupCharCodeMode->setTitle(QStringLiteral(" 文字コード （ charset ）"));
    dl.RadioGroupCharCodeMode->setItems({QStringLiteral("自動"), QStringLiteral("EUC-JP"), QStringLiteral("UTF-8"),
                                         QStringLiteral("SJIS"), QStringLiteral("JIS(ISO)"), QStringLiteral("UTF-8N")});
    dl.RadioGroupRemoveCSSRoot->setTitle(QStringLiteral(" ＣＳＳﾌｧｲﾙ内の「 url(/・・\"の ” / ” 」  の処理 "));
    dl.RadioGroupRemoveCSSRoot->setItems({QStringLiteral("除去する"), QStringLiteral("何もしない"),
                                          QStringLiteral("．．／・・・"),
                                          QStringLiteral("絶対ﾊﾟｽ「 例：　d：/download/・・/・・/ 」に置換する")});
    dl.RadioGroupRemoveUrlRoot->setTitle(QStringLiteral(" HTMLの「 url(/・・\"の”/” 」  "));
    dl.RadioGroupRemoveUrlRoot->setItems({QStringLiteral("除く"), QStringLiteral("何もしない（ 残す ）")});
    dl.RadioGroupRemoveRelativeUp->setTitle(
        QStringLiteral(" Webﾌｧｲﾙをﾛｰｶﾙ・ﾌｫﾙﾀﾞｰの保存する場合の「 ．．/ 」の処理 "));
    dl.RadioGroupRemoveRelativeUp->setItems(
        {QStringLiteral("除く （ 下位のﾉｰﾄﾞへ保存 ）"), QStringLiteral("Webのﾂﾘｰ構造と同じに保存")});
    dl.btnDownloadStop->setText(QStringLiteral(" ﾀﾞｳﾝﾛｰﾄﾞ中止 "));
    dl.SplitterTopCSS->setOrientation(Qt::Horizontal);
    dl.EditPageUrl->setMinimumWidth(420);
    dl.BtnEditCSSSaveFolder->setMinimumWidth(300);

    connect(dl.btnGetPageImageCSS, &QPushButton::clicked, this, [this] { btnGetPageImageCSSClick(); });
    connect(dl.btnMainTopCSSdownload, &QPushButton::clicked, this, [this] { btnMainTopCSSdownloadClick(); });
    connect(dl.btnMainTopJSdownload, &QPushButton::clicked, this, [this] { btnMainTopJSdownloadClick(); });
    connect(dl.btnDownloadFolder, &QPushButton::clicked, this, [this] { btnDownloadFolderClick(); });
    connect(dl.btnMainTopHTMLDownload, &QPushButton::clicked, this, [this] { btnMainTopHTMLDownloadClick(); });
    connect(dl.EditPageUrl, &QLineEdit::returnPressed, this, [this] { EditPageUrlKeyDown(); });
    connect(dl.btnMainTopImageDownload, &QPushButton::clicked, this, [this] { btnMainTopImageDownloadClick(); });
    // The box's own "..." has no action: the "…" beside it chooses the folder.
    dl.BtnEditCSSSaveFolder->button()->hide();
    connect(dl.btnDownloadStop, &QPushButton::clicked, this, [this] { btnDownloadStopClick(); });
    connect(dl.btnDownloadURLPaste, &QPushButton::clicked, this, [this] { c_.page.pasteSingleFileUrl(toSjis(QGuiApplication::clipboard()->text())); });
    connect(dl.ListBoxCSSLocalFilename, &TListBox::itemClicked, this, [this] { ListBoxCSSLocalFilenameClick(); });
    dl.btnDownloadStop->installEventFilter(this);

    // The list boxes that show the engine's lists of the same name.
#define VK_BOX(n) boxes_[#n] = dl.n;
    VK_BOX(ListBoxPageCSS) VK_BOX(ListBoxPageOther) VK_BOX(ListBoxObtainedCSS) VK_BOX(ListBoxCSSLocalFilename)
    VK_BOX(ListBoxCSSDownloadedFile) VK_BOX(ListBoxMainTopDownloadList) VK_BOX(ListBoxDownloadMainBodyObtainImageFile)
    VK_BOX(ListBoxMainTopCSSUrlImage) VK_BOX(ListBoxInnerUrlCSS) VK_BOX(ListBoxBodyPageCSSImage)
    VK_BOX(ListBoxBodyImageDownloaded) VK_BOX(ListBoxWebPageCSS) VK_BOX(ListBoxGetWebFileList)
    VK_BOX(ListBoxPageControlMainBodyTab04WebFileListRightTab04CSS)
    VK_BOX(ListBoxPageControlMainBodyTab04LocalFileListRightTab04CSS) VK_BOX(ListBoxDowloadLocalFile)
    VK_BOX(ListBoxDownloadedCSSFile) VK_BOX(ListBoxZZCSSFile) VK_BOX(ListBoxAdjLocalFile)
    VK_BOX(ListBoxPageControlMainTopRightTab11WebNotFoundFile)
    VK_BOX(ListBoxMainBodyTab04GetwebFileListRightTab03CSSNotGetFileList)
    VK_BOX(ListBoxPageControlMainBodyTab09CantObtainedRightTab03CSSWebfile)
    VK_BOX(ListstBoxPageControlMainBodyTab04GetwebFileListListBoxObatained)
    VK_BOX(ListBoxPageControlMainBodyTab04GetwebFileListCSS) VK_BOX(ListBoxTriedWebFile) VK_BOX(ListBoxWebRawWinFile)
    VK_BOX(ListBoxWebMaskedWinFile) VK_BOX(ListBoxReplaceFileList) VK_BOX(ListBoxAbsExistFile)
    VK_BOX(ListBoxPageControlMainTopRightTab11WebDir) VK_BOX(ListBoxRemoveSlashCSS) VK_BOX(ListBoxAdjusttedCSS)
#undef VK_BOX

    // One wake-up of the window per batch, not per line: a run makes hundreds of changes, and
    // each queued on its own cost the run a system call and the window a turn of its loop.
    engine_.SetSink([this](ListChange &&c) {
        bool first;
        {
            const std::lock_guard<std::mutex> lock(changesMutex_);
            first = waitingChanges_.empty();
            waitingChanges_.push_back(std::move(c));
        }
        if (first) QMetaObject::invokeMethod(this, [this] { applyWaitingChanges(); }, Qt::QueuedConnection);
    }, [heard = heardLists()](const std::string &name) { return heard.count(name) > 0; });
}

// What applyChange below shows: the changes of any other list of the engine's are not made.
std::set<std::string> DownloadCssPage::heardLists() const
{
    std::set<std::string> names{"StatusbarProcessState", "LabeDLCnt", "LabelWebFile", "LabelLocalFile"};
    for (const auto &[name, box] : boxes_) names.insert(name);
    for (const SharedListInfo &l : kSharedLists) names.insert(l.name);
    // The run's working lines and its joined sheets and scripts (tens of thousands of lines, copied
    // for every change) have no reader in the window: its pages fill their own.
    names.erase("GWorkList");
    names.erase("GCssAggregateLines");
    return names;
}

void DownloadCssPage::applyWaitingChanges()
{
    // One change at a time off the queue: should applying a change turn the event loop, the
    // run's end that it may run takes the rest first, in their order.
    for (;;) {
        ListChange c;
        {
            const std::lock_guard<std::mutex> lock(changesMutex_);
            if (waitingChanges_.empty()) return;
            c = std::move(waitingChanges_.front());
            waitingChanges_.pop_front();
        }
        applyChange(c);
    }
}

DownloadCssPage::~DownloadCssPage()
{
    releasePaint();
    stopAndWait();
    run_.waitForFinished();
}

void DownloadCssPage::stopAndWait()
{
    if (!busy_) return;
    engine_.StopAndWait();
    run_.waitForFinished();
    busy_ = false;
}

bool DownloadCssPage::eventFilter(QObject *watched, QEvent *event)
{
    // The stop protocol: the stop button disabled is the request, seen by the run.
    if (watched == c_.dl.btnDownloadStop && event->type() == QEvent::EnabledChange && running())
        engine_.Stop = !c_.dl.btnDownloadStop->isEnabled();
    // The window's requests to redraw wait while the paint is held (see holdPaint).
    if (paintHeld_ && event->type() == QEvent::UpdateRequest && watched == heldWindow_) return true;
    return QObject::eventFilter(watched, event);
}

TListBox *DownloadCssPage::listBox(const std::string &name) const
{
    auto it = boxes_.find(name);
    return it == boxes_.end() ? nullptr : it->second;
}

void ApplyListChange(TListBox *Box, const ListChange &Change)
{
    switch (Change.What) {
    case ListChange::Add: Box->addItem(fromSjis(Change.Line)); break;
    case ListChange::AddTop: Box->insertItem(0, fromSjis(Change.Line)); break;
    case ListChange::Clear: Box->clear(); break;
    case ListChange::Set: {
        QStringList lines;
        lines.reserve(qsizetype(Change.Lines.size()));
        for (const std::string &l : Change.Lines) lines << fromSjis(l);
        Box->setLines(std::move(lines));
        break;
    }
    }
}

void DownloadCssPage::applyChange(ListChange &c)
{
    if (TListBox *box = listBox(c.List)) {
        ApplyListChange(box, c);
        return;
    }
    if (c.What == ListChange::Set && !c.Lines.empty()) {
        const QString t = fromSjis(c.Lines.front());
        if (c.List == "StatusbarProcessState") {
            // While a stop is pending the bar keeps saying so; the steps' own texts wait.
            if (!stopPending_) emit c_.page.processStepShown(c.Lines.front());
            return;
        }
        if (c.List == "LabeDLCnt") return c_.dl.LabeDLCnt->setText(t);
        if (c.List == "LabelWebFile") return c_.dl.LabelWebFile->setText(t);
        if (c.List == "LabelLocalFile") return c_.dl.LabelLocalFile->setText(t);
    }
    // The shared lists of the window follow the engine's.
    for (size_t i = 0; i < kSharedLists.size(); ++i) {
        if (c.List != kSharedLists[i].name) continue;
        StringList &l = state().list(static_cast<SharedList>(i));
        if (c.What == ListChange::Set) return l.assign(std::move(c.Lines));
        if (c.What != ListChange::Add) l.clear();
        if (c.What == ListChange::Add || c.What == ListChange::AddTop) l.add(c.Line);
        for (const std::string &s : c.Lines) l.add(s);
        return;
    }
}

void DownloadCssPage::setStartButtons(bool enabled)
{
    auto &dl = c_.dl;
    for (QWidget *w : {static_cast<QWidget *>(dl.btnGetPageImageCSS), static_cast<QWidget *>(dl.btnMainTopCSSdownload),
                       static_cast<QWidget *>(dl.btnMainTopJSdownload), static_cast<QWidget *>(dl.btnDownloadAll),
                       static_cast<QWidget *>(dl.btnMainTopImageDownload)})
        w->setEnabled(enabled);
}

void DownloadCssPage::readOptions()
{
    auto &dl = c_.dl;
    AppState &st = state();
    DownloadOptions &o = engine_.Opt;
    o.FromClipboard = dl.CheckBoxHTMTFromClipboard->isChecked();
    o.ClipboardHtml = st.GClipboardHtml;
    o.RemoveUrlRoot = dl.RadioGroupRemoveUrlRoot->itemIndex();
    o.LocalFilename = toSjis(dl.BtnEditLocalFilename->text());
    o.CssSaveFolder = toSjis(dl.BtnEditCSSSaveFolder->text());
    o.BaseHref = st.GBaseHref;
    o.BaseHrefFolder = st.GBaseHrefFolder;
    o.CharCodeMode = std::max(0, dl.RadioGroupCharCodeMode->itemIndex());
    o.RemoveCSSRoot = std::max(0, dl.RadioGroupRemoveCSSRoot->itemIndex());
    o.RemoveRelativeUp = std::max(0, dl.RadioGroupRemoveRelativeUp->itemIndex());
    o.CssUrlRoot = st.GCssUrlRoot;
}

void DownloadCssPage::syncPageList()
{
    // The steps work from the list as the user sees it.
    std::vector<std::string> lines;
    for (int i = 0; i < c_.dl.ListBoxPageCSS->count(); ++i) lines.push_back(toSjis(c_.dl.ListBoxPageCSS->item(i)->text()));
    if (lines != engine_.Lines("ListBoxPageCSS")) engine_.Set("ListBoxPageCSS", lines);
}

void DownloadCssPage::start(std::function<int(DownloadEngine &)> work, std::function<void(int)> done)
{
    if (running()) return;
    engine_.Stop = !c_.dl.btnDownloadStop->isEnabled();
    // The run starts before the window changes its buttons and cursor: those are drawn while
    // it runs, not before.
    busy_ = true;
    run_ = platform::OffWindowStart(this, [this, work] { return work(engine_); }, [this](int r) {
        busy_ = false;
        // The run's list changes still waiting come first, so the lists are whole here.
        applyWaitingChanges();
        for (const std::string &d : engine_.TakeCreatedFolders()) GCreatedDirList().add(d);
        if (stopPending_) {
            stopPending_ = false;
            showStopState("ﾀﾞｳﾝﾛｰﾄﾞを中止しました");
        }
        QGuiApplication::restoreOverrideCursor();
        setStartButtons(true);
        releasePaint();
        emit runFinished(r);
    });
    holdPaint();
    setStartButtons(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The caller's part after this run and no other: a connection cut only by a deferred delete
    // would outlive a run whose end quits a nested event loop, and answer the next run's first
    // look as if the whole run had ended.
    connect(this, &DownloadCssPage::runFinished, this, [done](int r) { done(r); }, Qt::SingleShotConnection);
}

void DownloadCssPage::holdPaint()
{
    // A whole redraw of the window takes longer than a short run: a run drawn at its start (its buttons,
    // the lists cleared, the page's first look) and again at its end waited on the first
    // redraw before it could end. The window is drawn once, at the end, unless the run
    // outlasts a tenth of a second: then it is drawn as the run goes.
    // The window asks itself to redraw what changed with one event, which waits here; turning
    // its updates off and on instead walked its thousands of widgets twice.
    QWidget *w = c_.dl.btnDownloadAll->window();
    if (paintHeld_ || !w->updatesEnabled()) return;
    heldWindow_ = w;
    w->installEventFilter(this);
    paintHeld_ = true;
    const unsigned generation = ++paintHoldGeneration_;
    QTimer::singleShot(100, this, [this, generation] {
        if (generation == paintHoldGeneration_) releasePaint();
    });
}

void DownloadCssPage::releasePaint()
{
    if (!paintHeld_) return;
    paintHeld_ = false;
    if (!heldWindow_) return;
    heldWindow_->removeEventFilter(this);
    // A request held back left the window waiting for its answer: this one draws all that changed.
    QCoreApplication::postEvent(heldWindow_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    heldWindow_ = nullptr;
}

std::vector<std::string> DownloadCssPage::browserImages(const std::string &Url)
{
    // Only the pane that shows this very page, loaded to the end, tells its images.
    TWebbrowser *pane = c_.dl.WebBrowserMain;
    if (!pane || pane->Busy()) return {};
    if (UrlKey(toSjis(pane->LocationURL())) != UrlKey(Url)) return {};
    return PaneImageAddresses(pane);
}

bool DownloadCssPage::CheckSaveFolderExists(const std::string &Url, const std::string &Folder, int, int Id)
{
    if (Folder.empty()) {
        emit c_.page.messageAsked(QStringLiteral("「保存」ﾌｫﾙﾀﾞｰが指定されていません"));
        return false;
    }
    if (!IsHttpUrl(Url)) {
        emit c_.page.messageAsked(QString::fromUtf8(kBadUrlMsg));
        return false;
    }
    if (FolderExists(Folder)) return true;
    emit c_.page.folderMissing(Folder, "%11", Id);
    return false;
}

void DownloadCssPage::btnHTMLPageSaveFolderClick()
{
    auto &dl = c_.dl;
    AppState &st = state();
    std::string startAt = toSjis(dl.BtnEditHTMLPageSaveFolder->text());
    if (startAt.empty()) startAt = st.GLastSaveFolder;
    std::string F = pickFolder ? pickFolder(startAt) : SelectFolder(QString::fromUtf8(kSelectFolderCaption), startAt);
    if (F.empty()) return;
    if (F.back() != '/') F += '/';
    for (TBtnEdit *box : {dl.BtnEditHTMLPageSaveFolder, dl.BtnEditCSSSaveFolder, dl.BtnEditDownloadDirectFolder,
                          dl.BtnEditTriedWebFileSaveFolder})
        box->setText(fromSjis(F));
    st.GLastSaveFolder = F;
    // Written at the event loop's next turn, so a run the choice starts does not wait on the
    // disk; a question the run asks first turns the loop too.
    QTimer::singleShot(0, this, [this] { emit c_.page.settingsSaveAsked(); });
    if (onFolderChosen) onFolderChosen();
}

void DownloadCssPage::btnDownloadStopClick()
{
    c_.dl.btnDownloadStop->setEnabled(false);
    emit c_.page.browsersStopAsked();
    releasePaint(); // the stop is seen at once
    if (running() && !stopPending_) {
        stopPending_ = true;
        showStopState("ﾀﾞｳﾝﾛｰﾄﾞ中止を待っています（実行中の処理が終わるまで）");
    }
}

void DownloadCssPage::showStopState(const std::string &State)
{
    ctx_.StatusBar1->setPanelText(5, QStringLiteral(" [ ") + QString::fromUtf8(State.c_str()) + QStringLiteral(" ]"));
}

void DownloadCssPage::btnDownloadFolderClick()
{
    // Only this tab's box: no other box, no settings and no run follow the choice.
    TBtnEdit *box = c_.dl.BtnEditCSSSaveFolder;
    const std::string startAt = toSjis(box->text());
    std::string F = pickFolder ? pickFolder(startAt) : SelectFolder(QString::fromUtf8(kSelectFolderCaption), startAt);
    if (F.empty()) return;
    if (F.back() != '/') F += '/';
    box->setText(fromSjis(F));
}

void DownloadCssPage::btnMainTopHTMLDownloadClick()
{
    c_.dl.EditPageUrl->setText(QGuiApplication::clipboard()->text());
}

void DownloadCssPage::EditPageUrlKeyDown()
{
    const std::string url = toSjis(c_.dl.EditPageUrl->text());
    if (!url.empty()) c_.dl.EditCSSDomain->setText(fromSjis(ExtractUrlRoot(url)));
}

void DownloadCssPage::btnMainTopImageDownloadClick()
{
    auto &dl = c_.dl;
    if (running()) return;
    if (dl.ListBoxPageCSS->count() == 0) {
        emit c_.page.messageAsked(QStringLiteral("4) HTMLﾌｧｲﾙを生成できません"));
        return;
    }
    if (dl.ListBoxBodyPageCSSImage->count() == 0) {
        emit c_.page.messageAsked(QStringLiteral("ImageListBoxが「 空 」です"));
        return;
    }
    const std::string Url = toSjis(dl.EditPageUrl->text());
    const std::string Folder = toSjis(dl.BtnEditCSSSaveFolder->text());
    if (!CheckSaveFolderExists(Url, Folder, 104, 104)) {
        emit c_.page.messageAsked(QStringLiteral("ﾍﾟｰｼﾞUrlが「 空 」です"));
        return;
    }
    readOptions();
    // The step works from the image list as the user sees it.
    std::vector<std::string> images;
    for (int i = 0; i < dl.ListBoxBodyPageCSSImage->count(); ++i) images.push_back(toSjis(dl.ListBoxBodyPageCSSImage->item(i)->text()));
    if (images != engine_.Lines("ListBoxBodyPageCSSImage")) engine_.Set("ListBoxBodyPageCSSImage", images);
    engine_.Opt.BrowserImages = browserImages(Url);
    const std::string webDir = ReplaceAll(toSjis(dl.EditBaseWebDir->text()), "/", "\\");
    start([Url, Folder, webDir](DownloadEngine &e) { return e.MainTopImagedownload(Url, Folder, webDir); },
          [this](int) {
              auto &dl = c_.dl;
              dl.LabeDLCnt->setText(QString::number(engine_.ImageCount));
              dl.LabelWebFile->setText(fromSjis(engine_.LastWebFile));
              dl.LabelLocalFile->setText(fromSjis(engine_.LastLocalFile));
          });
}

void DownloadCssPage::btnGetPageImageCSSClick()
{
    auto &dl = c_.dl;
    const std::string Url = toSjis(dl.EditPageUrl->text());
    if (!IsHttpUrl(Url)) {
        emit c_.page.messageAsked(QString::fromUtf8(kBadUrlMsg));
        return;
    }
    if (dl.BtnEditCSSSaveFolder->text().isEmpty()) btnHTMLPageSaveFolderClick();
    const int p = HostEndSlashPos(Url);
    if (p == 0) {
        dl.EditCSSDomain->setText(fromSjis(Url));
        return;
    }
    dl.EditCSSDomain->setText(fromSjis(Url.substr(0, p - 1)));
    if (!dl.btnDownloadStop->isEnabled()) {
        dl.btnDownloadStop->setEnabled(true);
        return;
    }
    readOptions();
    engine_.Opt.BrowserImages = browserImages(Url);
    start([Url](DownloadEngine &e) {
        e.BeginRun();
        return e.MainTopGetPageImageCSS(Url, 0);
    },
          [this](int r) {
              auto &dl = c_.dl;
              AppState &st = state();
              dl.LabelTopCSSInfo->setText(fromSjis(engine_.InfoLabel));
              if (engine_.Opt.FromClipboard && !engine_.ClipboardHtml.empty()) st.GClipboardHtml = engine_.ClipboardHtml;
              if (r < 0) {
                  dl.btnDownloadAll->setEnabled(true);
                  return;
              }
              if (!engine_.DeclaredCharset.empty()) st.GDeclaredCharsetName = engine_.DeclaredCharset;
              ctx_.StatusBar1->setPanelText(0, QStringLiteral(" 【 ") + fromSjis(st.GDeclaredCharsetName) + QStringLiteral(" 】"));
              dl.MemoDownloadHTMLText->setPlainText(fromSjis(engine_.WorkingText));
              dl.RichEditDownload->setText(engine_.WorkingText);
              dl.MemoTopCSSText->setPlainText(fromSjis(engine_.AggregatedText));
              dl.LabelReallCnt->setText(QString::number(dl.ListBoxBodyPageCSSImage->count()));
          });
}

void DownloadCssPage::btnMainTopCSSdownloadClick()
{
    auto &dl = c_.dl;
    if (dl.ListBoxPageCSS->count() == 0) {
        emit c_.page.messageAsked(QStringLiteral("3) HTMLﾌｧｲﾙを生成できません"));
        return;
    }
    const std::string Url = toSjis(dl.EditPageUrl->text());
    const std::string Folder = toSjis(dl.BtnEditCSSSaveFolder->text());
    if (!CheckSaveFolderExists(Url, Folder, 103, 103)) {
        emit c_.page.messageAsked(QStringLiteral("ﾍﾟｰｼﾞUrlが「 空 」です"));
        return;
    }
    readOptions();
    syncPageList();
    const std::string base = toSjis(dl.EditBaseWebDir->text());
    start([Url, Folder, base](DownloadEngine &e) { return e.MainTopCSSdownload(Url, Folder, base, 0); },
          [this](int) {
              auto &dl = c_.dl;
              dl.ListBoxDownloadCSSLocalFile->clear();
              for (const std::string &l : engine_.Lines("GDownloadedCssFiles"))
                  dl.ListBoxDownloadCSSLocalFile->addItem(fromSjis(l));
          });
}

void DownloadCssPage::btnMainTopJSdownloadClick()
{
    auto &dl = c_.dl;
    if (dl.ListBoxPageCSS->count() == 0) {
        emit c_.page.messageAsked(QStringLiteral("2) HTMLﾌｧｲﾙを生成できません"));
        return;
    }
    const std::string Url = toSjis(dl.EditPageUrl->text());
    const std::string Folder = toSjis(dl.BtnEditCSSSaveFolder->text());
    if (!CheckSaveFolderExists(Url, Folder, 102, 102)) {
        emit c_.page.messageAsked(QStringLiteral("ﾍﾟｰｼﾞUrlが「 空 」です"));
        return;
    }
    readOptions();
    syncPageList();
    start([Url, Folder](DownloadEngine &e) { return e.MainTopJSdownload(Url, Folder, 0); },
          [this](int) {
              auto &dl = c_.dl;
              dl.ListBoxDownloadCSSLocalFile->clear();
              for (const std::string &l : engine_.Lines("GDownloadedCssFiles"))
                  dl.ListBoxDownloadCSSLocalFile->addItem(fromSjis(l));
          });
}

void DownloadCssPage::ListBoxCSSLocalFilenameClick()
{
    const std::string line = ListBoxSelected(c_.dl.ListBoxCSSLocalFilename);
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) return;
    const QString after = fromSjis(line.substr(tab + 1));
    c_.dl.ComboBoxURLDirect->setEditText(after);
    QGuiApplication::clipboard()->setText(after);
}
