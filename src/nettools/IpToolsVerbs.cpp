/*
 * Writes the IP-address page's controls through the shared IpToolsControls on other pages' behalf.
 * The trace verb goes to TraceRoutePage and does nothing while no trace page is set.
 */
#include "nettools/IpToolsVerbs.h"
#include "nettools/IpToolsControls.h"
#include "nettools/TraceRoutePage.h"
#include "platform/BoxItems.h"

void IpToolsVerbs::takeHost(const QString &Url) { c_.edtHost->setEditText(Url); }

void IpToolsVerbs::offerHost(const QString &Url) { AddItemOnce(c_.edtHost, Url); }

void IpToolsVerbs::clearHostList() { ClearItemList(c_.edtHost); }

void IpToolsVerbs::clearHosts()
{
    c_.edtHost->clear();
    c_.edtHost->setEditText(QString());
}

void IpToolsVerbs::clearDomain() { c_.EditDomain->clear(); }

void IpToolsVerbs::showTraceBrowser() { c_.PageControlTraceRoute->setCurrentWidget(c_.PageControlTraceRouteTab01WebBrowser); }

QWidget *IpToolsVerbs::addressToolsEnd() const { return c_.btnUGTop; }

void IpToolsVerbs::clearTrace()
{
    if (trace_) trace_->TraceAllClear();
}
