// The traceroute of the IP-address tools page: the trace buttons, the table of hops and its
// clicks, the coloured log and the page's reset.
#pragma once
#include "nettools/IpToolsControls.h"
#include "nettools/TraceRoute.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>

class StringList;

// The window's part in the page.
struct TTracePageContext {
    bool *FTraceInterrupted = nullptr;  // the shared stop request
    StringList *GTraceHopList = nullptr;
    std::function<std::string()> localIP; // GLocalIP
    std::function<QString()> clipboardText;
};

class TraceRoutePage : public QObject {
    Q_OBJECT
public:
    TraceRoutePage(IpToolsControls &c, TTracePageContext ctx, QObject *parent = nullptr);
    ~TraceRoutePage() override;

    void btnTraceStartClick();
    void btnTraceStopClick();
    void btnTraceClearClick();
    void btnTracePasteClick();
    void btnHostNamePasteClick();
    void ListViewRouteClick(int Row);
    // The host box takes SearchUrl, the search page's address, or else FavUrl, the favourites
    // page's.
    void TraceAllClear(const QString &SearchUrl, const QString &FavUrl);

    // Both trace buttons enabled; while a trace runs only its stop button, so that no second
    // trace starts inside the first.
    void enableTraceButtons();
    bool tracing() const { return tracing_; }
    // A close of the window during a trace: the trace is interrupted and its wait ended, and the
    // close is made again once the trace has unwound. True when the close must wait.
    bool deferClose();

    TTraceRoute &trace() { return *trace_; }
    TIcmpEcho &icmp() { return icmp_; }

signals:
    // A close of the window that waited for a trace: the trace has unwound, the close is made.
    void closeRequested();

private:
    void setPanel(int i, const QString &text);
    // The trace to Domain, once the site box names a host; Domain is what was traced.
    void traceDomain(std::string Domain);
    // The site box's text, trimmed: a web address, a host name or an IP address.
    std::string siteText() const;
    // The one line for an IPv6 site, in the step panel and the log, with a beep.
    void refuseIpv6();
    void addLogLine(const std::string &line, TTraceColor color);

    IpToolsControls &c_;
    TTracePageContext ctx_;
    bool ownInterrupted_ = false; // when the window gives no shared flag
    TIcmpEcho icmp_;
    std::unique_ptr<TTraceRoute> trace_;
    bool tracing_ = false;
    bool closeRequested_ = false;
};
