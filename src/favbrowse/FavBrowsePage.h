// The favourites page: any site read in two panes as search results are (a site on the
// left, its links on the right in the fixed tab and then in numbered tabs), the favourites
// menus, and the news and convenience menus that open fixed sites there.
#pragma once
#include "favbrowse/FavBrowseControls.h"
#include "favbrowse/FavoritesScan.h"
#include "platform/DocEventSink.h"
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AppState;
class QAction;
class QMenu;
class QWidget;
class TFavoritesMenu;
class TWebbrowser;

// The window's part in the page; it reaches the other pages only through these.
struct FavBrowseContext {
    AppState *state = nullptr;
    // The window's menus the page fills: the three favourites menus (their builders owned by
    // MenuOwner), the news menu and the convenience menu, whose sites go before its
    // same-screen switch (MenuConviiTSameScreen).
    QObject *MenuOwner = nullptr;
    QMenu *MenuFavoriteTop = nullptr, *MenuFavoriteTradTop = nullptr, *MenuFavoriteteOneScreenTop = nullptr;
    QMenu *MenuTopNewspaper = nullptr, *MenuCovinienceSameScreenSetting = nullptr;
    QAction *MenuConviiTSameScreen = nullptr;
    std::function<void()> showPage;          // brings the page's tab to the front
    // A click on this page's left pane ends the net search's batch of result pages.
    std::function<void()> endSearchBatch;
    std::function<void()> restoreTopHeight;  // the top panel at the height the download page sets
    // A site opened here: the IP page's host and the WebGUI page's URL box take it, the net
    // search's URL box and the download page's local file are emptied.
    std::function<void(const QString &)> showSiteElsewhere;
    std::function<void(const std::string &)> setGuiUrl;  // a link opened on the right (SetGUIUrl)
    std::function<void(const std::string &)> setTargetUrlCaption;  // the window's caption for it
    // A favourite of the second menu opens in the net search's auxiliary browser, one of the
    // third on the convenient sites' page.
    std::function<void(const QString &)> openInSearchAux;
    std::function<void(const QString &)> openInConvi;
    std::function<void(bool)> sameScreenChanged;  // the net search's one-shot button follows it
    std::function<void(TWebbrowser *)> watchPageOpens;
    std::function<void(const std::string &)> openInDesktopBrowser;
    std::function<void()> closeMainWindow;  // the exit button: the File menu's close
};

class FavBrowsePage : public QObject {
    Q_OBJECT
public:
    FavBrowsePage(FavBrowseControls &c, FavBrowseContext ctx, QObject *parent = nullptr);
    ~FavBrowsePage() override;

    // Opens a site (http or https only) on the left of this page.
    void NavNewspaper(const std::string &Url);
    // Another page hands a site over: it shows in this page's address box and opens on the left
    // as the page's own "go" does.
    void browseSite(const std::string &Url);

    void FavoritesMenuUrlClick(QAction *Sender, const QString &Url);
    void FavoritesTradMenuUrlClick(QAction *Sender, const QString &Url);
    void FavoritesOneScreenMenuUrlClick(QAction *Sender, const QString &Url);
    void MenuConviiTSameScreenClick(bool checked);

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
    TFavoritesMenu *favoritesMenu(int Index) const { return favMenus_[Index]; }
    // The news and convenience menu items by name.
    QAction *siteAction(const QString &Name) const;

private:
    void buildFavoritesMenus();
    void buildSiteMenus();
    void buildPopup();
    void wireTarget(TWebbrowser *wb);
    void wireBase();
    FavBrowseControls &c_;
    FavBrowseContext ctx_;
    QPointer<TWebbrowser> front_;
    QString fixedCaption_;
    QMenu *popup_ = nullptr;
    TFavoritesMenu *favMenus_[3] = {nullptr, nullptr, nullptr};
    DocEventSink FFavBaseDocSink{QStringLiteral("FFavBaseDocSink")};
    DocEventSink FFavTargetDocSink{QStringLiteral("FFavTargetDocSink")};
};
