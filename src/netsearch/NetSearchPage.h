// The net-search page's handlers. Owns the right pane's tabs and the link routing, so the
// other pages reach them through here.
#pragma once
#include "netsearch/NetSearch.h"
#include "netsearch/NetSearchContext.h"
#include "netsearch/NetSearchControls.h"
#include <QObject>
#include <memory>

class TargetTabs;
class LinkRouter;

// The one-shot "same pane" switch is used up: it goes off and its button takes a click again.
void OnceGoSamePage(QAction *SameScreenOnce, QWidget *OnceButton);

class NetSearchPage : public QObject {
    Q_OBJECT
public:
    NetSearchPage(NetSearchControls &c, NetSearchContext ctx, QObject *parent = nullptr);
    ~NetSearchPage() override;

    NetSearchControls &controls() { return c_; }
    const NetSearchContext &context() const { return ctx_; }
    TargetTabs &tabs() { return *tabs_; }
    LinkRouter &router() { return *router_; }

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

private:
    void startSearch(SearchEngine engine);
    void page(bool next);
    void setHighlightWords();
    void clearResultLists();
    // The link history and the auxiliary browser's list start afresh.
    void ClearEditCurrentLinkURL();
    void openListLine(int index, const std::string &line);
    NetSearchControls &c_;
    NetSearchContext ctx_;
    std::unique_ptr<TargetTabs> tabs_;
    std::unique_ptr<LinkRouter> router_;
};
