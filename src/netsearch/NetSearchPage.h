// The page " ﾈｯﾄ検索 ": it builds its controls on the tab sheet it is given and keeps them
// to itself, with the right pane's tabs, the link routing, its buttons and its source tabs.
// What other pages and the window may ask of it are its public methods; what it hands them
// it tells by a signal.
#pragma once
#include "netsearch/NetSearch.h"
#include "netsearch/NetSearchContext.h"
#include "netsearch/NetSearchControls.h"
#include "platform/BrowserWaits.h"
#include "platform/SettingRows.h"
#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TargetTabs;
class LinkRouter;
class NetSearchButtons;
class ResultSourcePage;

// The tabs below the search that the window fills when they are turned to.
enum class SearchBaseTab { Other, QueryHtml, TargetHtml };

// The one-shot "same pane" switch is used up: it goes off and its button takes a click again.
void OnceGoSamePage(QAction *SameScreenOnce, QWidget *OnceButton);

class NetSearchPage : public QObject {
    Q_OBJECT
public:
    // Builds the page's controls on Sheet, the tab sheet " ﾈｯﾄ検索 ", at their start values.
    NetSearchPage(QWidget *Sheet, NetSearchContext ctx, QObject *parent = nullptr);
    ~NetSearchPage() override;

    TargetTabs &tabs() { return *tabs_; }
    LinkRouter &router() { return *router_; }
    NetSearchButtons &buttons() { return *buttons_; }
    ResultSourcePage &resultSource() { return *source_; }

    // The window's resets: its start values (Initialize), a fresh file (FileReset), the
    // return to the initial state (ReleaseInitialize).
    void reset();
    void fileReset();
    void releaseReset();
    // The result list's tab stops, Unit pixels a dialog unit.
    void setListTabStops(int Unit);
    // The page's rows of the settings file ([WebSearch] and [NetSearch]); the window's table
    // places each where the file keeps it.
    std::vector<SettingKey> settingRows();
    // The page's fixed panes, for the window's set-up of every pane.
    QList<TWebbrowser *> panes() const;
    // The panes a stop ends: both search panes, the right pane's current and front browsers.
    QList<TWebbrowser *> searchPanes() const;
    // After a stop the search buttons take clicks again.
    void giveStartButtonsBack();
    // The company-info tab shows Text (a whois record) in the fixed-pitch font.
    void showCompanyInfo(const QString &Text);
    // The browser version's label beside the search.
    void showBrowserVersion(const QString &Label);
    // The left side's tabs: the side-link pane, or the left browser, in front.
    void showSideLinkTab();
    void showBrowserTab();
    // The two panes' widths, as the window's first show gives them.
    void setPaneWidths(int Left, int Right);

    // The address box is emptied, so a later search does not take an address of another page.
    void clearUrl();
    // The URL box's text.
    QString searchUrl() const;
    // The left pane loads Url as the "go to the left" button does.
    void browseOnLeft(const QString &Url);
    // The left pane loads the address box's text, as its "go" button does.
    void goLeft();
    // The auxiliary pane shows Url in its box and loads it; the pane, so the caller can wait for it.
    TWebbrowser *browseInAuxPane(const QString &Url);
    // The one-shot "same pane" button takes clicks only while the switch it stands for is off.
    void offerSameScreenOnce(bool Offered);
    // The batch of result pages is over: the next link opens as a single click does.
    void endBatch();
    // The right pane's tabs count afresh from one: the next link opens a new tab after the first.
    void restartTargetTabCount();
    // The search's information panel on the right, and the result list beside the left pane.
    void showInfoPanel(bool Shown);
    void showResultList(bool Shown);
    int topPanelHeight() const;
    // The width of the left panel beside the panes: the one last asked for (the page may be
    // too narrow to give it yet), else the width it has.
    void setLeftWidth(int Width);
    int leftWidth() const;
    // The top panel asked to be Height high, fitted at once and again by fitTopHeight whenever
    // Page (the tab that holds the search) changes its height, so that the panes below keep at
    // least a third of WindowHeight.
    void setTopHeight(int Height, QWidget *Page, int WindowHeight);
    void fitTopHeight(QWidget *Page, int WindowHeight);
    // The tabs below the search: which one is in front, and what the two that show sources show.
    SearchBaseTab currentBaseTab() const;
    void showQueryHtml(const QString &Url);
    // The source view shows the right pane's page (the one a link last opened in, else the
    // first) once that page answers.
    void showShownTargetHtml();
    void showTargetHtml(const std::string &Html);
    // The window's caption names Url, the page a pane of another page now shows.
    void showTargetCaption(const std::string &Url);
    // The right pane's browser a link or the batch last opened in, else its first.
    TWebbrowser *targetBrowser() const;

    void btnGoogleSearchClick();
    void sbYahooSearchClick();
    void searchByEnter();
    void btnBaseSearchNext100Click();
    void btnBatchKeyWordSearchPrev100Click();
    void BaseBrowserDownloadComplete();
    void ListBoxSearchListClick();
    void ListBoxBaseBrowserClick();
    void btnBatchKeyWordSearchClick();
    void btnBatchBrowseStopClick();
    void sbForceMainGoClick();
    void DisableButton();
    void EnableButton();
    void onceGoSamePage();

signals:
    // Another of the tabs below the search was turned to.
    void baseTabChanged();
    // A left-pane click opened Link; Source is the link as the pane gave it ("" for none).
    void linkRouted(const QString &Link, const QString &Source);
    // A left-pane click's link that opened nowhere, as the pane gave it (Source) and unwrapped.
    void linkClickedUnopened(const QString &Source, const QString &Url);
    // A page opened on the right, or a right-pane link in the side browser (Shift_JIS).
    void pageOpenedOnRight(const std::string &Url);
    // The address of the right pane's tab in front changed (emptied when the tabs closed).
    void targetUrlChanged(const QString &Url);
    // The right pane's page read (normalised, Shift_JIS); or the page did not come.
    void targetHtmlRead(const std::string &Html);
    void targetPageNotObtained();
    // A right-pane browser made, fixed or at run time.
    void paneCreated(TWebbrowser *Browser);
    // A batch opens Url in a tab of its own.
    void batchPageOpening(const QString &Url);
    // A batch is over; the pages in Left were still loading when it went on.
    void batchEnded(const BatchPagesLeft &Left);
    // A link hovered on the right, sent on as the download page's page (Shift_JIS).
    void hoveredLinkSent(const std::string &Url);
    // A link chosen from the link history.
    void historyLinkChosen(const QString &Url);
    // The address and result lists emptied: the other pages' address boxes follow.
    void urlListsCleared();
    // A new search starts; another page of its results is asked for.
    void searchStarting();
    void resultPageTurning();

    // What the page asks of the window and the other pages.
    void showRequested();       // its own tab in front
    void browsersStopAsked();   // every pane of the window stops loading
    void closeRequested();      // "終了": the window closes
    void messageAsked(const QString &Text);                // a modal message box
    void statusTextShown(int Panel, const QString &Text);  // a panel of the window's status bar
    void captionAsked(const QString &Caption);             // the window's caption
    void topHeightAsked(int Height);                       // the option panel's height
    void searchInfoPanelAsked();                           // the View menu's information panel shown
    void desktopBrowserAsked(const std::string &Url);      // Url in the desktop's browser
    void downloadPageAsked();                              // the download page in front, its browser wide
    void openOnDownloadPageAsked(const QString &Url);      // the download page in front, loading Url
    void copyToDownloadPageAsked(const QString &Url);      // the download page in front with Url, unloaded
    void favouritesBrowseAsked(const std::string &Url);    // a site on the favourites page's left
    void moveToFavouritesAsked(const std::string &Url);    // the tab's page on the favourites page

private:
    void layOut();
    void startSearch(SearchEngine engine);
    void page(bool next);
    void setHighlightWords();
    void clearResultLists();
    // The link history and the auxiliary browser's list start afresh.
    void ClearEditCurrentLinkURL();
    void openListLine(int index, const std::string &line);
    // The controls first: the parts below hold them and go before them.
    NetSearchControls c_;
    NetSearchContext ctx_;
    std::unique_ptr<TargetTabs> tabs_;
    std::unique_ptr<LinkRouter> router_;
    std::unique_ptr<NetSearchButtons> buttons_;
    std::unique_ptr<ResultSourcePage> source_;
};
