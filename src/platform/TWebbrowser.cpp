#include "platform/TWebbrowser.h"
#include "platform/FreedHeap.h"
#include "platform/EngineWait.h"
#include "platform/OffWindowThread.h"
#include "platform/QtSjis.h"
#include "net/AcceptLanguage.h"
#include <QCoreApplication>
#include <QDesktopServices>
#include <memory>
#include <utility>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {
bool g_terminating = false;
const QString kAboutBlank = QStringLiteral("about:blank");

QWebEngineProfile *sharedProfile()
{
    static QWebEngineProfile *profile = [] {
        auto *p = QWebEngineProfile::defaultProfile();
        UseProgramAcceptLanguage();
        // Document links go to the desktop's browser; the engine neither shows PDFs itself
        // nor saves files behind the user's back.
        p->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        p->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        // A page that names no encoding is read by the engine's own detection, which finds
        // Shift_JIS and EUC-JP but never says UTF-8 for a web page: it falls back to this.
        p->settings()->setDefaultTextEncoding(QStringLiteral("UTF-8"));
        QObject::connect(p, &QWebEngineProfile::downloadRequested,
                         [](QWebEngineDownloadRequest *d) { d->cancel(); });
        return p;
    }();
    return profile;
}

// A closed page's memory is freed partly in later turns of the event loop, and the C library
// keeps what is freed for its own reuse, so closed tabs would leave their memory with the program.
// One trim shortly after a burst of closes gives it back to the system, off the window's thread:
// trimming a heap that has held a large page takes long enough to be felt.
void releaseFreedHeapSoon()
{
    static bool pending = false;
    if (pending || !QCoreApplication::instance()) return;
    pending = true;
    QTimer::singleShot(500, QCoreApplication::instance(), [] {
        pending = false;
        platform::OffWindowRun([] { ReturnFreedHeap(); });
    });
}

QUrl toUrl(const QString &text)
{
    if (text.startsWith(QLatin1Char('/'))) return QUrl::fromLocalFile(text);
    return QUrl::fromUserInput(text);
}
} // namespace

void UseProgramAcceptLanguage()
{
    QWebEngineProfile::defaultProfile()->setHttpAcceptLanguage(QString::fromLatin1(kAcceptLanguages));
}

BrowserNotices *BrowserNotices::instance()
{
    static BrowserNotices *n = new BrowserNotices(QCoreApplication::instance());
    return n;
}

TWebPage::TWebPage(QWebEngineProfile *profile, TWebbrowser *owner) : QWebEnginePage(profile, owner), owner_(owner) {}

bool TWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!isMainFrame) return !owner_->refuseFrames_;
    if (type == NavigationTypeLinkClicked && owner_->refuseLinkClicks_) return false;
    owner_->lastNavType_ = type;
    bool cancel = false;
    emit owner_->BeforeNavigate2(url.toString(), &cancel);
    if (cancel) return false;
    owner_->pending_.clear();
    owner_->busy_ = true;
    // The engine reports no start for a load that replaces one still running: the pane reports
    // it itself, once this request has been answered, as the engine would have.
    if (owner_->engineLoading_) {
        const quint64 owed = ++owner_->owedStart_;
        QTimer::singleShot(0, owner_, [o = owner_, owed] {
            if (o->owedStart_ == owed) o->onLoadStarted();
        });
    }
    return true;
}

void TWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &msg, int, const QString &)
{
    emit owner_->ConsoleMessage(msg);
}

void TWebPage::javaScriptAlert(const QUrl &u, const QString &msg)
{
    if (!silent) QWebEnginePage::javaScriptAlert(u, msg);
}

bool TWebPage::javaScriptConfirm(const QUrl &u, const QString &msg)
{
    return silent ? false : QWebEnginePage::javaScriptConfirm(u, msg);
}

bool TWebPage::javaScriptPrompt(const QUrl &u, const QString &msg, const QString &def, QString *result)
{
    return silent ? false : QWebEnginePage::javaScriptPrompt(u, msg, def, result);
}

TWebbrowser::TWebbrowser(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
}

TWebbrowser::~TWebbrowser()
{
    if (view_) releaseFreedHeapSoon();
}

void TWebbrowser::setTerminating(bool t) { g_terminating = t; }
bool TWebbrowser::terminating() { return g_terminating; }

void TWebbrowser::ensureView()
{
    if (view_) return;
    view_ = new QWebEngineView(this);
    page_ = new TWebPage(sharedProfile(), this);
    page_->silent = silent_;
    view_->setPage(page_);
    layout()->addWidget(view_);
    // A page in a hidden pane is never laid out, and an <object> or <embed> starts its load only
    // once it is: the page's load never ended (a tab behind another, the hidden editor, the
    // download's page; PostgreSQL's manual draws its figures so). Laid out once its parse ends.
    QWebEngineScript layout;
    layout.setName(QStringLiteral("vk-embedded-layout"));
    layout.setInjectionPoint(QWebEngineScript::DocumentCreation);
    layout.setWorldId(QWebEngineScript::ApplicationWorld);
    layout.setRunsOnSubFrames(true);
    layout.setSourceCode(QStringLiteral(
        "document.addEventListener('DOMContentLoaded',function(){"
        "if(document.querySelector('object,embed'))void document.documentElement.getBoundingClientRect();});"));
    page_->scripts().insert(layout);
    connect(page_, &QWebEnginePage::loadStarted, this, &TWebbrowser::onLoadStarted);
    connect(page_, &QWebEnginePage::loadFinished, this, &TWebbrowser::onLoadFinished);
    connect(page_, &QWebEnginePage::urlChanged, this, [this] {
        if (sameDocument_) endSameDocument(sameDocument_);
    });
    connect(page_, &QWebEnginePage::linkHovered, this, &TWebbrowser::StatusTextChange);
    connect(page_, &QWebEnginePage::titleChanged, this, &TWebbrowser::TitleChange);
    connect(page_, &QWebEnginePage::newWindowRequested, this, &TWebbrowser::onNewWindow);
    // A page may not close the pane: it goes blank and stays.
    connect(page_, &QWebEnginePage::windowCloseRequested, this, [this] { Navigate(kAboutBlank); });
}

TWebPage *TWebbrowser::page()
{
    ensureView();
    return page_;
}

void TWebbrowser::setSilent(bool s)
{
    silent_ = s;
    if (page_) page_->silent = s;
}

void TWebbrowser::Navigate(const QString &url)
{
    pending_.clear();
    if (!view_ && (url.isEmpty() || url == kAboutBlank)) return;  // already blank, nothing to load
    ensureView();
    ++generation_;
    busy_ = true;
    const QUrl target = url.isEmpty() ? QUrl(kAboutBlank) : toUrl(url);
    // Right after a stop the engine is still ending the stopped load, and a load asked for
    // then could be lost with it (the pane stayed on the stopped page); begun before that end
    // is told, the end is taken for the new load's and the new load's own end is never told.
    // So it waits for that end, which the engine tells however early the load was stopped;
    // the bound only keeps a pane from waiting for good should it not come.
    if (stopSettling_) {
        deferred_ = target;
        deferredContent_ = QByteArray();
        deferredStep_ = QWebEnginePage::NoWebAction;
        waitForStoppedEnd();
        return;
    }
    // A move to an anchor of the page shown is made within its document: the engine reports
    // no start and no end, only the new address, and the pane would stay busy for good.
    const bool sameDocument = !page_->isLoading() && target.hasFragment() &&
                              target.adjusted(QUrl::RemoveFragment) == page_->url().adjusted(QUrl::RemoveFragment);
    page_->load(target);
    if (sameDocument) {
        sameDocument_ = generation_;
        // The address does not change when the anchor is the one shown already.
        QTimer::singleShot(kSameDocumentSettleMs, this, [this, gen = generation_] { endSameDocument(gen); });
    }
}

void TWebbrowser::NavigateContent(const QByteArray &html, const QUrl &address)
{
    pending_.clear();
    ensureView();
    ++generation_;
    busy_ = true;
    if (stopSettling_) {
        deferred_ = address;
        deferredContent_ = html.isNull() ? QByteArray("") : html;
        deferredStep_ = QWebEnginePage::NoWebAction;
        waitForStoppedEnd();
        return;
    }
    page_->setContent(html, QStringLiteral("text/html;charset=UTF-8"), address);
}

void TWebbrowser::endSameDocument(quint64 gen)
{
    if (sameDocument_ != gen) return;
    sameDocument_ = 0;
    // A load asked for or begun since has an end of its own.
    if (generation_ != gen || engineLoading_ || page_->isLoading()) return;
    onLoadFinished(true);
}

void TWebbrowser::waitForStoppedEnd()
{
    QTimer::singleShot(kStopEndBoundMs, this, [this, gen = generation_] {
        if (generation_ == gen) loadDeferred();
    });
}

void TWebbrowser::loadDeferred()
{
    stopSettling_ = false;
    if (deferredStep_ != QWebEnginePage::NoWebAction) {
        page_->triggerAction(std::exchange(deferredStep_, QWebEnginePage::NoWebAction));
        return;
    }
    if (deferred_.isEmpty()) return;
    const QUrl target = deferred_;
    deferred_.clear();
    if (!deferredContent_.isNull()) {
        const QByteArray html = std::exchange(deferredContent_, QByteArray());
        page_->setContent(html, QStringLiteral("text/html;charset=UTF-8"), target);
        return;
    }
    page_->load(target);
}

void TWebbrowser::setPendingUrl(const QString &url)
{
    // A load still running would give a document that is no longer the pane's page.
    if (busy_) Stop();
    pending_ = url;
}

QString TWebbrowser::LocationURL() const
{
    if (!pending_.isEmpty()) return pending_;
    if (!page_) return kAboutBlank;
    const QUrl u = page_->url();
    return u.isEmpty() ? kAboutBlank : u.toString();
}

QString TWebbrowser::LocationName() const
{
    return page_ ? page_->title() : QString();
}

void TWebbrowser::Stop()
{
    if (!page_) return;
    // A load asked for and not yet begun is dropped with the stop.
    deferred_.clear();
    deferredContent_ = QByteArray();
    deferredStep_ = QWebEnginePage::NoWebAction;
    if (page_->isLoading()) stopSettling_ = true;
    page_->triggerAction(QWebEnginePage::Stop);
    // A navigation stopped before it committed reports no finished load; a stopped pane is idle.
    busy_ = false;
}

bool TWebbrowser::canGoBack() const { return page_ && page_->history()->canGoBack(); }
bool TWebbrowser::canGoForward() const { return page_ && page_->history()->canGoForward(); }

bool TWebbrowser::GoBack()
{
    if (!canGoBack()) return false;
    step(QWebEnginePage::Back);
    return true;
}

bool TWebbrowser::GoForward()
{
    if (!canGoForward()) return false;
    step(QWebEnginePage::Forward);
    return true;
}

void TWebbrowser::step(QWebEnginePage::WebAction Step)
{
    // A step through the history is a load like any other: right after a stop it waits too.
    if (stopSettling_) {
        deferred_.clear();
        deferredContent_ = QByteArray();
        deferredStep_ = Step;
        ++generation_;
        busy_ = true;
        waitForStoppedEnd();
        return;
    }
    page_->triggerAction(Step);
}

void TWebbrowser::onLoadStarted()
{
    ++owedStart_;  // a start still owed is this one
    engineLoading_ = true;
    ++generation_;
    busy_ = true;
    emit NavigateComplete2(LocationURL());
}

void TWebbrowser::onLoadFinished(bool ok)
{
    engineLoading_ = false;
    // A start the pane still owes belongs to the load that has now ended: told after its end,
    // it would leave the pane busy for good.
    ++owedStart_;
    if (stopSettling_) {
        // The stopped load has ended: a load asked for meanwhile goes now, and this end is
        // not that load's.
        const bool waiting = !deferred_.isEmpty() || deferredStep_ != QWebEnginePage::NoWebAction;
        loadDeferred();
        if (waiting) return;
    }
    busy_ = false;
    lastLoadOk_ = ok;
    const QString url = LocationURL();
    emit DownloadComplete();
    emit DocumentComplete(url);
}

void TWebbrowser::onNewWindow(QWebEngineNewWindowRequest &request)
{
    TWebbrowser *target = nullptr;
    bool cancel = false;
    const QUrl url = request.requestedUrl();
    // A page opens no window of its own accord (a script on a timer opened dozens): only one
    // the user's click or key asked for, as browsers do. The refusal is told, not silent.
    if (!request.isUserInitiated()) {
        emit BrowserNotices::instance()->newWindowRefused(this, url.toString());
        return;
    }
    emit NewWindow2(url.toString(), &target, &cancel);
    if (cancel) return;
    // A pane without a rule of its own shows the page itself: a request is never dropped
    // unseen, and no window opens outside the program.
    if (!target) {
        if (url.isEmpty() || url.toString() == kAboutBlank) return;
        target = this;
    }
    target->ensureView();
    ++target->generation_;
    target->busy_ = true;
    if (target == this) page_->load(url);
    else request.openIn(target->page());
}

std::optional<std::string> TWebbrowser::markupSjis(int timeoutMs, quint32 worldId)
{
    const QVariant v = evalSync(pageMarkupScript(), timeoutMs, worldId);
    if (!v.isValid()) return std::nullopt;
    return documentMarkupToSjis(v.toString());
}

void TWebbrowser::readMarkupSjis(std::function<void(const std::string &)> Done, quint32 worldId)
{
    evalAsync(pageMarkupScript(),
              [Done = std::move(Done)](const QVariant &v) { Done(documentMarkupToSjis(v.toString())); }, worldId);
}

void TWebbrowser::evalAsync(const QString &script, std::function<void(const QVariant &)> Done, quint32 worldId,
                            bool askAgain)
{
    if (!view_ || g_terminating || !pending_.isEmpty()) return;
    QPointer<TWebbrowser> self(this);
    page_->runJavaScript(script, worldId,
                         [self, gen = generation_, script, worldId, askAgain, Done = std::move(Done)](const QVariant &v) mutable {
                             if (!self || self->generation_ != gen || g_terminating) return;
                             if (v.isValid()) {
                                 Done(v);
                                 return;
                             }
                             // No value is the engine's answer when the page or its renderer went,
                             // and at times that of the first script of the program's own world on
                             // a fresh document: a reader that is safe to repeat asks once more.
                             if (askAgain && self->hasDocument()) self->evalAsync(script, std::move(Done), worldId, false);
                         });
}

QVariant TWebbrowser::evalSync(const QString &script, int timeoutMs, quint32 worldId)
{
    if (!view_ || g_terminating || !pending_.isEmpty()) return {};
    struct Reply {
        QVariant value;
        bool done = false;
        platform::EngineWait *wait = nullptr;
    };
    // Shared, because an answer that comes after the time-out must find live memory.
    auto reply = std::make_shared<Reply>();
    const quint64 gen = generation_;
    QPointer<TWebbrowser> self(this);
    page_->runJavaScript(script, worldId, [reply, self, gen](const QVariant &v) {
        if (self && self->generation_ == gen) reply->value = v;
        reply->done = true;
        if (reply->wait) reply->wait->look();
    });
    if (!reply->done) {
        // The engine's own answer: the user's input waits for it.
        platform::EngineWait wait(platform::Input::HeldBack, timeoutMs);
        reply->wait = &wait;
        wait.run([&reply] { return reply->done; });
        reply->wait = nullptr;
    }
    return reply->done ? reply->value : QVariant();
}
