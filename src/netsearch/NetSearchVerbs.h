// What the other pages ask of the net search page: they hand it an address for its left or
// auxiliary pane, or give back its one-shot button, through these verbs, and never write its
// boxes.
#pragma once
#include <QString>
#include <functional>
#include <string>

struct NetSearchControls;
class NetSearchPage;
class QObject;
class QWidget;
class TWebbrowser;

// The tabs below the search that the window fills when they are turned to.
enum class SearchBaseTab { Other, QueryHtml, TargetHtml };

class NetSearchVerbs {
public:
    // Page may be null while the window is built; the left pane's load then waits for it.
    NetSearchVerbs(NetSearchControls &c, NetSearchPage *Page) : c_(c), page_(Page) {}

    // The address box is emptied, so a later search does not take an address of another page.
    void clearUrl();
    // The left pane loads Url as the "go to the left" button does.
    void browseOnLeft(const QString &Url);
    // The auxiliary pane shows Url in its box and loads it; the pane, so the caller can wait for it.
    TWebbrowser *browseInAuxPane(const QString &Url);
    // The one-shot "same pane" button takes clicks only while the switch it stands for is off.
    void offerSameScreenOnce(bool Offered);
    // The batch of result pages is over: the next link opens as a single click does.
    void endBatch();
    // The right pane's tabs count afresh from one: the next link opens a new tab after the first.
    void restartTargetTabCount();

    QString url() const;
    // The left pane loads the address box's text, as its "go" button does.
    void goLeft();
    // The search's information panel on the right, and the result list beside the left pane.
    void showInfoPanel(bool Shown);
    void showResultList(bool Shown);
    int topPanelHeight() const;
    // The width of the left panel beside the panes: the one last asked for (the page may be
    // too narrow to give it yet), else the width it has.
    void setLeftWidth(int Width);
    // The top panel asked to be Height high, fitted at once and again by fitTopHeight whenever
    // Page (the tab that holds the search) changes its height, so that the panes below keep at
    // least a third of WindowHeight.
    void setTopHeight(int Height, QWidget *Page, int WindowHeight);
    void fitTopHeight(QWidget *Page, int WindowHeight);
    int leftWidth() const;

    // The tabs below the search: which one is in front, a call when another is turned to, and
    // what the two that show sources show.
    SearchBaseTab currentBaseTab() const;
    void whenBaseTabChanges(QObject *Receiver, std::function<void()> Changed);
    void showQueryHtml(const QString &Url);
    // The right pane's page (the one a link last opened in, else the first).
    std::string targetHtml() const;
    void showTargetHtml(const std::string &Html);
    // The window's caption names Url, the page a pane of another page now shows.
    void showTargetCaption(const std::string &Url);
    // The right pane's browser a link or the batch last opened in, else its first.
    TWebbrowser *targetBrowser() const;

private:
    NetSearchControls &c_;
    NetSearchPage *page_;
};
