// The page " ＩＰｱﾄﾞﾚｽの取得 ": the site's address and host name, the whois record and the
// traceroute on one tab sheet. The page keeps its controls to itself and makes them when its
// sheet is first shown or a method first needs them; until then what others hand it (a site,
// the domain of the settings) is kept and shown when they are made. What happens on it that
// concerns the window or another page it tells by a signal.
#pragma once
#include "nettools/IpToolsControls.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

class IpLookupPage;
class QTimer;
class StringList;
class TraceRoutePage;
class TWebbrowser;
class TWhoisCli;
class WhoisPage;

// The window's part in the page: shared state it reads and writes.
struct TIpToolsContext {
    QTimer *TimerWhoisServer = nullptr;  // hides the whois notice when it fires
    int argumentCount = 0;               // program arguments left after Qt took its own
    bool *FTraceInterrupted = nullptr;   // the shared stop request
    StringList *GTraceHopList = nullptr;
    const std::string *GLocalIP = nullptr;
};

class IpToolsPage : public QObject {
    Q_OBJECT
public:
    // Sheet is the tab sheet " ＩＰｱﾄﾞﾚｽの取得 "; nothing is made on it yet.
    IpToolsPage(QWidget *Sheet, TIpToolsContext ctx, QObject *parent = nullptr);
    ~IpToolsPage() override;

    // Makes the page's controls and parts when they are not made yet.
    void build();
    bool built() const { return c_.edtHost != nullptr; }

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
    // The domain box: the settings' "Hostname".
    QString domain() const;
    void setDomain(const QString &Domain);
    // The window's reset of the current file, and its return to the initial state.
    void FileReset();
    void ReleaseInitialize();

    // The trace's browser tab in front.
    void showTraceBrowser();
    // The trace's hops, lists and boxes start afresh (TraceAllClear); the host box takes the
    // search page's address, or else the favourites page's.
    void clearTrace(const QString &SearchUrl, const QString &FavUrl);
    // The last of the address tools' rows (the global address's): the rows down to it stand in
    // sight above the Web code conversion.
    QWidget *addressToolsEnd();
    // The page's browser; null until the page is made.
    TWebbrowser *browser() const { return c_.WebBrowserUGTop; }
    // A close of the window during a trace: the trace is interrupted, and the page asks for the
    // close again once it has unwound. True when the close must wait.
    bool deferClose();

    // The page's parts, for their handlers.
    WhoisPage &whois();
    TraceRoutePage &traceRoute();
    IpLookupPage &lookup();
    TWhoisCli &whoisCli();

signals:
    // The page's controls were made (its browser among them).
    void made();
    // A whois query chain ended: its answers, for the search page's company-info view.
    void companyInfoFound(const QString &text);
    // "終了", a trace unwound after a close, or a command-line query ended: the window closes.
    void closeRequested();

private:
    QWidget *sheet_;
    TIpToolsContext ctx_;
    IpToolsControls c_;
    std::unique_ptr<TWhoisCli> cli_;
    WhoisPage *whois_ = nullptr;
    TraceRoutePage *trace_ = nullptr;
    IpLookupPage *lookup_ = nullptr;
    // Until the controls are made: the site box's text and items, and the domain.
    QString host_, domain_;
    QStringList hostItems_;
};
