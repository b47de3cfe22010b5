// The convenient page: ten often-used sites kept open in sub-tabs, a free browser with its
// own URL box, and the encyclopedia and video queries. It builds its controls on the tab sheet
// it is given and keeps them to itself; what it asks of the window it tells by signals.
#pragma once
#include "platform/FormBuilder.h"
#include <QObject>
#include <QPointer>
#include <string>

struct AppState;
class TWebbrowser;

class ConviPage : public QObject {
    Q_OBJECT
public:
    // Builds the page's controls on Sheet, the tab sheet " 便利なﾍﾟｰｼﾞ（ 【 1 】画面 ） ".
    ConviPage(QWidget *Sheet, AppState &State, QObject *parent = nullptr);

    // The basic sub-tab in front, both query boxes' input modes Japanese (the window's
    // Initialize).
    void reset();
    // The page's browsers, in set-up order.
    QList<TWebbrowser *> browsers() const;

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

signals:
    // The site a sub-tab stands for, for the window's caption.
    void targetUrlShown(const std::string &Url);
    // A site for the desktop's browser.
    void desktopBrowserAsked(const std::string &Url);
    // "終了": the File menu's close.
    void closeRequested();
    // "ﾈｯﾄ検索の「左」へ": the net search's left pane is to load Url.
    void searchLeftAsked(const QString &Url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Controls {
#define VK_CONTROL VK_DECLARE_CONTROL
#include "mainwindow/ConviControls.def"
#undef VK_CONTROL
        void build(FormBuilder &b)
        {
#define VK_CONTROL VK_BUILD_CONTROL
#include "mainwindow/ConviControls.def"
#undef VK_CONTROL
        }
    };
    Controls c_;
    AppState &st_;
};
