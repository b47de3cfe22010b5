// The page " ﾘﾝｸされているHTML一覧から閲覧 ": an index page (a URL or a local HTML file), its
// links numbered in a list, and the linked pages opened a batch at a time, each in a tab of
// its own, or one at a time from the list. The page keeps its controls to itself and makes them
// when its sheet is first shown or a method first needs them; until then what it is handed (an
// address, the settings' values, the resets) is kept and shown when they are made.
#pragma once
#include "batchview/BatchViewControls.h"
#include "platform/BrowserWaits.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QTimer;
struct AppState;
class TListBox;
class QMenu;
class QSpinBox;
class TWebbrowser;

// The window's part in the page: the shared state, the message box and where copies go. What
// the page hands the other pages it tells by its signals.
struct BatchViewContext {
    AppState *state = nullptr;
    QWidget *window = nullptr;  // parent of the file dialog
    std::function<void(const QString &)> message;  // a modal message box
    std::function<QString()> dataFolder;  // where the copy of an index page is written
};

// How the file button asks for a file; tests choose one without a modal dialog. An empty
// hook shows the open dialog.
using OpenFileHook = std::function<QString()>;
void setBatchOpenFileHook(OpenFileHook hook);

class BatchViewPage : public QObject {
    Q_OBJECT
public:
    // Sheet is the tab sheet " ﾘﾝｸされているHTML一覧から閲覧 "; nothing is made on it yet.
    BatchViewPage(QWidget *Sheet, BatchViewContext ctx, QObject *parent = nullptr);

    // Makes the page's controls when they are not made yet.
    void build();
    bool built() const { return c_.EditPanelPanelPageControlMainTopTab07BatchPageView != nullptr; }

    // The address box shows Url; nothing loads until the page is shown.
    void takeUrl(const QString &Url);
    // Url joins the address box's item list, once.
    void offerUrl(const QString &Url);
    // The address box, its items, the base page and the link list start afresh.
    void clearUrls();
    // The address box's text: the settings' "Url".
    QString url() const;
    // The base page goes blank: no address to show.
    void blankBasePage();
    // The link list of an earlier page is let go.
    void clearLinks();
    // The link list holds Links, another page's links to go through; the count field shows
    // one less than their number.
    void takeLinks(const QStringList &Links);
    // How many links a batch opens: the settings' "BatchCount".
    int linkCount() const;
    void setLinkCount(int Count);
    // The page's number fields (none until made), for the window's one key filter.
    QList<QSpinBox *> numberFields() const;
    // The index page's browser; null until the page is made.
    TWebbrowser *browser() const { return c_.WebBrowserEditPanelPanelPageControlMainTopTab07BatchPageView; }
    // The window's reset of the current file, and its return to the initial state.
    void FileReset();
    void ReleaseInitialize();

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

signals:
    // The page's controls were made (its browser and number fields among them).
    void made();
    // A browser of the page was made (the index page's, or a tab's).
    void browserMade(TWebbrowser *Browser);
    // "終了": the window closes.
    void closeRequested();
    // An index page is being opened from the address box's Url.
    void indexPageOpening(const QString &Url);
    // A local page opened here that exists is about to be handed on (the page is handing over
    // meanwhile), and then, existing or not, handed on as the page's current file.
    void localPageOpening(const std::string &Path);
    void localPageOpened(const std::string &Path);
    // A batch went on to link Index last.
    void batchEnded(int Index);
    // A link chosen from the list, and, when it is shown, shown.
    void linkChosen(const QString &Url);
    void linkShown(const QString &Url);
    // At a batch's end, the pages it went on from while they still loaded.
    void pagesLeftLoading(const BatchPagesLeft &Left);
    // The tab's page asked for in the desktop's browser.
    void desktopBrowserAsked(const std::string &Url);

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
    QWidget *sheet_;
    BatchViewControls c_;
    BatchViewContext ctx_;
    // Until the controls are made: the address box's text and items, and the batch's numbers.
    QString url_;
    QStringList urlItems_;
    int linkStart_ = 1, linkCount_ = 20;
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
