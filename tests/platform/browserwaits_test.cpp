// Waits, guarded navigation and link collection on real panes against a local server.
#include "platform/BrowserWaits.h"
#include "platform/QtSjis.h"
#include "platform/TWebbrowser.h"
#include "support/BusyPage.h"
#include "support/TestHttpServer.h"
#include "base/StringList.h"
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <iconv.h>
#include <condition_variable>
#include "support/WaitUntil.h"
#include <gtest/gtest.h>
#include <mutex>

namespace {
struct Server {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    TestHttpServer http, other;  // "other" is another origin for the cross-site frame

    Server()
    {
        auto html = [](const char *body) {
            return [body](const httplib::Request &, httplib::Response &res) { res.set_content(body, "text/html"); };
        };
        http.server().Get("/links", html("<html><body><a href='/a'>a</a> <a href='mailto:x@y.jp'>m</a>"
                                         "<a href='/a'>again</a></body></html>"));
        http.server().Get("/none", html("<html><body><p>no links</p></body></html>"));
        http.server().Get("/f1", html("<html><body><a href='/f1a'>1</a><a href='/f1b'>2</a></body></html>"));
        http.server().Get("/plain", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("just text", "text/plain");
        });
        other.server().Get("/x", html("<html><body><a href='/secret'>s</a></body></html>"));
        // Never ends on its own; the test lets it go at the end.
        http.server().Get("/slow", [this](const httplib::Request &, httplib::Response &res) {
            std::unique_lock<std::mutex> l(m);
            cv.wait_for(l, std::chrono::seconds(20), [this] { return release; });
            res.set_content("<html><body>late</body></html>", "text/html");
        });
        http.start();
        other.start();
        const std::string frameset = "<html><frameset cols='50%,50%'><frame src='/f1'><frame src='" +
                                     other.url("/x") + "'></frameset></html>";
        http.server().Get("/frames", [frameset](const httplib::Request &, httplib::Response &res) {
            res.set_content(frameset, "text/html");
        });
    }
    ~Server()
    {
        {
            std::lock_guard<std::mutex> l(m);
            release = true;
        }
        cv.notify_all();
    }
    QString url(const char *p) { return QString::fromStdString(http.url(p)); }
};

bool load(TWebbrowser &wb, const QString &url)
{
    wb.Navigate(url);
    return WaitWhileBrowserBusy(&wb, 15000);
}
} // namespace

TEST(BrowserWaits, IdleReturnsAtOnceSlowPageEndsAtTheBoundAndClosingEndsTheWait)
{
    Server s;
    TWebbrowser wb;
    EXPECT_TRUE(WaitWhileBrowserBusy(&wb, 100));
    EXPECT_TRUE(WaitWhileBrowserBusy(nullptr));

    wb.Navigate(s.url("/slow"));
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(WaitWhileBrowserBusy(&wb, 700));
    EXPECT_GE(t.elapsed(), 650);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(wb.Busy());

    // Closing the application ends a wait that has a long bound.
    QTimer::singleShot(200, [] { TWebbrowser::setTerminating(true); });
    t.restart();
    EXPECT_FALSE(WaitWhileBrowserBusy(&wb, 15000));
    EXPECT_LT(t.elapsed(), 3000);
    TWebbrowser::setTerminating(false);
    BrowserStopSafe(&wb);
    QSignalSpy done(&wb, &TWebbrowser::DocumentComplete);
    EXPECT_TRUE(done.count() > 0 || done.wait(5000));
    EXPECT_FALSE(wb.Busy());
}

TEST(BrowserWaits, GuardedMovesDoNothingOnEmptyOrNonHtmlPanes)
{
    Server s;
    TWebbrowser wb;
    BrowserGoBackSafe(&wb);
    BrowserGoForwardSafe(&wb);
    BrowserStopSafe(&wb);
    BrowserGoBackSafe(nullptr);
    EXPECT_FALSE(wb.hasView()) << "a never-used pane needs no engine for these";
    EXPECT_FALSE(BrowserHasHtmlDocument(&wb));

    ASSERT_TRUE(load(wb, s.url("/links")));
    EXPECT_TRUE(BrowserHasHtmlDocument(&wb));
    BrowserGoBackSafe(&wb);  // no history yet
    ASSERT_TRUE(answersSettled(&wb));
    EXPECT_EQ(wb.LocationURL(), s.url("/links"));

    ASSERT_TRUE(load(wb, s.url("/plain")));
    EXPECT_FALSE(BrowserHasHtmlDocument(&wb));
    BrowserGoBackSafe(&wb);  // not an HTML page: stays
    ASSERT_TRUE(answersSettled(&wb));
    EXPECT_EQ(wb.LocationURL(), s.url("/plain"));
    EXPECT_FALSE(wb.Busy());

    ASSERT_TRUE(load(wb, s.url("/none")));
    BrowserGoBackSafe(&wb);
    EXPECT_TRUE(waitUntil([&] { return wb.LocationURL() == s.url("/plain") && !wb.Busy(); }, 60000));
}

// A page busy longer than any bounded read (its own script at work) still moves back and forward
// at the click: the move comes when it answers. A move asked of a page another load replaced
// meanwhile is dropped.
TEST(BrowserWaits, GuardedMovesWaitForABusyPageWithoutHoldingTheClick)
{
    Server s;
    TWebbrowser wb;
    for (const char *p : {"/links", "/none"}) ASSERT_TRUE(load(wb, s.url(p)));
    keepPageBusy(&wb);
    BrowserGoBackSafe(&wb);
    EXPECT_EQ(wb.LocationURL(), s.url("/none")) << "the click went on at once";
    EXPECT_TRUE(waitUntil([&] { return wb.LocationURL() == s.url("/links") && !wb.Busy(); }, 60000));

    keepPageBusy(&wb);
    BrowserGoForwardSafe(&wb);
    EXPECT_TRUE(waitUntil([&] { return wb.LocationURL() == s.url("/none") && !wb.Busy(); }, 60000));

    keepPageBusy(&wb, 2000);
    BrowserGoBackSafe(&wb);
    ASSERT_TRUE(load(wb, s.url("/f1")));
    ASSERT_TRUE(answersSettled(&wb));
    EXPECT_EQ(wb.LocationURL(), s.url("/f1")) << "the back move of the page left went to the new page";
    EXPECT_FALSE(wb.Busy());
}

TEST(BrowserWaits, CollectDocumentLinksThroughFrames)
{
    Server s;
    TWebbrowser wb;
    StringList list;
    list.add("kept");
    CollectDocumentLinks(&wb, list);  // no document: untouched
    ASSERT_EQ(list.count(), 1);

    ASSERT_TRUE(load(wb, s.url("/none")));
    CollectDocumentLinks(&wb, list);
    EXPECT_EQ(list.count(), 0);

    ASSERT_TRUE(load(wb, s.url("/links")));
    CollectDocumentLinks(&wb, list);
    EXPECT_EQ(list.items(), (std::vector<std::string>{s.http.url("/a"), "mailto:x@y.jp", s.http.url("/a")}));

    // The second frame belongs to another site: only the first frame's links come back.
    ASSERT_TRUE(load(wb, s.url("/frames")));
    std::vector<std::string> links;
    EXPECT_TRUE(waitUntil([&] { return CollectDocumentLinks(&wb, links) && links.size() >= 2; }, 10000));
    EXPECT_EQ(links, (std::vector<std::string>{s.http.url("/f1a"), s.http.url("/f1b")}));
}

// A page that names no encoding, served without a charset: Japanese in UTF-8 (which the
// engine's detection never reports for a web page) and in Shift_JIS and EUC-JP (which it does)
// all read as written.
TEST(BrowserWaits, UndeclaredJapanesePagesReadAsWritten)
{
    const std::string text = "日本語の説明書です。漢字とかな、カタカナを含みます。設定ファイルの書き方を説明します。";
    const std::string page = "<html><head><title>t</title></head><body><p id=p>" + text + "</p></body></html>";
    auto encoded = [&](const char *code) {
        iconv_t cd = iconv_open(code, "UTF-8");
        std::string out(page.size() * 2, '\0');
        char *in = const_cast<char *>(page.data()), *o = out.data();
        std::size_t inLeft = page.size(), outLeft = out.size();
        const bool ok = iconv(cd, &in, &inLeft, &o, &outLeft) != std::size_t(-1);
        iconv_close(cd);
        out.resize(out.size() - outLeft);
        return ok ? out : std::string();
    };
    const char *codes[] = {"UTF-8", "SHIFT_JIS", "EUC-JP"};
    TestHttpServer http;
    for (const char *code : codes) {
        const std::string body = encoded(code);
        ASSERT_FALSE(body.empty()) << code;
        http.server().Get(std::string("/") + code, [body](const httplib::Request &, httplib::Response &res) {
            res.set_content(body, "text/html");
        });
    }
    http.start();
    for (const char *code : codes) {
        TWebbrowser wb;
        ASSERT_TRUE(load(wb, QString::fromStdString(http.url(std::string("/") + code))));
        EXPECT_EQ(wb.evalSync(QStringLiteral("document.getElementById('p').textContent")).toString().toStdString(), text)
            << code;
    }
}

// A pane that is not shown (a tab behind another, the download's page) is never laid out, and an
// <object> starts its load only once it is: PostgreSQL's manual, whose figures are SVG objects
// beside a style sheet, never finished loading there.
TEST(BrowserWaits, AHiddenPaneLoadsAPageWithAnEmbeddedDrawing)
{
    Server s;
    s.http.server().Get("/fig.svg", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"></svg>", "image/svg+xml");
    });
    // /drawing/<data>: a page whose object shows <data>; /framed/<data>: that page in a frame.
    s.http.server().Get(R"(/drawing/(.+))", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content("<html><head><link rel=\"stylesheet\" href=\"/s.css\"><link rel=\"next\" href=\"/n.html\"></head>"
                        "<body><p>a</p><div><object type=\"image/svg+xml\" data=\"/" + req.matches[1].str() +
                            "\" width=\"100%\"></object></div><p>b</p></body></html>",
                        "text/html");
    });
    s.http.server().Get(R"(/framed/(.+))", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content("<html><body><iframe src=\"/drawing/" + req.matches[1].str() + "\"></iframe></body></html>", "text/html");
    });
    for (const char *path : {"/drawing/fig.svg", "/drawing/missing.svg", "/framed/fig.svg", "/framed/missing.svg"}) {
        TWebbrowser wb;
        ASSERT_FALSE(wb.isVisible());
        EXPECT_TRUE(load(wb, s.url(path))) << path;
    }
}

// The engine's serialization drops the line break a pre's content begins with when it is read
// again: what the program reads of a document must read back as that document.
TEST(BrowserWaits, ADocumentsMarkupReadsBackAsTheSameDocument)
{
    Server s;
    s.http.server().Get("/pre", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<html><body><pre>\n\n/* listing */\nint a;</pre><pre>\nkept</pre><pre>none</pre>"
                        "<textarea>\n\nnote</textarea><listing>\n\nold</listing><pre title=\"&lt;pre&gt;\">\r\n\r\nx</pre>"
                        "<script>var s = '<pre>\\n';</script></body></html>",
                        "text/html");
    });
    TWebbrowser wb;
    ASSERT_TRUE(load(wb, s.url("/pre")));
    const QString contents = QStringLiteral(
        "Array.from(d.querySelectorAll('pre,textarea,listing,script')).map(function(e){return e.tagName+':'+JSON.stringify(e.textContent);}).join('|')");
    const QVariant outer = wb.evalSync(TWebbrowser::pageMarkupScript(), 15000);
    ASSERT_TRUE(outer.isValid());
    const QString markup = fromSjis(documentMarkupToSjis(outer.toString()));
    const QVariant want = wb.evalSync(QStringLiteral("var d=document;") + contents, 15000);
    const QVariant got = wb.evalSync(QStringLiteral("var d=new DOMParser().parseFromString(%1,'text/html');")
                                         .arg(QString::fromUtf8(QJsonDocument(QJsonArray{markup}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)) +
                                         contents,
                                     15000);
    ASSERT_TRUE(want.isValid() && got.isValid());
    EXPECT_TRUE(want.toString().contains(QStringLiteral("PRE:\"\\n/* listing"))) << want.toString().toStdString();
    EXPECT_EQ(got.toString().toStdString(), want.toString().toStdString());
}

// The markup query answers a document without a root element with an empty text, which a reader
// tells from a pane that did not answer (an invalid value).
TEST(BrowserWaits, TheMarkupQueryAnswersADocumentWithoutARoot)
{
    Server s;
    TWebbrowser wb;
    ASSERT_TRUE(load(wb, s.url("/none")));
    const QVariant whole = wb.evalSync(TWebbrowser::pageMarkupScript(), 15000);
    ASSERT_TRUE(whole.isValid());
    EXPECT_TRUE(whole.toString().startsWith(QStringLiteral("<html>"))) << whole.toString().toStdString();
    EXPECT_TRUE(whole.toString().contains(QStringLiteral("no links")));
    wb.evalSync(QStringLiteral("document.removeChild(document.documentElement); true"), 15000);
    const QVariant none = wb.evalSync(TWebbrowser::pageMarkupScript(), 15000);
    ASSERT_TRUE(none.isValid());
    EXPECT_EQ(none.toString(), QString());
}

// A move to an anchor of the page shown stays within its document: the engine tells of no load,
// and the pane ends it as a load, at the anchor's address, also when it is the anchor shown.
TEST(BrowserWaits, AMoveToAnAnchorOfThePageShownEndsAsALoad)
{
    Server s;
    TWebbrowser wb;
    ASSERT_TRUE(load(wb, s.url("/links")));
    for (const char *to : {"/links#a", "/links#b", "/links#b"}) {
        SCOPED_TRACE(to);
        QSignalSpy done(&wb, &TWebbrowser::DocumentComplete);
        wb.Navigate(s.url(to));
        EXPECT_TRUE(WaitWhileBrowserBusy(&wb, 15000));
        ASSERT_TRUE(done.count() > 0 || done.wait(15000));
        EXPECT_EQ(done.count(), 1);
        EXPECT_EQ(done.last().at(0).toString(), s.url(to));
        EXPECT_EQ(wb.LocationURL(), s.url(to));
    }
    // The same address without its anchor is a load of its own, which the engine ends.
    EXPECT_TRUE(load(wb, s.url("/links")));
    EXPECT_EQ(wb.LocationURL(), s.url("/links"));
}

// The markup read without a wait: asked for in the report of a finished load, it comes with that
// document; asked for just before another load begins, it is dropped rather than given as the
// new page's (answers come in the order asked, so a read of the new page settles the first).
TEST(BrowserWaits, TheMarkupReadWithoutAWaitGivesTheDocumentItWasAskedOf)
{
    Server s;
    TWebbrowser wb;
    std::vector<std::string> got;
    QObject::connect(&wb, &TWebbrowser::DownloadComplete, &wb, [&] {
        wb.readMarkupSjis([&](const std::string &html) { got.push_back(html); });
    });
    wb.Navigate(s.url("/none"));
    ASSERT_TRUE(waitUntil([&] { return !got.empty(); }, 60000));
    EXPECT_NE(got[0].find("no links"), std::string::npos) << got[0];

    got.clear();
    QObject::disconnect(&wb, &TWebbrowser::DownloadComplete, &wb, nullptr);
    std::vector<std::string> dropped;
    wb.readMarkupSjis([&](const std::string &html) { dropped.push_back(html); });
    ASSERT_TRUE(load(wb, s.url("/links")));
    wb.readMarkupSjis([&](const std::string &html) { got.push_back(html); });
    ASSERT_TRUE(waitUntil([&] { return !got.empty(); }, 60000));
    EXPECT_NE(got[0].find("again"), std::string::npos) << got[0];
    EXPECT_TRUE(dropped.empty()) << dropped[0];
}
