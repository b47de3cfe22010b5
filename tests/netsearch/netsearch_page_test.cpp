// The net-search page built alone, from its own controls and a context of recorders, against a
// fixture engine on 127.0.0.1: a search loads the engine's URL in the left pane and lists its
// results, left-pane clicks open in the right pane (the fixed tab, then new tabs, at once even
// while the left page never finishes), the one-shot switch keeps a click on the left, and the
// result-source tabs fill from the page and from a fetch.
#include "platform/QtSjis.h"
#include "support/EnvVar.h"
#include "support/SearchPage.h"
#include "support/StallingPages.h"
#include "support/TestHttpServer.h"
#include <QUrl>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// A result link has an attribute ending in ")" right before its href, as the engine's do.
struct Engine {
    std::mutex mu;
    std::vector<std::string> keywords;
    std::atomic<int> sitesAsked{0};
    TestHttpServer srv;
    StallingPages never;
    Engine()
    {
        never.start = "<html><head><title>stalled</title></head><body><a href='/site/9.html'>nine</a><p>begun";
        never.addTo(srv.server(), R"(/never/\d+)");
        srv.server().Get("/search", [this](const httplib::Request &req, httplib::Response &res) {
            {
                std::lock_guard<std::mutex> l(mu);
                keywords.push_back(req.has_param("as_q") ? req.get_param_value("as_q") : req.get_param_value("p"));
            }
            std::string body = "<html><head><meta charset=\"utf-8\"><title>results</title>"
                               "<style>p{color:red}</style></head><body>";
            for (int i = 1; i <= 2; ++i)
                body += "<div><a onmousedown=\"return rwt(this," + std::to_string(i) + ")\" href=\"" +
                        srv.url("/site/" + std::to_string(i) + ".html") + "\">Result " + std::to_string(i) + "</a></div>";
            body += "<script>function rwt(){return true}</script></body></html>";
            res.set_content(body, "text/html; charset=utf-8");
        });
        srv.server().Get(R"(/site/(\d+)\.html)", [this](const httplib::Request &req, httplib::Response &res) {
            ++sitesAsked;
            res.set_content("<html><body><p>site " + std::string(req.matches[1]) + "</p></body></html>", "text/html");
        });
        srv.start();
    }
    ~Engine() { never.gate.release(); }
    std::string url(const std::string &p) const { return srv.url(p); }
    std::vector<std::string> asked()
    {
        std::lock_guard<std::mutex> l(mu);
        return keywords;
    }
};

bool waitAt(TWebbrowser *wb, const std::string &url)
{
    return waitUntil([&] { return !wb->Busy() && wb->LocationURL() == QString::fromStdString(url); }, 15000);
}

} // namespace

TEST(NetSearchPage, ASearchLoadsTheEnginesUrlInTheLeftPaneAndListsItsResults)
{
    Engine e;
    const std::string base = e.url("/search");
    EnvVar engineBase("VK_SEARCH_ENGINE_BASE", QByteArray::fromStdString(base));
    SearchPage r;
    r.c.CheckBoxBatchSearchBrowse->setChecked(true);
    r.c.edGoogleSearch->setEditText(QStringLiteral("  road   test "));
    r.c.btnGoogleSearch->click();

    const std::string url = FirstEngineQueryUrl(base, "road test", r.c.RadioGroupGooleSearchType->itemIndex(),
                                                r.c.RadioGroupIME->itemIndex());
    EXPECT_EQ(toSjis(r.c.edGoogleURL->currentText()), url);
    EXPECT_EQ(r.state.GQueryUrl, url);
    EXPECT_EQ(r.stops, 1);
    EXPECT_EQ(r.domainClears, 1);
    EXPECT_EQ(r.boxesCleared, 1) << "the other pages' URL boxes empty for a new search";
    EXPECT_TRUE(r.state.GFirstEngineSearch);
    auto *list = r.c.ListBoxPageControlBaseBrowserTab08SearchList;
    ASSERT_TRUE(waitUntil([&] { return list->count() == 2; }, 15000)) << list->count();
    EXPECT_EQ(QUrl(r.c.BaseBrowser->LocationURL()), QUrl(QString::fromStdString(url)));
    EXPECT_EQ(e.asked(), std::vector<std::string>{"road test"});
    EXPECT_EQ(list->item(0)->text(), QStringLiteral(" 1.  Result 1\t") + QString::fromStdString(e.url("/site/1.html")));

    // The second engine's button asks with its own query and leaves the first-engine mark off.
    r.c.edGoogleSearch->setEditText(QStringLiteral("second"));
    r.c.sbYahooSearch->click();
    EXPECT_EQ(toSjis(r.c.edGoogleURL->currentText()), SecondEngineQueryUrl(base, "second"));
    EXPECT_TRUE(r.state.GSecondEngineSearch);
    ASSERT_TRUE(waitUntil([&] { return e.asked().size() == 2; }, 15000));
    EXPECT_EQ(e.asked().back(), "second");

    // A keyword of blanks asks for nothing.
    r.c.edGoogleSearch->setEditText(QStringLiteral(" ") + QChar(0x3000));
    r.c.btnGoogleSearch->click();
    EXPECT_EQ(r.stops, 1);
}

TEST(NetSearchPage, LeftClicksOpenInTheRightPaneAtOnceEvenWhileTheLeftPageNeverFinishes)
{
    Engine e;
    SearchPage r;
    const std::string never = e.url("/never/1"), p1 = e.url("/site/1.html"), p2 = e.url("/site/2.html");
    r.page->router().prepareBaseNavigation();
    r.c.BaseBrowser->Navigate(QString::fromStdString(never));
    ASSERT_TRUE(waitUntil([&] { return e.never.asked == 1; }, 15000));
    ASSERT_TRUE(r.c.BaseBrowser->Busy());

    // The first click takes the fixed tab, the next a new tab; neither waits for the left pane.
    r.click(p1);
    EXPECT_EQ(r.right()->count(), 1);
    ASSERT_TRUE(waitAt(r.c.TargetBrowser, p1));
    EXPECT_EQ(r.page->tabs().currentTargetBrowser(), r.c.TargetBrowser);
    EXPECT_EQ(r.offered, QStringList{QString::fromStdString(p1)});
    EXPECT_EQ(r.downloadUrls, std::vector<std::string>{p1});
    EXPECT_EQ(r.batchUrls, QStringList{QString::fromStdString(p1)});
    EXPECT_EQ(toSjis(r.c.edGoogleURL->currentText()), p1);
    EXPECT_TRUE(r.c.BaseBrowser->Busy()) << "the left page is still loading";

    r.click(p2);
    ASSERT_EQ(r.right()->count(), 2);
    EXPECT_EQ(r.right()->tabToolTip(1).toStdString(), p2);
    ASSERT_TRUE(waitAt(r.tabBrowser(1), p2));
    EXPECT_EQ(r.guiUrls.back(), p2);
    EXPECT_EQ(r.state.GTargetTabCount, 2);
    EXPECT_FALSE(r.waitWindow.isVisible());

    // The one-shot switch keeps the next click on the left and is used up by it.
    r.c.btnOnceBaseBrowse->click();
    EXPECT_TRUE(r.sameScreen.isChecked());
    EXPECT_FALSE(r.c.btnOnceBaseBrowse->isEnabled());
    r.click(p1);
    EXPECT_FALSE(r.sameScreen.isChecked());
    EXPECT_TRUE(r.c.btnOnceBaseBrowse->isEnabled());
    ASSERT_TRUE(waitAt(r.c.BaseBrowser, p1));
    EXPECT_EQ(r.right()->count(), 2);

    // The stop button after a click blanks the pane the click opened in.
    r.c.btnBatchBrowseStop->click();
    EXPECT_TRUE(waitAt(r.tabBrowser(1), "about:blank"));
    EXPECT_EQ(e.sitesAsked, 3);

    // Closing every tab leaves the fixed tab alone and no current browser.
    r.c.btnCloseSearchTab->click();
    EXPECT_EQ(r.right()->count(), 1);
    EXPECT_EQ(r.page->tabs().currentTargetBrowser(), nullptr);
}

TEST(NetSearchPage, TheResultSourceTabsFillFromTheResultPageAndFromItsFetch)
{
    Engine e;
    SearchPage r;
    r.state.GResultHtml = "<html><head><style>p{color:red}</style></head><body>"
                          "<script>var a=1;var b=2;</script></body></html>";
    r.c.btnGoogleGetScript->click();
    const std::string script = r.c.RichEditBaseBrowserScript->text();
    EXPECT_NE(script.find("var a=1;"), std::string::npos) << script;
    EXPECT_NE(script.find("</script>"), std::string::npos) << script;
    r.c.btnGoogleGetStyleSheet->click();
    EXPECT_NE(r.c.RichEditBaseBrowserStyleSheet->text().find("color:"), std::string::npos);

    // " Raw " fetches the query off the window's thread and shows what came.
    r.state.GQueryUrl = e.url("/search?p=raw");
    r.c.btnGoogleGetRaw->click();
    EXPECT_TRUE(r.source->fetchRunning());
    ASSERT_TRUE(waitUntil([&] { return !r.source->fetchRunning(); }, 15000));
    EXPECT_NE(r.c.RichEditBaseBrowserRaw->text().find("Result 2"), std::string::npos);

    // A link of the history box goes to the download page through the window.
    r.c.EditCurrentLinkURL->setEditText(QStringLiteral(" ") + QString::fromStdString(e.url("/site/1.html")));
    r.c.btnGUISend2ComboBoxUrl->click();
    EXPECT_EQ(r.downloadOpens, QStringList{QString::fromStdString(e.url("/site/1.html"))});
    EXPECT_EQ(toSjis(r.c.edGoogleURL->currentText()), e.url("/site/1.html"));
    r.c.EditCurrentLinkURL->setEditText(QStringLiteral("ftp://127.0.0.1/x"));
    r.c.btnGUISend2ComboBoxUrl->click();
    EXPECT_EQ(r.downloadOpens.size(), 1);
}
