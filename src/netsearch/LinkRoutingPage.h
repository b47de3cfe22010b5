// The two panes' link routing at run time: hovered links, the document sinks of the left
// and right panes, clicks, new-window requests and the wait for a loading right pane.
#pragma once
#include "net/LinkRouting.h"
#include "netsearch/NetSearchContext.h"
#include "netsearch/NetSearchControls.h"
#include "platform/DocEventSink.h"
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class NetSearchPage;
class TargetTabs;
class TWebbrowser;

class LinkRouter : public QObject {
    Q_OBJECT
public:
    LinkRouter(NetSearchControls &c, const NetSearchContext &ctx, TargetTabs &tabs, NetSearchPage &page);
    ~LinkRouter() override;

    // A search is about to navigate the left pane: its next document routes clicks.
    void prepareBaseNavigation();

    void BaseBrowserStatusTextChange(const QString &text);
    void TargetBrowserStatusTextChange(const QString &text);
    bool BaseBrowserDocumentClick(const DocEvent &e);
    bool BaseBrowserDocumentDblClick(const DocEvent &e);
    bool TargetBrowserDocumentClick(const DocEvent &e);
    bool TargetBrowserDocumentDblClick(const DocEvent &e);
    // True when the right pane is complete; otherwise shows the wait window until it is, or
    // until a few seconds have passed.
    bool CheckBrowserReady();
    void TimerWaitforReadyTimer();

    DocEventSink &baseSink() { return FBaseDocSink; }
    DocEventSink &targetSink() { return FTargetDocSink; }
    QWidget *waitWindow();

signals:
    // A left-pane click opened Link (its address unwrapped) on the right, or in the left pane
    // as the engine's own link; Source is the link as the pane gave it ("" when the click named
    // none).
    void linkRouted(const QString &Link, const QString &Source);

private:
    // The tab that shows the click's link (a new one, or the one in front); nullptr when none
    // could be made.
    QWidget *routeToRight(const RouteDecision &d);
    void wireTarget(TWebbrowser *wb);
    void takeNewWindow(const QString &url, TWebbrowser **target);
    NetSearchControls &c_;
    const NetSearchContext &ctx_;
    TargetTabs &tabs_;
    NetSearchPage &page_;  // tells what a click or a hover asks of the other pages
    DocEventSink FBaseDocSink{QStringLiteral("FBaseDocSink")};
    DocEventSink FTargetDocSink{QStringLiteral("FTargetDocSink")};
    QElapsedTimer waitShownAt_;
};
