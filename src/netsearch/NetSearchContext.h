// What the net-search page needs of the window and of the other pages: the shared state, the
// window's one-shot "same pane" switch and wait window, and named callbacks for the other
// pages' boxes a search, a click or a chosen link fills.
#pragma once
#include "platform/BrowserWaits.h"
#include <QString>
#include <functional>
#include <string>

struct AppState;
class QAction;
class QTimer;
class QWidget;
class TWebbrowser;

struct NetSearchContext {
    AppState *state = nullptr;
    QWidget *window = nullptr;  // its title names the page in front; parent of the wait window
    // The convenience menu's one-shot "same pane" switch: a left-pane click while it is on
    // opens in the left pane, and using it turns it off.
    QAction *sameScreenOnce = nullptr;
    QTimer *waitTimer = nullptr;            // polls the right pane while the wait window shows
    std::function<QWidget *()> waitWindow;  // the window's "wait for the browser" window

    std::function<void()> showPage;                // the page's tab in front
    std::function<void()> stopBrowsers;            // every pane of the window stops loading
    std::function<void(const QString &)> message;  // a modal message box
    std::function<void(const std::string &)> openInDesktopBrowser;
    std::function<void()> closeMainWindow;
    std::function<void(int, const QString &)> setStatusPanel;  // a panel of the window's status bar
    std::function<void(int)> setTopHeight;                     // the page's option panel's height
    std::function<void()> showSearchInfoPanel;                 // the View menu's search information panel
    std::function<void()> showMainPage;                        // the download page in front, its browser narrow
    std::function<void(TWebbrowser *)> watchPageOpens;
    // A batch's end: the pages still loading are named until they finish.
    std::function<void(const BatchPagesLeft &)> reportPagesLeftLoading;

    // The other pages' boxes.
    std::function<void()> clearIpDomain;             // a new search empties the IP page's domain
    std::function<void()> clearDownloadUrlLists;     // a result page turned empties the download and host lists
    std::function<void()> clearUrlBoxesElsewhere;    // a new search: the other pages' URL boxes and lists empty
    std::function<void(const std::string &)> setGuiUrl;  // a link opened on the right (the WebGUI, batch and IP boxes)
    // The download page's URL box takes Url and the page's names are derived from it; the
    // saved folder and file labels are emptied by clearDownloadedFile.
    std::function<void(const std::string &)> setDownloadPageUrl;
    std::function<void()> clearDownloadedFile;
    // A left-pane click's link that opened nowhere, as the pane gave it and unwrapped: offered in
    // the other pages' boxes. (A click that opens its link is the page's signal linkRouted.)
    std::function<void(const QString &source, const QString &url)> offerClickedLink;
    std::function<void(const QString &)> spreadTargetUrl;   // the tab in front's URL to the other pages
    std::function<void(const QString &)> spreadHistoryUrl;  // a link chosen from the link history
    std::function<void(const QString &)> openOnDownloadPage;  // the download page in front, loading Url
    std::function<void(const QString &)> copyUrlToDownloadPage;  // the download page in front with Url, unloaded
    std::function<void(const QString &)> holdForDownloadPage; // the download page's browser takes Url unloaded
    std::function<void(const std::string &)> showTargetHtml;  // a right-pane page's source in the download page
    std::function<void()> reportPageNotObtained;              // a right-pane page that did not come
    std::function<void(const std::string &)> browseOnFavouritesPage;  // a site on the favourites page's left
    std::function<void(const std::string &)> moveToFavouritesPage;    // the tab's page to the favourites page
};
