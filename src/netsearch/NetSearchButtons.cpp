/*
 * Handles the net search page's smaller buttons, the keyword box's input mode and the auxiliary
 * browser tab. The constructor connects every button to its handler. Handlers either act directly
 * on the shared controls and the application state, or emit a request on NetSearchPage for other
 * pages to carry out. The auxiliary browser's navigation and load events keep its address combo up
 * to date. The one-shot "same pane" action is armed here and re-enables its button when it is
 * switched off.
 */
#include "netsearch/NetSearchButtons.h"
#include "netsearch/NetSearch.h"
#include "netsearch/NetSearchPage.h"
#include "netsearch/TargetTabs.h"
#include "platform/Controls.h"
#include "platform/TWebbrowser.h"
#include "state/AppState.h"
#include "platform/BrowserWaits.h"
#include "platform/QtSjis.h"
#include "base/StrUtils.h"
#include "net/WebFetch.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QInputMethod>
#include <QLineEdit>
#include <algorithm>

namespace {
QString trimmed(const QString &s) { return fromSjis(Trim(toSjis(s))); }
} // namespace

NetSearchButtons::NetSearchButtons(NetSearchControls &c, NetSearchPage &search, NetSearchContext ctx, QObject *parent)
    : QObject(parent), c_(c), search_(search), ctx_(std::move(ctx))
{
    auto &n = c_;
    // These two buttons are hidden but still connected below, so their handlers run only if
    // something shows the buttons again.
    n.btnCOPY2DownloadUrl->hide();
    n.btnChangemainPage->hide();
    // Connects a button's click to a handler given as a member pointer. This object is the
    // receiver, so the connection ends when this object is destroyed.
    auto click = [this](QAbstractButton *b, void (NetSearchButtons::*h)()) {
        connect(b, &QAbstractButton::clicked, this, [this, h] { (this->*h)(); });
    };
    click(n.EncloseQuatation, &NetSearchButtons::EncloseQuatationClick);
    click(n.btnSearchiAddInsite, &NetSearchButtons::btnSearchiAddInsiteClick);
    click(n.sbShrinkTopPanel, &NetSearchButtons::sbShrinkTopPanelClick);
    click(n.btnR2S, &NetSearchButtons::btnR2SClick);
    click(n.btnR2SPaste, &NetSearchButtons::btnR2SPasteClick);
    click(n.sbAuxGo, &NetSearchButtons::sbAuxGoClick);
    click(n.sbAuxBwd, &NetSearchButtons::sbAuxBwdClick);
    click(n.sbTargetBrowserBack, &NetSearchButtons::sbTargetBrowserBackClick);
    click(n.sbTargetBrowserForward, &NetSearchButtons::sbTargetBrowserForwardClick);
    click(n.sbEditBrowsedSearch, &NetSearchButtons::sbEditBrowsedSearchClick);
    click(n.btnCOPY2DownloadUrl, &NetSearchButtons::btnCOPY2DownloadUrlClick);
    click(n.btnChangemainPage, &NetSearchButtons::btnChangemainPageClick);
    click(n.sbOpenTargetBwowser, &NetSearchButtons::sbOpenTargetBwowserClick);
    click(n.sbGoogleExit, &NetSearchButtons::sbGoogleExitClick);
    click(n.sbGoogleSearchOpenIE, &NetSearchButtons::sbGoogleSearchOpenIEClick);
    click(n.btnSearchSideTopOpenIE, &NetSearchButtons::btnSearchSideTopOpenIEClick);
    click(n.btnSearchSideTop, &NetSearchButtons::btnSearchSideTopClick);
    click(n.btnOnceBaseBrowse, &NetSearchButtons::btnOnceBaseBrowseClick);
    click(n.btnGetTextFromWebBrowser, &NetSearchButtons::btnGetTextFromWebBrowserClick);
    connect(n.RadioGroupSearchNoList, &TRadioGroup::itemIndexChanged, this, [this] { RadioGroupSearchNoListClick(); });
    // Pressing Return in the auxiliary address combo navigates just like the go button does.
    // Choosing an entry from its list, connected on the next line, does the same.
    if (QLineEdit *le = n.EditPageControlBaseBrowserTab12BrowserTrad->lineEdit())
        connect(le, &QLineEdit::returnPressed, this, [this] { sbAuxGoClick(); });
    connect(n.EditPageControlBaseBrowserTab12BrowserTrad, &QComboBox::textActivated, this, [this] { sbAuxGoClick(); });
    connect(n.WebBrowserTrad, &TWebbrowser::BeforeNavigate2, this, [this] { WebBrowserTradBeforeNavigate2(); });
    connect(n.WebBrowserTrad, &TWebbrowser::DocumentComplete, this, [this] { WebBrowserTradDocumentComplete(); });
    // The one-shot "same pane" switch gives its button back once a click has used it.
    if (ctx_.sameScreenOnce)
        connect(ctx_.sameScreenOnce, &QAction::toggled, this, [this](bool on) {
            if (!on) c_.btnOnceBaseBrowse->setEnabled(true);
        });
    // Only the combo's line edit is filtered, and only for focus and mouse presses.
    if (QLineEdit *le = n.edGoogleSearch->lineEdit()) le->installEventFilter(this);
}

bool NetSearchButtons::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == c_.edGoogleSearch->lineEdit()) {
        // Focus and a mouse press each set the input mode through their own rule from the IME
        // radio group. The event is then passed on, not consumed.
        if (event->type() == QEvent::FocusIn) edGoogleSearchEnter();
        else if (event->type() == QEvent::MouseButtonPress) edGoogleSearchClick();
    }
    return QObject::eventFilter(watched, event);
}

// The combo's line edit takes its hints from the combo.
void NetSearchButtons::applyIme(KeywordImeMode mode)
{
    SetEditImeMode(c_.edGoogleSearch->lineEdit(), c_.edGoogleSearch, mode);
}

void NetSearchButtons::edGoogleSearchEnter() { applyIme(KeywordImeOnEnter(c_.RadioGroupIME->itemIndex())); }
void NetSearchButtons::edGoogleSearchClick() { applyIme(KeywordImeOnClick(c_.RadioGroupIME->itemIndex())); }

void NetSearchButtons::EncloseQuatationClick()
{
    const std::string kw = Trim(toSjis(c_.edGoogleSearch->currentText()));
    // An empty keyword is left as it is.
    if (kw.empty()) return;
    c_.edGoogleSearch->setEditText(fromSjis(EncloseQuotation(kw)));
}

void NetSearchButtons::btnSearchiAddInsiteClick()
{
    const std::string url = toSjis(c_.edGoogleURL->currentText());
    const std::string kw = toSjis(c_.edGoogleSearch->currentText());
    // Both boxes must hold text. AddInSite replaces an existing "site:" part rather than adding a
    // second one.
    if (url.empty() || kw.empty()) return;
    c_.edGoogleSearch->setEditText(fromSjis(AddInSite(kw, url)));
}

// At this height the panel shows its first row only (the panel hides rows that do not fit).
void NetSearchButtons::sbShrinkTopPanelClick()
{
    emit search_.topHeightAsked(36);
}

void NetSearchButtons::RadioGroupSearchNoListClick()
{
    // Changes are ignored until the state marks the form as shown.
    if (!ctx_.state->GFormShown) return;
    auto &n = c_;
    // The splitter holds the left pane too, so it stays; with one child shown it has no bar.
    n.Splitter92->show();
    if (n.RadioGroupSearchNoList->itemIndex() == 1) {
        n.ListBoxBaseBrowser->show();
        // Item 1 shows the list 260 wide and gives the rest to the other child. The total is at
        // least 261, so the other child keeps at least one pixel: a width of 800 gives 260 and
        // 540, and a width of 100 gives 260 and 1.
        const int total = std::max(n.Splitter92->width(), 261);
        n.Splitter92->setSizes({260, total - 260});
    } else {
        n.ListBoxBaseBrowser->hide();
    }
}

void NetSearchButtons::btnR2SClick()
{
    const QString url = trimmed(c_.EditPageControlBaseBrowserTab12BrowserTrad->currentText());
    // Only an address with an http scheme is sent on. It moves to the main page's first tab, and
    // the forced go loads it there.
    if (!HoldsHttpScheme(toSjis(url))) return;
    c_.PageControlBaseBrowser->setCurrentIndex(0);
    c_.edGoogleURL->setEditText(url);
    search_.sbForceMainGoClick();
}

void NetSearchButtons::btnR2SPasteClick()
{
    // The pasted text goes through the scheme check in sbAuxGoClick. Clipboard text that is not an
    // address stays in the box without being loaded.
    c_.EditPageControlBaseBrowserTab12BrowserTrad->setEditText(QApplication::clipboard()->text());
    sbAuxGoClick();
}

void NetSearchButtons::sbAuxGoClick()
{
    const QString url = trimmed(c_.EditPageControlBaseBrowserTab12BrowserTrad->currentText());
    if (HoldsHttpScheme(toSjis(url))) c_.WebBrowserTrad->Navigate(url);
}

void NetSearchButtons::sbAuxBwdClick() { BrowserGoBackSafe(c_.WebBrowserTrad); }

// The auxiliary browser's document sink is released before every navigation.
void NetSearchButtons::WebBrowserTradBeforeNavigate2() { FTradDocSink.Disconnect(); }

void NetSearchButtons::WebBrowserTradDocumentComplete()
{
    const QString url = c_.WebBrowserTrad->LocationURL();
    // The blank page is not recorded. Every other finished address becomes the box's text and is
    // appended to its list, even if it is already there.
    if (url == QLatin1String("about:blank")) return;
    c_.EditPageControlBaseBrowserTab12BrowserTrad->setEditText(url);
    c_.EditPageControlBaseBrowserTab12BrowserTrad->addItem(url);
}

void NetSearchButtons::sbTargetBrowserBackClick() { BrowserGoBackSafe(search_.tabs().TargetBrowser()); }

void NetSearchButtons::sbTargetBrowserForwardClick()
{
    const std::string url = toSjis(c_.EditCurrentLinkURL->currentText());
    if (!HoldsHttpScheme(url)) return;
    // Opens the address from the current-link box in a new right-pane tab. The wait runs only when
    // a tab was actually created.
    QWidget *sheet = search_.tabs().CreateTargetTab(url, ForwardTabCaptionSource(url), 0);
    if (sheet) WaitForClickedPage(sheet->findChild<TWebbrowser *>());
}

void NetSearchButtons::sbEditBrowsedSearchClick()
{
    auto &n = c_;
    // Re-enables the search and batch-stop buttons, then clears the keyword, URL, memo, highlight
    // and result boxes so a new search starts empty.
    for (QWidget *w : {static_cast<QWidget *>(n.btnGoogleSearch), static_cast<QWidget *>(n.sbYahooSearch),
                       static_cast<QWidget *>(n.btnBatchBrowseStop)})
        w->setEnabled(true);
    n.edGoogleSearch->setEditText(QString());
    n.edGoogleURL->setEditText(QString());
    n.Memokeyword->clear();
    n.edSearchAndHighlight->clear();
    n.EditSearhGoogleResut->clear();
    n.edGoogleSearch->setFocus();
}

void NetSearchButtons::btnCOPY2DownloadUrlClick()
{
    emit search_.copyToDownloadPageAsked(c_.edGoogleURL->currentText());
}

void NetSearchButtons::btnChangemainPageClick()
{
    emit search_.downloadPageAsked();
}

void NetSearchButtons::sbOpenTargetBwowserClick()
{
    emit search_.searchInfoPanelAsked();
    // The request is emitted before the right panel is hidden.
    c_.PanelPageControlMainTopTab00GoogleSearchRight->hide();
}

void NetSearchButtons::sbGoogleExitClick() { emit search_.closeRequested(); }

void NetSearchButtons::openTrimmedHttp(const QString &text)
{
    const std::string url = Trim(toSjis(text));
    // Only addresses with an http scheme go to the desktop browser. Anything else is dropped
    // without notice.
    if (HoldsHttpScheme(url)) emit search_.desktopBrowserAsked(url);
}

void NetSearchButtons::sbGoogleSearchOpenIEClick() { openTrimmedHttp(c_.edGoogleURL->currentText()); }
void NetSearchButtons::btnSearchSideTopOpenIEClick() { openTrimmedHttp(c_.EditSearchUrl->text()); }

void NetSearchButtons::btnSearchSideTopClick()
{
    // Unlike the open buttons, this one passes the trimmed text on without a scheme check, even
    // when it is empty.
    emit search_.favouritesBrowseAsked(Trim(toSjis(c_.EditSearchUrl->text())));
}

void NetSearchButtons::btnOnceBaseBrowseClick()
{
    // Arms the one-shot switch and disables its button. The toggle handler in the constructor
    // enables the button again once the switch goes off.
    if (ctx_.sameScreenOnce) ctx_.sameScreenOnce->setChecked(true);
    c_.btnOnceBaseBrowse->setEnabled(false);
}

void NetSearchButtons::btnGetTextFromWebBrowserClick()
{
    auto &st = *ctx_.state;
    // Acts only after a left-pane click has opened a link. The flag is cleared afterwards, so a
    // second press does nothing until the next link opens.
    if (!st.GLinkOpened) return;
    // Loads the blank page in the current right-pane browser. When no browser is current, only the
    // flag is cleared.
    if (TWebbrowser *wb = search_.tabs().currentTargetBrowser()) wb->Navigate(QStringLiteral("about:blank"));
    st.GLinkOpened = false;
}
