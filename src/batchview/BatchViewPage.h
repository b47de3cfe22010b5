// The page " ﾘﾝｸされているHTML一覧から閲覧 ": an index page (a URL or a local HTML file), its
// links numbered in a list, and the linked pages opened a batch at a time, each in a tab of
// its own, or one at a time from the list.
#pragma once
#include "batchview/BatchViewControls.h"
#include "platform/BrowserWaits.h"

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QTimer;
struct AppState;
class TListBox;
class QMenu;
class TWebbrowser;

// The window's part in the page; it reaches the other pages only through these.
struct BatchViewContext {
    AppState *state = nullptr;
    QWidget *window = nullptr;  // parent of the file dialog
    std::function<void(const QString &)> message;  // a modal message box
    std::function<void()> closeMainWindow;
    // Every browser of the window ends the refused-window notice when it starts a page.
    std::function<void(TWebbrowser *)> watchPageOpens;
    std::function<QString()> dataFolder;  // where the copy of an index page is written
    // An index page is being opened: the window shows the page tall, the search page's
    // option rows left as they are.
    std::function<void()> showIndexLayout;
    std::function<void(const QString &)> setGuiEditorUrl;  // the WebGUI page's URL box
    // The WebGUI page opens a local page in the background (nothing when there is no page).
    std::function<void(const std::string &Path)> openInWebGui;
    // ...and takes it as its document (its file and name), whether it opened it or not.
    std::function<void(const std::string &Path)> handFileToWebGui;
    // A batch went on to link Index last: where the WebGUI page's link list takes up.
    std::function<void(int Index)> setLinkViewIndex;
    // A link chosen from the list: the download page's "not obtained" server box takes it...
    std::function<void(const QString &)> setNotObtainedUrl;
    // ...and, when it is shown, the download and WebGUI pages' URL boxes and names.
    std::function<void(const QString &)> showLinkElsewhere;
    // At a batch's end, the pages it went on from while they still loaded.
    std::function<void(const BatchPagesLeft &)> reportPagesLeftLoading;
    std::function<void(const std::string &Url)> openInDesktopBrowser;
};

// How the file button asks for a file; tests choose one without a modal dialog. An empty
// hook shows the open dialog.
using OpenFileHook = std::function<QString()>;
void setBatchOpenFileHook(OpenFileHook hook);

class BatchViewPage : public QObject {
    Q_OBJECT
public:
    BatchViewPage(BatchViewControls &c, BatchViewContext ctx, QObject *parent = nullptr);

    // The navigate button: opens the URL box's page and lists its links.
    void sbPanelPanelPageControlMainTopTab07BatchPageViewNavigateClick();
    // The page's tab was chosen: opens the URL box's page as the navigate button does, but a
    // page still loading from that address is listed as it stands, not asked for again.
    void PageShown();
    // Whether the list still follows the index page: listed before the page ended, it is listed
    // again once the page's end has been read.
    bool listFollowsPage() const { return relistWhenLoaded_; }
    void btnPanelPageControlMainTopTab07BatchPageViewTopLinkListClick();
    void sbPanelPanelPageControlMainTopTab07BatchPageViewOppenFileClick();
    void btnBatchHrefListClick();
    void btnEditPanelPanelPageControlMainTopTab07BatchPageViewStopClick();
    void btnBatchViewCloaseAllClick();
    void btnBatchLinkClearClick();
    void btnEditPanelPanelPageControlMainTopTab07BatchPageViewPasteClick();
    void ListBoxEditPanelPanelPageControlMainTopTab07BatchPageViewClick();
    void PopupCloseOneClick();
    void PopupOpenInBrowserClick();

    // A new run-time tab with its own browser, in front.
    TWebbrowser *CreateMultiCanvas();
    void wireNewWindow(TWebbrowser *Browser);
    // Opens one link in a tab captioned by Number; for the other pages too.
    int OpenMultiURL(const std::string &Url, int Number);
    // The local-file case of OpenMultiURL.
    int OpenMultiFile(const std::string &Path, int Number) { return OpenMultiURL(Path, Number); }
    // Opens a batch from the link numbered Start; the number of the last opened link.
    int HrefOutput(int Start);
    // The index of the first selected item; -1 when none is selected.
    static int LBSelected(TListBox *ListBox);

    // A local page opened here is opened on the WebGUI page too, without bringing that page
    // to the front, and becomes its current file.
    void OpenFileInWebGuiEditor(const std::string &Path);
    // True while the WebGUI page opens a file for this page: it then neither comes to the
    // front nor shows a message box.
    bool handingOver() const { return handingOver_; }

    QMenu *PopupMenuTab07BatchPageView() const { return popup_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // OpenMultiURL's tab, named, its page loading; nothing waits for it here.
    TWebbrowser *openMultiTab(const std::string &Url, int Number);
    // Rebuilds the link list from the index browser's document; ShowFixedTab brings the index
    // tab to the front. False, the list untouched, when the document gave no answer.
    bool buildLinkList(bool ShowFixedTab = true);
    // Lists the index page now and follows it while it may still change: a read begun while the
    // page loads may answer with part of it after its end, and one without an answer is asked
    // again, so the list always ends as the page ended. A NewPage's list shows no earlier
    // page's links meanwhile.
    void listIndexPage(bool NewPage);
    // The links read from the index page become GDocLinkList and the list's lines.
    void showLinkList(const std::vector<std::string> &Links, bool ShowFixedTab);
    bool stopPressed() const;
    // The navigate button's work; Reopen: a page still loading from the box's address is asked
    // for again.
    void openBoxPage(bool Reopen);
    // Opens Target in the index browser, gives it a short pause (Stop ends it) and lists its
    // links; a page still loading then is listed again when it ends. Without Reopen, a page
    // still loading from Target is listed at once, not opened again.
    void openIndexPage(const QString &Target, bool Reopen);
    // Lists the index page again when it has ended, or when it shows more links while loading.
    void relistIndexPage();
    void closeAllTabs();
    QString dataFolder() const;
    BatchViewControls &c_;
    BatchViewContext ctx_;
    QMenu *popup_ = nullptr;
    QString lastBoxText_;
    bool handingOver_ = false;
    QString indexTarget_;            // what the index browser was last asked to open
    bool relistWhenLoaded_ = false;  // the index page was listed before it ended
    bool relisting_ = false;
    bool batchRunning_ = false;
    QTimer *relistTimer_ = nullptr;
    static constexpr int kRelistEveryMs = 500;
};
