// Waits on a pane, guarded back/forward/stop, and the links of a document through its frames.
#pragma once
#include <QPointer>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QTabWidget;
class TWebbrowser;
class StringList;

// Longest a handler waits for a pane before going on (a page that never finishes loading
// must not hang the window).
inline constexpr int kBrowserWaitMs = 30000;
// Longest a user's click waits for a pane before it goes on.
inline constexpr int kClickWaitMs = 4000;
// Longest a batch gives one of its pages before it goes on to the next.
inline constexpr int kBatchPageWaitMs = 1000;

// Returns when the browser is no longer busy, the bound has passed, the browser is gone or
// the application is closing, or as soon as Stop (when given) gives true. Events are
// processed meanwhile, the user's input included (a page comes from outside: EngineWait.h), so
// other handlers may run. True when the browser ended up idle.
bool WaitWhileBrowserBusy(TWebbrowser *Browser, int TimeoutMs = kBrowserWaitMs,
                          const std::function<bool()> &Stop = {});

// A click's wait for the page it acts on or has just opened, once the click's own work is
// done (tab, caption, counters): the hourglass shows, other clicks act meanwhile, and a page
// that never finishes holds it kClickWaitMs at most. True when the page came.
bool WaitForClickedPage(TWebbrowser *Browser);

// A page a batch went on from while it still loaded: its browser and its address.
struct BatchPageLeft {
    QPointer<TWebbrowser> browser;
    QString url;
};
using BatchPagesLeft = std::vector<BatchPageLeft>;

// A batch's wait for one of its pages: kBatchPageWaitMs at most, ended at once by Stop. A page
// still loading after it is left to load and the batch goes on; it is kept in Left for the
// batch's end. True when the page came.
bool WaitForBatchPage(TWebbrowser *Browser, const QString &Url, BatchPagesLeft &Left, const std::function<bool()> &Stop);

// True when the browser shows a document of type HTML (or XHTML).
bool BrowserHasHtmlDocument(TWebbrowser *Browser);

// Each does nothing on a missing, blank or non-HTML pane, nor when there is no history. The
// move comes when the pane has answered what its document is, without a wait for it; a pane
// that has begun another load meanwhile is left alone. A pane still loading stops at once.
void BrowserGoBackSafe(TWebbrowser *Browser);
void BrowserGoForwardSafe(TWebbrowser *Browser);
void BrowserStopSafe(TWebbrowser *Browser);

// Stops each of the browsers that is still loading, so that what the user asked for next
// (close, search, another page) acts at once: a page that never finishes is never waited for.
// Missing browsers are passed over.
void StopLoadingBrowsers(const std::vector<TWebbrowser *> &Browsers);
// The browsers of a pane with run-time tabs: Fixed (the first tab's), then each later tab's.
std::vector<TWebbrowser *> PaneBrowsers(QTabWidget *Tabs, TWebbrowser *Fixed);

// The href of every link of the document, frame by frame in frame order, as the document
// gives them. A frame that cannot be read (another site's) ends its frameset's walk. Without
// a document (or when the document does not answer) List is left untouched; else it is
// cleared first. Texts are Shift_JIS.
void CollectDocumentLinks(TWebbrowser *Browser, StringList &List);
// The same walk as a plain result; nothing when there is no document.
bool CollectDocumentLinks(TWebbrowser *Browser, std::vector<std::string> &Links);
