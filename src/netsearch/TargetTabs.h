// The right pane of the net-search page: the fixed tab and the tabs made at run time, one
// browser each; which browser is in front; the URL of the tab in front spread to the other
// pages; the right pane's completed documents.
#pragma once
#include "netsearch/NetSearchContext.h"
#include "netsearch/NetSearchControls.h"
#include <QObject>
#include <QPointer>
#include <string>

class NetSearchPage;
class TWebbrowser;
class QMenu;
class QWidget;

// The number in a new tab's caption: Number when not 0; in a batch the batch start + page
// count - 1; else the page count (the new tab counted, the fixed tab included).
int TargetTabNumber(int Number, bool BatchMode, int BatchStart, int PageCount);
// The charset shown for a document: the value after the first "charset=" within a meta tag of
// the lower-cased HTML, quoted (<meta charset="utf-8">) or not (content="text/html;
// charset=utf-8"), "charset=iso-2022-jp" for any "iso-"; empty when none.
std::string DeclaredCharsetLabel(const std::string &Html);
// What names a tab opened from the link history: the URL without its scheme, cut before
// ".htm", its last eight characters at most, the first "." removed.
std::string ForwardTabCaptionSource(const std::string &Url);

class TargetTabs : public QObject {
    Q_OBJECT
public:
    TargetTabs(NetSearchControls &c, const NetSearchContext &ctx, NetSearchPage &page);

    // The browser of the tab in front.
    TWebbrowser *TargetBrowser() const;
    TWebbrowser *fixedBrowser() const;
    // The browser a link or the batch last opened in (nullptr once its tab has gone); the
    // stop button blanks it.
    TWebbrowser *currentTargetBrowser() const { return current_; }
    void setCurrentTargetBrowser(TWebbrowser *Browser) { current_ = Browser; }

    // A new tab named "N. " + short name of CaptionSource that starts loading Url; nullptr when
    // it cannot be made (and the tab counter goes back to 0). It does not wait for the page: a
    // click names its tab first and then waits (WaitForClickedPage), so a click that comes
    // meanwhile cannot take the first click's tab or caption.
    // Spread: the other pages take Url as the page they work on.
    QWidget *CreateTargetTab(const std::string &Url, const std::string &CaptionSource, int Number, bool Spread = true);
    // The batch's way to show one page: a new tab, or the front browser for the first. The
    // browser that shows it, nullptr when no tab could be made. It does not wait either.
    TWebbrowser *OpenInTargetOrTab(const std::string &Url);
    // Stops what the right pane's browsers still load and closes every run-time tab at once.
    void CloseAllTargetBrowser();
    // Closes the tab in front (the fixed tab is blanked instead).
    void CloseCurrentTab();

    std::string GetTargetTabCaption();
    void SetTargetPageUrl(const std::string &Url);
    void SetTargetUrlCaption(const std::string &Url);
    void ClearUrlListBox();
    void TargetPageControlChange();

    // A document of a right-pane browser completed; Browser is the one that completed.
    void TargetBrowserDocumentComplete(TWebbrowser *Browser);

    // Every right-pane browser's events go to the form's handlers through this.
    void wireBrowser(TWebbrowser *Browser);

    QMenu *PopupTabMenu() const { return popup_; }

signals:
    // A right-pane browser was made (fixed or run-time); the routing connects to it.
    void browserCreated(TWebbrowser *Browser);

private:
    void buildPopup();
    void holdForDownloadPage(const std::string &Url);
    // The completed document's markup, once the engine gave it: charset label, source, clipboard.
    void showTargetDocument(const std::string &Html);
    NetSearchControls &c_;
    const NetSearchContext &ctx_;
    NetSearchPage &page_;  // tells what happened on the right pane
    QPointer<TWebbrowser> front_;
    QPointer<TWebbrowser> current_;
    QString fixedCaption_;
    QMenu *popup_ = nullptr;
};
