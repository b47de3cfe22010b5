// Closing run-time tabs frees what each tab's browser held: the browser, its engine view and
// its engine page are all destroyed, for the right pane, the batch viewer and the WebGUI
// editor tabs alike, against pages served on 127.0.0.1 in a real (offscreen) window.
#include "htmledit/TProfDHTMLEdit2.h"
#include "batchview/BatchViewPage.h"
#include "netsearch/NetSearchPage.h"
#include "mainwindow/TAMainForm.h"
#include "netsearch/TargetTabs.h"
#include "platform/QtSjis.h"
#include "platform/TWebbrowser.h"
#include "support/BatchViewPageControls.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include "webgui/WebGuiEditorIo.h"
#include "webgui/WebGuiPage.h"
#include "support/MainWindow.h"
#include "support/NetPageControls.h"
#include "support/WebGuiPageControls.h"
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>
#include <fstream>
#include <gtest/gtest.h>

namespace {
// Number of run-time tabs each test opens before closing them together.
constexpr int kTabs = 4;

struct Site {
    TestHttpServer http;
    Site()
    {
        // The route captures the digits, so req.matches[1] is the page number echoed in the body;
        // for example, url(3) serves "page 3".
        http.server().Get(R"(/p/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content("<html><body><p>page " + std::string(req.matches[1]) + "</p></body></html>", "text/html");
        });
        http.start();
    }
    std::string url(int n) const { return http.url("/p/" + std::to_string(n)); }
};

// What a tab's browser holds, watched from outside.
struct Held {
    // Each QPointer turns null when its object is destroyed, so gone() holds only once the
    // browser, view and page have all been destroyed.
    QPointer<TWebbrowser> browser;
    QPointer<QWebEngineView> view;
    QPointer<QWebEnginePage> page;
    // The view is read only for a non-null browser, and the page only when it has a view;
    // otherwise the field starts null and already counts as gone.
    explicit Held(TWebbrowser *wb) : browser(wb), view(wb ? wb->view() : nullptr), page(wb && wb->hasView() ? wb->page() : nullptr) {}
    bool gone() const { return !browser && !view && !page; }
};

bool loaded(TWebbrowser *wb)
{
    // Waits up to 30 s for a view, no busy load, and a location other than about:blank, so a tab
    // still on its blank start page does not count as loaded.
    return wb && waitUntil([wb] { return wb->hasView() && !wb->Busy() && wb->LocationURL() != QLatin1String("about:blank"); }, 30000);
}

bool allGone(const std::vector<Held> &held)
{
    // Teardown need not finish inside the close call, so this polls up to 10 s until every watched
    // object has been destroyed.
    return waitUntil([&] { return std::all_of(held.begin(), held.end(), [](const Held &h) { return h.gone(); }); },
                     10000);
}

using Window = MainWindow;
} // namespace

TEST(TabTeardown, RightPaneTabsClosedTogetherLeaveNoBrowserViewOrPage)
{
    Site site;
    Window w;
    TargetTabs &tabs = w.f.netSearchPage().tabs();
    std::vector<Held> held;
    w.f.state().GTargetTabCount = 1;
    for (int i = 0; i < kTabs; ++i) {
        ASSERT_NE(tabs.CreateTargetTab(site.url(i), site.url(i), 0), nullptr);
        ASSERT_TRUE(loaded(tabs.TargetBrowser()));
        held.emplace_back(tabs.TargetBrowser());
        // A live page is required here; otherwise gone() could pass without that page ever having
        // been destroyed.
        ASSERT_TRUE(held.back().page);
    }
    tabs.CloseAllTargetBrowser();
    EXPECT_TRUE(allGone(held));
    // Only the fixed tab is left after the others close.
    EXPECT_EQ(NetPageControls(w.f).TargetPageControl->count(), 1);
    // The fixed tab stays usable after its neighbours went.
    tabs.TargetBrowser()->Navigate(QString::fromStdString(site.url(99)));
    EXPECT_TRUE(loaded(tabs.TargetBrowser()));
}

TEST(TabTeardown, BatchViewerTabsClosedTogetherLeaveNoBrowserViewOrPage)
{
    Site site;
    Window w;
    auto *pc = batchOf(w.f).PageCotrolMainTopTab07BatchPageView;
    batchOf(w.f).btnEditPanelPanelPageControlMainTopTab07BatchPageViewStop->setEnabled(true);
    std::vector<Held> held;
    for (int i = 0; i < kTabs; ++i) {
        w.f.batchViewPage().OpenMultiURL(site.url(i), i);
        // The newest tab is the last in the control; its browser sits somewhere inside that tab's
        // widget.
        TWebbrowser *wb = pc->widget(pc->count() - 1)->findChild<TWebbrowser *>();
        ASSERT_TRUE(loaded(wb));
        held.emplace_back(wb);
    }
    batchOf(w.f).btnBatchViewCloaseAll->click();
    EXPECT_TRUE(allGone(held));
    EXPECT_EQ(pc->count(), 1);
}

TEST(TabTeardown, WebGuiEditorTabsClosedLeaveNoBrowserViewOrPage)
{
    Window w;
    QTemporaryDir files;
    WebGuiPage &gui = w.f.webGuiPage();
    QTabWidget *tabs = guiOf(w.f).PageControlGUILeft;
    std::vector<Held> held;
    for (int i = 0; i < kTabs; ++i) {
        const QString path = files.filePath(QStringLiteral("page%1.html").arg(i));
        std::ofstream(path.toStdString(), std::ios::binary) << "<html><body><p>page " << i << "</p></body></html>";
        // The path is passed converted by toSjis.
        gui.GUIFileOpenCommon(toSjis(path));
        TProfDHTMLEdit2 *ed = w.f.state().GActiveEditor;
        ASSERT_TRUE(ed && WaitEditorReady(ed, 30000));
        held.emplace_back(ed->browser());
        ASSERT_TRUE(held.back().page);
    }
    // The page keeps one tab, emptied, as its editor; every other tab goes.
    while (tabs->count() > 1) gui.CloseTab(0);
    auto *kept = tabs->widget(0)->findChild<TProfDHTMLEdit2 *>();
    ASSERT_NE(kept, nullptr);
    std::vector<Held> closed;
    // The kept editor's browser is still alive, so only the other tabs' holdings are checked for
    // teardown.
    for (const Held &h : held)
        if (h.browser != kept->browser()) closed.push_back(h);
    // all_of over an empty list is true, so an empty list would make the check pass with nothing
    // tested.
    ASSERT_FALSE(closed.empty());
    EXPECT_TRUE(allGone(closed));
}
