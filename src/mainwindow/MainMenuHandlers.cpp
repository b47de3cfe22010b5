#include "mainwindow/MainMenuHandlers.h"
#include "netsearch/TargetTabs.h"
#include "mainwindow/ConviPage.h"
#include "batchview/BatchView.h"
#include "mainwindow/FormHelpers.h"
#include "webgui/WebGuiPage.h"
#include "netsearch/PaneDocument.h"
#include "mainwindow/Settings.h"
#include "mainwindow/TAMainForm.h"
#include "download/pages/DownloadPage.h"
#include "netsearch/NetSearchPage.h"
#include "nettools/IpToolsPage.h"
#include "batchview/BatchViewPage.h"
#include "nettools/TWhoisForm.h"
#include "platform/BrowserWaits.h"
#include "platform/QtSjis.h"
#include "platform/RichEditTools.h"
#include "html/HtmlFixups.h"
#include "html/HtmlNormalize.h"
#include "html/HtmlRewrite.h"
#include "base/StrUtils.h"
#include "net/WebFetch.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {
struct ChangeGuard {
    bool &flag;
    explicit ChangeGuard(bool &f) : flag(f) { flag = true; }
    ~ChangeGuard() { flag = false; }
};

} // namespace

int mainTopHeightForPage(const QString &page, int spin)
{
    const struct {
        const char *name;
        int height;  // -1: the spin edit's value
    } rows[] = {
        {"PageControlMainTopTab00GoogleSearch", -1}, {"PageControlMainTopTab01Main", 400},
        {"PageControlMainTopTab02CSS", 700},         {"PageControlMainTopTab03GettAllImage", 300},
        {"PageControlMainTopTab06WebGUI", 30},       {"PageControlMainTopTab07BatchPageView", 790},
        {"PageControlMainTopTab10FileCodeconvert", 30}, {"PageControlMainTopTab08WebCodeConversion", -1},
        {"PageControlMainTopTab11Desc", 790},        {"PageControlMainTopTab13FavariteBrowse", -1},
        {"PageControlMainTopTab20Convi", -1},
    };
    for (const auto &r : rows)
        if (page == QLatin1String(r.name)) return r.height < 0 ? spin : r.height;
    return 0;
}

MainMenuHandlers::MainMenuHandlers(TAMainForm &form) : QObject(&form), f_(form)
{
    auto &m = f_.menu;
    connect(m.MenuViewSearchInfoPanel, &QAction::triggered, this, &MainMenuHandlers::MenuViewSearchInfoPanelClick);
    connect(m.MenuViewMaximized, &QAction::triggered, this, &MainMenuHandlers::MenuViewMaximizedClick);
    connect(m.MenuViewStdTopHeight, &QAction::triggered, this, &MainMenuHandlers::MenuViewStdTopHeightClick);
    connect(m.MenuViewSearchList, &QAction::triggered, this, &MainMenuHandlers::MenuViewSearchListClick);
    connect(m.MenuViewSearchPaneSetting, &QAction::triggered, this, &MainMenuHandlers::MenuViewSearchPaneSettingClick);
    connect(m.MenuSettingsSave, &QAction::triggered, this, &MainMenuHandlers::MenuSettingsSaveClick);
    connect(m.MenuSettingsInitialyze, &QAction::triggered, this, &MainMenuHandlers::MenuSettingsInitialyzeClick);
    connect(m.MenuR2LTop, &QAction::triggered, this, &MainMenuHandlers::MenuR2LTopClick);
    // MenuFileClose is wired to the window's close by the window itself.

    connect(f_.frame.PageControlMainTop, &QTabWidget::currentChanged, this, &MainMenuHandlers::PageControlMainTopChange);
    connect(&f_.netSearchPage(), &NetSearchPage::baseTabChanged, this, &MainMenuHandlers::PageControlBaseBrowserChange);
    connect(f_.frame.PageControlMainBody, &QTabWidget::currentChanged, this, &MainMenuHandlers::PageControlMainBodyChange);

    connect(f_.TimerWhoisServer, &QTimer::timeout, this, &MainMenuHandlers::TimerWhoisServerTimer);
    connect(f_.TimerGUIIndent, &QTimer::timeout, this, &MainMenuHandlers::TimerGUIIndentTimer);
    connect(f_.TimerGUILocalIndent, &QTimer::timeout, this, &MainMenuHandlers::TimerGUILocalIndentTimer);
}

void MainMenuHandlers::MenuFileCloseClick()
{
    f_.close();
}

void MainMenuHandlers::MenuViewSearchInfoPanelClick(bool checked)
{
    f_.netSearchPage().showInfoPanel(!checked);
}

void MainMenuHandlers::MenuViewMaximizedClick(bool checked)
{
    if (checked) f_.showMaximized();
    else f_.showNormal();
}

void MainMenuHandlers::MenuViewStdTopHeightClick(bool checked)
{
    if (checked) setSearchTopHeight(f_, 70);
}

void MainMenuHandlers::MenuViewSearchListClick(bool checked)
{
    f_.netSearchPage().showResultList(checked);
}

void MainMenuHandlers::storePaneSizes()
{
    AppState &st = f_.state();
    st.GSearchTopHeight = f_.netSearchPage().topPanelHeight();
    st.GMainTopHeight = f_.panelMainTopHeight();
    st.GSearchLeftWidth = f_.netSearchPage().leftWidth();
}

void MainMenuHandlers::MenuViewSearchPaneSettingClick()
{
    storePaneSizes();
}

void MainMenuHandlers::MenuSettingsSaveClick()
{
    if (f_.state().GSettingsFile.empty()) return;
    storePaneSizes();
    SaveIniSettingsReported(f_, f_.state().GSettingsFile);
}

void MainMenuHandlers::MenuSettingsInitialyzeClick()
{
    f_.ReleaseInitialize();
}

void MainMenuHandlers::MenuR2LTopClick()
{
    f_.frame.PageControlMainTop->setCurrentWidget(f_.frame.PageControlMainTopTab00GoogleSearch);
    f_.netSearchPage().goLeft();
}

void MainMenuHandlers::PageControlMainTopChange()
{
    if (changing_ || !f_.state().GFormShown) return;
    ChangeGuard guard(changing_);
    auto &fr = f_.frame;
    AppState &st = f_.state();
    QWidget *page = fr.PageControlMainTop->currentWidget();
    if (!page) return;
    const QString name = page->objectName();
    const int spin = f_.standardTopHeight();
    fr.PageControlMainBody->hide();

    if (page == fr.PageControlMainTopTab00GoogleSearch) {
        // The charset and title were of the download page's page.
        f_.StatusBar1->setPanelText(0, QString());
        f_.StatusBar1->setPanelText(1, QString());
        f_.MainScreen();
        f_.netSearchPage().setLeftWidth(st.GSearchLeftWidth);
    } else if (page == fr.PageControlMainTopTab01Main) {
        // The download page works with the lower tabs: " メイン ", " image/CSS " and the lists after a run.
        // Each lower page is turned to before the lower pages show: the one left in front
        // shows, and is made, for nothing otherwise.
        fr.PageControlMainBody->setCurrentWidget(fr.PageControlMainBodyTab01Main);
        fr.PageControlMainBody->show();
        // The search's address is the page to download: the user moved on with it. Its title
        // and charset stand once it has come; until then none of an earlier page do.
        f_.StatusBar1->setPanelText(0, QString());
        f_.StatusBar1->setPanelText(1, QString());
        QPointer<MainMenuHandlers> self(this);
        // The page's HTML is taken when the engine answers, not waited for inside the engine's
        // report of the page's arrival: a busy machine's answer came after that wait gave up.
        f_.downloadPage().pageShown(f_.netSearchPage().searchUrl(), [self](TWebbrowser *browser) {
            if (!self) return;
            if (!browser->hasDocument()) return self->showMainPageHtml({});
            ReadWebBrowserHTMLSrc(browser, [self](const std::string &html) {
                if (self) self->showMainPageHtml(html);
            });
        });
    } else if (page == fr.PageControlMainTopTab02CSS || page == fr.PageControlMainTopTab03GettAllImage ||
               page == fr.PageControlMainTopTab11Desc) {
        f_.MainScreen();
    } else if (page == fr.PageControlMainTopTab06WebGUI) {
        fr.PageControlMainBody->setCurrentWidget(fr.PageControlMainBodyTab07DHTMLEditor);
        fr.PageControlMainBody->show();
        WebGuiPage &webGui = f_.webGuiPage();
        webGui.showFront();
        webGui.setEditAreaHeight(250);
    } else if (page == fr.PageControlMainTopTab07BatchPageView) {
        f_.MainScreen();
        // The page comes at once: the URL box already holds what the right pane was given, so
        // a right-pane page that never finishes is not waited for.
        BatchViewPage &batch = f_.batchViewPage();
        const std::string text = toSjis(batch.url());
        if (text.empty()) {
            batch.blankBasePage();
        } else {
            f_.netSearchPage().setLeftWidth(st.GSearchLeftWidth);
            batch.clearLinks();
            if (HoldsHttpScheme(text))
                batch.PageShown();
            else if (!IsLocalPathText(text) && !IsHttpUrl(text))
                ShowMessageBox(&f_, QStringLiteral("URLが指定されていないか、正しくありません（ 「 http://・・」となっていません）"));
        }
    } else if (page == fr.PageControlMainTopTab10FileCodeconvert) {
        fr.PageControlMainBody->setCurrentWidget(fr.PageControlMainBodyTab08Util);
        fr.PageControlMainBody->show();
        f_.MainScreen();
    } else if (page == fr.PageControlMainTopTab08WebCodeConversion) {
        f_.MainScreen();
        fr.PageControlMainBody->setCurrentWidget(fr.PageControlMainBodyTab09WebCode);
        f_.ipToolsPage().showTraceBrowser();
        f_.ipToolsPage().clearTrace(f_.netSearchPage().searchUrl(), f_.favBrowseSettings().Base);
    } else if (page == fr.PageControlMainTopTab20Convi) {
        if (!st.GSiteBrowsersReady) {
            f_.conviPage().SiteBrowserInit();
            st.GSiteBrowsersReady = true;
        }
    }
    if (const int h = mainTopHeightForPage(name, spin)) f_.setPanelMainTopHeight(h);
}

void MainMenuHandlers::showMainPageHtml(const std::string &html)
{
    TitleElement te;
    const std::string title = FindTitleElement(html, te) ? html.substr(te.TextBegin, te.TextEnd - te.TextBegin) : std::string();
    f_.StatusBar1->setPanelText(1, QStringLiteral(" 【 ") + fromSjis(title) + QStringLiteral(" 】"));
    const std::string charset = DeclaredCharsetLabel(html);
    f_.StatusBar1->setPanelText(0, charset.empty() ? QString()
                                                   : QStringLiteral(" 【 ") + fromSjis(charset) + QStringLiteral(" 】"));
    f_.downloadPage().showPageSource(html);
}

void MainMenuHandlers::PageControlBaseBrowserChange()
{
    if (changing_ || !f_.state().GFormShown) return;
    NetSearchPage &search = f_.netSearchPage();
    switch (search.currentBaseTab()) {
    case SearchBaseTab::QueryHtml:
        search.showQueryHtml(fromSjis(f_.state().GQueryUrl));
        search.setLeftWidth(1000);
        break;
    case SearchBaseTab::TargetHtml:
        search.showShownTargetHtml();
        break;
    case SearchBaseTab::Other:
        break;
    }
}

void MainMenuHandlers::PageControlMainBodyChange()
{
    if (changing_ || !f_.state().GFormShown) return;
    ChangeGuard guard(changing_);
    auto &fr = f_.frame;
    QWidget *page = fr.PageControlMainBody->currentWidget();
    // The WebGUI page's editing area takes the height the user set; a page not made yet has
    // none to take (it is given its height when turned to).
    WebGuiPage *made = f_.webGuiPageIfMade();
    const int area = made ? made->editAreaSetting() : 0;
    if (page == fr.PageControlMainBodyTab01Main) {
        f_.setPanelMainTopHeight(30);
        if (made) {
            made->setEditAreaHeight(area);
            // The editing area's height belongs to the WebGUI page's own status bar; in the
            // main one it took the place of the page's charset.
            made->reportEditAreaHeight(area);
        }
    } else if (page == fr.PageControlMainBodyTab02PageInnerFile) {
        f_.setPanelMainTopHeight(30);
        if (made) made->setEditAreaHeight(area);
        f_.downloadPage().showTryDownloadTab();
    } else if (page == fr.PageControlMainBodyTab03CSSUrl) {
        f_.downloadPage().showExistingFileTab();
    } else if (page == fr.PageControlMainBodyTab04GetwebFileList) {
        f_.downloadPage().showCssTextTab();
    } else if (page == fr.PageControlMainBodyTab05DownloadText || page == fr.PageControlMainBodyTab08Util) {
        f_.setPanelMainTopHeight(30);
    } else if (page == fr.PageControlMainBodyTab07DHTMLEditor) {
        WebGuiPage &webGui = f_.webGuiPage();
        webGui.showBrowsingTab();
        f_.setPanelMainTopHeight(30);
        webGui.setEditAreaHeight(120);
    } else if (page == fr.PageControlMainBodyTab09WebCode) {
        fr.PageControlMainTop->setCurrentWidget(fr.PageControlMainTopTab08WebCodeConversion);
        fr.PageControlMainBody->setCurrentWidget(fr.PageControlMainBodyTab09WebCode);
        f_.setPanelMainTopHeight(60);
        // The address tools above stand whole, down to the row of the global address; the
        // lookups below them scroll. Measured once the page in front is laid out; the area
        // gets its share of a height asked, so what it still lacks is asked again.
        QTimer::singleShot(0, this, [this] {
            auto &top = *f_.frame.PanelMainTop;
            if (f_.frame.PageControlMainTop->currentWidget() != f_.frame.PageControlMainTopTab08WebCodeConversion) return;
            int asked = top.height();
            for (int i = 0; i < 4; ++i) {
                const int lack = TopAreaHeightShowing(f_, f_.ipToolsPage().addressToolsEnd()) - top.height();
                if (lack <= 0) break;
                asked += lack;
                f_.setPanelMainTopHeight(asked);
            }
        });
    }
}

void MainMenuHandlers::TimerWhoisServerTimer()
{
    f_.TimerWhoisServer->stop();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *whois = qobject_cast<TWhoisForm *>(w)) whois->hide();
}

void MainMenuHandlers::TimerGUIIndentTimer()
{
    f_.TimerGUIIndent->stop();
    f_.webGuiPage().reindentTimerFired(true);
}

void MainMenuHandlers::TimerGUILocalIndentTimer()
{
    f_.TimerGUILocalIndent->stop();
    f_.webGuiPage().reindentTimerFired(false);
}
