/*
 * Wires the net-search page's source-tab buttons and the link history box to handlers. The
 * handlers turn the stored result page (GResultHtml in AppState) into coloured, script, style, raw
 * and simplified views, and they mark keywords in the base and target browsers. Network reads go
 * through startFetch, which runs one BackgroundJob at a time and shares an atomic cancel flag with
 * the worker; the stop button and the destructor both set that flag. Browser reads answer later
 * through callbacks that hold a QPointer to this page, so an answer that arrives after the page is
 * gone does nothing. A URL the user picks in the history box goes to the URL box and then out
 * through NetSearchPage's signals.
 */
#include "netsearch/ResultSourcePage.h"
#include "platform/BackgroundJob.h"
#include "net/LinkRouting.h"
#include "netsearch/NetSearch.h"
#include "netsearch/NetSearchPage.h"
#include "netsearch/PaneDocument.h"
#include "netsearch/ResultSource.h"
#include "netsearch/TargetTabs.h"
#include "platform/BrowserWaits.h"
#include "platform/ComboDropDown.h"
#include "platform/Controls.h"
#include "platform/FlowLayout.h"
#include "platform/TWebbrowser.h"
#include "state/AppState.h"
#include "platform/QtSjis.h"
#include "platform/RichEditTools.h"
#include "html/HtmlNormalize.h"
#include "html/HtmlRewrite.h"
#include "encoding/JCode.h"
#include "base/StrUtils.h"
#include "net/WebFetch.h"
#include <QApplication>
#include <QPointer>
#include <QClipboard>
#include <QLineEdit>

namespace {
// Sets the view's text first and only then, when colour is set, runs ColorHTMLRichEdit, so the
// colouring covers the text just placed.
void showText(TRichEdit *view, const std::string &sjis, bool colour)
{
    view->setText(sjis);
    if (colour) ColorHTMLRichEdit(view);
}
} // namespace

// Each button is connected through a member-function pointer, so its handler runs without
// arguments whatever the clicked signal carries; Enter in the two keyword boxes reuses their
// search handlers.
ResultSourcePage::ResultSourcePage(NetSearchControls &c, NetSearchPage &search, NetSearchContext ctx, QObject *parent)
    : QObject(parent), c_(c), search_(search), ctx_(std::move(ctx)), job_(std::make_unique<BackgroundJob>(this)),
      cancel_(std::make_shared<std::atomic<bool>>(false))
{
    auto &n = c_;
    // The two long buttons and their hint wrap onto further lines in a narrow left pane, so the
    // source below is never wider than the pane.
    MakeRowFlow(n.btnGoogleHightlight);
    n.LabelPageControlBaseBrowserTab06HTMLAll->setWordWrap(true);
    connect(n.btnBatchBrowseStop, &QAbstractButton::clicked, this, [this] { stopFetch(); });
    // fn is captured by value, so each connection calls its own handler, and the clicked(bool)
    // argument is dropped.
    auto click = [this](QAbstractButton *b, void (ResultSourcePage::*fn)()) {
        connect(b, &QAbstractButton::clicked, this, [this, fn] { (this->*fn)(); });
    };
    click(n.btnGoogleSearchResult, &ResultSourcePage::btnGoogleSearchResultClick);
    click(n.btnGoogleGetScript, &ResultSourcePage::btnGoogleGetScriptClick);
    click(n.btnGoogleGetStyleSheet, &ResultSourcePage::btnGoogleGetStyleSheetClick);
    click(n.btnGoogleGetRaw, &ResultSourcePage::btnGoogleGetRawClick);
    click(n.btnGoogleGetJSFile, &ResultSourcePage::btnGoogleGetJSFileClick);
    click(n.btnGoogleSaveFileList, &ResultSourcePage::btnGoogleSaveFileListClick);
    click(n.btnGoogleHightlight, &ResultSourcePage::btnGoogleHightlightClick);
    click(n.btnRemoveCache, &ResultSourcePage::btnRemoveCacheClick);
    click(n.btnTargetBrowserBatchSearch, &ResultSourcePage::btnTargetBrowserBatchSearchClick);
    click(n.btnTragetBrowserSearchPaste, &ResultSourcePage::btnTragetBrowserSearchPasteClick);
    click(n.btnGooglSearchResult, &ResultSourcePage::btnGooglSearchResultClick);
    click(n.btnGooglSearchResultPaste, &ResultSourcePage::btnGooglSearchResultPasteClick);
    click(n.btnSearchFirst, &ResultSourcePage::btnSearchFirstClick);
    click(n.btnTragetBrowserSerachNext, &ResultSourcePage::btnTragetBrowserSerachNextClick);
    click(n.btnGetTargetBrowserHTMLSrc, &ResultSourcePage::btnGetTargetBrowserHTMLSrcClick);
    click(n.btnGUISend2ComboBoxUrl, &ResultSourcePage::btnGUISend2ComboBoxUrlClick);
    click(n.btnGUISend2ComboBoxUrlClear, &ResultSourcePage::btnGUISend2ComboBoxUrlClearClick);
    click(n.sbBgoogleSearchIEOpen, &ResultSourcePage::sbBgoogleSearchIEOpenClick);
    connect(n.edSearchAndHighlight, &QLineEdit::returnPressed, this, &ResultSourcePage::btnTargetBrowserBatchSearchClick);
    connect(n.EditSearhGoogleResut, &QLineEdit::returnPressed, this, &ResultSourcePage::btnGooglSearchResultClick);

    // The program sets the history box's text at every completed document; only the user's
    // own changes (a pick from the list, Enter, a paste) are spread to the other pages.
    auto *hist = n.EditCurrentLinkURL;
    connect(hist, qOverload<int>(&QComboBox::activated), this, &ResultSourcePage::EditCurrentLinkURLChange);
    if (QLineEdit *le = hist->lineEdit()) {
        connect(le, &QLineEdit::returnPressed, this, &ResultSourcePage::EditCurrentLinkURLChange);
        connect(le, &QLineEdit::textEdited, this, [this](const QString &t) {
            // One edit that grows the text by more than one character counts as a paste. Typing
            // "a" after "http" adds 1 and is not spread; pasting a 20-character URL into an empty
            // box adds 20 and is.
            const bool pasted = t.size() - lastLinkText_.size() > 1;
            lastLinkText_ = t;
            if (pasted) EditCurrentLinkURLChange();
        });
        // Text the program sets, such as a completed document's URL, is recorded too, so the next
        // user edit is measured against what the box showed.
        connect(le, &QLineEdit::textChanged, this, [this](const QString &t) { lastLinkText_ = t; });
    }
    KeepDroppedWidthFitted(hist);
}

TWebbrowser *ResultSourcePage::targetBrowser() const
{
    return search_.tabs().TargetBrowser();
}

bool ResultSourcePage::urlBoxShowsPage() const
{
    // The highlight, first and next handlers give up when CheckPDF on the URL box's text, in
    // Shift_JIS, is false.
    return CheckPDF(toSjis(c_.edGoogleURL->currentText()));
}

void ResultSourcePage::btnGoogleSearchResultClick()
{
    const AppState &st = *ctx_.state;
    // With no stored result page the click does nothing, and the view keeps its old text.
    if (st.GResultHtml.empty()) return;
    c_.RichEditBaseBrowserHTMLSrc->clear();
    showText(c_.RichEditBaseBrowserHTMLSrc, ColouredResultHtml(st.GResultHtml), true);
}

void ResultSourcePage::btnGoogleGetScriptClick()
{
    const AppState &st = *ctx_.state;
    if (st.GResultHtml.empty()) return;
    c_.RichEditBaseBrowserScript->clear();
    // The script and style views both start from SourceForBlocks of the stored page, not from the
    // stored page itself.
    showText(c_.RichEditBaseBrowserScript, ScriptBlocksText(SourceForBlocks(st.GResultHtml)), false);
}

void ResultSourcePage::btnGoogleGetStyleSheetClick()
{
    const AppState &st = *ctx_.state;
    if (st.GResultHtml.empty()) return;
    showText(c_.RichEditBaseBrowserStyleSheet, StyleBlocksText(SourceForBlocks(st.GResultHtml)), false);
}

ResultSourcePage::~ResultSourcePage()
{
    // The fetch ends within its cancel bound; the job waits for it.
    cancel_->store(true);
}

bool ResultSourcePage::fetchRunning() const { return job_->running(); }

void ResultSourcePage::stopFetch() { cancel_->store(true); }

void ResultSourcePage::startFetch(const std::string &Url, std::function<void(const HttpResponse &)> Done)
{
    // A request made while a job runs is dropped, not queued.
    if (job_->running()) return;
    // The flag is reset first; otherwise an earlier stop would end the new fetch at once.
    cancel_->store(false);
    c_.StatusBarGoogle->setPanelText(1, QStringLiteral(" 取得中 ・・・ 「中止」で止めます"));
    // The worker captures the shared flag rather than this, so the flag it polls stays alive for
    // as long as HttpFetchUntil runs.
    job_->start<HttpResponse>([Url, cancel = cancel_] { return HttpFetchUntil(Url, cancel.get()); },
                              [this, Done](const HttpResponse &r) {
                                  // Panel 1 is cleared on success. On failure the cancel flag
                                  // picks the text: after a stop the page shows "中止しました" even if
                                  // the network failed as well. Done runs only for an Ok response.
                                  c_.StatusBarGoogle->setPanelText(
                                      1, r.Ok ? QString() : cancel_->load() ? QStringLiteral(" 中止しました ")
                                                                           : QStringLiteral(" 取得できませんでした "));
                                  if (r.Ok) Done(r);
                              });
}

void ResultSourcePage::btnGoogleGetRawClick()
{
    const AppState &st = *ctx_.state;
    if (st.GResultHtml.empty()) return;
    TRichEdit *view = c_.RichEditBaseBrowserRaw;
    view->clear();
    // The raw view is emptied first and stays empty when no query URL was stored.
    if (st.GQueryUrl.empty()) return;
    startFetch(st.GQueryUrl, [this, view](const HttpResponse &r) {
        // An empty body leaves the view cleared.
        if (!r.Body.empty()) showText(view, RawPageText(r.Body), false);
    });
}

void ResultSourcePage::btnGoogleGetJSFileClick()
{
    AppState &st = *ctx_.state;
    // The script URL is built from the first engine's site, so a second-engine search makes this
    // click do nothing.
    if (st.GSecondEngineSearch) return;
    TWebbrowser *base = c_.BaseBrowser;
    if (!base->hasDocument()) return;
    // The page's answer is taken when it comes: a bounded wait for it gave up on a busy page and
    // the click did nothing.
    QPointer<ResultSourcePage> self(this);
    base->readMarkupSjis([self](const std::string &markup) {
        if (!self) return;
        // Charset declarations are rewritten to Shift_JIS, the source is normalised, and tags are
        // broken onto their own lines before EngineScriptPath looks for the loader call.
        const std::string h = BreakBeforeTags(NormalizeHtmlSource(RewriteCharsetDeclsToSjis(markup)));
        const std::string path = EngineScriptPath(h);
        if (path.empty()) return;
        const std::string url = SiteRootOf(SearchEngineBase(SearchEngine::First)) + path;
        // The URL is stored and shown in panel 2 before the fetch, so both remain even if the
        // fetch fails.
        self->ctx_.state->GSearchJsUrl = url;
        self->c_.StatusBarGoogle->setPanelText(2, QStringLiteral(" 【 ") + fromSjis(url) + QStringLiteral(" 】"));
        self->startFetch(url, [p = self.data(), url](const HttpResponse &r) {
            // The body is converted from UTF-8 to ANSI before it is laid out a statement per line.
            showText(p->c_.RichEditBaseBrowserTab07JSFile, FormatEngineScript(url, Utf8ToAnsi(r.Body)), false);
        });
    });
}

void ResultSourcePage::btnGoogleSaveFileListClick()
{
    auto *list = c_.ListBoxPageControlBaseBrowserTab08SearchList;
    if (list->count() == 0) return;
    std::vector<std::string> lines;
    // Each list line is converted to Shift_JIS; UrlListForClipboard turns the tab before each URL
    // into a comma.
    for (const QString &l : list->lines()) lines.push_back(toSjis(l));
    QApplication::clipboard()->setText(fromSjis(UrlListForClipboard(lines)));
}

void ResultSourcePage::btnGoogleHightlightClick()
{
    // Runs only when the URL box holds an http URL.
    if (!IsHttpUrl(toSjis(c_.edGoogleURL->currentText()))) return;
    TWebbrowser *wb = c_.WebBrowserPageControlBaseBrowserTab06HTML;
    // Opening the tab started its load; read the page once it is there.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor covers only the busy wait and is restored before the page is read.
    WaitWhileBrowserBusy(wb);
    QApplication::restoreOverrideCursor();
    if (!wb->hasDocument()) return;
    // The view changes once the page has answered, however late: a bounded wait for the answer
    // gave up on a busy page and left the view emptied as if the page held nothing.
    QPointer<ResultSourcePage> self(this);
    wb->readMarkupSjis([self](const std::string &markup) {
        if (!self) return;
        // Attribute quotes are opened after normalising, and charset declarations become
        // Shift_JIS. The simplified result is kept as GResultListHtml, which btnRemoveCacheClick
        // requires to be non-empty.
        const std::string h = RewriteCharsetDeclsToSjis(OpenAttributeQuotes(NormalizeHtmlSource(markup)));
        TRichEdit *view = self->c_.RichEditBaseBrowserTab06HTMLAll;
        view->clear();
        AppState &st = *self->ctx_.state;
        st.GResultListHtml = SimplifiedResultHtml(h, st.GSecondEngineSearch);
        showText(view, st.GResultListHtml, true);
    });
}

void ResultSourcePage::btnRemoveCacheClick()
{
    AppState &st = *ctx_.state;
    if (st.GResultListHtml.empty()) return;
    TRichEdit *view = c_.RichEditBaseBrowserTab06HTMLAll;
    // The view's current text, including any edits the user made, becomes the new GResultListHtml
    // and is then cut into one section per result with GHtmlSeparator; a second click cuts the
    // text that is already cut.
    const std::string s = view->text();
    st.GResultListHtml = s;
    view->clear();
    showText(view, FurtherSimplifiedResultHtml(s, st.GSecondEngineSearch, st.GHtmlSeparator), true);
}

void ResultSourcePage::btnTargetBrowserBatchSearchClick()
{
    if (!urlBoxShowsPage()) return;
    TWebbrowser *wb = targetBrowser();
    // What the page shows so far is highlighted once a page still coming has had its moment.
    WaitForClickedPage(wb);
    auto *box = c_.edSearchAndHighlight;
    const QString words = CleanHighlightBox(box->text());
    if (words.isEmpty()) return;
    SearchAndHighlightText(wb, words);
    // The cleaned words are written back, so the box shows what was actually highlighted.
    box->setText(words);
}

void ResultSourcePage::btnTragetBrowserSearchPasteClick()
{
    c_.edSearchAndHighlight->setText(fromSjis(TrimWideSpaces(toSjis(QApplication::clipboard()->text()))));
    btnTargetBrowserBatchSearchClick();
}

void ResultSourcePage::btnGooglSearchResultClick()
{
    if (!urlBoxShowsPage()) return;
    TWebbrowser *wb = c_.BaseBrowser;
    WaitForClickedPage(wb);
    auto *box = c_.EditSearhGoogleResut;
    const QString words = CleanHighlightBox(box->text());
    if (words.isEmpty()) return;
    // The browser tab is brought to the front before highlighting, so the marks can be seen.
    c_.PageControlBaseBrowser->setCurrentWidget(c_.PageControlBaseBrowserTab01Browser);
    SearchAndHighlightText(wb, words);
    box->setText(words);
}

void ResultSourcePage::btnGooglSearchResultPasteClick()
{
    c_.EditSearhGoogleResut->setText(fromSjis(TrimWideSpaces(toSjis(QApplication::clipboard()->text()))));
}

void ResultSourcePage::btnSearchFirstClick()
{
    TWebbrowser *wb = targetBrowser();
    if (!wb) return;
    WaitForClickedPage(wb);
    // GHighlightText is updated even when the URL check that follows then stops the search.
    GHighlightText = c_.edSearchAndHighlight->text().trimmed();
    if (GHighlightText.isEmpty() || !urlBoxShowsPage()) return;
    // Only the first word of the box is looked for.
    const QString first = FirstHighlightWord(GHighlightText);
    if (first.isEmpty()) return;
    SelectFirstOccurrence(wb, first);
}

void ResultSourcePage::btnTragetBrowserSerachNextClick()
{
    // Unlike first, next does not wait for a page that is still loading.
    TWebbrowser *wb = targetBrowser();
    if (!wb) return;
    GHighlightText = c_.edSearchAndHighlight->text().trimmed();
    if (GHighlightText.isEmpty() || !urlBoxShowsPage()) return;
    const QString first = FirstHighlightWord(GHighlightText);
    if (!first.isEmpty()) SearchText(wb, first, true);
}

void ResultSourcePage::btnGetTargetBrowserHTMLSrcClick()
{
    QPointer<ResultSourcePage> self(this);
    ReadWebBrowserHTMLSrc(targetBrowser(), [self](const std::string &html) {
        // An empty read leaves the view's old text in place.
        if (self && !html.empty()) showText(self->c_.RichEditPageControlBaseBrowserTab13Html, html, true);
    });
}

void ResultSourcePage::EditCurrentLinkURLChange()
{
    const QString t = c_.EditCurrentLinkURL->currentText();
    // Empty text and text without an http scheme are ignored; otherwise the URL is copied into the
    // URL box and then announced to the other pages.
    if (t.isEmpty() || !HoldsHttpScheme(toSjis(t))) return;
    c_.edGoogleURL->setEditText(t);
    emit search_.historyLinkChosen(t);
}

void ResultSourcePage::btnGUISend2ComboBoxUrlClick()
{
    const QString url = c_.EditCurrentLinkURL->currentText().trimmed();
    if (!HoldsHttpScheme(toSjis(url))) return;
    c_.edGoogleURL->setEditText(url);
    emit search_.openOnDownloadPageAsked(url);
}

void ResultSourcePage::btnGUISend2ComboBoxUrlClearClick()
{
    auto *hist = c_.EditCurrentLinkURL;
    const QString text = hist->currentText();
    // Clearing drops the list entries; the text typed in the box is saved first and put back, so
    // it stays.
    hist->clear();
    hist->setEditText(text);
}

void ResultSourcePage::sbBgoogleSearchIEOpenClick()
{
    const QString t = c_.EditCurrentLinkURL->currentText();
    // The untrimmed text is checked for a scheme, but the trimmed text is what gets sent.
    if (HoldsHttpScheme(toSjis(t))) emit search_.desktopBrowserAsked(toSjis(t.trimmed()));
}
