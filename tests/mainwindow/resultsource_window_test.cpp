// The source tabs, the keyword buttons and the link history on the real (offscreen) window,
// against a fixture engine on 127.0.0.1.
#include "netsearch/NetSearchPage.h"
#include "netsearch/ResultSourcePage.h"
#include "mainwindow/TAMainForm.h"
#include "platform/QtSjis.h"
#include "support/BusyPage.h"
#include "support/DownloadTabControls.h"
#include "support/BatchViewPageControls.h"
#include "support/IpToolsPageControls.h"
#include "support/SearchWindow.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include "support/NetPageControls.h"
#include "support/WebGuiPageControls.h"
#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Fixture search engine on a local TestHttpServer. The /search handler captures this so it can
// build the result link from srv.url. VK_SEARCH_ENGINE_BASE is pointed at /search. Each test
// builds the Engine before the Window, so the variable is already set when the window is made.
struct Engine {
    TestHttpServer srv;
    Engine()
    {
        // The result page holds one piece for each button: a style rule, an inline script whose
        // dlj call names /extern/engine.js, a gbar div and an h2 that the simplified view is
        // expected to drop, and one g list item linking to /site/1.html with Japanese text to look
        // for.
        srv.server().Get("/search", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content(
                "<html><head><meta charset=\"utf-8\"><title>results</title><style>a{color:red}</style>"
                "<script>var x=1;google.dlj('/extern/engine.js')</script></head><body>"
                "<div id=\"gbar\"><a href=\"/bar\">bar</a></div><h2>frame</h2>"
                "<ol><li class=\"g\"><a onmousedown=\"return rwt(this,1)\" href=\"" + srv.url("/site/1.html") +
                    "\">日本語の結果</a></li></ol><script>function rwt(){return true}</script></body></html>",
                "text/html; charset=utf-8");
        });
        srv.server().Get("/extern/engine.js", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("(function(){var a=1;if(a){b()};})()", "text/javascript");
        });
        // The path's digits are echoed as "page N", so a test can tell which page a pane shows.
        // Page 2 holds apple twice and banana and cherry once each, which gives the four highlight
        // spans counted later.
        srv.server().Get(R"(/site/(\d+)\.html)", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content("<html><body><p>apple banana cherry date elder fig grape</p><p>page " +
                                std::string(req.matches[1]) + " apple</p></body></html>",
                            "text/html");
        });
        // The server is started before setenv, so srv.url can hand back the address the server is
        // actually reachable at.
        srv.start();
        setenv("VK_SEARCH_ENGINE_BASE", srv.url("/search").c_str(), 1);
    }
    // Clears the variable again, so a later test never reaches this stopped server.
    ~Engine() { unsetenv("VK_SEARCH_ENGINE_BASE"); }
    QString url(const char *p) const { return QString::fromStdString(srv.url(p)); }
};

// SearchWindow with a fixed search for "apple" and a reader for rich edit text, which is kept as
// Shift_JIS bytes and turned back with fromSjis.
struct Window : SearchWindow {
    bool search() { return SearchWindow::search(QStringLiteral("apple"), 1); }
    QString text(TRichEdit *v) const { return fromSjis(v->text()); }
};
} // namespace

// Each source button must leave its view untouched until a search has produced a page, and then
// fill it from that page.
TEST(ResultSourceWindow, ButtonsFillTheirViewsOnlyAfterASearch)
{
    Engine e;
    Window w;
    const NetPageControls n(w.f);
    // views and buttons are paired by index, so views[i] is the view buttons[i] fills.
    TRichEdit *views[] = {n.RichEditBaseBrowserHTMLSrc, n.RichEditBaseBrowserScript, n.RichEditBaseBrowserStyleSheet,
                          n.RichEditBaseBrowserRaw, n.RichEditBaseBrowserTab07JSFile, n.RichEditBaseBrowserTab06HTMLAll};
    QAbstractButton *buttons[] = {n.btnGoogleSearchResult, n.btnGoogleGetScript, n.btnGoogleGetStyleSheet,
                                  n.btnGoogleGetRaw, n.btnGoogleGetJSFile, n.btnGoogleHightlight};
    // Seeding "before" lets an unchanged text prove that the click wrote nothing.
    for (TRichEdit *v : views) v->setText("before");
    for (int i = 0; i < 6; ++i) {
        // The tab holding the button is shown when that tab is a page of PageControlBaseBrowser;
        // otherwise the browser tab is shown. Each click so happens on the tab a user would be on.
        n.PageControlBaseBrowser->setCurrentWidget(buttons[i]->parentWidget()->parentWidget() == n.PageControlBaseBrowser
                                                       ? buttons[i]->parentWidget()
                                                       : n.PageControlBaseBrowserTab01Browser);
        buttons[i]->click();
        EXPECT_EQ(views[i]->text(), "before") << buttons[i]->objectName().toStdString();
    }
    // With no search yet, removing the cache also leaves the simplified view alone.
    n.btnRemoveCache->click();
    EXPECT_EQ(n.RichEditBaseBrowserTab06HTMLAll->text(), "before");

    ASSERT_TRUE(w.search());
    n.btnGoogleSearchResult->click();
    EXPECT_TRUE(w.text(n.RichEditBaseBrowserHTMLSrc).contains(QStringLiteral("日本語の結果")));
    n.btnGoogleGetScript->click();
    // The script view is rebuilt with CRLF line ends: the tag, then each statement on its own
    // line.
    EXPECT_TRUE(w.text(n.RichEditBaseBrowserScript).startsWith(QStringLiteral("<script>\r\nvar x=1;\r\n")))
        << w.text(n.RichEditBaseBrowserScript).toStdString();
    n.btnGoogleGetStyleSheet->click();
    // The stylesheet view lays out each declaration with tabs between the property and its value,
    // as seen here for color and red.
    EXPECT_TRUE(w.text(n.RichEditBaseBrowserStyleSheet).contains(QStringLiteral("color:\t\t\t\t\t\tred")));
    // Raw and the script file come off the window's thread.
    n.btnGoogleGetRaw->click();
    EXPECT_TRUE(waitUntil([&] { return w.text(n.RichEditBaseBrowserRaw).contains(QStringLiteral("日本語の結果")); }, 20000))
        << w.text(n.RichEditBaseBrowserRaw).toStdString();

    // The JS file button is pressed only once the Raw fetch has ended, so the two background
    // fetches never overlap.
    ASSERT_TRUE(waitUntil([&] { return !w.f.netSearchPage().resultSource().fetchRunning(); }, 20000));
    n.btnGoogleGetJSFile->click();
    const QString jsUrl = e.url("/extern/engine.js");
    // The page is read when it answers, and the file then fetched off the window's thread.
    EXPECT_TRUE(waitUntil([&] { return w.text(n.RichEditBaseBrowserTab07JSFile).startsWith(QStringLiteral("【【【【【 \r\n     ") + jsUrl); }, 60000));
    // Status bar panel 2 names the fetched file's URL between 【 】 brackets.
    EXPECT_EQ(n.StatusBarGoogle->panelText(2), QStringLiteral(" 【 ") + jsUrl + QStringLiteral(" 】"));
    EXPECT_TRUE(w.text(n.RichEditBaseBrowserTab07JSFile).contains(QStringLiteral("var a=1;\r\n")));

    // The file list goes to the clipboard, with each result URL after a comma.
    n.btnGoogleSaveFileList->click();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral(",") + e.url("/site/1.html")))
        << QApplication::clipboard()->text().toStdString();

    // The simplified page is read from the tab's own browser, which the tab loads on opening.
    n.edGoogleURL->setEditText(e.url("/search"));
    // Showing this tab makes its own browser load the URL in edGoogleURL; the highlight button
    // then reads that browser.
    n.PageControlBaseBrowser->setCurrentWidget(n.PageControlBaseBrowserTab06HTMLAll);
    n.btnGoogleHightlight->click();
    EXPECT_TRUE(waitUntil([&] { return w.text(n.RichEditBaseBrowserTab06HTMLAll).contains(QStringLiteral("日本語の結果")); }, 60000))
        << w.text(n.RichEditBaseBrowserTab06HTMLAll).toStdString();
    const QString simple = w.text(n.RichEditBaseBrowserTab06HTMLAll);
    // The gbar div and the inline script must be dropped from the simplified page.
    EXPECT_FALSE(simple.contains(QStringLiteral("gbar")));
    EXPECT_FALSE(simple.contains(QStringLiteral("var x")));
    // Once a page has been read, removing the cache writes the separator held in GHtmlSeparator
    // into the view.
    n.btnRemoveCache->click();
    EXPECT_TRUE(w.text(n.RichEditBaseBrowserTab06HTMLAll).contains(fromSjis(w.f.state().GHtmlSeparator)));
    w.f.close();
}

// A pane whose page keeps its renderer busy (its own script at work) answers after any bounded
// wait would have given up: each button's view is still filled, once the page answers.
TEST(ResultSourceWindow, APageBusyPastAnyWaitStillFillsTheViewItIsReadFor)
{
    Engine e;
    Window w;
    const NetPageControls n(w.f);
    ASSERT_TRUE(w.search());
    // The right pane shows page 5, so "page 5" marks text read from that pane rather than from the
    // search page.
    n.TargetBrowser->Navigate(e.url("/site/5.html"));
    n.edGoogleURL->setEditText(e.url("/search"));
    n.PageControlBaseBrowser->setCurrentWidget(n.PageControlBaseBrowserTab06HTMLAll);
    const QString jsUrl = e.url("/extern/engine.js");
    // Turns a button into a deferred click, so each row's action runs only after its pane is made
    // busy.
    const auto click = [](QAbstractButton *b) { return [b] { b->click(); }; };
    // One row per read: the pane made busy, the action that asks for the read, the view it fills
    // and text proving that view was filled.
    const struct {
        const char *what;
        TWebbrowser *pane;
        std::function<void()> ask;
        TRichEdit *view;
        QString shows;
    } reads[] = {
        {"the engine's script file", n.BaseBrowser, click(n.btnGoogleGetJSFile), n.RichEditBaseBrowserTab07JSFile, jsUrl},
        {"the simplified result page", n.WebBrowserPageControlBaseBrowserTab06HTML, click(n.btnGoogleHightlight),
         n.RichEditBaseBrowserTab06HTMLAll, QStringLiteral("日本語の結果")},
        {"the right pane's source", n.TargetBrowser, click(n.btnGetTargetBrowserHTMLSrc),
         n.RichEditPageControlBaseBrowserTab13Html, QStringLiteral("page 5")},
        {"the right pane's source as its tab is shown", n.TargetBrowser,
         [&] { n.PageControlBaseBrowser->setCurrentWidget(n.PageControlBaseBrowserTab13Html); },
         n.RichEditPageControlBaseBrowserTab13Html, QStringLiteral("page 5")},
    };
    for (const auto &r : reads) {
        SCOPED_TRACE(r.what);
        // Each row starts from a loaded, idle pane with no answers pending and no fetch running,
        // so a leftover from the previous row cannot fill this row's view.
        ASSERT_TRUE(waitUntil([&] { return r.pane->hasDocument() && !r.pane->Busy(); }, 60000));
        ASSERT_TRUE(answersSettled(r.pane));
        ASSERT_TRUE(waitUntil([&] { return !w.f.netSearchPage().resultSource().fetchRunning(); }, 60000));
        r.view->setText("before");
        // The pane's renderer is kept busy by its own script before the read is asked for.
        keepPageBusy(r.pane);
        r.ask();
        // A wait this long only passes because the view is filled once the page answers, however
        // long that takes.
        EXPECT_TRUE(waitUntil([&] { return w.text(r.view).contains(r.shows); }, 60000)) << w.text(r.view).toStdString();
    }
    w.f.close();
}

TEST(ResultSourceWindow, KeywordMarksAndFirstHitInTheRightPane)
{
    Engine e;
    Window w;
    const NetPageControls n(w.f);
    TWebbrowser *wb = n.TargetBrowser;
    wb->Navigate(e.url("/site/2.html"));
    ASSERT_TRUE(waitUntil([&] { return !wb->Busy() && wb->hasDocument(); }, 15000));
    n.edGoogleURL->setEditText(e.url("/site/2.html"));
    // Two ideographic spaces and two ASCII spaces separate the words. The box is rewritten with
    // single ASCII spaces before the search, as the next check shows.
    n.edSearchAndHighlight->setText(QStringLiteral("apple\u3000\u3000banana  cherry"));
    n.btnTargetBrowserBatchSearch->click();
    EXPECT_EQ(n.edSearchAndHighlight->text(), QStringLiteral("apple banana cherry"));
    // The count of 4 is apple twice plus banana and cherry once each on page 2.
    EXPECT_EQ(wb->evalSync(QStringLiteral("document.querySelectorAll('span[style]').length")).toInt(), 4);

    n.edSearchAndHighlight->setText(QStringLiteral("page"));
    // Search-first selects the first "page" in the right pane and records it as GHighlightText.
    n.btnSearchFirst->click();
    EXPECT_EQ(wb->evalSync(QStringLiteral("String(getSelection())")).toString(), QStringLiteral("page"));
    EXPECT_EQ(w.f.netSearchPage().resultSource().GHighlightText, QStringLiteral("page"));

    // A document URL in the URL box: the buttons leave the page alone.
    n.edGoogleURL->setEditText(e.url("/site/doc.pdf"));
    n.edSearchAndHighlight->setText(QStringLiteral("date"));
    n.btnTargetBrowserBatchSearch->click();
    // With a .pdf URL in the URL box the span count is 5, not 4.
    EXPECT_EQ(wb->evalSync(QStringLiteral("document.querySelectorAll('span[style]').length")).toInt(), 5);
    w.f.close();
}

TEST(ResultSourceWindow, LinkHistorySpreadsOnlyTheUsersPicksAndHandsTheUrlToTheDownloadPage)
{
    Engine e;
    Window w;
    const NetPageControls n(w.f);
    const QString page = e.url("/site/3.html");
    n.TargetBrowser->Navigate(page);
    // Loading a page puts its URL into the link history box by program code, not by the user.
    ASSERT_TRUE(waitUntil([&] { return n.EditCurrentLinkURL->currentText() == page; }, 15000));
    // Text the program sets is not handed to the IP tools host box.
    EXPECT_NE(ipOf(w.f).edtHost->currentText(), page) << "a text the program set spread";

    const QString picked = e.url("/site/4.html");
    n.EditCurrentLinkURL->addItem(picked);
    const int i = n.EditCurrentLinkURL->findText(picked);
    n.EditCurrentLinkURL->setCurrentIndex(i);
    // Emitting activated acts as the user's own pick, and only that pick spreads to the host box,
    // the batch view and the GUI editor.
    emit n.EditCurrentLinkURL->activated(i);
    EXPECT_EQ(ipOf(w.f).edtHost->currentText(), picked);
    EXPECT_EQ(batchOf(w.f).EditPanelPanelPageControlMainTopTab07BatchPageView->text(), picked);
    EXPECT_EQ(guiOf(w.f).ComboBoxGUIEditorURL->currentText(), picked);

    n.EditCurrentLinkURL->setEditText(page);
    // The send button copies the link to the four URL combos and the host and batch boxes. It also
    // shows the main tab and has its browser load the link.
    n.btnGUISend2ComboBoxUrl->click();
    for (QComboBox *c : {n.edGoogleURL, dlOf(w.f).ComboBoxUrl, dlOf(w.f).ComboBoxDirectUrl, guiOf(w.f).ComboBoxGUIEditorURL})
        EXPECT_EQ(c->currentText(), page) << c->objectName().toStdString();
    EXPECT_EQ(ipOf(w.f).edtHost->currentText(), page);
    EXPECT_EQ(batchOf(w.f).EditPanelPanelPageControlMainTopTab07BatchPageView->text(), page);
    EXPECT_EQ(w.f.frame.PageControlMainTop->currentWidget(), w.f.frame.PageControlMainTopTab01Main);
    TWebbrowser *main = dlOf(w.f).WebBrowserMain;
    EXPECT_TRUE(waitUntil([&] { return main->LocationURL() == page; }, 60000));

    // The clear button empties the link history entirely.
    n.btnGUISend2ComboBoxUrlClear->click();
    EXPECT_EQ(n.EditCurrentLinkURL->count(), 0);
    w.f.close();
}

// " Raw " against a server that takes the request and never answers: the window keeps
// answering while the fetch runs, and the page's "中止" ends it.
TEST(ResultSourceWindow, RawFromAStalledServerLeavesTheWindowAnsweringAndStopEndsIt)
{
    Engine e;
    Window w;
    const NetPageControls n(w.f);
    ASSERT_TRUE(w.search());
    // The stall handler blocks on this condition for up to 60 seconds, or until release is set, so
    // the Raw request gets no answer while the test runs.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    TestHttpServer stall;
    stall.server().Get("/never", [&](const httplib::Request &, httplib::Response &res) {
        std::unique_lock<std::mutex> l(m);
        cv.wait_for(l, std::chrono::seconds(60), [&] { return release; });
        res.set_content("late", "text/html");
    });
    stall.start();
    // Pointing GQueryUrl at the stalled server makes " Raw " fetch from it instead of the engine.
    w.f.state().GQueryUrl = stall.url("/never");
    n.RichEditBaseBrowserRaw->setText("before");
    n.btnGoogleGetRaw->click();
    // The fetch is still running straight after the click, so the click returned without waiting
    // for a response.
    EXPECT_TRUE(w.f.netSearchPage().resultSource().fetchRunning());
    int ticks = 0;
    // Timer ticks only arrive while the event loop runs; five ticks at 20 ms prove the window kept
    // answering during the fetch.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    EXPECT_TRUE(waitUntil([&] { return ticks >= 5; }, 10000)) << "the window stopped answering";
    EXPECT_TRUE(w.f.netSearchPage().resultSource().fetchRunning());
    // The stop button is enabled by hand so that its click is delivered.
    n.btnBatchBrowseStop->setEnabled(true);
    n.btnBatchBrowseStop->click();
    EXPECT_TRUE(waitUntil([&] { return !w.f.netSearchPage().resultSource().fetchRunning(); }, 5000)) << "stop did not end the fetch";
    // Stopping leaves the Raw view empty, not holding "before" or any partial text.
    EXPECT_EQ(n.RichEditBaseBrowserRaw->text(), "");
    {
        // Releasing the handler lets the stall server's thread finish, so the server can shut down
        // when it goes out of scope.
        std::lock_guard<std::mutex> l(m);
        release = true;
    }
    cv.notify_all();
}
