#include "platform/BrowserWaits.h"
#include "platform/EngineWait.h"
#include "platform/PageScript.h"
#include "platform/QtSjis.h"
#include "platform/TWebbrowser.h"
#include "base/StringList.h"
#include <QApplication>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

bool WaitWhileBrowserBusy(TWebbrowser *Browser, int TimeoutMs, const std::function<bool()> &Stop)
{
    QPointer<TWebbrowser> wb(Browser);
    if (!wb || !wb->Busy()) return true;
    // A page comes from outside: the user's input is taken, so that a stop stays in reach (the
    // callers refuse to begin again meanwhile).
    platform::EngineWait wait(platform::Input::Taken, TimeoutMs);
    wait.wakeOn(wb.data(), &TWebbrowser::DocumentComplete);
    wait.run([&wb] { return !wb || !wb->Busy(); }, Stop);
    return !wb || !wb->Busy();
}

bool WaitForClickedPage(TWebbrowser *Browser)
{
    if (!Browser || !Browser->Busy()) return true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool done = WaitWhileBrowserBusy(Browser, kClickWaitMs);
    QApplication::restoreOverrideCursor();
    return done;
}

bool WaitForBatchPage(TWebbrowser *Browser, const QString &Url, BatchPagesLeft &Left, const std::function<bool()> &Stop)
{
    QPointer<TWebbrowser> wb(Browser);
    if (WaitWhileBrowserBusy(wb, kBatchPageWaitMs, Stop)) return true;
    // A stopped batch leaves nothing behind to report: the user ended it.
    if (!wb || (Stop && Stop())) return false;
    Left.push_back({wb, Url});
    return false;
}

bool BrowserHasHtmlDocument(TWebbrowser *Browser)
{
    if (!Browser || !Browser->hasDocument()) return false;
    const QString type = Browser->evalSync(QStringLiteral("document.contentType"), 3000).toString();
    return type == QLatin1String("text/html") || type == QLatin1String("application/xhtml+xml");
}

void BrowserGoBackSafe(TWebbrowser *Browser)
{
    if (BrowserHasHtmlDocument(Browser)) Browser->GoBack();
}

void BrowserGoForwardSafe(TWebbrowser *Browser)
{
    if (BrowserHasHtmlDocument(Browser)) Browser->GoForward();
}

void BrowserStopSafe(TWebbrowser *Browser)
{
    // Stopping a load in progress is the point, so a pane still loading counts as well.
    if (Browser && Browser->hasView() && (Browser->Busy() || BrowserHasHtmlDocument(Browser))) Browser->Stop();
}

void StopLoadingBrowsers(const std::vector<TWebbrowser *> &Browsers)
{
    for (TWebbrowser *wb : Browsers)
        if (wb && wb->Busy()) wb->Stop();
}

std::vector<TWebbrowser *> PaneBrowsers(QTabWidget *Tabs, TWebbrowser *Fixed)
{
    std::vector<TWebbrowser *> all{Fixed};
    for (int i = 1; i < Tabs->count(); ++i)
        if (auto *wb = Tabs->widget(i)->findChild<TWebbrowser *>()) all.push_back(wb);
    return all;
}

bool CollectDocumentLinks(TWebbrowser *Browser, std::vector<std::string> &Links)
{
    // A page still loading has a document too, with the links it has shown so far.
    if (!Browser || !(Browser->hasDocument() || (Browser->hasView() && Browser->Busy()))) return false;
    const QString script = platform::PageScript(QStringLiteral(":/platform/scripts/DocumentLinks.js"));
    const QVariant v = Browser->evalSync(script, 5000);
    if (!v.isValid()) return false;
    Links.clear();
    for (const QVariant &item : v.toList()) Links.push_back(toSjis(item.toString()));
    return true;
}

void CollectDocumentLinks(TWebbrowser *Browser, StringList &List)
{
    std::vector<std::string> links;
    if (!CollectDocumentLinks(Browser, links)) return;
    List.clear();
    for (const auto &l : links) List.add(l);
}
