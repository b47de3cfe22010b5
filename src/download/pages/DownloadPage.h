// The download tab: the whole-page download, its CSS tools, its repair tools and the page
// beside its source views, one page that keeps its controls to itself. Its parts (one object
// per lower tab or tool) are handed the controls by the page; the other pages hand it an
// address, empty its address lists or read its current page through its methods, and never
// write its boxes.
#pragma once
#include "download/DocToolsControls.h"
#include "download/DownloadControls.h"
#include "download/RepairControls.h"
#include "download/pages/DownloadPageContext.h"
#include "platform/SettingRows.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QSpinBox;
class TWebbrowser;
class FormBuilder;
class HeldSettings;
class BrowserDocPage;
class CssToolsPage;
class DownloadAllPage;
class DownloadCssPage;
class DownloadRepairPage;

// The download page's address boxes another page may fill; or-ed together.
enum DownloadUrlBox : unsigned {
    DownloadPageBox = 1,       // the page a whole-page download takes
    DownloadDirectBox = 2,     // the direct download's address
    DownloadLinkBox = 4,       // the address the source view and direct save start from
    DownloadSingleFileBox = 8, // the individual file download
    DownloadBatchBox = 16,     // the batch download
};

class DownloadPage : public QObject {
    Q_OBJECT
public:
    // Makes the page's controls on the window's tab sheets, which B knows by name.
    DownloadPage(FormBuilder &B, QObject *parent = nullptr);

    // Makes the page's parts, which reach the window through Ctx.
    void makeParts(DownloadPageContext Ctx);

    // The parts: the " CSS " tab's runs, the whole-page download, the repair tools, the
    // " メイン " tab and the CSS page tools.
    DownloadCssPage *cssPage() const { return css_; }
    DownloadAllPage *allPage() const { return all_; }
    DownloadRepairPage *repairPage() const { return repair_; }
    BrowserDocPage *docPage() const { return docPage_; }
    CssToolsPage *cssTools() const { return cssTools_; }

    // The boxes named by Boxes show Url as their text.
    void takeUrl(const QString &Url, unsigned Boxes);
    // Url joins the item lists of the page and direct boxes, once each.
    void offerUrl(const QString &Url);
    // The item lists of the page and direct boxes start afresh; their texts stay.
    void clearUrlLists();
    // The page and direct boxes are emptied: items and text.
    void clearUrlBoxes();
    // The saved page's folder and the last downloaded file are forgotten.
    void forgetSavedPage();
    // The saved page's folder alone.
    void forgetSaveFolder();
    void clearFrameSet();
    QString pageUrl() const;
    // The page's browser is given Url without loading it; the page loads it when shown.
    void holdPage(const QString &Url);
    // The page's browser loads the page box's address.
    void browsePage();
    // The page's browser takes its working width beside the source view.
    void widenBrowser();
    void showPageHtml(const std::string &Html);
    void reportPageNotObtained();
    void takeNotObtainedUrl(const QString &Url);
    // The user asked for the program's browser windows to be closed before a page opens.
    bool closesBrowserWindowsFirst() const;
    // The standard height of the panel above the panes, as the page's setting holds it.
    int standardTopHeight() const;
    QSpinBox *standardTopHeightField() const;

    // The page is turned to: it takes the search's address (when there is one), else keeps
    // its own or the one its browser was given, and loads it; Arrived is called with the
    // page's browser once the page is there (at once when nothing loads).
    void pageShown(const QString &SearchUrl, std::function<void(TWebbrowser *Browser)> Arrived);
    // The source view shows Html coloured at once.
    void showPageSource(const std::string &Html);
    // The source view shows Target's page: the answer to targetSourceAsked.
    void showTargetSource(TWebbrowser *Target);
    // The first tab of a lower page is in front when that page is turned to.
    void showTryDownloadTab();
    void showExistingFileTab();
    void showCssTextTab();
    // The page's HTML source tab in front, as at the start.
    void showHtmlSourceTab();

    // The page's current page: the page box's text (unwrapped from a search engine's redirect)
    // is spread to its other address boxes, and the base web folder and the local file name
    // are derived from Url (download/PageNames.h has the rules). The address spread, when one
    // was, so the caller can hand it to the other pages.
    std::optional<QString> setMainBaseDir(const std::string &Url);
    // The same for a frame page; LocalFolder gets the page's folder ("a/b/").
    void setLocalFileName(const std::string &Url, std::string &LocalFolder);
    // The individual download's fields from one file's URL.
    void pasteSingleFileUrl(const std::string &Url);
    // Lines join the lists of the sheets obtained, of their local names and of the frames.
    void addObtainedSheets(const QStringList &Lines);
    void addSheetLocalNames(const QStringList &Lines);
    void addFrames(const QStringList &Urls);
    // The style sheets a page refers to (" ﾍﾟｰｼﾞが参照するＣＳＳ "): what the list holds, and
    // the list made to hold Sheets.
    QStringList pageSheets() const;
    void setPageSheets(const QStringList &Sheets);
    // The item chosen under " 文字ｺｰﾄﾞ ": how a fetched page's text is read.
    int webCharCode() const;
    // The page file its repairs and its browser work on becomes File (Shift_JIS): a page the
    // WebGUI page opened.
    void takePageFile(const std::string &File);
    // The web root of the last download is forgotten: a page saved elsewhere has none.
    void forgetWebRoot();
    // Two options of the WebGUI page a save follows: where the folder of local files is
    // written, what an empty "src" becomes. Their words, which the window gives that page's
    // groups; their values, which the window hands when a run asks (webGuiOptionsAsked).
    struct OptionWords {
        QString title;
        QStringList choices;
    };
    static OptionWords nodePositionWords();
    static OptionWords emptyElementWords();
    void setWebGuiOptions(int NodePosition, int EmptyElement);
    int webGuiNodePosition() const { return webGuiNodePosition_; }
    int webGuiEmptyElement() const { return webGuiEmptyElement_; }
    // The style-sheet and script references of the local page File, into Lines; negative when
    // the page's parts cannot be read.
    static int pageParts(const std::string &File, std::vector<std::string> &Lines);

    // The tab sheet the WebGUI page's editors stand on.
    QWidget *editorSheet() const;
    // The page's panes: the page's browser, then the individual download's image and the two
    // found images.
    TWebbrowser *mainBrowser() const;
    QList<TWebbrowser *> imageBrowsers() const;
    // The lists the save folder keeps beside the saved page, read again.
    void loadListFiles();
    // A run still going is stopped and waited for: nothing is written after this.
    void stopAndWait();

    // The window's resets: its start values, the current file's reset, the return to the
    // initial state; the lists' tab stops in dialog units of Unit pixels; the lists and texts a
    // new run starts without.
    void initialize();
    void fileReset();
    void releaseReset();
    void setListTabStops(int Unit);
    void clearLists();
    // The page's rows of the settings file, and what follows their load.
    std::vector<SettingKey> settingRows();
    void settingsLoaded();
    // The same rows' sections, keys, types and rules, for a window that keeps their values
    // until the page is made; their bindings reach no control.
    static std::vector<SettingKey> settingKeys();
    // The standard height the page starts with once made, Held being what the settings file
    // gave for it meanwhile.
    static int heldStandardTopHeight(const HeldSettings &Held);

signals:
    // The page took an address as its current page and spread it to its own boxes.
    void pageTaken(const QString &Page);
    // An address pasted as the page to download.
    void addressPasted(const QString &Url);
    // A whole-page download starts: what an earlier run left goes.
    void downloadStarting();
    // A whole-page download saved Url's page as LocalFile.
    void pageDownloaded(const QString &Url, const QString &LocalFile);
    // A page was saved as File (Shift_JIS): the window's caption names it.
    void pageSavedAs(const std::string &File);
    // The page to download is a frameset: found at Url, and its own copy saved.
    void framesetFound(const QString &Url);
    void framesetSaved(const std::string &Url);
    // A page saved again after its missing files were fetched, to be viewed (Shift_JIS path).
    void localPageShown(const std::string &File);
    // A saved page's source asked for in the program's source viewer.
    void sourceAsked(const std::string &Text);
    // The program's own browser windows asked to close.
    void browserWindowsCloseAsked();
    // "終了" on one of the page's tabs.
    void closeRequested();
    // A message for the user, in a modal box: the page goes on when it is closed.
    void messageAsked(const QString &Text);
    // A folder the user named is missing (Path, the road's Mark and Id).
    void folderMissing(const std::string &Path, const std::string &Mark, int Id);
    // Url asked for in the desktop's browser (Shift_JIS).
    void desktopBrowserAsked(const std::string &Url);
    // The window's lists asked to start empty; its current file reset; every pane stopped.
    void listsClearAsked();
    void fileResetAsked();
    void browsersStopAsked();
    // The area above the panes asked to be Height high; asked to take again the height it was
    // last asked for, once the run's controls let go of it.
    void topHeightAsked(int Height);
    void topHeightRenewAsked();
    // The window's caption asked to read Caption.
    void captionAsked(const QString &Caption);
    // The settings asked to be written to the settings file.
    void settingsSaveAsked();
    // A run's step, for the status bar (Shift_JIS).
    void processStepShown(const std::string &Step);
    // The source of the search page's right pane asked for on the source view.
    void targetSourceAsked();
    // A run reads the WebGUI page's two options: the window hands them (setWebGuiOptions).
    void webGuiOptionsAsked();
    // The " 文字ｺｰﾄﾞ " choice changed (by the user, a reset or the settings file).
    void webCharCodeChanged(int Code);

private:
    static constexpr int kStandardTopHeight = 650;
    static std::vector<SettingKey> rowsOf(DownloadControls &dl);
    // The page box takes Url; a local name kept for the page it held goes.
    void takePageUrl(const QString &Url);
    DownloadControls dl_;
    RepairControls rep_;
    DocToolsControls doc_;
    DownloadCssPage *css_ = nullptr;
    DownloadAllPage *all_ = nullptr;
    DownloadRepairPage *repair_ = nullptr;
    BrowserDocPage *docPage_ = nullptr;
    CssToolsPage *cssTools_ = nullptr;
    int webGuiNodePosition_ = 0, webGuiEmptyElement_ = 0;
    AppState *state_ = nullptr;
};
