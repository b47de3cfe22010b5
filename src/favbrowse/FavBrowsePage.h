// The favourites page: any site read in two panes as search results are (a site on the
// left, its links on the right in the fixed tab and then in numbered tabs). It builds its
// controls on the tab sheet it is given and keeps them to itself; what others may ask of it
// are its public methods, and what happens on it that others follow it tells by signals.
#pragma once
#include "favbrowse/FavBrowseSettings.h"
#include "platform/FormBuilder.h"
#include "platform/DocEventSink.h"
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

struct AppState;
class QAction;
class QMenu;
class QWidget;
class TWebbrowser;

class FavBrowsePage : public QObject {
    Q_OBJECT
public:
    // Builds the page's controls on Sheet, the tab sheet " 「 お気に入り 」閲覧（ 【 ２ 】画面 ） ".
    FavBrowsePage(QWidget *Sheet, AppState &State, QObject *parent = nullptr);
    ~FavBrowsePage() override;

    // The address boxes empty (the window's Initialize).
    void reset();
    // The page's rows of the settings file, read from its controls and written to them.
    FavBrowseSettings settings() const;
    void applySettings(const FavBrowseSettings &s);
    // The page's own browsers, in set-up order (the right pane's run-time tabs are not).
    QList<TWebbrowser *> browsers() const;

    // Opens a site (http or https only) on the left of this page.
    void NavNewspaper(const std::string &Url);
    // Another page hands a site over: it shows in this page's address box and opens on the left
    // as the page's own "go" does.
    void browseSite(const std::string &Url);

    void FavoritesMenuUrlClick(QAction *Sender, const QString &Url);
    // An item of the news or convenience menu. TextBoxes: the site's pages take typed text, so
    // clicks on them open nothing on the right until the user says otherwise.
    void siteMenuClick(const std::string &Url, bool TextBoxes);

    void sbFavNavClick();
    void btnFavBasePasteClick();
    void sbFavTargeGoClick();
    void btnFavTargetPasteClick();
    void btnFavTargetR2LClick();
    void sbFavBackClick();
    void sbFavTargetBackClick();
    void sbFavBaseOpenIEClick();
    void sbFavTargetOpenIEClick();
    void btnFavOnceClick();
    void Button1Click();
    void sbFavExitClick();
    void sbFavBrowseShrinkClick();
    void btnBrowseSideTopClick();
    void btnBrowseSideTopOpeIEClick();

    // The right pane.
    TWebbrowser *WebBrowserFavTarget() const;
    QWidget *CreateFavTargetTab(const std::string &Url, const std::string &CaptionUrl);
    void CloseAllFavTargetBrowser();
    void PopupTabBrowseMenuCloseClick();
    void PopupTabBrowseMenuCloseWithoutSaveAllClick();
    void PageControlFavBrowsRightChange();
    std::string GetFavTargetTabCaption();

    void WebBrowserFavBaseStatusTextChange(const QString &text);
    void WebBrowserFavTargetStatusTextChange(const QString &text);
    bool WebBrowserFavBaseDocumentClick(const DocEvent &e);
    bool WebBrowserFavTargetDocumentClick(const DocEvent &e);
    bool WebBrowserFavTargetDocumentDblClick(const DocEvent &e);

    QMenu *PopupTabBrowseMenu() const { return popup_; }
    DocEventSink &baseSink() { return FFavBaseDocSink; }
    DocEventSink &targetSink() { return FFavTargetDocSink; }

signals:
    // The page's tab is to come to the front.
    void showRequested();
    // The user clicked in the left pane's page.
    void leftPaneClicked();
    // NavNewspaper opens a site on the left.
    void siteOpened(const QString &Url);
    // The page in front on the right, for the window's caption; "" when none.
    void targetUrlShown(const std::string &Url);
    // A link opened on the right or in the side-link pane (SetGUIUrl).
    void linkOpened(const std::string &Url);
    // A browser made for a run-time tab of the right pane.
    void browserMade(TWebbrowser *Browser);
    // A link or site for the desktop's browser.
    void desktopBrowserAsked(const std::string &Url);
    // "終了": the File menu's close.
    void closeRequested();

private:
    struct Controls {
#define VK_CONTROL VK_DECLARE_CONTROL
#include "favbrowse/FavBrowseControls.def"
#undef VK_CONTROL
        void build(FormBuilder &b)
        {
#define VK_CONTROL VK_BUILD_CONTROL
#include "favbrowse/FavBrowseControls.def"
#undef VK_CONTROL
        }
    };
    void setUpControls();
    void buildPopup();
    void wireTarget(TWebbrowser *wb);
    void wireBase();
    Controls c_;
    AppState &st_;
    QPointer<TWebbrowser> front_;
    QString fixedCaption_;
    QMenu *popup_ = nullptr;
    DocEventSink FFavBaseDocSink{QStringLiteral("FFavBaseDocSink")};
    DocEventSink FFavTargetDocSink{QStringLiteral("FFavTargetDocSink")};
};
