#include "mainwindow/TAMainForm.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/DescriptionText.h"
#include "mainwindow/ConviPage.h"
#include "favbrowse/FavBrowsePage.h"
#include "batchview/BatchViewPage.h"
#include "netsearch/ResultSourcePage.h"
#include "mainwindow/MainMenuHandlers.h"
#include "netsearch/NetSearchButtons.h"
#include "netsearch/NetSearchPage.h"
#include "download/pages/DownloadPage.h"
#include "netsearch/TargetTabs.h"
#include "mainwindow/Settings.h"
#include "nettools/IpToolsPage.h"
#include "nettools/WhoisPage.h"
#include "platform/BrowserWaits.h"
#include "platform/QtSjis.h"
#include "platform/TextInPasses.h"
#include "platform/TWebbrowser.h"
#include "webgui/WebGuiPage.h"
#include <QAction>
#include <algorithm>
#include <QScrollArea>
#include <QGuiApplication>
#include <QClipboard>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMenuBar>
#include <QNetworkInterface>
#include <QScreen>
#include <QTextStream>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

TAMainForm::TAMainForm(const QString &programPath, QWidget *parent) : QMainWindow(parent), programPath_(programPath)
{
    // A window made is a program that runs: an earlier window's close in this process ended
    // only that one.
    TWebbrowser::setTerminating(false);
    FormCreate();
}

TAMainForm::~TAMainForm()
{
    // FormDestroy
    state_.FreeStringList();
}

void TAMainForm::endWithMainWindow()
{
    endsApplication_ = true;
}

QString TAMainForm::longTitle()
{
    return QStringLiteral("VORN-KYM  【 二画面ブラウザ：左に一覧、右に閲覧 】");
}

QIcon TAMainForm::programIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/vornkym/%1x%1/apps/vornkym.png").arg(size), QSize(size, size));
    return icon;
}

// Drops the user's input to every window of the program once the main window has closed; goes
// with the window.
class TAMainForm::InputAfterClose : public QObject {
public:
    explicit InputAfterClose(QObject *parent) : QObject(parent) { qApp->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::InputMethod: return TWebbrowser::terminating();
        default: return false;
        }
    }
};

namespace {
// The lower page control lives in a panel of its own in the splitter; while the control is
// hidden the panel hides too, so the tool pages above take the whole height instead of
// leaving an empty band.
class LowerPanelFollower : public QObject {
public:
    LowerPanelFollower(TAMainForm &form) : QObject(&form), f_(form) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent) {
            f_.frame.PanelMainBody->setVisible(e->type() == QEvent::ShowToParent);
            f_.setPanelMainTopHeight(f_.panelMainTopHeight());
        }
        return QObject::eventFilter(o, e);
    }

private:
    TAMainForm &f_;
};

// The search page's top panel is fitted again whenever the page shows or changes its height.
class SearchTopFitter : public QObject {
public:
    SearchTopFitter(TAMainForm &form) : QObject(&form), f_(form) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show) fitSearchTopHeight(f_);
        return QObject::eventFilter(o, e);
    }

private:
    TAMainForm &f_;
};
} // namespace

void TAMainForm::FormCreate()
{
    setObjectName(QStringLiteral("AMainForm"));
    // Before any pane or editor loads a page.
    UseProgramAcceptLanguage();
    connect(BrowserNotices::instance(), &BrowserNotices::newWindowRefused, this, [this](TWebbrowser *wb, const QString &url) {
        refusedBy_ = wb;
        refusedLoad_ = wb ? wb->loadGeneration() : 0;
        refusedNotice_ = QStringLiteral("ﾍﾟｰｼﾞがｸﾘｯｸなしに開こうとした新しいｳｨﾝﾄﾞｳを開きませんでした 【 ") + url +
                         QStringLiteral(" 】");
        ShowStatusNotice(*this, refusedNotice_);
    });
    resize(1557, 864);
    QFont f = font();
    f.setPointSize(9);
    setFont(f);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("AMainFormClient"));
    auto *lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(central);
    FormBuilder b(central);
    frame.build(b);
    frame.Splitter1->setOrientation(Qt::Vertical);
    frame.Splitter1->setHandleWidth(6);
    frame.Splitter1->setHandleColor(QColor(0, 128, 128));  // teal
    frame.PageControlMainBody->installEventFilter(new LowerPanelFollower(*this));
    // The WebGUI top page's only control, "終了", stands at the end of the tab strip while that
    // page is in front: a row of its own would take from the WebGUI page below the height its
    // rows and source panes need on a small screen, as the code conversion's empty top page
    // takes none.
    {
        // The corner stands on the pages' frame, so it is no taller than the tabs above it.
        auto *corner = new QWidget(frame.PageControlMainTop);
        corner->setObjectName(QStringLiteral("PageControlMainTopCorner"));
        auto *row = new QHBoxLayout(corner);
        row->setContentsMargins(0, 0, 2, 0);
        row->addWidget(frame.sbWebGUITopFrameExit);
        frame.sbWebGUITopFrameExit->setMaximumHeight(frame.PageControlMainTop->tabBar()->sizeHint().height() - 2);
        frame.PageControlMainTop->setCornerWidget(corner, Qt::TopRightCorner);
        if (auto *rows = frame.PageControlMainTopTab06WebGUI->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly))
            rows->hide();  // left empty: no height of its own
        const auto follow = [this, corner] {
            corner->setVisible(frame.PageControlMainTop->currentWidget() == frame.PageControlMainTopTab06WebGUI);
        };
        follow();
        connect(frame.PageControlMainTop, &QTabWidget::currentChanged, this, follow);
    }
    auto timer = [this](TTimer *&t, const char *name, int ms) {
        t = new TTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(ms);
        t->setSingleShot(true);
    };
    timer(TimerWaitforReady, "TimerWaitforReady", 1000);
    timer(TimerWhoisServer, "TimerWhoisServer", 5000);
    timer(TimerGUIIndent, "TimerGUIIndent", 10000);
    timer(TimerGUILocalIndent, "TimerGUILocalIndent", 3000);
    TimerWaitforReady->setSingleShot(false);  // polls the right pane until its page is complete

    // The search page, made now as the window shows it first, takes the menu's one-shot
    // switch and the wait timer.
    buildMenus();
    netSearchPage();
    createBatchViewPage();
    createIpToolsPage();
    layoutNetSearchPage();
    // Every page but the WebGUI page's, which keeps its sub-tabs' lists at their own height;
    // a page made later sizes its own so.
    for (TTabSheet *page : findChildren<TTabSheet *>())
        if (page != frame.PageControlMainBodyTab07DHTMLEditor && !frame.PageControlMainBodyTab07DHTMLEditor->isAncestorOf(page))
            SizeRowsByLeast(page);
    {
        auto *desc = new QTextBrowser;
        desc->setObjectName(QStringLiteral("MemoDescription"));
        desc->setHtml(DescriptionPageText());
        b.adopt(desc, "PageControlMainTopTab11Desc");
    }
    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    {
        // The panels share the bar in proportion to their widths; the widths of the charset
        // panel and of the download's step panel are those whose shares on a 1024-pixel screen
        // still hold their longest texts whole.
        const int rest = 1200 + 300 + 300 + 450;
        const QFontMetrics fm = StatusBar1->fontMetrics();
        const int label = fm.horizontalAdvance(QStringLiteral(" 【 charset=iso-2022-jp 】")) + 16;
        const int step = fm.horizontalAdvance(QStringLiteral(" [ 1 - Make Image and CSS ]")) + 16;
        const int bar = 1024 - 40;  // the frame's edges and the gaps between the panels
        const int total = rest * bar / (bar - label - step) + 1;
        StatusBar1->setPanelWidths({std::max(160, label * total / bar + 1), 1200, 300, 300, 450, step * total / bar + 1});
    }
    setStatusBar(StatusBar1);

    // Settings path: a default until FormShow finds the file.
    const QFileInfo prog(programPath_);
    state_.GProgramFolder = pathToSjis(prog.absolutePath() + QLatin1Char('/'));
    state_.GSettingsFile = pathToSjis(settingsFolder(prog.absolutePath()) + QStringLiteral("VORNKYMB.inf"));
    setWindowTitle(longTitle());
    setWindowIcon(programIcon());

    Initialize();
    state_.CreateStringList();
    state_.TextInitialize();
    ListboxInitialize();
    IndividualInitialize();
    BrowserSetup();
    netSearchPage().showBrowserTab();
    setLocalAddress();
    setBrowserVersion();
    mainMenuHandlers = new MainMenuHandlers(*this);
    // The WebGUI page's exit button sits in the window's frame; it closes as the search page's does.
    connect(frame.sbWebGUITopFrameExit, &QAbstractButton::clicked, this, [this] { menu.MenuFileClose->trigger(); });
    createFavBrowseMenus();
    buildSitePagesWhenShown();
    buildConversionPagesWhenShown();
    // A whois record found on the IP tools page: its copy on the search page.
    connect(ipToolsPage_, &IpToolsPage::companyInfoFound, &netSearchPage(), &NetSearchPage::showCompanyInfo);
    wireIpToolsPage();
    buildToolPagesWhenShown();
    wireNetSearchEvents();
    for (TWebbrowser *wb : formBrowsers()) watchPageOpens(wb);
}

void TAMainForm::createIpToolsPage()
{
    TIpToolsContext c;
    c.TimerWhoisServer = TimerWhoisServer;
    c.argumentCount = int(QCoreApplication::arguments().size()) - 1;
    c.FTraceInterrupted = &state_.FTraceInterrupted;
    c.GTraceHopList = &state_.list(SharedList::GTraceHopList);
    c.GLocalIP = &state_.GLocalIP;
    ipToolsPage_ = new IpToolsPage(frame.PageControlMainTopTab08WebCodeConversion, c, this);
    BuildWhenFirstShown(frame.PageControlMainTopTab08WebCodeConversion, [this] { ipToolsPage_->build(); });
}

void TAMainForm::watchPageOpens(TWebbrowser *Browser)
{
    // A navigation that replaces a load still running reports no start of its own, so its
    // end counts as well.
    connect(Browser, &TWebbrowser::NavigateComplete2, this, &TAMainForm::pageOpening, Qt::UniqueConnection);
    connect(Browser, &TWebbrowser::DocumentComplete, this, &TAMainForm::pageOpening, Qt::UniqueConnection);
}

void TAMainForm::pageOpening()
{
    if (refusedNotice_.isEmpty()) return;
    // The end of the very load that asked for the window is no later page.
    auto *wb = qobject_cast<TWebbrowser *>(sender());
    if (wb && wb == refusedBy_ && wb->loadGeneration() == refusedLoad_) return;
    // The notice was about an earlier page; it hid the panels the new page fills.
    if (StatusBar1->currentMessage() == refusedNotice_) StatusBar1->clearMessage();
    refusedNotice_.clear();
}

void TAMainForm::layoutNetSearchPage()
{
    auto *fitter = new SearchTopFitter(*this);
    frame.PageControlMainTopTab00GoogleSearch->installEventFilter(fitter);
    // A narrow window scrolls the page sideways; the bar that appears takes height from the panes.
    if (auto *page = frame.PageControlMainTopTab00GoogleSearch->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly))
        page->viewport()->installEventFilter(fitter);
    // A page with a small top (WebGUI, code conversion) gets its small height, not the largest page's minimum.
    SizeTabsToCurrentPage(frame.PageControlMainTop);
}

void TAMainForm::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto addMenu = [&](QMenu *&m, const char *name, const QString &caption) {
        m = bar->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
    };
    auto addItem = [&](QMenu *m, QAction *&a, const char *name, const QString &caption, bool checkable = false) {
        a = m->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(checkable);
    };
    addMenu(menu.MenuFile, "MenuFile", QStringLiteral("ﾌｧｲﾙ"));
    addItem(menu.MenuFile, menu.MenuFileClose, "MenuFileClose", QStringLiteral("終了"));
    addMenu(menu.MenuView, "MenuView", QStringLiteral("表示"));
    addItem(menu.MenuView, menu.MenuViewSearchInfoPanel, "MenuViewSearchInfoPanel",
            QStringLiteral("検索情報ﾊﾟﾈﾙを表示しない"), true);
    addItem(menu.MenuView, menu.MenuViewMaximized, "MenuViewMaximized", QStringLiteral("最大画面"), true);
    addItem(menu.MenuView, menu.MenuViewStdTopHeight, "MenuViewStdTopHeight",
            QStringLiteral("ﾄｯﾌﾟ画面の高さを「ｷｰﾜｰﾄﾞ」と「検索結果の一括表示」の「 ２行 」分にする"), true);
    addItem(menu.MenuView, menu.MenuViewSearchList, "MenuViewSearchList", QStringLiteral("検索一覧ﾘｽﾄを表示する"), true);
    addItem(menu.MenuView, menu.MenuViewStayOnTop, "MenuViewStayOnTop", QStringLiteral("常に手前に表示"), true);
    addItem(menu.MenuView, menu.MenuViewSearchPaneSetting, "MenuViewSearchPaneSetting",
            QStringLiteral("検索画面の高さ・幅を固定"));
    addMenu(menu.MenuSettings, "MenuSettings", QStringLiteral("設定"));
    addItem(menu.MenuSettings, menu.MenuSettingsSave, "MenuSettingsSave", QStringLiteral("設定を保存する"));
    addItem(menu.MenuSettings, menu.MenuSettingsInitialyze, "MenuSettingsInitialyze", QStringLiteral("初期状態に戻す"));
    addMenu(menu.MenuFavoriteTop, "MenuFavoriteTop", QStringLiteral("お気に入り（ 【 ２ 】画面連携 ） "));
    addMenu(menu.MenuFavoriteTradTop, "MenuFavoriteTradTop", QStringLiteral("お気に入り（ 補助 ）"));
    addMenu(menu.MenuFavoriteteOneScreenTop, "MenuFavoriteteOneScreenTop", QStringLiteral("お気に入り（【 １ 】画面 ）"));
    addMenu(menu.MenuTopNewspaper, "MenuTopNewspaper", QStringLiteral("新聞・通信社"));
    addMenu(menu.MenuCovinienceSameScreenSetting, "MenuCovinienceSameScreenSetting",
            QStringLiteral("便利なﾍﾟｰｼﾞ（ 【 ２ 】画面連携 ）"));
    addItem(menu.MenuCovinienceSameScreenSetting, menu.MenuConviiTSameScreen, "MenuConviiTSameScreen",
            QStringLiteral("「次へ」のため、同じ「左」画面に表示"), true);
    menu.MenuR2LTop = bar->addAction(QStringLiteral("左 ← 右"));
    menu.MenuR2LTop->setObjectName(QStringLiteral("MenuR2LTop"));
    addMenu(menu.MenuOther, "MenuOther", QStringLiteral("その他"));
    menu.MenuOther->menuAction()->setVisible(false);

    connect(menu.MenuFileClose, &QAction::triggered, this, &QWidget::close);
}

void TAMainForm::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
        if (QWindow *w = windowHandle()) w->installEventFilter(this);
    }
}

bool TAMainForm::eventFilter(QObject *o, QEvent *e)
{
    // The first paint is done when the window's expose has been handled: the editors' engine
    // pages are made then only when their page is the one shown.
    if (e->type() == QEvent::Expose && o == windowHandle()) {
        o->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            startEditorEnginesIfShown();
        });
    }
    return QMainWindow::eventFilter(o, e);
}

void TAMainForm::closeEvent(QCloseEvent *e)
{
    // Every road to the end comes here: unsaved edits are asked about once, before anything stops.
    if (!quitConfirmed_) {
        if (webGuiPage_ && !webGuiPage_->QuitAllowed()) {
            e->ignore();
            return;
        }
        quitConfirmed_ = true;
    }
    // A running trace is interrupted first; it closes the window again once it has unwound.
    if (ipToolsPage_ && ipToolsPage_->deferClose()) {
        e->ignore();
        return;
    }
    // The close is the program's end: every wait ends now rather than once the loop has
    // unwound, and the user's input (a click queued meanwhile) goes nowhere.
    TWebbrowser::setTerminating(true);
    if (!inputDropped_) inputDropped_ = new InputAfterClose(this);
    FormClose();
    e->accept();
    if (endsApplication_) QCoreApplication::exit(0);
}

void TAMainForm::FormClose()
{
    // An open on the WebGUI page goes no further than the step it is in.
    if (webGuiPage_) webGuiPage_->abandonOpen();
    BrowserStop();
    // A download still running is stopped and waited for, so nothing is written after the
    // window has gone.
    if (downloadPage_) downloadPage_->stopAndWait();
}

void TAMainForm::BrowserStop()
{
    const QList<TWebbrowser *> panes = netSearchPage().searchPanes();
    StopLoadingBrowsers({panes.begin(), panes.end()});
    TimerWaitforReady->stop();
    netSearchPage().giveStartButtonsBack();
}

void TAMainForm::FormShow()
{
    const QString folder = settingsFolder(QFileInfo(programPath_).absolutePath());
    const QString found = GetInf(folder);
    // Without a settings file the default path stays, so a later save makes one that the
    // next start finds.
    if (!found.isEmpty()) {
        state_.GSettingsFile = pathToSjis(folder + found);
        LoadIniSettings(*this, state_.GSettingsFile);
        // Once, after the window is up: what was wrong with the file and where its copy goes.
        const QString damage = SettingsDamageMessage(state_.GSettingsFile, settingsDamage);
        if (!damage.isEmpty()) QTimer::singleShot(0, this, [this, damage] { ShowMessageBox(this, damage); });
    }
    if (QScreen *sc = screen()) fitToScreen(sc->availableGeometry(), found.isEmpty());
    if (menu.MenuViewMaximized->isChecked()) showMaximized();
    setWindowTitle(longTitle());
    // The download and WebGUI pages show these tabs in front when they are made; one made
    // before is set here. The download tab is not turned to on the way: its handler does
    // nothing before the show has ended, and its page would be made for nothing.
    if (webGuiPage_) webGuiPage_->showWholeSourceTab();
    netSearchPage().showSideLinkTab();
    setPanelMainTopHeight(standardTopHeight());
    setSearchTopHeight(*this, menu.MenuViewStdTopHeight->isChecked() ? 70 : 420);
    if (downloadPage_) downloadPage_->showHtmlSourceTab();
    frame.PageControlMainTop->setCurrentWidget(frame.PageControlMainTopTab00GoogleSearch);
    netSearchPage().showBrowserTab();
    // The left pane's 400 pixels grow to two fifths of a wider window, so more of its tabs show.
    const int left = std::max(400, width() * 2 / 5);
    netSearchPage().setPaneWidths(left, std::max(400, width() - left));
    // A download page made later reads them then.
    if (downloadPage_) downloadPage_->loadListFiles();
    state_.GFormShown = true;
}

void TAMainForm::fitToScreen(const QRect &available, bool wholeArea)
{
    // The very first start takes the whole area for the two panes; later starts keep the
    // form's size where the screen has room for it.
    // The frame the window system adds counts against the area too.
    const QRect outer = isVisible() ? frameGeometry() : geometry();
    const QPoint frameTopLeft = geometry().topLeft() - outer.topLeft();
    const QRect room(available.topLeft() + frameTopLeft, available.size() - (outer.size() - geometry().size()));
    setGeometry(wholeArea ? room : FitWindowGeometry(QRect(geometry().topLeft(), QSize(1557, 864)), room));
}

void TAMainForm::setPanelMainTopHeight(int h)
{
    const int total = std::max(frame.Splitter1->height(), height());
    frame.PanelMainTop->setProperty("vkHeight", h);
    // Pixel heights were set for a large screen: with the lower pages shown, they keep at
    // least a third of the room.
    if (frame.PanelMainBody->isVisibleTo(frame.Splitter1)) h = std::min(h, total - total / 3);
    frame.Splitter1->setSizes({h, std::max(0, total - h)});
}

int TAMainForm::panelMainTopHeight() const
{
    const QVariant v = frame.PanelMainTop->property("vkHeight");
    return v.isValid() ? v.toInt() : frame.PanelMainTop->height();
}

void TAMainForm::MainScreen()
{
    setPanelMainTopHeight(300);
}

void TAMainForm::IndividualInitialize()
{
    state_.GMainWordWrap = true;
}

QList<TWebbrowser *> TAMainForm::formBrowsers() const
{
    // A page made when first shown has no panes before it is.
    const QList<TWebbrowser *> images = downloadPage_ ? downloadPage_->imageBrowsers() : QList<TWebbrowser *>();
    const QList<TWebbrowser *> webGuiPanes = webGuiPage_ ? webGuiPage_->browsers() : QList<TWebbrowser *>();
    QList<TWebbrowser *> all;
    if (downloadPage_) all << downloadPage_->mainBrowser();
    if (webGuiPage_) all << webGuiPanes[0] << webGuiPanes[1];
    if (netSearchPage_) all += netSearchPage_->panes();
    if (downloadPage_) all << images[0];
    if (webGuiPage_) all << webGuiPanes[2];
    if (downloadPage_) all << images[1] << images[2];
    if (conviPage_) all += conviPage_->browsers();
    if (favBrowsePage_) all += favBrowsePage_->browsers();
    if (TWebbrowser *wb = ipToolsPage_ ? ipToolsPage_->browser() : nullptr) all << wb;
    if (TWebbrowser *wb = batchViewPage_ ? batchViewPage_->browser() : nullptr) all << wb;
    return all;
}

void TAMainForm::BrowserSetup()
{
    for (TWebbrowser *wb : formBrowsers()) wb->Navigate(QStringLiteral("about:blank"));
    state_.GDefaultHomeUrl = "https://www.yahoo.co.jp/";
}

void TAMainForm::setLocalAddress()
{
    state_.GLocalIP = toSjis(localIPv4Address());
}

void TAMainForm::setBrowserVersion()
{
    const BrowserVersionInfo v = browserVersionInfo(ReadIEValue(QStringLiteral("Version")));
    state_.GIE4To7 = v.ie4to7;
    netSearchPage().showBrowserVersion(v.label);
}

BrowserVersionInfo browserVersionInfo(const QString &version)
{
    BrowserVersionInfo info;
    if (version.isEmpty()) return info;
    const QChar first = version[0];
    info.ie4to7 = first >= QLatin1Char('4') && first <= QLatin1Char('7');
    info.label = first;
    if (version.size() > 1 && version[1] != QLatin1Char('.')) info.label += version[1];
    return info;
}

QString ReadIEValue(const QString &name)
{
    // The engine plays the part of the newer browser generation.
    return name == QLatin1String("Version") ? QStringLiteral("8.0") : QString();
}

QString localIPv4Address()
{
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
    return QString();
}

QString GetInf(const QString &folder)
{
    const QDir dir(folder);
    const QFileInfoList hits = dir.entryInfoList({QStringLiteral("VORNKYMB*.inf")}, QDir::Files | QDir::Hidden, QDir::Name);
    return hits.isEmpty() ? QString() : hits.first().fileName();
}

QString settingsFolder(const QString &programFolder)
{
    QFileInfo fi(programFolder);
    if (fi.isDir() && fi.isWritable()) return QDir(programFolder).absolutePath() + QLatin1Char('/');
    const QString cfg = QDir::homePath() + QStringLiteral("/.config/VORN-KYM/");
    QDir().mkpath(cfg);
    return cfg;
}
