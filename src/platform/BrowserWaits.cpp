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

namespace {
bool isHtmlType(const QString &Type)
{
    return Type == QLatin1String("text/html") || Type == QLatin1String("application/xhtml+xml");
}

// Act runs once the pane's document has told its type, if it is HTML and still the document it
// was asked of. The click that asks does not wait: a bounded wait gave up on a busy page and the
// click did nothing without a word.
void whenHtmlDocument(TWebbrowser *Browser, std::function<void(TWebbrowser *)> Act)
{
    if (!Browser || !Browser->hasDocument()) return;
    QPointer<TWebbrowser> wb(Browser);
    Browser->evalAsync(QStringLiteral("document.contentType"), [wb, Act = std::move(Act)](const QVariant &v) {
        if (wb && isHtmlType(v.toString())) Act(wb);
    });
}
}  // namespace

bool BrowserHasHtmlDocument(TWebbrowser *Browser)
{
    if (!Browser || !Browser->hasDocument()) return false;
    return isHtmlType(Browser->evalSync(QStringLiteral("document.contentType"), 3000).toString());
}

void BrowserGoBackSafe(TWebbrowser *Browser)
{
    whenHtmlDocument(Browser, [](TWebbrowser *wb) { wb->GoBack(); });
}

void BrowserGoForwardSafe(TWebbrowser *Browser)
{
    whenHtmlDocument(Browser, [](TWebbrowser *wb) { wb->GoForward(); });
}

void BrowserStopSafe(TWebbrowser *Browser)
{
    if (!Browser || !Browser->hasView()) return;
    // Stopping a load in progress is the point, so a pane still loading stops at once.
    if (Browser->Busy()) Browser->Stop();
    else whenHtmlDocument(Browser, [](TWebbrowser *wb) { wb->Stop(); });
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
