// The left pane's clicks and the batch's pages on a real (offscreen) window against a local
// fixture engine: what a click leaves in the URL boxes of the other pages, a click that waits for
// neither pane's load, and the download page's browser during and after a batch.
#include "download/pages/BrowserDocPage.h"
#include "mainwindow/FormHelpers.h"
#include "netsearch/LinkRoutingPage.h"
#include "netsearch/NetSearchPage.h"
#include "mainwindow/SmallForms.h"
#include "mainwindow/TAMainForm.h"
#include "netsearch/TargetTabs.h"
#include "platform/BrowserWaits.h"
#include "support/DownloadTabControls.h"
#include "support/BatchViewPageControls.h"
#include "support/IpToolsPageControls.h"
#include "support/Gate.h"
#include "support/SearchWindow.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include "support/NetPageControls.h"
#include "support/WebGuiPageControls.h"
#include "net/WebFetch.h"
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

namespace {
constexpr int kResults = 3;

// The engine's result page (result links carry the attribute ending in ")" that marks them),
// a document link beside them, the result sites, and two pages that answer when released.
struct Engine {
    std::mutex mu;
    std::map<std::string, int> asked;  // requests per result site
    Gate leftGate, rightGate;
    TestHttpServer srv;  // after what its answers read: it stops first
    Engine()
    {
        srv.server().Get("/search", [this](const httplib::Request &, httplib::Response &res) {
            std::string body = "<html><head><meta charset=\"utf-8\"><title>results</title></head><body>";
            for (int i = 1; i <= kResults; ++i)
                body += "<div class=\"g\"><a onmousedown=\"return rwt(this," + std::to_string(i) + ")\" href=\"" +
                        site(i) + "\">Result " + std::to_string(i) + "</a></div>";
            body += "<p><a class=\"doc\" href=\"" + srv.url("/files/Report.PDF") + "\">report</a></p>";
            res.set_content(body + "<script>function rwt(){return true}</script></body></html>",
                            "text/html; charset=utf-8");
        });
        srv.server().Get(R"(/site/(\d+)\.html)", [this](const httplib::Request &req, httplib::Response &res) {
            {
                std::lock_guard<std::mutex> l(mu);
                ++asked[req.path];
            }
            const std::string n = req.matches[1];
            res.set_content("<html><head><title>Site " + n + "</title></head><body><img src=\"/i" + n +
                                ".png\">page " + n + "</body></html>",
                            "text/html");
        });
        srv.server().Get("/before", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<html><body><img src=\"/old.png\">before</body></html>", "text/html");
        });
        srv.server().Get("/slow-left", [this](const httplib::Request &, httplib::Response &res) {
            leftGate.waitOpen();
            res.set_content("<html><body>left</body></html>", "text/html");
        });
        srv.server().Get("/slow-right", [this](const httplib::Request &, httplib::Response &res) {
            rightGate.waitOpen();
            res.set_content("<html><body>right</body></html>", "text/html");
        });
        srv.start();
        setenv("VK_SEARCH_ENGINE_BASE", srv.url("/search").c_str(), 1);
    }
    ~Engine()
    {
        unsetenv("VK_SEARCH_ENGINE_BASE");
        leftGate.release();
        rightGate.release();
    }
    std::string site(int i) const { return srv.url("/site/" + std::to_string(i) + ".html"); }
    QString siteQ(int i) const { return QString::fromStdString(site(i)); }
    QString urlQ(const char *path) const { return QString::fromStdString(srv.url(path)); }
    int requests(int i)
    {
        std::lock_guard<std::mutex> l(mu);
        return asked["/site/" + std::to_string(i) + ".html"];
    }
};

struct Window : SearchWindow {
    bool search() { return SearchWindow::search(QStringLiteral("routing"), kResults); }
    // A click in the left pane's document, as the user's click reaches the routing.
    void click(const QString &selector)
    {
        NetPageControls(f).BaseBrowser->page()->runJavaScript(QStringLiteral("document.querySelector('%1').click();").arg(selector));
    }
};
} // namespace

TEST(LinkRoutingWindow, LeftClicksGiveTheirLinkToTheUrlBoxesOfEveryPageOnce)
{
    Engine e;
    Window w;
    ASSERT_TRUE(w.search());
    auto &f = w.f;
    std::vector<std::string> launched;
    const BrowserLauncher old = SetBrowserLauncher([&](const std::vector<std::string> &argv) {
        launched.push_back(argv.back());
        return true;
    });

    w.click(QStringLiteral("div.g:nth-of-type(1) a"));
    ASSERT_TRUE(w.shows(0, e.siteQ(1))) << w.tabBrowser(0)->LocationURL().toStdString();
    w.click(QStringLiteral("div.g:nth-of-type(2) a"));
    ASSERT_TRUE(w.shows(1, e.siteQ(2)));
    // The same link again opens another tab; the boxes' lists do not grow by it.
    w.click(QStringLiteral("div.g:nth-of-type(1) a"));
    ASSERT_TRUE(w.shows(2, e.siteQ(1)));
    // A document link goes to the desktop's browser and leaves the boxes filled all the same.
    w.click(QStringLiteral("a.doc"));
    ASSERT_TRUE(waitUntil([&] { return !launched.empty(); }, 60000));
    const QString doc = e.urlQ("/files/Report.PDF");
    EXPECT_EQ(launched, std::vector<std::string>{doc.toStdString()});
    EXPECT_EQ(dlOf(f).ComboBoxURLDirect->currentText(), doc) << "the clicked link itself";
    EXPECT_EQ(NetPageControls(f).EditBrowseURL->text(), doc);
    EXPECT_EQ(NetPageControls(f).TargetPageControl->count(), 3) << "no tab for a document";

    const struct {
        const char *name;
        QWidget *box;
    } boxes[] = {
        {"edGoogleURL", NetPageControls(f).edGoogleURL},
        {"ComboBoxUrl", dlOf(f).ComboBoxUrl},
        {"ComboBoxDirectUrl", dlOf(f).ComboBoxDirectUrl},
        {"ComboBoxGUIEditorURL", guiOf(f).ComboBoxGUIEditorURL},
        {"batch URL box", batchOf(f).EditPanelPanelPageControlMainTopTab07BatchPageView},
        {"edtHost", ipOf(f).edtHost},
    };
    for (const auto &b : boxes) {
        const QStringList items = ItemList(b.box);
        for (const QString &u : {e.siteQ(1), e.siteQ(2), doc})
            EXPECT_EQ(items.count(u), 1) << b.name << " " << u.toStdString() << " in " << items.join(QLatin1Char(' ')).toStdString();
    }
    // Closing every right-pane page empties the lists again, the batch box's included.
    QTest::mouseClick(NetPageControls(f).btnCloseSearchTab, Qt::LeftButton);
    for (const auto &b : boxes) EXPECT_TRUE(ItemList(b.box).isEmpty()) << b.name;
    SetBrowserLauncher(old);
}

TEST(LinkRoutingWindow, AClickThatOpensItsLinkWritesEachBoxOnce)
{
    Engine e;
    Window w;
    ASSERT_TRUE(w.search());
    auto &f = w.f;
    // The pages that make their controls when first needed are made first, so their boxes are
    // watched too.
    const BatchViewPageControls batch = batchOf(f);
    const IpToolsPageControls ip = ipOf(f);
    dlOf(f);
    guiOf(f);
    // Every text box of the window, a combo box's edit named by its box.
    std::map<QLineEdit *, int> writes;
    for (QLineEdit *edit : f.findChildren<QLineEdit *>())
        QObject::connect(edit, &QLineEdit::textChanged, &f, [&writes, edit] { ++writes[edit]; });
    const auto nameOf = [](QLineEdit *edit) {
        QWidget *named = edit->objectName().isEmpty() && edit->parentWidget() ? edit->parentWidget() : edit;
        return named->objectName().toStdString();
    };
    const struct {
        const char *what;
        int site, tab;
    } clicks[] = {
        {"the first link: the fixed tab", 1, 0},
        {"the next: a new tab", 2, 1},
    };
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.what);
        writes.clear();
        w.click(QStringLiteral("div.g:nth-of-type(%1) a").arg(c.site));
        ASSERT_TRUE(w.shows(c.tab, e.siteQ(c.site)));
        // The boxes that work on an address hold the link, each written by the click once.
        const QString link = e.siteQ(c.site);
        const struct {
            const char *name;
            QLineEdit *edit;
        } taken[] = {
            {"edGoogleURL", NetPageControls(f).edGoogleURL->lineEdit()},
            {"ComboBoxUrl", dlOf(f).ComboBoxUrl->lineEdit()},
            {"ComboBoxURLDirect", dlOf(f).ComboBoxURLDirect->lineEdit()},
            {"ComboBoxGUIEditorURL", guiOf(f).ComboBoxGUIEditorURL->lineEdit()},
            {"batch URL box", batch.EditPanelPanelPageControlMainTopTab07BatchPageView},
            {"edtHost", ip.edtHost->lineEdit()},
        };
        for (const auto &b : taken) {
            EXPECT_EQ(b.edit->text(), link) << b.name;
            EXPECT_EQ(writes[b.edit], 1) << b.name;
        }
        // No other box is written twice either; the download page's file name is its own two
        // steps, emptied for a new page and then derived from it.
        for (const auto &[edit, n] : writes) {
            if (nameOf(edit) != "BtnEditLocalFilename") {
                EXPECT_LE(n, 1) << nameOf(edit) << " now " << edit->text().toStdString();
            }
        }
    }
}

TEST(LinkRoutingWindow, AClickRoutesAtOnceWhileEitherPaneLoads)
{
    const struct {
        const char *what;
        bool leftLoading, rightLoading;  // the pane loads a page that does not finish
    } rows[] = {
        {"left pane loading: the click acts on the page on screen", true, false},
        {"right pane loading: the click replaces its load", false, true},
        {"both loading", true, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        Engine e;
        Window w;
        auto &f = w.f;
        LinkRouter &router = f.netSearchPage().router();
        TWebbrowser *target = NetPageControls(f).TargetBrowser;
        if (r.rightLoading) {
            target->Navigate(e.urlQ("/slow-right"));
            ASSERT_TRUE(target->Busy());
        }
        if (r.leftLoading) {
            NetPageControls(f).BaseBrowser->Navigate(e.urlQ("/slow-left"));
            ASSERT_TRUE(NetPageControls(f).BaseBrowser->Busy());
        }
        // The click has routed by the time its handler returns: nothing waited inside it.
        EXPECT_FALSE(router.BaseBrowserDocumentClick({QStringLiteral("click"), e.siteQ(1), true}));
        EXPECT_EQ(f.state().GTargetTabCount, 1);
        EXPECT_EQ(f.state().GTargetUrl, e.site(1));
        EXPECT_EQ(NetPageControls(f).BaseBrowser->Busy(), r.leftLoading) << "the left pane's load was touched";
        EXPECT_FALSE(router.waitWindow()->isVisible());
        EXPECT_TRUE(w.shows(0, e.siteQ(1))) << target->LocationURL().toStdString();
        EXPECT_TRUE(f.StatusBar1->currentMessage().isEmpty()) << f.StatusBar1->currentMessage().toStdString();
        e.leftGate.release();
        e.rightGate.release();
    }
}

TEST(LinkRoutingWindow, BatchLeavesItsLastPageToTheDownloadPageWithoutFetchingItTwice)
{
    Engine e;
    Window w;
    ASSERT_TRUE(w.search());
    auto &f = w.f;
    const NetPageControls n(f);
    TWebbrowser *dlPane = dlOf(f).WebBrowserMain;
    // The download page's browser showed another page before: its document is not the batch's.
    dlPane->Navigate(e.urlQ("/before"));
    ASSERT_TRUE(waitUntil([&] { return dlPane->hasDocument() && !dlPane->Busy(); }, 60000));
    ASSERT_EQ(PaneImageAddresses(dlPane), std::vector<std::string>{e.srv.url("/old.png")});

    n.SpinEditBatchBrowseStart->setValue(1);
    n.SpinEditBatchBrowseCount->setValue(kResults);
    QTest::mouseClick(n.btnBatchKeyWordSearch, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return n.btnBatchKeyWordSearch->isEnabled(); }, 60000));
    ASSERT_EQ(n.TargetPageControl->count(), kResults);
    for (int i = 0; i < kResults; ++i) ASSERT_TRUE(w.shows(i, e.siteQ(i + 1))) << i;

    // The download page holds the last page as its current one, with no document of the old.
    EXPECT_EQ(dlPane->LocationURL(), e.siteQ(kResults));
    EXPECT_FALSE(dlPane->Busy());
    EXPECT_FALSE(dlPane->hasDocument());
    EXPECT_TRUE(PaneImageAddresses(dlPane).empty()) << "images of the page shown before the batch";
    for (int i = 1; i <= kResults; ++i) EXPECT_EQ(e.requests(i), 1) << "site " << i;

    // Opening the download page shows that page: now, because the user asked to see it.
    n.edGoogleURL->setEditText(QString());
    dlOf(f).ComboBoxUrl->setEditText(QString());
    f.frame.PageControlMainTop->setCurrentWidget(f.frame.PageControlMainTopTab01Main);
    EXPECT_EQ(dlOf(f).ComboBoxUrl->currentText(), e.siteQ(kResults));
    ASSERT_TRUE(waitUntil([&] { return dlPane->hasDocument() && !dlPane->Busy(); }, 60000));
    EXPECT_EQ(dlPane->LocationURL(), e.siteQ(kResults));
    EXPECT_EQ(PaneImageAddresses(dlPane), std::vector<std::string>{e.srv.url("/i3.png")});
    EXPECT_EQ(e.requests(kResults), 2);
}
