// The one main window. It owns the shared state and the controls of the pages that do not yet
// own theirs (the net search page, the download page, the conversion pages, the favourites and
// convenient pages, the IP tools page, the batch viewer and the WebGUI page do: the window holds those pages and
// asks them by their methods); the pages' handlers live in their own classes and reach the
// window through it.
#pragma once
#include "platform/IniFile.h"
#include <memory>
#include "mainwindow/FormControls.h"
#include "favbrowse/FavBrowseSettings.h"
#include "state/AppState.h"
#include "state/HeldSettings.h"
#include "platform/SettingRows.h"
#include <vector>
#include <QIcon>
#include <QApplication>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QMenu;
class QMenuBar;
class TFormSource;
class TFormWaitForBrowser;
class TShowMessageForm;
class TWhoisForm;
class MainMenuHandlers;
class NetSearchPage;
class FavBrowsePage;
struct NetSearchContext;
class ConviPage;
class CodeConvertPage;
class WebCodePage;
class IpToolsPage;
class DownloadPage;
class WebGuiPage;
struct WebGuiPageContext;
struct DownloadPageContext;
class BatchViewPage;
struct BatchViewContext;

// The menu items of the main menu; objectName is each item's name.
struct MainMenuItems {
    QMenu *MenuFile = nullptr, *MenuView = nullptr, *MenuSettings = nullptr, *MenuOther = nullptr;
    QMenu *MenuFavoriteTop = nullptr, *MenuFavoriteTradTop = nullptr, *MenuFavoriteteOneScreenTop = nullptr;
    QMenu *MenuTopNewspaper = nullptr, *MenuCovinienceSameScreenSetting = nullptr;
    QAction *MenuFileClose = nullptr;
    QAction *MenuViewSearchInfoPanel = nullptr, *MenuViewMaximized = nullptr, *MenuViewStdTopHeight = nullptr,
            *MenuViewSearchList = nullptr, *MenuViewStayOnTop = nullptr, *MenuViewSearchPaneSetting = nullptr;
    QAction *MenuSettingsSave = nullptr, *MenuSettingsInitialyze = nullptr;
    QAction *MenuR2LTop = nullptr, *MenuConviiTSameScreen = nullptr;
};

class TAMainForm : public QMainWindow {
    Q_OBJECT
public:
    // FormCreate. programPath is the program file; the settings file is looked for beside it.
    explicit TAMainForm(const QString &programPath, QWidget *parent = nullptr);
    ~TAMainForm() override;  // FormDestroy

    AppState &state() { return state_; }

    MainFrameControls frame;
    MainMenuItems menu;
    MainMenuHandlers *mainMenuHandlers = nullptr;  // menus, page changes, timers
    TStatusBar *StatusBar1 = nullptr;
    TTimer *TimerWaitforReady = nullptr, *TimerWhoisServer = nullptr, *TimerGUIIndent = nullptr,
           *TimerGUILocalIndent = nullptr;

    // " 文字ｺｰﾄﾞ変換 " and " Ｗｅｂ ｺｰﾄﾞ変換 ", each made when its tab is first shown or here,
    // when something first asks for it.
    CodeConvertPage &codeConvertPage();
    WebCodePage &webCodePage();
    // " 「 お気に入り 」閲覧（ 【 ２ 】画面 ） " and " 便利なﾍﾟｰｼﾞ（ 【 1 】画面 ） ", made so too.
    FavBrowsePage &favBrowsePage();
    ConviPage &conviPage();
    // The favourites page's settings rows: its own once it is made, kept here until then.
    FavBrowseSettings favBrowseSettings() const;
    void setFavBrowseSettings(const FavBrowseSettings &s);
    // " ＩＰｱﾄﾞﾚｽの取得 ": it makes its controls when its tab is first shown or a method needs
    // them, and keeps what it is handed until then.
    IpToolsPage &ipToolsPage() { return *ipToolsPage_; }
    // " ﾘﾝｸされているHTML一覧から閲覧 ", made as the IP tools page is.
    BatchViewPage &batchViewPage() { return *batchViewPage_; }
    // "Webﾍﾟｰｼﾞのﾀﾞｳﾝﾛｰﾄﾞ" with its CSS, repair and document tools, and " WebGUI・ｲﾝﾃﾞﾝﾄ整形 "
    // with its editors and its tools: each made when one of its tabs is first shown or here,
    // when something first asks for it. The WebGUI page makes the download page first: its
    // hidden editors stand on a sheet of that page.
    DownloadPage &downloadPage();
    WebGuiPage &webGuiPage();
    // The page, or null while it is not made: for what has nothing to do on a page not made.
    WebGuiPage *webGuiPageIfMade() const { return webGuiPage_; }
    // Their rows of the settings file: the page's own once it is made; until then rows that
    // keep what a load gives it, handed over when it is made (a save makes it).
    std::vector<SettingKey> downloadSettingRows();
    std::vector<SettingKey> webGuiSettingRows();
    // A settings load has ended: the download page takes up what follows it, now or when made.
    void downloadSettingsLoaded();
    // The standard height of the panel above the panes, the download page's setting.
    int standardTopHeight();
    // " ﾈｯﾄ検索 ", the start page: made with the window.
    NetSearchPage &netSearchPage();

    // The right pane's browser a link or the batch last opened in; null until one did.
    TWebbrowser *currentTargetBrowser() const;

    // The settings file the start found damaged, and how; its next save keeps a copy of it.
    std::string damagedSettingsFile;
    IniDamage settingsDamage = IniDamage::None;

    // The reset routines; also called by the pages.
    void Initialize();
    void FileReset();
    void ReleaseInitialize();
    void IndividualInitialize();
    void BrowserSetup();
    void MainScreen();
    void ListboxInitialize();
    void ListBoxAllClear();
    void LocalListTextAllClear();
    void StringListAllClear() { state_.StringListAllClear(); }
    // Stops both search panes and gives the start buttons back.
    void BrowserStop();

    // Every browser of the form, in set-up order.
    QList<TWebbrowser *> formBrowsers() const;
    // A page that starts loading in Browser ends the notice of an earlier page's refused
    // window; run-time tabs call it for their browsers, the form for its own.
    void watchPageOpens(TWebbrowser *Browser);
    // Panel heights are splitter sizes or fixed heights; these keep one meaning for the pages.
    void setPanelMainTopHeight(int h);
    int panelMainTopHeight() const;

    // Sizes and places the window inside the available area: the whole of it, or the form's
    // own size where there is room for it.
    void fitToScreen(const QRect &available, bool wholeArea);

    // The long application title.
    static QString longTitle();
    // The program's icon (compiled in): the window's, and the one the desktop entry names.
    static QIcon programIcon();
    // The application's event loop ends when the main window has closed, whatever small window
    // is still up (the notice windows stand apart from it and only hide themselves), asked
    // outright: Qt's own quit at the last window's close may be held back while a wait of the
    // window's still unwinds.
    static void endWithMainWindow();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    class InputAfterClose;
    InputAfterClose *inputDropped_ = nullptr;  // set by the close
    WebGuiPageContext webGuiContext();  // what the WebGUI page needs of the window
    DownloadPageContext downloadContext(); // what the download pages need of the window
    void wireDownloadPage();               // what the download page tells, connected to its receivers
    BatchViewContext batchViewContext();   // what the batch viewer needs of the window
    void createBatchViewPage();            // the batch viewer, its controls made when first shown
    NetSearchContext netSearchContext();   // what the net search needs of the window
    void wireNetSearchPage();              // what the search page asks of the window, connected
    void buildConversionPagesWhenShown();   // the conversion pages, made when first shown
    void buildSitePagesWhenShown();         // the favourites and convenient pages, so too
    void createFavBrowseMenus();            // the favourites, news and convenience menus
    void buildToolPagesWhenShown();         // the download and WebGUI pages, made when first shown
    int listTabUnit() const;                // a dialog unit of the lists' tab stops, in pixels
    void setUpPageBrowsers(const QList<TWebbrowser *> &Browsers); // a page's panes made after the start
    void createIpToolsPage();               // the IP tools page, its controls made when first shown
    void wireIpToolsPage();                 // what it tells, connected to its receivers
    void wireNetSearchEvents();            // what the search page tells, to the pages made after it
    void wireWebGuiPage();              // what the WebGUI page tells, connected to its receivers
    void createWebGuiEditors();         // the three editors, their engine pages deferred
    static void startEditorEngines();
    void startEditorEnginesIfShown();
    void wireWebGuiTools();             // what its tools tell, connected
    void FormCreate();
    void FormShow();
    void FormClose();
    void buildMenus();
    void layoutNetSearchPage();
    void setLocalAddress();
    void setBrowserVersion();
    void pageOpening();

    AppState state_;
    CodeConvertPage *codeConvertPage_ = nullptr;
    WebCodePage *webCodePage_ = nullptr;
    FavBrowsePage *favBrowsePage_ = nullptr;
    ConviPage *conviPage_ = nullptr;
    FavBrowseSettings favSettings_;  // until the favourites page is made
    IpToolsPage *ipToolsPage_ = nullptr;
    BatchViewPage *batchViewPage_ = nullptr;
    NetSearchPage *netSearchPage_ = nullptr;
    DownloadPage *downloadPage_ = nullptr;
    WebGuiPage *webGuiPage_ = nullptr;
    // Settings read for a page not made yet, until its rows take them.
    HeldSettings heldSettings_;
    HeldSettings heldDownload_, heldWebGui_;
    bool downloadSettingsLoaded_ = false;  // a load ended before the download page was made
    // The refused-window notice on show, until a later page opens: the page that asked and
    // the load it was in.
    QString refusedNotice_;
    QPointer<TWebbrowser> refusedBy_;
    quint64 refusedLoad_ = 0;
    QString programPath_;
    bool shownOnce_ = false;
    bool quitConfirmed_ = false;  // the user agreed to end with unsaved edits
    static inline bool endsApplication_ = false; // the main window's close ends the event loop
};

// The version label and the "4 to 7" flag from a browser version text such as "8.0";
// an empty or short text gives "" and false.
struct BrowserVersionInfo {
    QString label;
    bool ie4to7 = false;
};
BrowserVersionInfo browserVersionInfo(const QString &version);

// The version this engine stands for where the window asks for the browser's version.
QString ReadIEValue(const QString &name);

// The first IPv4 address of this machine that is not a loopback address; "" when none.
QString localIPv4Address();

// The settings file: the first file (not folder) matching "VORNKYMB*.inf" in the folder, by
// name order; "" when there is none.
QString GetInf(const QString &folder);
// Where the settings live: the program folder when it is writable, else the user's config
// folder. Ends with "/".
QString settingsFolder(const QString &programFolder);
