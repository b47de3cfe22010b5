// Opening pages on the WebGUI page: a web page by its URL (with its frames), a local file,
// the hidden editor that the indentation run reads, and the URL and local-file rows' buttons.
#include "webgui/WebGuiPage.h"
#include "platform/OffWindowThread.h"
#include "platform/PageScript.h"
#include "encoding/DamagedBytes.h"

#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/BrowserWaits.h"
#include "platform/Controls.h"
#include "platform/QtSjis.h"
#include "platform/RichEditTools.h"
#include "platform/TWebbrowser.h"
#include "state/AppState.h"
#include "base/FileUtils.h"
#include "html/HtmlNormalize.h"
#include "html/HtmlRewrite.h"
#include "html/PageSections.h"
#include "encoding/JCode.h"
#include "base/StrUtils.h"
#include "base/StringList.h"
#include "encoding/TextConverter.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include "html/reindent/HtmlReindent.h"
#include "webgui/WebGuiEditorIo.h"
#include "webgui/WebGuiListsPage.h"
#include "webgui/WebGuiPageInternal.h"
#include "webgui/WebGuiText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QClipboard>
#include <QMessageBox>
#include <QTabWidget>
#include <QScopeGuard>
#include <QTimer>

#include <sys/stat.h>

using namespace webgui_page;

namespace {
// The hidden editor's load waits this long after the editor's own operation has ended.
constexpr int kHiddenSettleMs = 300;

// Converts a fetched page by the charset choice for the editor, given the page's own reading
// (PageTextToSjis). The source panes' column differs in item 3 alone: the own reading.
std::string convertForEditor(const std::string &raw, const std::string &own, int item)
{
    switch (item) {
    case 1: return EucToSjisMarked(raw);
    case 2:
    case 4:
        try {
            return Utf8ToAnsi(raw);
        } catch (...) {
            return raw;
        }
    case 3: return raw;
    default: return own;
    }
}
}  // namespace

// What the URL row's open makes of the fetched page for the editor, and, when asked, for the
// source panes: each a text the next step keeps.
struct WebGuiPage::UrlReadings {
    std::string memoOrg, editorText, memoSource, importsCharset;
    QString original, htmlAttributes, bodyAttributes;
    std::optional<QString> document;  // the page as this program reads it, for the editor
    UrlPaneTexts panes;
};

void WebGuiPage::btnGUIEditorURLNavigateClick()
{
    // While a page is fetched the button is its stop.
    if (opening_) {
        stopOpen();
        return;
    }
    AppState &s = st();
    // Every tab but one goes, each changed one only after the user agrees; a "no" leaves
    // every pane as it was.
    if (!closeAllTabs()) return;
    GUIEditorClearAll();
    GUIAllClear();
    const std::string url = Trim(urlToSjis(c_.ComboBoxGUIEditorURL->currentText()));
    if (url.empty()) return;
    if (!IsHttpUrl(url)) {
        tell(QStringLiteral("URLが指定されていないか、正しくありません（ 「 http://・・」となっていません）"));
        return;
    }
    c_.BtnEditDownloadLocalFile->setText(QString());
    s.GGUIRawHtml.clear();
    emit listsResetAsked();
    GAltBodySourceShown = false;
    GHtmlSrcTabBuilt = false;
    GIndentSourcePrepared = false;

    UrlPaneTexts panes;
    const int opened = openUrl(url, &panes);
    if (closing_) return;
    if (opened == -1) {
        c_.PageControlWebGUITop->setCurrentWidget(c_.PageControlWebGUITopTab07Frame);
        setPanelHeight(600);
        emit framesetOpened(url);
        return;
    }
    // Nothing came (a failure, a stop, a page too large): nothing is shown as the page.
    if (!fetchOk_) return;
    c_.PageControlGUIRightTab03OrgHTMLSrcRight->setCurrentWidget(c_.PageControlGUIRightTab03OrgHTMLSrcRightTab01Org);
    // The panes of " 元HTML " take their text and colours when they are shown, as on a local
    // open. Every text below was read during the editor's load, off the window's thread, each
    // holder's own copy made there: a large page's copy alone held the window noticeably.
    c_.RichEditPageControlGUIRightOrgEntireSrc->setTextWhenShown(std::move(panes.org));
    GLocalPageSource = std::move(panes.localSource);
    s.GPageSource = std::move(panes.pageSource);
    showWholeSource(panes.text, c_.CheckBoxPageControlGUIRightTopEitireSrc->isChecked());
    s.GGUIRawHtml = std::move(panes.text);
    GGUIBaseHref = std::move(panes.baseHref);
    if (ctx_.StatusBar1)
        ctx_.StatusBar1->setPanelText(1, GGUIBaseHref.empty() ? QString() : q(sj(" base【 ") + GGUIBaseHref + sj(" 】")));
    TProfDHTMLEdit2 *ed = s.GActiveEditor;
    // A page the editor did not load whole (its message is given) is read no further: each
    // read of a page whose engine does not answer waits out its own bound.
    const bool loaded = ed && ed->pageLoad() == TProfDHTMLEdit2::PageLoad::Whole;
    c_.RichEditPageControlGUIRightAltEntireSrc->setTextWhenShown(std::move(panes.body));
    if (c_.CheckBoxPageControlGUIRightTopOrgEitireSrc->isChecked()) {
        ColorHTMLRichEditWhenShown(c_.RichEditPageControlGUIRightOrgEntireSrc);
        ColorHTMLRichEditWhenShown(c_.RichEditPageControlGUIRightAltEntireSrc);
    }
    // The first click after an open shows the editor's body there.
    GAltBodySourceShown = false;
    GUIScreen(url);
    {
        StringList links;
        if (loaded) ed->GetLinkList(&links);
        // The viewer opens what it is given: each link as the address it names from this page,
        // resolved off the window's thread when the page has many.
        const QString base = loaded ? EditorBaseHref(ed) : QString();
        qsizetype size = 0;
        for (int i = 0; i < links.count(); ++i) size += qsizetype(links[i].size());
        const QStringList items = platform::OffWindowThread(size, [&] {
            QStringList out;
            out.reserve(links.count());
            for (int i = 0; i < links.count(); ++i) out << EntryAddress(q(links[i]), q(url), base).toString();
            return out;
        });
        emit linksListed(items);
    }
    c_.LabelGUICSS->setText(q(sj("【 ") + s.GGUIFile + sj(" 】")));
    if (loaded) ed->SetBrowseMode(true);
    c_.PageControlGUIRight->setCurrentWidget(c_.PageControlGUIRightTab02AllHTMLSrc);
}

namespace {
// Esc anywhere in the program stops the open that runs.
class StopOnEscape : public QObject {
public:
    explicit StopOnEscape(std::shared_ptr<std::atomic<bool>> stop) : stop_(std::move(stop)) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
            stop_->store(true);
            return true;
        }
        return false;
    }

private:
    std::shared_ptr<std::atomic<bool>> stop_;
};

// What the status bar says while an open waits: what runs, how long it may still take and how
// to stop it.
std::string waitNote(const std::string &what, qint64 leftMs)
{
    return what + sj("  （あと最長 ") + std::to_string(std::max<qint64>(0, (leftMs + 999) / 1000)) +
           sj(" 秒）「中止」または Esc で止めます");
}
}  // namespace

// While an open waits on the server or the engine, the open button is its stop, Esc too, and
// the status bar says every 200 ms what runs, how long the open may still take and how to stop it.
class WebGuiPage::OpenWait {
public:
    OpenWait(WebGuiPage &page, std::function<std::string()> what, std::function<void()> onStop = {})
        : page_(page), what_(std::move(what)), onStop_(std::move(onStop)), escape_(page.openStop_)
    {
        page_.opening_ = true;
        caption_ = page_.c_.btnGUIEditorURLNavigate->text();
        page_.c_.btnGUIEditorURLNavigate->setText(QStringLiteral("中止"));
        show();
        tick_.setInterval(200);
        QObject::connect(&tick_, &QTimer::timeout, &page_, [this] { show(); });
        tick_.start();
        qApp->installEventFilter(&escape_);
    }
    ~OpenWait()
    {
        qApp->removeEventFilter(&escape_);
        tick_.stop();
        page_.c_.btnGUIEditorURLNavigate->setText(caption_);
        page_.c_.StatusBar->clearMessage();
        page_.opening_ = false;
        page_.subTabWhenPageCame();
    }
    OpenWait(const OpenWait &) = delete;
    OpenWait &operator=(const OpenWait &) = delete;

private:
    void show()
    {
        if (onStop_ && page_.openStop_->load()) onStop_();
        // Across the whole status bar: a panel is too narrow for it on a small screen.
        page_.c_.StatusBar->showMessage(q(waitNote(what_(), page_.openDeadline_ - page_.openClock_.elapsed())));
    }
    WebGuiPage &page_;
    std::function<std::string()> what_;
    std::function<void()> onStop_;
    StopOnEscape escape_;
    QTimer tick_;
    QString caption_;
};

WebGuiPage::~WebGuiPage()
{
    openStop_->store(true);
    openAbandoned_->store(true);
}

void WebGuiPage::stopOpen()
{
    if (opening_) openStop_->store(true);
}

void WebGuiPage::abandonOpen()
{
    closing_ = true;
    openStop_->store(true);
    openAbandoned_->store(true);
    // The editor's load is waited for in a loop of its own, which the window's end leaves.
    if (opening_ && st().GActiveEditor) st().GActiveEditor->StopLoad();
}

HttpResponse WebGuiPage::fetchPage(const std::string &Url)
{
    // The window goes on answering (repaints, timers, the user's clicks) while a thread waits
    // on the server; the stop ends the fetch within its cancel bound.
    const std::shared_ptr<std::atomic<bool>> stop = openStop_;
    auto received = std::make_shared<std::atomic<std::size_t>>(0);
    const OpenWait wait(*this, [received] { return sj(" 取得中 ・・・ ") + std::to_string(received->load() >> 10) + sj(" KB"); });
    // Should the program quit meanwhile, the fetch is stopped and waited for.
    return platform::OffWindowWait(
        platform::Input::Taken, [Url, stop, received] { return HttpFetchUntil(Url, stop.get(), HttpUse::Page, received.get()); },
        stop.get());
}

int WebGuiPage::OpenURL(const std::string &Url, int, int, int) { return openUrl(Url, nullptr); }

int WebGuiPage::openUrl(const std::string &Url, UrlPaneTexts *Panes)
{
    AppState &s = st();
    if (!IsHttpUrl(Url)) {
        OpenFile(Url);
        s.GGUIFile = Url;
        s.GGUIDocName = Url;
        return 0;
    }
    if (opening_) return 0;
    ++pageGeneration_;
    s.GIndentSourceReady = false;
    // The charset panel names the page the editor holds: nothing until this one is there, so a
    // failed or stopped open leaves no stale text (the panes' widths are written there too).
    setStatus(0, std::string());
    // The open's bound, said from its start: the fetch's own and the editor's wait and load.
    openStop_->store(false);
    closing_ = TWebbrowser::terminating();  // an open asked for is the window in use, unless it has closed
    openAbandoned_ = std::make_shared<std::atomic<bool>>(closing_);
    openClock_.start();
    TProfDHTMLEdit2 *const editor = s.GActiveEditor;
    openDeadline_ = GetHttpTimeouts().TotalMs + (editor ? kBrowserWaitMs + editor->LoadBoundMs() : 0);
    // The page's text is fetched once per open; the panes and the editor's stored source share
    // it. The tab and its editor are taken once it is there: the user may switch meanwhile.
    HttpResponse r = fetchPage(Url);
    fetched_ = r.Ok ? std::move(r.Body) : std::string();
    fetchOk_ = r.Ok;
    if (!r.Ok && (r.TooLarge || openStop_->load())) {
        // Nothing of the page is opened: a part of it would pass for the whole.
        setStatus(2, r.TooLarge ? sj("大きすぎるため取得を止めました") : sj("中止しました"));
        if (r.TooLarge)
            tell(QStringLiteral("ﾍﾟｰｼﾞが大きすぎるため取得を止めました（上限 %1 MB）【 %2 】")
                     .arg(qulonglong(GetHttpLimits().PageBytes >> 20))
                     .arg(q(Url)));
        return 0;
    }
    namePageInLabels(q(Url));
    QTabWidget *tabs = c_.PageControlGUILeft;
    if (tabs->count() == 0) newTab();
    QWidget *tab = tabs->currentWidget();
    if (tabs->tabText(tabs->currentIndex()).isEmpty()) tabs->setTabText(tabs->currentIndex(), QStringLiteral("新規"));
    TProfDHTMLEdit2 *ed = s.GActiveEditor;
    // What is left of the open's bound is the editor's (a fetch that ended early leaves more).
    openDeadline_ = std::min(openDeadline_, openClock_.elapsed() + (ed ? kBrowserWaitMs + ed->LoadBoundMs() : 0));
    bool stopped = false;
    // The editor loads the page once it has settled (a tab that holds a page may still be busy).
    if (ed && r.Ok) {
        const OpenWait wait(*this, [] { return sj(" ｴﾃﾞｨﾀの準備中 ・・・"); }, [&] { stopped = true; });
        QElapsedTimer waited;
        waited.start();
        while (!stopped && !closing_ && ed->IsBusy() && waited.elapsed() < kBrowserWaitMs) WaitEditorReady(ed, 200, platform::Input::Taken);
    }
    if (closing_) return 0;
    const bool frames = r.Ok && platform::OffWindowThread(qsizetype(fetched_.size()), [this] {
        return LowerCase(fetched_).find("<frame") != std::string::npos;
    });
    if (frames) {
        c_.ListBoxFrameURL->clear();
        c_.RichEditFrame->clear();
        if (ctx_.WebBrowserDownload) {
            ctx_.WebBrowserDownload->Navigate(q(Url));
            WaitWhileBrowserBusy(ctx_.WebBrowserDownload, kBrowserWaitMs);
        }
        GetFrameset();
        c_.PageControlWebGUITop->setCurrentWidget(c_.PageControlWebGUITopTab07Frame);
        GUIScreen(std::string());
        return -1;
    }
    if (!r.Ok) {
        // The editor does not fetch the address again: it would wait out the same failure, and
        // its own page of the engine's error would pass for the page.
        setStatus(2, sj("取得できませんでした"));
        tell(QStringLiteral("ﾍﾟｰｼﾞを取得できませんでした【 %1 】\r\n%2").arg(q(Url), q(FetchFailureText(r.Status, r.Error))));
        s.GGUIFile = Url;
        return 0;
    }
    // The page's readings are made beside the editor's load, off the window's thread; the
    // charset choice is the one the open began with.
    const int charChoice = c_.RadioGroupGULocalFileICharCode->itemIndex();
    platform::OffWindowTask<UrlReadings> reading(
        qsizetype(fetched_.size()), [&raw = fetched_, contentType = r.ContentType, charChoice, panes = Panes != nullptr,
                                     gone = openAbandoned_] {
            UrlReadings x;
            // The page's own reading serves the editor's stored text, " 元HTML " and, by the
            // choice, both columns: made once.
            std::string own = PageTextToSjis(raw);
            if (gone->load()) return x;
            x.document = FetchedPageDocument(raw, own);
            x.editorText = convertForEditor(raw, own, charChoice);
            x.original = fromSjis(x.editorText);
            x.htmlAttributes = fromSjis(HtmlAttributesText(x.editorText));
            x.bodyAttributes = fromSjis(BodyAttributesText(x.editorText));
            x.importsCharset = ImportsCharsetOf(raw, contentType);
            if (gone->load()) return x;
            x.memoSource = x.editorText;
            if (panes) {
                UrlPaneTexts &p = x.panes;
                p.org = NormalizeLineBreaks(raw);
                if (gone->load()) return x;
                p.text = NormalizeHtmlSource(charChoice == 3 ? own : x.editorText);
                if (gone->load()) return x;
                p.localSource = p.text;
                p.pageSource = p.text;
                p.body = BodyOfPage(p.text);
                p.baseHref = GetBaseHref(p.text);
            }
            x.memoOrg = NormalizeLineBreaks(std::move(own));
            return x;
        });
    std::optional<UrlReadings> readings;
    const auto readingsDone = [&]() -> UrlReadings & {
        if (!readings) readings.emplace(reading.get());
        return *readings;
    };
    if (stopped) {
        setStatus(2, sj("中止しました"));
        s.GGUIFile = Url;
        if (Panes) *Panes = std::move(readingsDone().panes);
        return 0;
    }
    std::string loadNote;  // stays in the status bar after the open
    if (ed && ed->DocumentReady()) {
        {
            int percent = 0;
            const QMetaObject::Connection progress =
                connect(ed, &TProfDHTMLEdit2::LoadProgress, this, [&percent](int p) { percent = p; });
            const OpenWait wait(*this, [&percent] { return sj(" ｴﾃﾞｨﾀに読み込み中 ") + std::to_string(percent) + sj("% ・・・"); },
                                [ed, &stopped] {
                                    stopped = true;
                                    ed->StopLoad();
                                });
            ed->LoadURL(q(Url));
            disconnect(progress);
        }
        if (closing_) return 0;
        UrlReadings &read = readingsDone();
        if (closing_) return 0;
        if (!stopped) ReadFetchedPageAsTheProgramReads(ed, read.document);
        if (stopped) {
            loadNote = sj("中止しました");
        } else if (ed->pageLoad() != TProfDHTMLEdit2::PageLoad::Whole) {
            loadNote = sj("読み込めませんでした（保存できません） 【 ") + Url + sj(" 】");
            tell(QStringLiteral("ﾍﾟｰｼﾞを最後まで読み込めませんでした（時間切れ、または読み込みの失敗）。"
                                "このﾍﾟｰｼﾞは保存できません\r\n【 %1 】").arg(q(Url)));
        }
        GIndentSource.clear();
        GIndentSourcePrepared = false;
        MemoHTMLOrg = std::move(read.memoOrg);
        ed->SetOriginalSource(read.original);
        ed->SetImportsCharset(QString::fromStdString(read.importsCharset));
        c_.MemoHTMLSrc->setTextWhenShown(std::move(read.memoSource));
        s.GPageSource = std::move(read.editorText);
        ed->SetHtmlAttributes(read.htmlAttributes);
        ed->SetBodyAttributes(read.bodyAttributes);
        ed->SetBaseURL(q(Url));
        // A document the editor did not load whole is not read: its engine may not answer (a
        // deep page keeps it busy for minutes) and each read would wait out its own bound.
        const bool whole = !stopped && ed->pageLoad() == TProfDHTMLEdit2::PageLoad::Whole;
        if (whole) c_.Memohead->setText(EditorSourceSjis(ed, EditorPart::Head));
        if (whole && ed->HasIFrame()) {
            StringList frames;
            ed->GetIFrameList(frames);
            c_.ListBoxLinkList->clear();
            for (int i = 0; i < frames.count(); ++i) c_.ListBoxLinkList->addItem(q(frames[i]));
        }
        ed->SetDirty(false);
    }
    // Taken also when nobody reads it: a task left to its end would be waited for without the
    // window's events.
    UrlReadings &read = readingsDone();
    if (Panes) *Panes = std::move(read.panes);
    s.GGUIFile = Url;
    emit captionAsked(Url);
    StatusbarHomeURL();
    GUIApptitle();
    if (!loadNote.empty()) setStatus(2, loadNote);
    const int index = tabs->indexOf(tab);
    if (index >= 0) {
        tabs->setTabText(index, QString::number(index) + QLatin1Char('[') + q(UrlShortName(Url)) + QLatin1Char(']'));
        tabs->setTabToolTip(index, q(Url));
        markTab(tab, false);
    }
    // A page the editor could not load (or the user stopped) is not loaded again by the hidden
    // editor: that would wait out the same bound once more, past the one the open stated.
    if (c_.CheckBoxGUIIndent->isChecked() && ed && ed->pageLoad() == TProfDHTMLEdit2::PageLoad::Whole) {
        if (ctx_.TimerGUIIndent) ctx_.TimerGUIIndent->start();
        if (s.GCurrentEditor) s.GCurrentEditor->NewDocument();
        c_.PageControlGUIRightTab03OrgHTMLSrcRight->setCurrentWidget(
            c_.PageControlGUIRightTab03OrgHTMLSrcRightTab06CurrentEditor);
    }
    return 0;
}

void WebGuiPage::GetFrameset()
{
    TWebbrowser *b = ctx_.WebBrowserDownload;
    c_.RichEditFrame->clear();
    if (!b || !b->hasDocument()) return;
    // A frame of another site cannot be read: it is listed by the src its frameset gives.
    std::vector<std::string> sources;
    const std::string own = b->markupSjis().value_or(std::string());
    ListFrameSources(urlToSjis(b->LocationURL()), own.empty() ? fetched_ : own, sources);
    const QString script = platform::PageScript(QStringLiteral(":/webgui/scripts/WebGuiFrames.js"));
    const QVariant v = b->evalSync(script, 5000, 1 /* ApplicationWorld */);
    std::string text;
    std::size_t topIndex = 0;
    const std::string sep = "<-- ********************************* -->";
    for (const QVariant &item : v.toList()) {
        const QVariantMap m = item.toMap();
        const bool top = m.value(QStringLiteral("top")).toBool();
        std::string url = toSjis(m.value(QStringLiteral("url")).toString());
        if (top) {
            if (url.empty() && topIndex < sources.size()) url = sources[topIndex];
            ++topIndex;
        }
        if (m.value(QStringLiteral("ok")).toBool())
            text += "\r\n\r\n" + sep + "\r\n\r\n" + HtmlToSjis(m.value(QStringLiteral("body")).toString());
        if (top && !url.empty()) c_.ListBoxFrameURL->addItem(q(url));
    }
    if (text.find('\r') == std::string::npos) text = ReplaceAll(text, "\n", "\r\n");
    c_.RichEditFrame->setText(NormalizeLineBreaks(text));
}

// --- local files ----------------------------------------------------------------------------

void WebGuiPage::btnGUIEditorURLOpenClick()
{
    // The page shown stays until a file is chosen and accepted.
    MenuFileOpenClick(true);
}

void WebGuiPage::MenuFileOpenClick() { MenuFileOpenClick(false); }

void WebGuiPage::MenuFileOpenClick(bool closeCurrent)
{
    std::string folder;
    if (!st().GGUILastFile.empty())
        folder = folderPart(st().GGUILastFile);
    else if (FolderExists(folderPart(pathToSjis(c_.BtnEditDownloadLocalFile->text().trimmed()))))
        folder = folderPart(pathToSjis(c_.BtnEditDownloadLocalFile->text().trimmed()));
    const std::string name = dialogs.openHtml(c_.PageControlGUILeft, folder);
    if (name.empty()) return;
    openLocal(name, closeCurrent);
}

void WebGuiPage::btnOpenFileDirectClick()
{
    const std::string name = pathToSjis(c_.BtnEditDownloadLocalFile->text().trimmed());
    if (!FileExists(name)) {
        tell(q(st().GMsgPathNotFound) + QStringLiteral("\r\n【 %1 】").arg(qp(name)));
        return;
    }
    st().GGUILastFile = name;
    openLocal(name, true);
}

void WebGuiPage::sbGUILocalIEOpenClick()
{
    const std::string name = pathToSjis(c_.BtnEditDownloadLocalFile->text().trimmed());
    if (FileExists(name)) OpenUrlInBrowser(name);
}

int WebGuiPage::GUIFileOpenCommon(const std::string &FileName, int)
{
    openLocal(FileName, false);
    return 0;
}

bool WebGuiPage::acceptLocalFile(const std::string &FileName, std::string &Text)
{
    if (!FileExists(FileName)) {
        tell(q(st().GMsgPathNotFound) + QStringLiteral("\r\n【 %1 】").arg(qp(FileName)));
        return false;
    }
    // A large page is read and looked over off the window's thread.
    struct Read {
        std::string text;
        bool ok = true;
        int kind = 0;
    };
    struct stat st {};
    const qsizetype size = ::stat(ToSystemPath(FileName).c_str(), &st) == 0 ? qsizetype(st.st_size) : 0;
    Read r = platform::OffWindowThread(size, [&] {
        Read x;
        x.text = LoadTextFile(FileName, &x.ok);
        if (x.ok) x.kind = CheckFramesetText(x.text);
        return x;
    });
    // The window closed during the read: no question is asked of a window that has gone.
    if (TWebbrowser::terminating()) return false;
    Text = std::move(r.text);
    if (!r.ok) {
        tell(QStringLiteral("ﾌｧｲﾙを読めませんでした【 %1 】").arg(qp(FileName)));
        return false;
    }
    const int kind = r.kind;
    if (kind == -1) {
        tell(QStringLiteral("「FRAMSET」があります"));
        return false;
    }
    if (kind == -2) {
        const int a = dialogs.ask(c_.PageControlGUILeft, QStringLiteral("「IFRAME」があります、読み込みますか？"), true);
        if (a != QMessageBox::Yes) return false;
        // Disabled in memory only: the user's file stays as it is.
        Text = DisableIframes(Text);
    }
    return true;
}

// A refused file (missing, a frameset, inline frames declined) leaves the page that is shown,
// its tab and its panes as they were.
bool WebGuiPage::openLocal(const std::string &FileName, bool closeCurrent)
{
    std::string text;
    if (!acceptLocalFile(FileName, text)) return false;
    if (closeCurrent && !CloseTab(0)) return false;
    st().GGUIBackupFile.clear();
    btnbtnGUITDClearClick();
    OpenFileText(FileName, std::move(text));
    // The window closed during the open: nothing more of it runs.
    if (closing_) return false;
    c_.PageControlGUIRight->setCurrentWidget(c_.PageControlGUIRightTab02AllHTMLSrc);
    emit localPageOpened(FileName);
    return true;
}

int WebGuiPage::OpenFile(const std::string &FileName, int, int, int)
{
    // A large page is read off the window's thread, as the open buttons read it.
    struct stat st {};
    const qsizetype size = ::stat(ToSystemPath(FileName).c_str(), &st) == 0 ? qsizetype(st.st_size) : 0;
    return OpenFileText(FileName, platform::OffWindowThread(size, [&] { return LoadTextFile(FileName); }));
}

int WebGuiPage::OpenFileText(const std::string &FileName, std::string Text)
{
    AppState &s = st();
    closing_ = TWebbrowser::terminating();  // an open asked for is the window in use, unless it has closed
    // A caller that read the file while the window's events ran (a large page) may come here after
    // the window closed: nothing of the open runs then, no pane is cleared and no file written.
    if (closing_) return 0;
    // Every caller (the open buttons, the batch viewer, the not-obtained page, a local
    // address in the URL row) replaces the whole page: no pane or sub-tab keeps the last one.
    GUIEditorClearAll();
    GUIAllClear();
    // The charset panel names the page the editor holds: nothing of an earlier page (nor the
    // panes' widths written there) while this one comes.
    setStatus(0, std::string());
    ++pageComing_;
    const auto came = qScopeGuard([this] {
        --pageComing_;
        subTabWhenPageCame();
    });
    GAltBodySourceShown = false;
    QTabWidget *tabs = c_.PageControlGUILeft;
    if (tabs->count() == 0 || !isFreshTab(tabs->currentWidget())) {
        QWidget *sheet = newTab();
        const QSignalBlocker block(tabs);
        tabs->setCurrentWidget(sheet);
        GAltBodySourceShown = false;
        GHtmlSrcTabBuilt = false;
        GIndentSourcePrepared = false;
    }
    QWidget *tab = tabs->currentWidget();

    if (c_.RadioGroupRemoveIndentComment->itemIndex() == 1) {
        // The earlier run's joiners are taken out of the file itself, after a backup.
        const std::string cleaned = RemoveIndentCommentText(Text);
        if (cleaned != Text) {
            const BackupSaveResult r = SavePageOverFile(FileName, cleaned);
            if (r.Save.ok()) {
                Text = cleaned;
                s.GGUIBackupFile = r.BackupPath;
            } else {
                tell(q(SaveStatusText(r)));
            }
        }
    }
    // A new page: the hidden editor must load it before a run may read it.
    ++pageGeneration_;
    s.GIndentSourceReady = false;
    // Nothing of the page before; the text itself is handed over once the readings made from
    // it are done (a copy of a large page's bytes held the window).
    GLocalPageSource = std::string();
    GIndentSourcePrepared = false;
    // The page as this program reads it serves the stored source and the " 元HTML " pane; made
    // once, off the window's thread (on a large page it held the window noticeably) while the
    // engine loads the page.
    const int charChoice = c_.RadioGroupGULocalFileICharCode->itemIndex();
    struct Readings {
        std::string page, source;
    };
    platform::OffWindowTask<Readings> pageReadings(qsizetype(Text.size()), [&Text, charChoice] {
        Readings r;
        r.page = PageTextToSjis(Text);
        std::string w;
        switch (charChoice) {
        case 1: w = EucToSjisMarked(Text); break;
        case 2:
        case 4:
            try {
                w = Utf8ToAnsi(Text);
            } catch (...) {
                w = r.page;
            }
            break;
        default: w = r.page; break;
        }
        // The page's own declarations only: a script's or sheet's charset names that file's
        // encoding, which no save changes.
        r.source = RenameCharsetDecls(std::move(w), "Shift_JIS");
        return r;
    });
    std::string loadFailedNote;  // stays in the status bar after the panes are filled
    if (editorTabs_) {
        TProfDHTMLEdit2 *ed = s.GActiveEditor;
        QMetaObject::Connection progress;
        if (ed) {
            setStatus(2, sj("読み込み中… 【 ") + FileName + sj(" 】"));
            progress = connect(ed, &TProfDHTMLEdit2::LoadProgress, this, [this, FileName](int percent) {
                setStatus(2, sj("読み込み中 ") + std::to_string(percent) + sj("% 【 ") + FileName + sj(" 】"));
            });
        }
        // A local page opens in edit mode, also in a tab a web page left in browse mode; set on
        // the document the page replaces, so that the page comes in that mode.
        if (ed && WaitEditorReady(ed)) ed->SetBrowseMode(false);
        LoadLocalPage(s.GActiveEditor, FileName, Text);
        disconnect(progress);
        if (closing_) return 0;
        if (ed && ed->pageLoad() != TProfDHTMLEdit2::PageLoad::Whole) {
            loadFailedNote = sj("読み込めませんでした（保存できません） 【 ") + FileName + sj(" 】");
            setStatus(2, loadFailedNote);
            tell(QStringLiteral("ﾍﾟｰｼﾞを最後まで読み込めませんでした（時間切れ、または読み込みの失敗）。"
                                "このﾍﾟｰｼﾞは保存できません\r\n【 %1 】").arg(qp(FileName)));
        } else if (ed && ed->UnreadBytes() > 0) {
            // Shown with replacement characters: the user learns it now, not at the first save.
            loadFailedNote = sj("読めないﾊﾞｲﾄ ") + std::to_string(ed->UnreadBytes()) + sj(" 個（ ") +
                             toSjis(ed->UnreadCharset()) + sj(" ）。上書きするときに確かめます 【 ") + FileName + sj(" 】");
            setStatus(2, loadFailedNote);
        } else {
            setStatus(2, std::string());
        }
    }

    Readings readings = pageReadings.get();
    GLocalPageSource = std::move(Text);
    s.GPageSource = std::move(readings.source);
    s.GGUIFile = FileName;
    s.GGUIDocName = FileName;
    s.GGUILastFile = FileName;
    emit pageFileOpened(FileName);

    tabs->setTabText(tabs->indexOf(tab), QString::number(tabs->count()) + QLatin1Char('[') +
                                             q(LocalFileCaptionName(FileName)) + QLatin1Char(']'));
    tabs->setTabToolTip(tabs->indexOf(tab), qp(FileName));
    markTab(tab, false);

    namePageInLabels(qp(FileName));
    c_.EditGUISearchWord->setText(q(folderPart(FileName)));
    c_.BtnEditDownloadLocalFile->setText(qp(FileName));
    c_.ComboBoxGUIEditorURL->setEditText(QString());

    progress(QStringLiteral("ｿｰｽを表示中… 【 %1 】").arg(qp(FileName)));
    TProfDHTMLEdit2 *shown = s.GActiveEditor;
    const bool colour = c_.CheckBoxPageControlGUIRightTopEitireSrc->isChecked();
    // What the panes show depends on the source alone: made while the editor asks its page
    // whether the document is still as its load's read found it (on a large page an answer that
    // waits behind the engine's layout), and dropped with what the work made when it is not.
    struct Ahead {
        std::optional<ColouredHtml> coloured;
        std::string body;
    };
    auto ahead = std::make_shared<Ahead>();
    bool aheadStands = false;
    std::string source;
    if (editorTabs_ && shown && shown->DocumentReady()) {
        const TRichEdit::DocumentLook look = c_.RichEditPageControlGUIRightEntireSrc->documentLook();
        const bool read = ReadEditorSourceSjisBeside(
            shown, source,
            [ahead, colour, look](const std::string &sjis) {
                if (colour) ahead->coloured = MakeColouredHtml(sjis, look);
                ahead->body = BodyOfPage(sjis);
            },
            aheadStands);
        // As currentSource: a read that did not answer leaves the opened page's text.
        if (!read || source.empty()) {
            source = s.GPageSource;
            aheadStands = false;
        }
    } else {
        source = currentSource();
    }
    if (!aheadStands) (void)platform::OffWindowRun([gone = std::exchange(ahead, nullptr)] {});
    const bool fromShown = editorTabs_ && shown && shown->DocumentReady() && !shown->IsDirty() && source != s.GPageSource;
    shownSource_ = std::string();
    shownSourcePage_ = pageGeneration_;
    if (aheadStands && ahead->coloured)
        paneShown_ = ShowColouredHtml(c_.RichEditPageControlGUIRightEntireSrc, std::move(*ahead->coloured));
    else
        showWholeSource(source, colour);
    // The panes of " 元HTML " take their text and colours when they are shown: on a large page
    // both held the window for seconds at every open. Their texts are made off the window's
    // thread, the pane's own copy of the page too (a copy of a large page held the window).
    struct PaneTexts {
        std::string org, body;
    };
    PaneTexts panes = platform::OffWindowThread(qsizetype(source.size()), [&] {
        return PaneTexts{readings.page, aheadStands ? std::move(ahead->body) : BodyOfPage(source)};
    });
    MemoHTMLOrg = std::move(readings.page);
    c_.RichEditPageControlGUIRightOrgEntireSrc->setTextWhenShown(std::move(panes.org));
    c_.RichEditPageControlGUIRightAltEntireSrc->setTextWhenShown(std::move(panes.body));
    // The hidden editor's load takes the source the open read, handed over after its last use here.
    if (fromShown) shownSource_ = std::move(source);
    if (c_.CheckBoxPageControlGUIRightTopOrgEitireSrc->isChecked()) {
        ColorHTMLRichEditWhenShown(c_.RichEditPageControlGUIRightOrgEntireSrc);
        ColorHTMLRichEditWhenShown(c_.RichEditPageControlGUIRightAltEntireSrc);
    }
    // The first click after an open shows the editor's body there.
    GAltBodySourceShown = false;
    std::string folderMsg;
    // The pane holds what was just shown: not read back.
    checkRemoveFolderIn(paneShown_, folderMsg);
    emit pageSheetsListed(sheetReferences());

    StatusbarHomeURL();
    GUIApptitle();
    if (!loadFailedNote.empty()) setStatus(2, loadFailedNote);
    emit showRequested();
    c_.PageControlGUIRight->setCurrentWidget(c_.PageControlGUIRightTab02AllHTMLSrc);
    if (c_.CheckBoxGUIIndent->isChecked() && ctx_.TimerGUILocalIndent) {
        ctx_.TimerGUILocalIndent->start();
        // The hidden editor's engine starts during the wait rather than at its end.
        if (s.GCurrentEditor) s.GCurrentEditor->createEngine();
    }
    return 0;
}

void WebGuiPage::TimerGUILocalIndentTimer()
{
    if (ctx_.TimerGUILocalIndent) ctx_.TimerGUILocalIndent->stop();
    loadHiddenEditor(false);
}

void WebGuiPage::TimerGUIIndentTimer()
{
    if (ctx_.TimerGUIIndent) ctx_.TimerGUIIndent->stop();
    loadHiddenEditor(true);
}

// Ready only when the hidden editor holds the page opened last: a load that ends after
// another open belongs to the earlier page and is dropped.
void WebGuiPage::loadHiddenEditor(bool url)
{
    AppState &s = st();
    TProfDHTMLEdit2 *hidden = s.GCurrentEditor;
    const quint64 generation = pageGeneration_;
    std::string target;
    if (url)
        target = urlToSjis(c_.ComboBoxGUIEditorURL->currentText().trimmed());
    else
        target = pathToSjis(c_.BtnEditDownloadLocalFile->text().trimmed());
    if (target.empty()) target = s.GGUIFile;
    if (target.empty()) return;
    if (!hidden) {
        s.GIndentSourceReady = !currentSource().empty();
        return;
    }
    if (hidden->IsBusy()) {
        // Still on a load of its own (its engine's start, on a session's first open): the page
        // goes in as soon as that ends, so the wait is the timer's or the editor's, never both.
        if (!hiddenAwaitsSettle_) {
            hiddenAwaitsSettle_ = true;
            hiddenSettle_ = connect(hidden, &TProfDHTMLEdit2::Settled, this, [this, url] {
                if (!hiddenAwaitsSettle_) return;
                hiddenAwaitsSettle_ = false;
                disconnect(hiddenSettle_);
                // A moment later: right after a load has completed the engine may still be
                // ending it, and a load asked for then can be lost with it (never reported
                // started), which would leave the editor waiting out its whole bound.
                QTimer::singleShot(kHiddenSettleMs, this, [this, url] { loadHiddenEditor(url); });
            });
        }
        return;
    }
    bool ok = false;
    const bool opened = !url && sameFile(target, s.GGUIFile);
    // The same file, loaded as the shown editor loaded it, whose source the open has read: the
    // hidden editor's document is not read back as its load ends (seconds on a large page); a
    // run that finds the page changed reads it then.
    const bool sourceShown = opened && shownSourcePage_ == pageGeneration_ && !shownSource_.empty();
    if (url) {
        ok = hidden->LoadURL(q(target));
        if (ok && target == s.GGUIFile) ReadFetchedPageAsTheProgramReads(hidden, fetched_);
    } else
        ok = LoadLocalPage(hidden, target, opened ? GLocalPageSource : LoadTextFile(target), !sourceShown);
    if (generation != pageGeneration_) return;
    std::string source;
    if (ok && sourceShown && shownSourcePage_ == pageGeneration_ && !shownSource_.empty())
        source = std::move(shownSource_);
    else if (ok)
        ReadEditorSourceSjis(hidden, EditorPart::Whole, source);
    shownSource_ = std::string();
    s.GIndentSourceReady = ok && !source.empty();
    hiddenSource_ = std::move(source);
    hiddenSourcePage_ = pageGeneration_;
    hiddenSourceDocument_ = hidden->documentGeneration();
}

// --- the URL row's and the local-file row's buttons ----------------------------------------------

void WebGuiPage::btnGUIEditorURLPasteClick()
{
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    if (!IsHttpUrl(toSjis(text))) return;
    c_.ComboBoxGUIEditorURL->setEditText(text);
    btnGUIEditorURLNavigateClick();
}

void WebGuiPage::sbWebGUIEditorOpenIEClick()
{
    const std::string url = Trim(urlToSjis(c_.ComboBoxGUIEditorURL->currentText()));
    if (HoldsHttpScheme(url)) OpenUrlInBrowser(url);
}

void WebGuiPage::btnGUIEditorLocalFileClick()
{
    c_.BtnEditDownloadLocalFile->setText(QGuiApplication::clipboard()->text());
}

// --- the opened page's style sheets --------------------------------------------------------------

namespace {
// The href of every style-sheet link as written, also of a sheet that failed to load (the
// document's sheet list leaves those out), read in the program's own script world.
const char *const kSheetLinksScript = R"JS(
var out = [], links = document.getElementsByTagName('link');
for (var i = 0; i < links.length; ++i) {
  var rel = (links[i].getAttribute('rel') || '').toLowerCase(), href = links[i].getAttribute('href');
  if (/(^|\s)stylesheet(\s|$)/.test(rel) && href) out.push(String(href));
}
return out;
)JS";
}  // namespace

QStringList WebGuiPage::sheetLinks()
{
    QStringList out;
    TProfDHTMLEdit2 *ed = st().GActiveEditor;
    if (!ed || !ed->TryGetDocument()) return out;
    for (const QVariant &v : ed->evalDoc(QString::fromUtf8(kSheetLinksScript)).toList())
        if (!v.toString().isEmpty()) out << v.toString();
    return out;
}

QStringList WebGuiPage::sheetReferences()
{
    QStringList refs;
    for (QString h : sheetLinks()) {
        if (h.startsWith(QLatin1Char('/'))) h.remove(0, 1);
        if (!h.isEmpty()) refs << h;
    }
    return refs;
}

int WebGuiPage::GetCSS(TListBox *List)
{
    if (!List) return 0;
    List->clear();
    for (const QString &h : sheetReferences()) List->addItem(h);
    return List->count();
}
