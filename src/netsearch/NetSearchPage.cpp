#include "netsearch/NetSearchPage.h"
#include "netsearch/LinkRoutingPage.h"
#include "netsearch/TargetTabs.h"
#include "platform/BoxItems.h"
#include "platform/BrowserWaits.h"
#include "platform/Controls.h"
#include "platform/TWebbrowser.h"
#include "state/AppState.h"
#include "platform/QtSjis.h"
#include "html/HtmlFixups.h"
#include "base/StrUtils.h"
#include "net/WebFetch.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

void OnceGoSamePage(QAction *SameScreenOnce, QWidget *OnceButton)
{
    if (SameScreenOnce) SameScreenOnce->setChecked(false);
    OnceButton->setEnabled(true);
}

NetSearchPage::NetSearchPage(NetSearchControls &c, NetSearchContext ctx, QObject *parent)
    : QObject(parent), c_(c), ctx_(std::move(ctx))
{
    auto &n = c_;
    for (QWidget *w : {static_cast<QWidget *>(n.edGoogleSearchAndHighlight), static_cast<QWidget *>(n.edURL),
                       static_cast<QWidget *>(n.EditBrowseURL), static_cast<QWidget *>(n.Memokeyword), static_cast<QWidget *>(n.CheckBoxSend2ComboBoxUrl)})
        w->hide();
    tabs_ = std::make_unique<TargetTabs>(c_, ctx_);
    router_ = std::make_unique<LinkRouter>(c_, ctx_, *tabs_);

    connect(n.btnGoogleSearch, &QAbstractButton::clicked, this, [this] { btnGoogleSearchClick(); });
    connect(n.sbYahooSearch, &QAbstractButton::clicked, this, [this] { sbYahooSearchClick(); });
    if (QLineEdit *le = n.edGoogleSearch->lineEdit())
        connect(le, &QLineEdit::returnPressed, this, [this] { searchByEnter(); });
    connect(n.btnGooglepaste, &QAbstractButton::clicked, this, [this] {
        c_.edGoogleSearch->setEditText(QApplication::clipboard()->text());
        searchByEnter();
        c_.edGoogleSearch->setFocus();
    });
    connect(n.btnBaseSearchNext100, &QAbstractButton::clicked, this, [this] { btnBaseSearchNext100Click(); });
    connect(n.btnBatchKeyWordSearchPrev100, &QAbstractButton::clicked, this,
            [this] { btnBatchKeyWordSearchPrev100Click(); });
    connect(n.BaseBrowser, &TWebbrowser::DownloadComplete, this, [this] { BaseBrowserDownloadComplete(); });
    connect(n.ListBoxPageControlBaseBrowserTab08SearchList, &TListBox::itemClicked, this,
            [this] { ListBoxSearchListClick(); });
    connect(n.ListBoxBaseBrowser, &TListBox::itemClicked, this, [this] { ListBoxBaseBrowserClick(); });
    connect(n.btnBatchKeyWordSearch, &QAbstractButton::clicked, this, [this] { btnBatchKeyWordSearchClick(); });
    connect(n.btnBatchBrowseStop, &QAbstractButton::clicked, this, [this] { btnBatchBrowseStopClick(); });
    connect(n.sbForceMainGo, &QAbstractButton::clicked, this, [this] { sbForceMainGoClick(); });
    if (QLineEdit *le = n.edGoogleURL->lineEdit())
        connect(le, &QLineEdit::returnPressed, this, [this] { sbForceMainGoClick(); });
    // The user picks or edits a URL: the right pane shows it. Texts set by the program do not.
    connect(n.edGoogleURL, &QComboBox::textActivated, this, [this](const QString &t) {
        const std::string u = Trim(toSjis(t));
        if (IsHttpUrl(u)) tabs_->TargetBrowser()->Navigate(fromSjis(u));
    });
    // Moving the left pane uses up the one-shot "same pane" switch, as a routed click does.
    connect(n.sbGoogleBackward, &QAbstractButton::clicked, this, [this] {
        BrowserGoBackSafe(c_.BaseBrowser);
        onceGoSamePage();
    });
    connect(n.sbGoogleForward, &QAbstractButton::clicked, this, [this] {
        BrowserGoForwardSafe(c_.BaseBrowser);
        onceGoSamePage();
    });
    connect(n.btnUrlCOPY, &QAbstractButton::clicked, this,
            [this] { QApplication::clipboard()->setText(c_.edGoogleURL->currentText()); });
    connect(n.btnUrlPaste, &QAbstractButton::clicked, this, [this] {
        c_.edGoogleURL->setEditText(QApplication::clipboard()->text());
        sbForceMainGoClick();
    });
    connect(n.btnR2L, &QAbstractButton::clicked, this, [this] {
        if (c_.edGoogleURL->currentText().isEmpty()) return;
        ctx_.showPage();
        c_.PageControlBaseBrowser->setCurrentIndex(0);
        ctx_.state->GBaseSinkConnected = false;
        sbForceMainGoClick();
    });
}

NetSearchPage::~NetSearchPage() = default;

void NetSearchPage::onceGoSamePage() { OnceGoSamePage(ctx_.sameScreenOnce, c_.btnOnceBaseBrowse); }

void NetSearchPage::DisableButton()
{
    auto &n = c_;
    for (QWidget *w : {static_cast<QWidget *>(n.btnBatchKeyWordSearch), static_cast<QWidget *>(n.btnGoogleSearch),
                       static_cast<QWidget *>(n.sbYahooSearch), static_cast<QWidget *>(n.btnCloseSearchTab)})
        w->setEnabled(false);
    n.btnBatchBrowseStop->setEnabled(true);
}

void NetSearchPage::EnableButton()
{
    auto &n = c_;
    for (QWidget *w : {static_cast<QWidget *>(n.btnBatchKeyWordSearch), static_cast<QWidget *>(n.btnGoogleSearch),
                       static_cast<QWidget *>(n.sbYahooSearch), static_cast<QWidget *>(n.btnCloseSearchTab),
                       static_cast<QWidget *>(n.btnBatchBrowseStop)})
        w->setEnabled(true);
}

void NetSearchPage::clearResultLists()
{
    c_.ListBoxPageControlBaseBrowserTab08SearchList->clear();
    c_.ListBoxBaseBrowser->clear();
}

void NetSearchPage::ClearEditCurrentLinkURL()
{
    c_.EditCurrentLinkURL->clear();
    c_.EditCurrentLinkURL->setEditText(QString());
    auto *aux = c_.EditPageControlBaseBrowserTab12BrowserTrad;
    const QString text = aux->currentText();
    aux->clear();
    aux->setEditText(text);
}

void NetSearchPage::setHighlightWords()
{
    const QString kw = c_.edGoogleSearch->currentText();
    c_.EditSearhGoogleResut->setText(kw);
    const QString words = fromSjis(HighlightWords(toSjis(kw)));
    c_.edSearchAndHighlight->setText(words);
    c_.edGoogleSearchAndHighlight->setText(words);
}

void NetSearchPage::startSearch(SearchEngine engine)
{
    auto &n = c_;
    auto &st = *ctx_.state;
    const std::string raw = Trim(toSjis(n.edGoogleSearch->currentText()));
    n.edGoogleSearch->setEditText(fromSjis(raw));
    if (TrimWideSpaces(raw).empty()) {
        n.edGoogleSearch->setEditText(QString());
        return;
    }
    const bool first = engine == SearchEngine::First;
    if (first) ctx_.stopBrowsers();
    if (!n.CheckBoxCloseNewSearch->isChecked()) {
        tabs_->CloseAllTargetBrowser();
        st.GTargetTabCount = 0;
    }
    if (first) DisableButton();
    n.edGoogleURL->clear();
    st.GBatchMode = !first;
    st.GLinkOpened = false;
    n.SpinEditBatchBrowseStart->setValue(1);
    tabs_->ClearUrlListBox();
    ClearEditCurrentLinkURL();
    st.GBaseSinkConnected = false;
    clearResultLists();
    st.list(SharedList::GResultLinkList).clear();
    const std::string kw = CollapseSpaces(raw);
    n.edGoogleSearch->addItem(fromSjis(kw));
    n.edGoogleSearch->setEditText(fromSjis(kw));
    std::string url = first ? FirstEngineQueryUrl(SearchEngineBase(engine), kw, n.RadioGroupGooleSearchType->itemIndex(),
                                                  n.RadioGroupIME->itemIndex())
                            : SecondEngineQueryUrl(SearchEngineBase(engine), kw);
    url = Trim(url);
    if (!IsHttpUrl(url)) url = "http://" + url;
    n.edGoogleURL->setEditText(fromSjis(url));
    if (!first) n.edURL->setText(fromSjis(url));
    st.GQueryUrl = url;
    n.Memokeyword->setPlainText(fromSjis(url));
    for (auto *r : {n.RichEditBaseBrowserHTMLSrc, n.RichEditBaseBrowserScript, n.RichEditBaseBrowserStyleSheet,
                    n.RichEditBaseBrowserRaw, n.RichEditBaseBrowserTab06HTMLAll})
        r->clear();
    ctx_.clearIpDomain();
    st.GSecondEngineSearch = !first;
    st.GFirstEngineSearch = first;
    st.GSearchOffset = 0;
    router_->prepareBaseNavigation();
    n.BaseBrowser->Navigate(fromSjis(url));
    setHighlightWords();
    onceGoSamePage();  // one-shot: a new search resets it
    if (first) EnableButton();
    n.PageControlBaseBrowser->setCurrentWidget(n.PageControlBaseBrowserTab01Browser);
}

void NetSearchPage::btnGoogleSearchClick() { startSearch(SearchEngine::First); }
void NetSearchPage::sbYahooSearchClick() { startSearch(SearchEngine::Second); }

void NetSearchPage::searchByEnter()
{
    const std::string kw = Trim(TrimWideSpaces(Trim(toSjis(c_.edGoogleSearch->currentText()))));
    c_.edGoogleSearch->setEditText(fromSjis(kw));
    if (kw.empty()) return;
    startSearch(ctx_.state->GIE4To7 ? SearchEngine::First : SearchEngine::Second);
}

void NetSearchPage::page(bool next)
{
    auto &n = c_;
    auto &st = *ctx_.state;
    onceGoSamePage();
    const std::string kw = Trim(TrimWideSpaces(Trim(toSjis(n.edGoogleSearch->currentText()))));
    n.edGoogleSearch->setEditText(fromSjis(kw));
    if (kw.empty()) return;
    // The first page has no previous page: nothing is asked for and the offset stays.
    if (!next && st.GSearchOffset <= 0) {
        st.GSearchOffset = 0;
        return;
    }
    if (!n.CheckBoxCloseNewSearch->isChecked()) tabs_->CloseAllTargetBrowser();
    DisableButton();
    st.GTargetTabCount = 0;
    st.GBatchMode = false;
    n.SpinEditBatchBrowseStart->setValue(1);
    ctx_.clearDownloadUrlLists();
    clearResultLists();
    st.GSearchOffset = next ? NextSearchOffset(st.GSearchOffset) : PrevSearchOffset(st.GSearchOffset);
    const std::string url = st.GFirstEngineSearch
                                ? FirstEnginePageUrl(SearchEngineBase(SearchEngine::First), kw,
                                                     n.RadioGroupIME->itemIndex(), st.GSearchOffset)
                                : SecondEnginePageUrl(SearchEngineBase(SearchEngine::Second), kw, st.GSearchOffset);
    n.edGoogleURL->setEditText(fromSjis(url));
    n.Memokeyword->setPlainText(fromSjis(url));
    n.BaseBrowser->Navigate(fromSjis(url));
    EnableButton();
    n.PageControlBaseBrowser->setCurrentWidget(n.PageControlBaseBrowserTab01Browser);
}

void NetSearchPage::btnBaseSearchNext100Click() { page(true); }
void NetSearchPage::btnBatchKeyWordSearchPrev100Click() { page(false); }

void NetSearchPage::BaseBrowserDownloadComplete()
{
    auto &st = *ctx_.state;
    if (!st.GFormShown || !c_.CheckBoxBatchSearchBrowse->isChecked()) return;
    // A loaded page answers at once on a machine at rest; a loaded machine can take seconds, and the
    // result list is read only here, so the wait is the long browser bound, ended by the answer.
    const std::optional<std::string> html = c_.BaseBrowser->markupSjis(kBrowserWaitMs, QWebEngineScript::MainWorld);
    if (!html) return;
    st.GResultHtml = NormalizeHtmlForSjis(*html);
    std::vector<std::string> items;
    if (!ExtractResultItems(st.GResultHtml, items)) return;
    auto &list = st.list(SharedList::GResultLinkList);
    list.clear();
    for (const auto &i : items) list.add(i);
    clearResultLists();
    for (const ResultLine &l : FormatResultList(items)) {
        c_.ListBoxPageControlBaseBrowserTab08SearchList->addLine(fromSjis(l.urlLine));
        c_.ListBoxBaseBrowser->addLine(fromSjis(l.titleLine));
    }
}

void NetSearchPage::openListLine(int index, const std::string &line)
{
    const std::string u = ListLineUrl(line);
    if (index < 0 || !IsOpenableResultUrl(u)) return;
    auto &n = c_;
    QWidget *sheet = tabs_->CreateTargetTab(Trim(u), u, index + 1);
    if (!sheet) return;
    auto *pc = n.TargetPageControl;
    const int tab = pc->indexOf(sheet);
    if (n.ListBoxPageControlBaseBrowserTab08SearchList->count() > 0 && n.CheckBoxBatchSearchBrowse->isChecked())
        pc->setTabText(tab, TabCaptionText(fromSjis(ResultTabCaption(index + 1, line))));
    pc->setTabToolTip(tab, fromSjis(u));
    n.SpinEditBatchBrowseStart->setValue(index + 1);
    n.edGoogleURL->setEditText(fromSjis(u));
    // Named first: a click on another line while this page comes cannot take its tab.
    WaitForClickedPage(sheet->findChild<TWebbrowser *>());
}

void NetSearchPage::ListBoxSearchListClick()
{
    auto *lb = c_.ListBoxPageControlBaseBrowserTab08SearchList;
    openListLine(lb->currentRow(), ListBoxSelected(lb));
}

void NetSearchPage::ListBoxBaseBrowserClick()
{
    auto *titles = c_.ListBoxBaseBrowser;
    auto *urls = c_.ListBoxPageControlBaseBrowserTab08SearchList;
    const int i = titles->currentRow();
    if (i < 0 || i >= urls->count()) return;
    openListLine(i, toSjis(urls->item(i)->text()));
}

void NetSearchPage::btnBatchKeyWordSearchClick()
{
    auto &n = c_;
    auto &st = *ctx_.state;
    auto *lb = n.ListBoxPageControlBaseBrowserTab08SearchList;
    if (!n.CheckBoxBatchSearchBrowse->isChecked() || lb->count() == 0) {
        ctx_.message(QStringLiteral("「 一括表示（ ﾌﾞﾗｳｽﾞ ）・・ 」に”ﾁｪｯｸがはいっていない”か、\r\n\r\nまだ、検索されていません"));
        n.btnBatchKeyWordSearch->setEnabled(true);
        return;
    }
    if (st.GResultHtml.empty() || st.GResultHtml.find("<body>\r\n</body>") != std::string::npos) {
        n.btnBatchKeyWordSearch->setEnabled(true);
        return;
    }
    DisableButton();
    if (!n.CheckBoxCloseNewSearch->isChecked()) tabs_->CloseAllTargetBrowser();
    st.GBatchMode = true;
    // Stop is for the batch now, not for a link opened before it.
    st.GLinkOpened = false;
    std::vector<std::string> lines;
    for (int i = 0; i < lb->count(); ++i) lines.push_back(toSjis(lb->item(i)->text()));
    const auto stopped = [this] { return !c_.btnBatchBrowseStop->isEnabled() || TWebbrowser::terminating(); };
    BatchPagesLeft leftLoading;
    const int r = BatchBrowseWalk(
        lines, n.SpinEditBatchBrowseStart->value(), n.SpinEditBatchBrowseCount->value(),
        [&](const std::string &u) {
            TWebbrowser *wb = tabs_->OpenInTargetOrTab(u);
            if (!wb) return false;
            WaitForBatchPage(wb, fromSjis(u), leftLoading, stopped);
            return true;
        },
        stopped);
    ctx_.reportPagesLeftLoading(leftLoading);
    st.GBatchBrowseLastIndex = r;
    n.SpinEditBatchBrowseStart->setValue(r + 1);
    EnableButton();
}

void NetSearchPage::btnBatchBrowseStopClick()
{
    auto &st = *ctx_.state;
    if (st.GLinkOpened) {
        if (TWebbrowser *wb = tabs_->currentTargetBrowser()) wb->Navigate(QStringLiteral("about:blank"));
        st.GLinkOpened = false;
        return;
    }
    ctx_.stopBrowsers();
    c_.btnBatchBrowseStop->setEnabled(false);
    c_.edGoogleSearch->setFocus();
}

void NetSearchPage::sbForceMainGoClick()
{
    const std::string url = Trim(urlToSjis(c_.edGoogleURL->currentText()));
    if (!IsHttpUrl(url)) return;
    c_.BaseBrowser->Navigate(fromSjis(url));
    clearResultLists();
}
