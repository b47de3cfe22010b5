#include "netsearch/LinkRoutingPage.h"
#include "netsearch/NetSearch.h"
#include "netsearch/NetSearchPage.h"
#include "netsearch/TargetTabs.h"
#include "platform/BoxItems.h"
#include "platform/Controls.h"
#include "platform/TWebbrowser.h"
#include "state/AppState.h"
#include "platform/BrowserWaits.h"
#include "platform/QtSjis.h"
#include "base/StrUtils.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTimer>

namespace {
} // namespace

LinkRouter::LinkRouter(NetSearchControls &c, const NetSearchContext &ctx, TargetTabs &tabs, NetSearchPage &page)
    : c_(c), ctx_(ctx), tabs_(tabs), page_(page)
{
    auto *base = c_.BaseBrowser;
    connect(base, &TWebbrowser::StatusTextChange, this, &LinkRouter::BaseBrowserStatusTextChange);
    connect(base, &TWebbrowser::BeforeNavigate2, this, [this](const QString &, bool *) { FBaseDocSink.Disconnect(); });
    connect(base, &TWebbrowser::NavigateComplete2, this, [this](const QString &) {
        auto &st = *ctx_.state;
        if (st.GSecondEngineSearch || !st.GBaseSinkConnected) {
            prepareBaseNavigation();
            st.GBaseSinkConnected = true;
        }
    });
    connect(base, &TWebbrowser::DocumentComplete, this, [] { QApplication::restoreOverrideCursor(); });
    // A page's request for a new window becomes a right-pane tab; nothing opens outside.
    connect(base, &TWebbrowser::NewWindow2, this, [this](const QString &url, TWebbrowser **target, bool *cancel) {
        if (c_.BaseBrowser->ReadyState() != TWebbrowser::ReadyComplete || !IsHttpUrl(toSjis(url))) {
            *cancel = true;
            return;
        }
        if (tabs_.CreateTargetTab("", toSjis(url), 0)) takeNewWindow(url, target);
    });
    FBaseDocSink.setOnClick([this](const DocEvent &e) { return BaseBrowserDocumentClick(e); });
    FBaseDocSink.setOnDblClick([this](const DocEvent &e) { return BaseBrowserDocumentDblClick(e); });
    FTargetDocSink.setOnClick([this](const DocEvent &e) { return TargetBrowserDocumentClick(e); });
    FTargetDocSink.setOnDblClick([this](const DocEvent &e) { return TargetBrowserDocumentDblClick(e); });

    connect(&tabs_, &TargetTabs::browserCreated, this, &LinkRouter::wireTarget);
    wireTarget(c_.TargetBrowser);
    // The sink follows the tab in front: after a switch, a link in that tab's page goes to
    // the side browser as it did when the tab loaded last.
    connect(c_.TargetPageControl, &QTabWidget::currentChanged, this, [this](int index) {
        auto *pc = c_.TargetPageControl;
        QWidget *page = pc->widget(index);
        if (!page) return;
        TWebbrowser *wb = index == 0 ? c_.TargetBrowser : page->findChild<TWebbrowser *>();
        if (wb && wb->hasView() && FTargetDocSink.source() != wb) FTargetDocSink.Connect(wb);
    });
    if (ctx_.waitTimer) connect(ctx_.waitTimer, &QTimer::timeout, this, &LinkRouter::TimerWaitforReadyTimer);
}

LinkRouter::~LinkRouter() = default;

void LinkRouter::wireTarget(TWebbrowser *wb)
{
    QPointer<TWebbrowser> p(wb);
    connect(wb, &TWebbrowser::StatusTextChange, this, &LinkRouter::TargetBrowserStatusTextChange, Qt::UniqueConnection);
    connect(wb, &TWebbrowser::BeforeNavigate2, this, [this, p](const QString &, bool *) {
        if (FTargetDocSink.source() == p) FTargetDocSink.Disconnect();
    });
    // The sink follows the browser whose document just started, when it is the one in front.
    connect(wb, &TWebbrowser::NavigateComplete2, this, [this, p](const QString &) {
        if (p && p == tabs_.TargetBrowser()) FTargetDocSink.Connect(p);
    });
    connect(wb, &TWebbrowser::DocumentComplete, this, [this, p](const QString &url) {
        // The pane's own load result says whether the page came; no second fetch.
        if (p && !p->hasDocument() && url != QLatin1String("about:blank"))
            emit page_.targetPageNotObtained();
    });
    connect(wb, &TWebbrowser::NewWindow2, this, [this, p](const QString &url, TWebbrowser **target, bool *cancel) {
        const std::string link = toSjis(url);
        if (!p || p->ReadyState() != TWebbrowser::ReadyComplete || !IsHttpUrl(link)) {
            *cancel = true;
            return;
        }
        if (!CheckPDF(link)) {
            emit page_.desktopBrowserAsked(link);
            *cancel = true;
            return;
        }
        if (tabs_.CreateTargetTab("", link, 0)) takeNewWindow(url, target);
    });
}

// The new tab takes the page that asked for a window; the page loads it there, so the tab
// is not navigated itself. Its hint is the address it shows.
void LinkRouter::takeNewWindow(const QString &url, TWebbrowser **target)
{
    auto *pc = c_.TargetPageControl;
    pc->setTabToolTip(pc->currentIndex(), url);
    *target = tabs_.TargetBrowser();
}

QWidget *LinkRouter::waitWindow()
{
    return ctx_.waitWindow;
}

void LinkRouter::prepareBaseNavigation() { FBaseDocSink.Connect(c_.BaseBrowser); }

void LinkRouter::BaseBrowserStatusTextChange(const QString &text)
{
    auto &st = *ctx_.state;
    const std::string t = toSjis(text);
    if (!t.empty() && StatusTextBlocked(t)) return;
    if (!t.empty()) {
        st.GBaseHoverUrl = NextHoverUrl(t, st.GBaseHoverUrl);
        if (!st.GBaseHoverUrl.empty()) c_.StatusBarGoogle->setPanelText(1, text);
    }
    emit page_.statusTextShown(1, QStringLiteral(" [ ") + fromSjis(RemoveGoogleUrl(st.GBaseHoverUrl)) + QStringLiteral(" ] "));
}

void LinkRouter::TargetBrowserStatusTextChange(const QString &text)
{
    auto &st = *ctx_.state;
    const std::string t = toSjis(text);
    if (t.empty() || StatusTextBlocked(t)) return;
    st.GTargetHoverUrl = NextHoverUrl(t, st.GTargetHoverUrl);
    if (st.GTargetHoverUrl.empty()) return;
    c_.StatusBarGoogle->setPanelText(2, QStringLiteral(" [ ") + text + QStringLiteral(" ]"));
    if (c_.CheckBoxSend2ComboBoxUrl->isChecked()) {
        emit page_.hoveredLinkSent(t);
    }
}

bool LinkRouter::CheckBrowserReady()
{
    if (tabs_.TargetBrowser()->ReadyState() != TWebbrowser::ReadyComplete) {
        if (QWidget *w = waitWindow()) w->show();
        waitShownAt_.start();
        if (ctx_.waitTimer) ctx_.waitTimer->start();
        return false;
    }
    if (QWidget *w = waitWindow()) w->hide();
    if (ctx_.waitTimer) ctx_.waitTimer->stop();
    return true;
}

void LinkRouter::TimerWaitforReadyTimer()
{
    // A page that never finishes must not keep the window up: it goes after a few seconds.
    const bool overdue = waitShownAt_.isValid() && waitShownAt_.hasExpired(kClickWaitMs);
    if (tabs_.TargetBrowser()->ReadyState() != TWebbrowser::ReadyComplete && !overdue) return;
    if (QWidget *w = waitWindow()) w->hide();
    if (ctx_.waitTimer) ctx_.waitTimer->stop();
}

bool LinkRouter::BaseBrowserDocumentClick(const DocEvent &e)
{
    auto &st = *ctx_.state;
    auto &n = c_;
    st.GBatchMode = false;
    st.GLinkOpened = true;
    // No pane's load holds the click: it comes from the document on screen, which is the one it
    // acts on even while that page is still loading (many never finish), and the right pane's
    // load gives way to the click's navigation or a tab beside it.
    RouteInput in;
    in.hoverUrl = st.GBaseHoverUrl;
    in.clickedHref = toSjis(e.href);
    in.clickedElement = e.hasElement;
    in.ignoreClick = n.CheckBoxIgnoreClick->isChecked();
    in.sameScreenOnce = ctx_.sameScreenOnce && ctx_.sameScreenOnce->isChecked();
    in.targetTabCount = st.GTargetTabCount;
    in.dontCreateTab = n.CheckBoxDontCreateTab->isChecked();
    in.searchType = n.RadioGroupGooleSearchType->itemIndex();
    const RouteDecision d = RouteLeftClick(in);
    if (in.ignoreClick) return false;
    const bool routed =
        d.action == RouteAction::EngineLink || d.action == RouteAction::FrontBrowser || d.action == RouteAction::NewTab;
    QPointer<QWidget> shown;
    if (!d.sourceLink.empty()) {
        st.GBaseClickRouted = false;
        // The hidden box keeps the clicked link as the left pane gave it, Google wrapping and all.
        n.EditBrowseURL->setText(fromSjis(d.sourceLink));
        const QString u = fromSjis(RemoveGoogleUrl(d.sourceLink));
        AddItemOnce(n.edGoogleURL, u);
        // A routed click hands the link on once below, with its source.
        if (!routed) emit page_.linkClickedUnopened(fromSjis(d.sourceLink), u);
    }
    switch (d.action) {
    case RouteAction::None: break;
    case RouteAction::OpenExternal: emit page_.desktopBrowserAsked(d.url); return false;
    case RouteAction::SamePane:
        n.BaseBrowser->Navigate(fromSjis(d.url));
        OnceGoSamePage(ctx_.sameScreenOnce, c_.btnOnceBaseBrowse);
        return false;
    case RouteAction::EngineLink:
        n.BaseBrowser->Navigate(fromSjis(d.url));
        n.StatusBarGoogle->setPanelText(1, QStringLiteral(" [ ") + fromSjis(d.url) + QStringLiteral(" ]"));
        n.edGoogleURL->setEditText(fromSjis(d.url));
        st.GBaseClickRouted = true;
        break;
    case RouteAction::FrontBrowser:
    case RouteAction::NewTab: shown = routeToRight(d); break;
    }
    if (routed) {
        const std::string url = RemoveGoogleUrl(d.url);
        if (!st.GBaseClickRouted) n.edGoogleURL->setEditText(fromSjis(url));
        st.GBaseClickRouted = true;
        emit linkRouted(fromSjis(url), fromSjis(d.sourceLink));
    }
    n.LabelHefSrc->setText(fromSjis(st.GBaseHoverUrl));
    // The list line of the opened result names the tab when the list is in use.
    auto *lb = n.ListBoxPageControlBaseBrowserTab08SearchList;
    if (lb->count() > 0 && n.CheckBoxBatchSearchBrowse->isChecked() && d.action != RouteAction::None) {
        const std::string cur = Trim(toSjis(n.edGoogleURL->currentText()));
        int found = -1;
        for (int i = 0; i < lb->count() && found < 0 && !cur.empty(); ++i)
            if (toSjis(lb->item(i)->text()).find(cur) != std::string::npos) found = i;
        if (found >= 0) {
            n.SpinEditBatchBrowseStart->setValue(found + 1);
            auto *pc = n.TargetPageControl;
            // The tab this click opened, not whichever is in front by now.
            const int tab = shown ? pc->indexOf(shown) : pc->currentIndex();
            if (tab >= 0)
                pc->setTabText(tab, TabCaptionText(fromSjis(ResultTabCaption(found + 1, toSjis(lb->item(found)->text())))));
        } else {
            n.SpinEditBatchBrowseStart->setValue(1);
        }
    }
    OnceGoSamePage(ctx_.sameScreenOnce, c_.btnOnceBaseBrowse);
    // Only now, with the tab named and counted, does the click wait for a new tab's page.
    if (d.action == RouteAction::NewTab && shown) WaitForClickedPage(shown->findChild<TWebbrowser *>());
    return false;
}

QWidget *LinkRouter::routeToRight(const RouteDecision &d)
{
    auto &st = *ctx_.state;
    auto &n = c_;
    n.StatusBarGoogle->setPanelText(1, QStringLiteral(" [ ") + fromSjis(d.url) + QStringLiteral(" ]"));
    tabs_.SetTargetUrlCaption(d.url);
    if (d.action == RouteAction::NewTab) {
        // The click's own signal hands the link to the other pages.
        QWidget *sheet = tabs_.CreateTargetTab(d.url, d.captionUrl, 0, false);
        if (sheet) ++st.GTargetTabCount;
        return sheet;
    }
    auto *pc = n.TargetPageControl;
    pc->setTabToolTip(pc->currentIndex(), fromSjis(d.url));
    pc->setTabToolTip(0, fromSjis(d.url));
    st.GTargetUrl = d.url;
    st.GTargetDocUrl.clear();
    TWebbrowser *front = tabs_.TargetBrowser();
    // A page still loading there (one that may never finish) gives way to the new one: the
    // navigation replaces its load.
    front->Navigate(fromSjis(d.url));
    tabs_.setCurrentTargetBrowser(front);
    pc->setTabText(pc->currentIndex(), QStringLiteral("1. ") + fromSjis(TabCaptionOf(d.url)));
    ++st.GTargetTabCount;
    return pc->currentWidget();
}

bool LinkRouter::BaseBrowserDocumentDblClick(const DocEvent &e)
{
    const std::string link = ClickedLink(toSjis(e.href), e.hasElement, ctx_.state->GBaseHoverUrl);
    if (IsHttpUrl(link)) emit page_.desktopBrowserAsked(link);
    return false;
}

bool LinkRouter::TargetBrowserDocumentClick(const DocEvent &e)
{
    auto &st = *ctx_.state;
    st.GBatchMode = false;
    // The link goes to the side browser and the right pane keeps its page: a page still
    // loading there is no reason to hold the click.
    const std::string link = ClickedLink(toSjis(e.href), e.hasElement, st.GTargetHoverUrl);
    if (link.empty() || c_.CheckBoxIgnoreClick->isChecked()) return false;
    if (CheckFileBrowserLink(link) && IsHttpUrl(link)) {
        c_.PageControlBaseBrowser->setCurrentWidget(c_.PageControlBaseBrowserTab11BrowserSideLink);
        c_.WebBrowserSideLink->Navigate(fromSjis(link));
        c_.EditSearchUrl->setText(fromSjis(link));
        emit page_.pageOpenedOnRight(link);
    } else if (!CheckFileBrowserLink(link)) {
        emit page_.desktopBrowserAsked(link);
    }
    return false;
}

bool LinkRouter::TargetBrowserDocumentDblClick(const DocEvent &e)
{
    const std::string link = ClickedLink(toSjis(e.href), e.hasElement, ctx_.state->GTargetHoverUrl);
    if (IsHttpUrl(link)) emit page_.desktopBrowserAsked(link);
    return false;
}
