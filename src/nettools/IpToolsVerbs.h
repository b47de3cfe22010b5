// What the other pages ask of the IP-address page: they hand it a site or empty its boxes
// through these verbs, and never write its boxes.
#pragma once
#include <QString>

struct IpToolsControls;
class TraceRoutePage;
class QWidget;

class IpToolsVerbs {
public:
    // Trace may be null while the window is built; the trace's verbs then do nothing.
    IpToolsVerbs(IpToolsControls &c, TraceRoutePage *Trace) : c_(c), trace_(Trace) {}

    // The site box shows Url.
    void takeHost(const QString &Url);
    // Url joins the site box's item list, once.
    void offerHost(const QString &Url);
    // The site box's item list starts afresh; its text stays.
    void clearHostList();
    // The site box is emptied: items and text.
    void clearHosts();
    // The domain taken from an earlier site is forgotten.
    void clearDomain();
    // The trace's browser tab in front.
    void showTraceBrowser();
    // The trace's hops, lists and boxes start afresh.
    void clearTrace();
    // The last of the address tools' rows (the global address's): the rows down to it stand in
    // sight above the Web code conversion.
    QWidget *addressToolsEnd() const;

private:
    IpToolsControls &c_;
    TraceRoutePage *trace_;
};
