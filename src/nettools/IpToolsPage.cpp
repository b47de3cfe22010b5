/*
 * Builds the IP tools page lazily. Until it is built, the host items, host text and domain handed
 * to it are kept in plain fields. build lays out the controls and creates the whois, trace and
 * lookup pages over the shared controls. It then connects their signals and moves the held values
 * into the controls. The setters and getters check built() to choose between the controls and the
 * held values, and the sub-page accessors call build first.
 */
#include "nettools/IpToolsPage.h"
#include "nettools/IpLookupPage.h"
#include "nettools/TraceRoutePage.h"
#include "nettools/WhoisCli.h"
#include "nettools/WhoisPage.h"
#include "platform/BoxItems.h"
#include "platform/QtSjis.h"

IpToolsPage::IpToolsPage(QWidget *Sheet, TIpToolsContext ctx, QObject *parent)
    : QObject(parent), sheet_(Sheet), ctx_(std::move(ctx))
{
}

IpToolsPage::~IpToolsPage() = default;

// Safe to call again: once built, it returns at once.
void IpToolsPage::build()
{
    if (built()) return;
    FormBuilder b(sheet_);
    b.add(sheet_);
    c_.build(b);
    // Its rows ask for their least height, as every page made with the window does.
    for (auto *s : sheet_->findChildren<TTabSheet *>()) SizeRowsByLeast(s);
    SizeRowsByLeast(sheet_);
    c_.StatusBarTraceRoute->setPanelWidths({300, 300, 600});
    // Without a local address, the panel shows empty brackets.
    const QString localIp = ctx_.GLocalIP ? fromSjis(*ctx_.GLocalIP) : QString();
    c_.StatusBarTraceRoute->setPanelText(1, QStringLiteral(" 【 ") + localIp + QStringLiteral(" 】"));

    cli_ = std::make_unique<TWhoisCli>();
    TWhoisPageContext whoisCtx;
    whoisCtx.TimerWhoisServer = ctx_.TimerWhoisServer;
    whoisCtx.argumentCount = ctx_.argumentCount;
    whois_ = new WhoisPage(c_, *cli_, whoisCtx, this);
    TTracePageContext traceCtx;
    traceCtx.FTraceInterrupted = ctx_.FTraceInterrupted;
    traceCtx.GTraceHopList = ctx_.GTraceHopList;
    // Captures the pointer, so each call reads the current value; a null pointer gives "".
    traceCtx.localIP = [ip = ctx_.GLocalIP] { return ip ? *ip : std::string(); };
    trace_ = new TraceRoutePage(c_, traceCtx, this);
    // An empty context lets IpLookupPage use its own message box and launcher.
    lookup_ = new IpLookupPage(c_, TIpLookupContext{}, this);
    connect(lookup_, &IpLookupPage::traceButtonsAsked, trace_, &TraceRoutePage::enableTraceButtons);
    connect(whois_, &WhoisPage::companyInfoFound, this, &IpToolsPage::companyInfoFound);
    connect(whois_, &WhoisPage::closeRequested, this, &IpToolsPage::closeRequested);
    connect(trace_, &TraceRoutePage::closeRequested, this, &IpToolsPage::closeRequested);
    connect(lookup_, &IpLookupPage::closeRequested, this, &IpToolsPage::closeRequested);

    // What was handed to the page before it was made.
    for (const QString &item : std::as_const(hostItems_)) AddItemOnce(c_.edtHost, item);
    c_.edtHost->setEditText(host_);
    c_.EditDomain->setText(domain_);
    hostItems_.clear();
    host_.clear();
    domain_.clear();
    // Emitted only after the held values are in the controls.
    emit made();
}

void IpToolsPage::takeHost(const QString &Url)
{
    if (built()) c_.edtHost->setEditText(Url);
    else host_ = Url;
}

// Duplicates are skipped whether or not the page is built.
void IpToolsPage::offerHost(const QString &Url)
{
    if (built()) AddItemOnce(c_.edtHost, Url);
    else if (!hostItems_.contains(Url)) hostItems_ << Url;
}

void IpToolsPage::clearHostList()
{
    if (built()) ClearItemList(c_.edtHost);
    else hostItems_.clear();
}

void IpToolsPage::clearHosts()
{
    if (built()) {
        c_.edtHost->clear();
        c_.edtHost->setEditText(QString());
    } else {
        hostItems_.clear();
        host_.clear();
    }
}

void IpToolsPage::clearDomain()
{
    if (built()) c_.EditDomain->clear();
    else domain_.clear();
}

QString IpToolsPage::domain() const { return built() ? c_.EditDomain->text() : domain_; }

void IpToolsPage::setDomain(const QString &Domain)
{
    if (built()) c_.EditDomain->setText(Domain);
    else domain_ = Domain;
}

void IpToolsPage::FileReset() { clearDomain(); }

// Before the page is built there is no address field to clear, only the held host.
void IpToolsPage::ReleaseInitialize()
{
    clearDomain();
    if (built()) {
        c_.edtIP->clear();
        c_.edtHost->setEditText(QString());
    } else {
        host_.clear();
    }
}

// Builds the page if needed, then brings the browser tab forward.
void IpToolsPage::showTraceBrowser()
{
    build();
    c_.PageControlTraceRoute->setCurrentWidget(c_.PageControlTraceRouteTab01WebBrowser);
}

// traceRoute() builds the page first if needed.
void IpToolsPage::clearTrace(const QString &SearchUrl, const QString &FavUrl) { traceRoute().TraceAllClear(SearchUrl, FavUrl); }

QWidget *IpToolsPage::addressToolsEnd()
{
    build();
    return c_.btnUGTop;
}

// Does not build: an unbuilt page has no trace to wait for, so this gives false.
bool IpToolsPage::deferClose() { return trace_ && trace_->deferClose(); }

WhoisPage &IpToolsPage::whois()
{
    build();
    return *whois_;
}

TraceRoutePage &IpToolsPage::traceRoute()
{
    build();
    return *trace_;
}

IpLookupPage &IpToolsPage::lookup()
{
    build();
    return *lookup_;
}

TWhoisCli &IpToolsPage::whoisCli()
{
    build();
    return *cli_;
}
