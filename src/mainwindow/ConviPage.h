// The convenient page: ten often-used sites kept open in sub-tabs, a free browser with its
// own URL box, and the encyclopedia and video queries.
#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

struct AppState;
struct ConviControls;
class TWebbrowser;

// What the page needs of the window.
struct ConviContext {
    AppState *state = nullptr;
    // The window's caption shows the site a sub-tab stands for.
    std::function<void(const std::string &Url)> setTargetUrlCaption;
    std::function<void(const std::string &Url)> openInDesktopBrowser;
    std::function<void()> closeMainWindow;
    // The net search page comes to the front and its left pane loads Url.
    std::function<void(const QString &Url)> browseOnSearchLeft;
};

class ConviPage : public QObject {
    Q_OBJECT
public:
    ConviPage(ConviControls &c, ConviContext ctx, QObject *parent = nullptr);

    // Another page hands a site over: the basic sub-tab comes to the front, shows Url in its
    // box and loads it; its browser, so the caller can wait for the page.
    TWebbrowser *browseOnBasicTab(const QString &Url);

    // The browser of sub-tab Index (0 to 9); nullptr outside.
    TWebbrowser *siteBrowser(int Index) const;
    int currentIndex() const;

    // Sends sub-tabs 1 to 9 to their start pages.
    void SiteBrowserInit();
    void PageControlMainTopTab20ConviTopChange();
    void SiteRefresh();
    void SiteBack();
    void btnOneScreenStopClick();
    void sbSiteOpenIEClick();
    void sbSiteExitClick();
    void btnSiteUrl2Click();

    void sbOneScreenGoUrlClick();
    void btnOneScreenUrlPasteClick();
    void sbOneScreenOpenIEClick();
    void sbBackOneScreendUrlClick();
    void WebBrowserYahooMainDocumentComplete();

    void btnGowikipediaClick();
    void btnEditWikipediaPasteClick();
    void btnEditWikipediaClearClick();
    void btnGoYouTubeClick();
    void btnYouTubePasteClick();
    void btnYouTubeClearClick();

    // How long the stop button lets a stopped page rest before it blanks it.
    static constexpr int kStopBlankMs = 1000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ConviControls &c_;
    ConviContext ctx_;
};
