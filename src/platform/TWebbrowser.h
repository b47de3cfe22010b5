// The browser of every pane and run-time tab. The engine view is created on the first
// real navigation, so a pane at "about:blank" costs no renderer. Events are the ones the
// window's handlers are written against; a page's window.close() blanks the pane.
#pragma once
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QWebEngineView;
class QWebEngineNewWindowRequest;
class TWebbrowser;

// Every engine page of the program asks sites for Japanese, then English.
void UseProgramAcceptLanguage();

// What the browsers refuse on the user's behalf, for the window to tell the user.
class BrowserNotices : public QObject {
    Q_OBJECT
public:
    static BrowserNotices *instance();
    using QObject::QObject;
signals:
    // A page asked for a new window without the user's click or key; none was opened.
    void newWindowRefused(TWebbrowser *browser, const QString &url);
};

class TWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    TWebPage(QWebEngineProfile *profile, TWebbrowser *owner);
    bool silent = true;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl &, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &, const QString &msg, const QString &def, QString *result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &msg, int, const QString &) override;

private:
    TWebbrowser *owner_;
};

class TWebbrowser : public QWidget {
    Q_OBJECT
public:
    enum ReadyStateValue { ReadyUninitialized = 0, ReadyLoading = 1, ReadyInteractive = 3, ReadyComplete = 4 };

    explicit TWebbrowser(QWidget *parent = nullptr);
    ~TWebbrowser() override;

    // URLs and local paths ("/..." becomes a file URL).
    void Navigate(const QString &url);
    // Html (UTF-8) becomes the pane's document at Address, as if loaded from there: its links,
    // images and sheets resolve from Address and it reads them as that page would, without the
    // engine fetching Address itself. For a small text: it goes over as an address, which the
    // engine takes up to 2 MB, each byte outside letters, digits and "-._~" written as three.
    void NavigateContent(const QByteArray &html, const QUrl &address);
    // The pane stands for url without fetching it: that is its location, and it holds no
    // document, until its next navigation.
    void setPendingUrl(const QString &url);
    const QString &pendingUrl() const { return pending_; }
    QString LocationURL() const;
    QString LocationName() const;
    // A load requested or started and not yet finished.
    bool Busy() const { return busy_; }
    int ReadyState() const { return busy_ ? ReadyLoading : ReadyComplete; }
    void Stop();
    bool GoBack();
    bool GoForward();
    bool canGoBack() const;
    bool canGoForward() const;
    // Whether the last finished load gave a document (false for a pane never navigated).
    bool hasDocument() const { return view_ != nullptr && lastLoadOk_ && pending_.isEmpty(); }
    bool Silent() const { return silent_; }
    void setSilent(bool s);
    // While set, a link click in the main frame never navigates the pane (a connected
    // document sink routes clicks itself; this catches any the sink's script missed).
    void setRefuseLinkClicks(bool r) { refuseLinkClicks_ = r; }
    bool refuseLinkClicks() const { return refuseLinkClicks_; }
    // While set, no frame of a document loads: the document stands without its frames' contents.
    void setRefuseFrames(bool r) { refuseFrames_ = r; }
    // Counts loads; a reply for an older document can be recognised and dropped.
    quint64 loadGeneration() const { return generation_; }

    // Runs a script in the current document and waits for its answer, pumping events, at
    // most timeoutMs. Gives an invalid QVariant when there is no document (a pending address
    // included), on time-out, or when the document was replaced meanwhile.
    // worldId is the script world: the program's own readers run in ApplicationWorld, where
    // a page's scripts cannot reach them (and which runs even where page scripts are off).
    QVariant evalSync(const QString &script, int timeoutMs = 5000, quint32 worldId = 0 /* MainWorld */);
    // The script that reads the document's whole markup (outerHTML of its root): an empty text,
    // not a script error, while the document has no root element.
    static QString pageMarkupScript()
    {
        return QStringLiteral("document.documentElement ? document.documentElement.outerHTML : ''");
    }
    // The document's whole markup as the program's Shift_JIS text, written as
    // documentMarkupToSjis writes it (a character Shift_JIS lacks as a numeric reference), read
    // as evalSync reads; nullopt when there was no answer. Every page reads a pane's markup so.
    std::optional<std::string> markupSjis(int timeoutMs = 5000, quint32 worldId = QWebEngineScript::ApplicationWorld);
    // The same markup without a wait: Done gets it on the window's thread once the engine answers,
    // however late, as long as the document stands. Nothing comes when the pane is gone, another
    // load has begun meanwhile, or there is no document. For a handler of the engine's own report
    // (a finished load): a wait there held the engine's next turns back, and on a busy machine
    // its answer did not come within any bound.
    void readMarkupSjis(std::function<void(const std::string &)> Done, quint32 worldId = QWebEngineScript::ApplicationWorld);
    // Runs a script in the current document without a wait: Done gets its value on the window's
    // thread when the engine answers, on the terms of readMarkupSjis. With askAgain, a script that
    // changes nothing is asked once more when its answer holds no value while the document stands.
    void evalAsync(const QString &script, std::function<void(const QVariant &)> Done,
                   quint32 worldId = QWebEngineScript::ApplicationWorld, bool askAgain = true);
    // The kind of the main-frame navigation last asked for (valid inside BeforeNavigate2).
    QWebEnginePage::NavigationType lastNavigationType() const { return lastNavType_; }

    // The engine page; created on demand.
    TWebPage *page();
    QWebEngineView *view() const { return view_; }
    bool hasView() const { return view_ != nullptr; }

    // Set while the application is closing: waits end at once.
    static void setTerminating(bool t);
    static bool terminating();

signals:
    void BeforeNavigate2(const QString &url, bool *cancel);
    void NavigateComplete2(const QString &url);
    void DocumentComplete(const QString &url);
    void DownloadComplete();
    // A page asks for a new window. A handler may set *target to a browser that takes the
    // page, or *cancel to refuse; with neither, this browser shows the page itself.
    void NewWindow2(const QString &url, TWebbrowser **target, bool *cancel);
    void StatusTextChange(const QString &text);
    void TitleChange(const QString &title);
    // A message that a script of the page wrote to the console (the document sink's channel).
    void ConsoleMessage(const QString &message);

private:
    friend class TWebPage;
    void ensureView();
    void onLoadStarted();
    void onLoadFinished(bool ok);
    void onNewWindow(QWebEngineNewWindowRequest &request);
    void loadDeferred();
    void waitForStoppedEnd();
    void step(QWebEnginePage::WebAction Step);
    void endSameDocument(quint64 gen);

    QWebEngineView *view_ = nullptr;
    TWebPage *page_ = nullptr;
    bool busy_ = false;
    bool lastLoadOk_ = false;
    bool silent_ = true;
    bool refuseLinkClicks_ = false;
    bool refuseFrames_ = false;
    quint64 generation_ = 0;
    // The engine reported a load's start and not yet its end.
    bool engineLoading_ = false;
    // Counts starts reported and starts owed; a start owed is reported when this has not moved.
    quint64 owedStart_ = 0;
    QWebEnginePage::NavigationType lastNavType_ = QWebEnginePage::NavigationTypeOther;
    QString pending_;
    // Between a stop of a running load and the engine's report of its end.
    bool stopSettling_ = false;
    QUrl deferred_;
    // The document a deferred NavigateContent gives at deferred_ (null: deferred_ is loaded).
    QByteArray deferredContent_;
    // A step back or forward asked for right after a stop (NoWebAction: none).
    QWebEnginePage::WebAction deferredStep_ = QWebEnginePage::NoWebAction;
    // How long a load asked for right after a stop waits at most for the stopped load's end.
    static constexpr int kStopEndBoundMs = 3000;
    // The load generation of a move within the shown document that was asked for and has not
    // ended; 0 when none. The engine reports no start and no end for such a move.
    quint64 sameDocument_ = 0;
    static constexpr int kSameDocumentSettleMs = 300;
};
