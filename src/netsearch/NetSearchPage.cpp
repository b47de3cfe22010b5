/*
 * Wires the net-search page's controls, starts searches on the first or second engine, turns
 * result pages, builds the result lists once the left pane has loaded, opens list lines in target
 * tabs and runs batch browsing over them. The page owns its TargetTabs, LinkRouter,
 * NetSearchButtons and ResultSourcePage, and shares AppState with them through ctx_. Global flags
 * in that state (batch mode, opened link, engine used, search offset) decide how later clicks and
 * stops behave. Tabs must exist before the router, which is handed them, and reset precedes
 * fileReset so the file defaults win.
 */
#include "netsearch/NetSearchPage.h"
#include "netsearch/LinkRoutingPage.h"
#include "netsearch/NetSearchButtons.h"
#include "netsearch/PaneDocument.h"
#include "netsearch/ResultSourcePage.h"
#include "netsearch/TargetTabs.h"
#include "platform/RichEditTools.h"
#include "platform/TextInPasses.h"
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
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

// Uses up the one-shot "same pane" switch: the menu action, when there is one, is unchecked, and
// the page's once button is enabled again. A null action is skipped, but the button must exist.
void OnceGoSamePage(QAction *SameScreenOnce, QWidget *OnceButton)
{
    if (SameScreenOnce) SameScreenOnce->setChecked(false);
    OnceButton->setEnabled(true);
}

NetSearchPage::NetSearchPage(QWidget *Sheet, NetSearchContext ctx, QObject *parent)
    : QObject(parent), ctx_(std::move(ctx))
{
    // Every control of the page is created on Sheet from the control list before any member below
    // touches c_.
    FormBuilder b(Sheet);
    b.add(Sheet);
    c_.build(b);
    layOut();
    auto &n = c_;
    // These five stay hidden but still hold values: the highlight words, the second engine's URL,
    // the browsed URL, the query URL memo and a check box.
    for (QWidget *w : {static_cast<QWidget *>(n.edGoogleSearchAndHighlight), static_cast<QWidget *>(n.edURL),
                       static_cast<QWidget *>(n.EditBrowseURL), static_cast<QWidget *>(n.Memokeyword), static_cast<QWidget *>(n.CheckBoxSend2ComboBoxUrl)})
        w->hide();
    // Order matters: the router is handed *tabs_, so the tabs are made first.
    tabs_ = std::make_unique<TargetTabs>(c_, ctx_, *this);
    router_ = std::make_unique<LinkRouter>(c_, ctx_, *tabs_, *this);

    connect(n.btnGoogleSearch, &QAbstractButton::clicked, this, [this] { btnGoogleSearchClick(); });
    connect(n.sbYahooSearch, &QAbstractButton::clicked, this, [this] { sbYahooSearchClick(); });
    // Only an editable combo has a line edit, so the Enter hookup is skipped when there is none.
    if (QLineEdit *le = n.edGoogleSearch->lineEdit())
        connect(le, &QLineEdit::returnPressed, this, [this] { searchByEnter(); });
    connect(n.btnGooglepaste, &QAbstractButton::clicked, this, [this] {
        // The clipboard text replaces the keyword; searchByEnter trims it and does nothing when
        // only spaces were pasted.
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
        // Only a trimmed http URL is opened, and it goes to the target pane, not the left one.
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
        // An empty URL box does nothing; otherwise the page is brought forward, its first tab
        // chosen and the left pane's sink marked as disconnected before the URL loads there.
        if (c_.edGoogleURL->currentText().isEmpty()) return;
        emit showRequested();
        c_.PageControlBaseBrowser->setCurrentIndex(0);
        ctx_.state->GBaseSinkConnected = false;
        sbForceMainGoClick();
    });
    connect(n.PageControlBaseBrowser, &QTabWidget::currentChanged, this, &NetSearchPage::baseTabChanged);
    connect(router_.get(), &LinkRouter::linkRouted, this, &NetSearchPage::linkRouted);
    connect(tabs_.get(), &TargetTabs::browserCreated, this, &NetSearchPage::paneCreated);
    // Made after tabs_ and router_, so that both helpers find the page fully wired.
    buttons_ = std::make_unique<NetSearchButtons>(c_, *this, ctx_);
    source_ = std::make_unique<ResultSourcePage>(c_, *this, ctx_);
    // The window's first state, which "初期状態に戻す" returns to.
    n.CheckBoxBatchSearchBrowse->setChecked(true);
    // reset sets Count to 20, then fileReset sets it to 5, so a new page starts with Start 1 and
    // Count 5.
    reset();
    fileReset();
}

NetSearchPage::~NetSearchPage() = default;

void NetSearchPage::layOut()
{
    auto &n = c_;
    n.SplitterGoogleSearch->setOrientation(Qt::Horizontal);
    // Index 1 is the right side, so extra width goes to it and the left pane keeps its size.
    n.SplitterGoogleSearch->setStretchFactor(1, 1);
    n.PanelPageControlMainTopTab00GoogleSearchLeft->setMinimumWidth(120);
    n.Splitter92->setOrientation(Qt::Horizontal);
    // The panes take the page's height; the URL rows and the status bar keep theirs.
    n.StatusBarGoogle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    n.PanelPageControlMainTopTab00GoogleSearchRight->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    n.ListBoxBaseBrowser->hide();
    n.RadioGroupGooleSearchType->setItems({QStringLiteral("一般"), QStringLiteral("GoogleBoooks")});
    n.RadioGroupIME->setItems({QStringLiteral("英語"), QStringLiteral("日本語")});
    n.RadioGroupSearchNoList->setItems({QStringLiteral("非表示"), QStringLiteral("表示")});
    for (auto *combo : {n.edGoogleSearch, n.edGoogleURL, n.EditCurrentLinkURL}) combo->setMinimumWidth(260);
    TRowClipper::attach(n.PanelPageControlMainTopTab00GoogleSearchTop);
    {
        TPanel *top = n.PanelPageControlMainTopTab00GoogleSearchTop;
        // On a screen too low (or narrow) for the options their rows scroll here, so the panes keep
        // their third, no row is out of reach and the scroll bars stay inside the window.
        auto *area = new QScrollArea(top->parentWidget());
        area->setObjectName(QStringLiteral("ScrollPanelPageControlMainTopTab00GoogleSearchTop"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The scroll area takes the top panel's slot in its parent's layout; the item
        // replaceWidget hands back is deleted, and setWidget then moves the panel inside the area.
        // The panel's parent must have a layout here.
        delete top->parentWidget()->layout()->replaceWidget(top, area);
        area->setWidget(top);
    }
    // Three status-bar panels: 200, 600 and 300 pixels.
    n.StatusBarGoogle->setPanelWidths({200, 600, 300});
    // The copy of a whois record keeps its columns: the whois page's fixed-pitch face.
    QFont f = n.MemoPageControlBaseBrowserTab10CompanyInfo->font();
    f.setFamily(QStringLiteral("Noto Sans Mono CJK JP"));
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    n.MemoPageControlBaseBrowserTab10CompanyInfo->setFont(f);
}

namespace {
// Paragraph first-line indent and default weight of a source view.
void setSourceViewFormat(QPlainTextEdit *e, int indent, bool bold)
{
    // Merging the format into a whole-document selection gives every existing paragraph the
    // indent; the bold default font applies to text that carries no font of its own.
    QTextBlockFormat bf;
    bf.setTextIndent(indent);
    QTextCursor c(e->document());
    c.select(QTextCursor::Document);
    c.mergeBlockFormat(bf);
    QFont f = e->font();
    f.setBold(bold);
    e->document()->setDefaultFont(f);
}
} // namespace

void NetSearchPage::reset()
{
    auto &n = c_;
    // All three radio groups go back to their first item: English input, general search, list
    // hidden.
    for (TRadioGroup *g : {n.RadioGroupIME, n.RadioGroupGooleSearchType, n.RadioGroupSearchNoList}) g->setItemIndex(0);
    n.SpinEditBatchBrowseStart->setValue(1);
    n.SpinEditBatchBrowseCount->setValue(20);
    n.EditCurrentLinkURL->setEditText(QString());
    for (TRichEdit *r : {n.RichEditBaseBrowserScript, n.RichEditBaseBrowserStyleSheet, n.RichEditBaseBrowserTab07JSFile,
                         n.RichEditBaseBrowserRaw})
        setSourceViewFormat(r, 20, r != n.RichEditBaseBrowserRaw);
}

void NetSearchPage::fileReset()
{
    c_.SpinEditBatchBrowseStart->setValue(1);
    c_.SpinEditBatchBrowseCount->setValue(5);
}

void NetSearchPage::releaseReset()
{
    auto &n = c_;
    // Keyword and URL are emptied, batch browsing is turned on and the other three options off,
    // then the file defaults are applied.
    for (QComboBox *c : {n.edGoogleSearch, n.edGoogleURL}) c->setEditText(QString());
    n.CheckBoxBatchSearchBrowse->setChecked(true);
    for (TCheckBox *c : {n.CheckBoxCloseNewSearch, n.CheckBoxTextFromBrowser, n.CheckBoxDontCreateTab}) c->setChecked(false);
    fileReset();
}

void NetSearchPage::setListTabStops(int Unit)
{
    // Stops scale with Unit: Unit 2 gives columns at 560 and 1200.
    c_.ListBoxPageControlBaseBrowserTab08SearchList->setTabStops({280 * Unit, 600 * Unit});
    c_.ListBoxPageControlBaseBrowserTab08SearchList->setHorizontalExtent(1000);
}

std::vector<SettingKey> NetSearchPage::settingRows()
{
    auto &n = c_;
    SettingRows r;
    using R = IniRule;
    // The keyword and IME mode are listed under WebSearch; the batch numbers and options below are
    // listed under NetSearch.
    r.section = "WebSearch";
    r.text("Keyword", n.edGoogleSearch);
    r.radio("IMEMode", n.RadioGroupIME);
    r.section = "NetSearch";
    // A stored value that is not positive is read as the fallback: 1 for Start, 20 for Count.
    r.number("Start", n.SpinEditBatchBrowseStart, R::PositiveElse, 1);
    r.number("Count", n.SpinEditBatchBrowseCount, R::PositiveElse, 20);
    r.check("Batch", n.CheckBoxBatchSearchBrowse);
    r.check("DontClose", n.CheckBoxCloseNewSearch);
    r.check("DontCreateTab", n.CheckBoxDontCreateTab);
    r.check("GetText", n.CheckBoxTextFromBrowser);
    r.check("GetHTML", n.CheckBoxGoogleSearcHTML);
    return r.v;
}

QList<TWebbrowser *> NetSearchPage::panes() const
{
    // The page's five fixed browsers, whichever tab shows them.
    return {c_.BaseBrowser, c_.TargetBrowser, c_.WebBrowserPageControlBaseBrowserTab06HTML, c_.WebBrowserSideLink,
            c_.WebBrowserTrad};
}

QList<TWebbrowser *> NetSearchPage::searchPanes() const
{
    // The current target tab may be missing, so entries can be null, and TargetBrowser may appear
    // more than once.
    return {c_.BaseBrowser, c_.TargetBrowser, tabs_->currentTargetBrowser(), tabs_->TargetBrowser()};
}

void NetSearchPage::giveStartButtonsBack()
{
    // Unlike EnableButton, this leaves the close-tab button as it is.
    for (QWidget *w : {static_cast<QWidget *>(c_.btnBatchBrowseStop), static_cast<QWidget *>(c_.btnGoogleSearch),
                       static_cast<QWidget *>(c_.sbYahooSearch), static_cast<QWidget *>(c_.btnBatchKeyWordSearch)})
        w->setEnabled(true);
}

void NetSearchPage::showCompanyInfo(const QString &Text)
{
    SetPlainTextInPasses(c_.MemoPageControlBaseBrowserTab10CompanyInfo, Text);
}

void NetSearchPage::showBrowserVersion(const QString &Label) { c_.LabelIEVer->setText(Label); }

void NetSearchPage::showSideLinkTab()
{
    c_.PageControlBaseBrowser->setCurrentWidget(c_.PageControlBaseBrowserTab11BrowserSideLink);
}

void NetSearchPage::showBrowserTab() { c_.PageControlBaseBrowser->setCurrentWidget(c_.PageControlBaseBrowserTab01Browser); }

void NetSearchPage::setPaneWidths(int Left, int Right) { c_.SplitterGoogleSearch->setSizes({Left, Right}); }

void NetSearchPage::onceGoSamePage() { OnceGoSamePage(ctx_.sameScreenOnce, c_.btnOnceBaseBrowse); }

void NetSearchPage::DisableButton()
{
    auto &n = c_;
    // The start buttons and the close-tab button are locked while a search or batch runs; Stop is
    // enabled so it can be ended.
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
    // clear() empties the item list, and setEditText then empties the edit text as well.
    c_.EditCurrentLinkURL->clear();
    c_.EditCurrentLinkURL->setEditText(QString());
    auto *aux = c_.EditPageControlBaseBrowserTab12BrowserTrad;
    const QString text = aux->currentText();
    // The auxiliary URL box loses its history but keeps the URL it shows.
    aux->clear();
    aux->setEditText(text);
}

void NetSearchPage::setHighlightWords()
{
    const QString kw = c_.edGoogleSearch->currentText();
    c_.EditSearhGoogleResut->setText(kw);
    // The keyword shows as typed in one box; the highlight word list derived from it goes into the
    // two others.
    const QString words = fromSjis(HighlightWords(toSjis(kw)));
    c_.edSearchAndHighlight->setText(words);
    c_.edGoogleSearchAndHighlight->setText(words);
}

void NetSearchPage::startSearch(SearchEngine engine)
{
    auto &n = c_;
    auto &st = *ctx_.state;
    // The keyword is trimmed and written back, so the box shows what is searched.
    const std::string raw = Trim(toSjis(n.edGoogleSearch->currentText()));
    n.edGoogleSearch->setEditText(fromSjis(raw));
    // A keyword of only half- and full-width spaces searches nothing and empties the box.
    if (TrimWideSpaces(raw).empty()) {
        n.edGoogleSearch->setEditText(QString());
        return;
    }
    const bool first = engine == SearchEngine::First;
    // Only a first-engine search stops running browsers and locks the buttons; a second-engine
    // search does neither.
    if (first) emit browsersStopAsked();
    // Target tabs are closed unless the option (stored as "DontClose") is checked, and the tab
    // count restarts from 0.
    if (!n.CheckBoxCloseNewSearch->isChecked()) {
        tabs_->CloseAllTargetBrowser();
        st.GTargetTabCount = 0;
    }
    if (first) DisableButton();
    n.edGoogleURL->clear();
    // After a second-engine search the batch-mode flag is on; after a first-engine one it is off.
    st.GBatchMode = !first;
    st.GLinkOpened = false;
    n.SpinEditBatchBrowseStart->setValue(1);
    tabs_->ClearUrlListBox();
    // Clears the link and auxiliary URL histories; the auxiliary box keeps its shown text.
    ClearEditCurrentLinkURL();
    st.GBaseSinkConnected = false;
    clearResultLists();
    st.list(SharedList::GResultLinkList).clear();
    // Runs of spaces become one; each search adds its keyword to the history even when it is
    // already listed.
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
    // The query URL is kept in the state and in the hidden memo for other handlers.
    n.Memokeyword->setPlainText(fromSjis(url));
    for (auto *r : {n.RichEditBaseBrowserHTMLSrc, n.RichEditBaseBrowserScript, n.RichEditBaseBrowserStyleSheet,
                    n.RichEditBaseBrowserRaw, n.RichEditBaseBrowserTab06HTMLAll})
        r->clear();
    emit searchStarting();
    st.GSecondEngineSearch = !first;
    st.GFirstEngineSearch = first;
    st.GSearchOffset = 0;
    // The router is readied before the left pane starts to load the query.
    router_->prepareBaseNavigation();
    n.BaseBrowser->Navigate(fromSjis(url));
    setHighlightWords();
    onceGoSamePage();  // one-shot: a new search resets it
    // Buttons come back as soon as the load is asked for, not when the page has loaded.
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
    // The GIE4To7 flag picks the first engine; otherwise Enter searches with the second.
    startSearch(ctx_.state->GIE4To7 ? SearchEngine::First : SearchEngine::Second);
}

void NetSearchPage::page(bool next)
{
    auto &n = c_;
    auto &st = *ctx_.state;
    // The one-shot switch is used up even when the keyword turns out empty.
    onceGoSamePage();
    const std::string kw = Trim(TrimWideSpaces(Trim(toSjis(n.edGoogleSearch->currentText()))));
    n.edGoogleSearch->setEditText(fromSjis(kw));
    if (kw.empty()) return;
    // The first page has no previous page: nothing is asked for and the offset stays.
    if (!next && st.GSearchOffset <= 0) {
        st.GSearchOffset = 0;
        return;
    }
    // Tabs close unless the keep-tabs option is checked; unlike startSearch, this happens for both
    // engines.
    if (!n.CheckBoxCloseNewSearch->isChecked()) tabs_->CloseAllTargetBrowser();
    DisableButton();
    st.GTargetTabCount = 0;
    st.GBatchMode = false;
    n.SpinEditBatchBrowseStart->setValue(1);
    emit resultPageTurning();
    clearResultLists();
    // The new offset is derived from the current one; the engine last used (GFirstEngineSearch)
    // decides which URL is built with it.
    st.GSearchOffset = next ? NextSearchOffset(st.GSearchOffset) : PrevSearchOffset(st.GSearchOffset);
    const std::string url = st.GFirstEngineSearch
                                ? FirstEnginePageUrl(SearchEngineBase(SearchEngine::First), kw,
                                                     n.RadioGroupIME->itemIndex(), st.GSearchOffset)
                                : SecondEnginePageUrl(SearchEngineBase(SearchEngine::Second), kw, st.GSearchOffset);
    n.edGoogleURL->setEditText(fromSjis(url));
    n.Memokeyword->setPlainText(fromSjis(url));
    n.BaseBrowser->Navigate(fromSjis(url));
    // As in startSearch, buttons come back when the load is asked for, not when it ends.
    EnableButton();
    n.PageControlBaseBrowser->setCurrentWidget(n.PageControlBaseBrowserTab01Browser);
}

void NetSearchPage::btnBaseSearchNext100Click() { page(true); }
void NetSearchPage::btnBatchKeyWordSearchPrev100Click() { page(false); }

void NetSearchPage::BaseBrowserDownloadComplete()
{
    auto &st = *ctx_.state;
    // Lists are built only once the window has shown and batch browsing is checked.
    if (!st.GFormShown || !c_.CheckBoxBatchSearchBrowse->isChecked()) return;
    // The result list is made only here. Read with a wait inside this report of the engine's, the
    // page's answer did not come on a busy machine (the wait held the engine's next turns back)
    // and the list stayed empty: it is made when the answer comes, however late, while the page
    // stands; a load begun meanwhile (a new search) drops it.
    QPointer<NetSearchPage> self(this);
    c_.BaseBrowser->readMarkupSjis(
        [self](const std::string &html) {
            // The page may be gone by the time the markup arrives; then the answer is dropped.
            if (!self) return;
            auto &st = *self->ctx_.state;
            st.GResultHtml = NormalizeHtmlForSjis(html);
            std::vector<std::string> items;
            // When no result items are found, the earlier lists and shared link list are left as
            // they were.
            if (!ExtractResultItems(st.GResultHtml, items)) return;
            auto &list = st.list(SharedList::GResultLinkList);
            list.clear();
            for (const auto &i : items) list.add(i);
            self->clearResultLists();
            // Both lists get one line per item in the same order, so row i of the title list
            // matches row i of the URL list, which ListBoxBaseBrowserClick relies on.
            for (const ResultLine &l : FormatResultList(items)) {
                self->c_.ListBoxPageControlBaseBrowserTab08SearchList->addLine(fromSjis(l.urlLine));
                self->c_.ListBoxBaseBrowser->addLine(fromSjis(l.titleLine));
            }
        },
        QWebEngineScript::MainWorld);
}

void NetSearchPage::openListLine(int index, const std::string &line)
{
    // A negative row or a URL that is not an openable result opens nothing.
    const std::string u = ListLineUrl(line);
    if (index < 0 || !IsOpenableResultUrl(u)) return;
    auto &n = c_;
    // The tab is numbered from 1: clicking row 0 opens tab 1 and sets Start to 1.
    QWidget *sheet = tabs_->CreateTargetTab(Trim(u), u, index + 1);
    // No sheet means no tab was made, and nothing else changes.
    if (!sheet) return;
    auto *pc = n.TargetPageControl;
    const int tab = pc->indexOf(sheet);
    // The numbered result caption is used only while a list exists and batch browsing is checked.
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
    // The selected line's text is parsed for its URL by openListLine.
    openListLine(lb->currentRow(), ListBoxSelected(lb));
}

void NetSearchPage::ListBoxBaseBrowserClick()
{
    auto *titles = c_.ListBoxBaseBrowser;
    auto *urls = c_.ListBoxPageControlBaseBrowserTab08SearchList;
    const int i = titles->currentRow();
    // The title row must have a URL row at the same index; otherwise the click does nothing.
    if (i < 0 || i >= urls->count()) return;
    openListLine(i, toSjis(urls->item(i)->text()));
}

void NetSearchPage::btnBatchKeyWordSearchClick()
{
    auto &n = c_;
    auto &st = *ctx_.state;
    auto *lb = n.ListBoxPageControlBaseBrowserTab08SearchList;
    // Batch browsing needs the option checked and a result list; otherwise a message is asked for
    // and the button stays usable.
    if (!n.CheckBoxBatchSearchBrowse->isChecked() || lb->count() == 0) {
        emit messageAsked(QStringLiteral("「 一括表示（ ﾌﾞﾗｳｽﾞ ）・・ 」に”ﾁｪｯｸがはいっていない”か、\r\n\r\nまだ、検索されていません"));
        n.btnBatchKeyWordSearch->setEnabled(true);
        return;
    }
    // An empty result page, or one whose body holds only a line break, runs no batch.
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
    // The walk stops once the Stop button has been disabled (btnBatchBrowseStopClick does that) or
    // when the browsers are shutting down.
    const auto stopped = [this] { return !c_.btnBatchBrowseStop->isEnabled() || TWebbrowser::terminating(); };
    // Counts the pages still loading; it is filled by each wait and reported by batchEnded.
    BatchPagesLeft leftLoading;
    const int r = BatchBrowseWalk(
        lines, n.SpinEditBatchBrowseStart->value(), n.SpinEditBatchBrowseCount->value(),
        [&](const std::string &u) {
            // A URL that gets no browser is reported as not opened and the walk goes on.
            TWebbrowser *wb = tabs_->OpenInTargetOrTab(u);
            if (!wb) return false;
            WaitForBatchPage(wb, fromSjis(u), leftLoading, stopped);
            return true;
        },
        stopped);
    emit batchEnded(leftLoading);
    st.GBatchBrowseLastIndex = r;
    // The next batch begins after the last line reached: a walk returning 5 leaves Start at 6.
    n.SpinEditBatchBrowseStart->setValue(r + 1);
    EnableButton();
}

void NetSearchPage::btnBatchBrowseStopClick()
{
    auto &st = *ctx_.state;
    // When a single link was opened, Stop only blanks the shown target tab and clears the flag;
    // batch and browsers are left alone.
    if (st.GLinkOpened) {
        if (TWebbrowser *wb = tabs_->currentTargetBrowser()) wb->Navigate(QStringLiteral("about:blank"));
        st.GLinkOpened = false;
        return;
    }
    emit browsersStopAsked();
    // Disabling Stop is what the running batch's stop check sees.
    c_.btnBatchBrowseStop->setEnabled(false);
    c_.edGoogleSearch->setFocus();
}

void NetSearchPage::sbForceMainGoClick()
{
    // The URL box text is trimmed; anything but an http URL is ignored.
    const std::string url = Trim(urlToSjis(c_.edGoogleURL->currentText()));
    if (!IsHttpUrl(url)) return;
    c_.BaseBrowser->Navigate(fromSjis(url));
    // The lists described the previous page, so they are cleared once another URL is asked for.
    clearResultLists();
}

void NetSearchPage::clearUrl() { c_.edGoogleURL->setEditText(QString()); }

void NetSearchPage::browseOnLeft(const QString &Url)
{
    c_.edGoogleURL->setEditText(Url);
    c_.PageControlBaseBrowser->setCurrentWidget(c_.PageControlBaseBrowserTab01Browser);
    // Goes through sbForceMainGoClick, so only an http URL loads and the result lists are cleared.
    sbForceMainGoClick();
}

TWebbrowser *NetSearchPage::browseInAuxPane(const QString &Url)
{
    // Shows the auxiliary tab, loads the URL there and echoes it into that tab's URL box.
    c_.PageControlBaseBrowser->setCurrentWidget(c_.PageControlBaseBrowserTab12BrowserSideAux);
    c_.WebBrowserTrad->Navigate(Url);
    c_.EditPageControlBaseBrowserTab12BrowserTrad->setEditText(Url);
    return c_.WebBrowserTrad;
}

void NetSearchPage::offerSameScreenOnce(bool Offered) { c_.btnOnceBaseBrowse->setEnabled(Offered); }

void NetSearchPage::endBatch()
{
    ctx_.state->GBatchMode = false;
}

void NetSearchPage::restartTargetTabCount()
{
    int &count = ctx_.state->GTargetTabCount;
    // Caps the count at 1: 4 becomes 1, while 0 and 1 are left as they are.
    if (count > 1) count = 1;
}

QString NetSearchPage::searchUrl() const { return c_.edGoogleURL->currentText(); }

void NetSearchPage::goLeft()
{
    c_.PageControlBaseBrowser->setCurrentWidget(c_.PageControlBaseBrowserTab01Browser);
    // click() runs the connected handler at once, with its http check and list clearing.
    c_.sbForceMainGo->click();
}

void NetSearchPage::showInfoPanel(bool Shown) { c_.PanelPageControlMainTopTab00GoogleSearchRight->setVisible(Shown); }

void NetSearchPage::showResultList(bool Shown)
{
    if (Shown) {
        c_.RadioGroupSearchNoList->setItemIndex(1);
        c_.Splitter92->show();
        c_.ListBoxBaseBrowser->show();
        // The title list gets 260 pixels and the rest goes to the other side; the floor of 261
        // keeps that side at least 1 pixel: width 200 gives {260, 1}, width 800 gives {260, 540}.
        const int total = std::max(c_.Splitter92->width(), 261);
        c_.Splitter92->setSizes({260, total - 260});
    } else {
        c_.RadioGroupSearchNoList->setItemIndex(0);
        // Hiding leaves the splitter shown; only the title list goes.
        c_.ListBoxBaseBrowser->hide();
    }
}

int NetSearchPage::topPanelHeight() const { return c_.PanelPageControlMainTopTab00GoogleSearchTop->height(); }

SearchBaseTab NetSearchPage::currentBaseTab() const
{
    QWidget *page = c_.PageControlBaseBrowser->currentWidget();
    // Only the two HTML tabs are told apart; every other tab is Other.
    if (page == c_.PageControlBaseBrowserTab06HTMLAll) return SearchBaseTab::QueryHtml;
    if (page == c_.PageControlBaseBrowserTab13Html) return SearchBaseTab::TargetHtml;
    return SearchBaseTab::Other;
}


void NetSearchPage::showQueryHtml(const QString &Url) { c_.WebBrowserPageControlBaseBrowserTab06HTML->Navigate(Url); }

void NetSearchPage::showShownTargetHtml()
{
    TWebbrowser *shown = tabs_->currentTargetBrowser();
    // Shown when the page answers, without a wait that gave up on a busy page and left the view
    // as it was.
    QPointer<NetSearchPage> self(this);
    // Falls back to the fixed target pane when no target tab is current; an empty answer leaves
    // the view unchanged.
    ReadWebBrowserHTMLSrc(shown ? shown : c_.TargetBrowser, [self](const std::string &html) {
        if (self && !html.empty()) self->showTargetHtml(html);
    });
}

void NetSearchPage::showTargetHtml(const std::string &Html)
{
    c_.RichEditPageControlBaseBrowserTab13Html->setText(Html);
    ColorHTMLRichEdit(c_.RichEditPageControlBaseBrowserTab13Html);
}

void NetSearchPage::showTargetCaption(const std::string &Url)
{
    tabs_->SetTargetUrlCaption(Url);
}

void NetSearchPage::setLeftWidth(int Width)
{
    QSplitter *sp = c_.SplitterGoogleSearch;
    // A splitter with no width yet still gets the asked width: width 0 and Width 300 give sizes
    // {300, 1}.
    const int total = std::max(sp->width(), Width + 1);
    sp->setSizes({Width, std::max(0, total - Width)});
    // The asked width is kept on the panel, so leftWidth returns it even before the splitter has
    // applied it.
    c_.PanelPageControlMainTopTab00GoogleSearchLeft->setProperty("vkWidth", Width);
}

int NetSearchPage::leftWidth() const
{
    const QVariant v = c_.PanelPageControlMainTopTab00GoogleSearchLeft->property("vkWidth");
    return v.isValid() ? v.toInt() : c_.PanelPageControlMainTopTab00GoogleSearchLeft->width();
}

void NetSearchPage::setTopHeight(int Height, QWidget *Page, int WindowHeight)
{
    // The asked height is stored first; fitTopHeight does nothing until it has one.
    c_.PanelPageControlMainTopTab00GoogleSearchTop->setProperty("vkAskedHeight", Height);
    fitTopHeight(Page, WindowHeight);
}

void NetSearchPage::fitTopHeight(QWidget *Page, int WindowHeight)
{
    TPanel *top = c_.PanelPageControlMainTopTab00GoogleSearchTop;
    const QVariant asked = top->property("vkAskedHeight");
    if (!asked.isValid()) return;
    // The panes' third counts from the window; the URL rows and the status bar keep theirs.
    int others = c_.PanelPageControlMainTopTab00GoogleSearchRight->sizeHint().height() +
                 c_.StatusBarGoogle->sizeHint().height();
    // Three layout gaps are added to the URL rows and status bar.
    if (QLayout *lay = Page->layout()) others += 3 * std::max(0, lay->spacing());
    // A page not on the screen has no height of its own yet: it is fitted when it shows.
    // A page scrolled sideways loses its scroll bar's height.
    int pageHeight = Page->height();
    // When the page sits in a scroll area, its viewport's height is used, so a horizontal scroll
    // bar's height is left out.
    if (auto *pageArea = Page->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly)) pageHeight = pageArea->viewport()->height();
    // On screen the room is what is left after the other rows and a third of the window: page 900,
    // others 100, window 900 give 900 − 100 − 300 = 500. Off screen it is the asked height.
    const int room = Page->isVisible() ? pageHeight - others - WindowHeight / 3 : asked.toInt();
    // The options keep their rows whole; where the window is too low for them, the area
    // holding them takes the room left and scrolls.
    const int content = TRowClipper::contentHeight(top);
    // The panel is fitted against the asked height itself, so it is never given less room than was
    // asked.
    top->setFixedHeight(FitPanelHeight(asked.toInt(), content, asked.toInt()));
    QWidget *view = top->parentWidget();
    // setWidget placed the panel in the area's viewport, so the viewport's parent is the scroll
    // area that gets the room left.
    if (auto *area = view ? qobject_cast<QScrollArea *>(view->parentWidget()) : nullptr) {
        area->setFixedHeight(FitPanelHeight(asked.toInt(), content, room));
        area->updateGeometry();
    }
}

TWebbrowser *NetSearchPage::targetBrowser() const
{
    // Falls back to the fixed target pane when no target tab is current.
    TWebbrowser *shown = tabs_->currentTargetBrowser();
    return shown ? shown : c_.TargetBrowser;
}
