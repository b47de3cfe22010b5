// A page with one attribute of many megabytes, served from 127.0.0.1: the run on it ends
// within a bound, and a stop pressed while the run works on the page is honoured at once.
#include "download/DownloadEngine.h"
#include "support/FixtureSite.h"
#include "support/Gzip.h"
#include "support/TestHttpServer.h"
#include "base/FileUtils.h"
#include "encoding/JCode.h"
#include "net/WebFetch.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The page is a few references around one attribute of Mb megabytes.
struct HugeAttributeSite {
    std::atomic<int> pageSent{0};
    std::string page;
    TestHttpServer srv;
    explicit HugeAttributeSite(std::size_t Mb)
    {
        page = "<html><head><link rel=\"stylesheet\" href=\"a.css\"></head><body><img src=\"a.png\" alt=\"" +
               std::string(Mb << 20, 'x') + "\"><a href=\"b.html\">b</a><img src=\"c.png\"></body></html>";
        srv.server().Get(R"(/.*)", [this](const httplib::Request &req, httplib::Response &res) {
            if (req.path == "/h/index.html") {
                res.set_content(page, "text/html");
                ++pageSent;
            } else if (req.path == "/h/a.css")
                res.set_content("body { background: url(bg.png) }", "text/css");
            else
                res.set_content(FixtureSite::png(), "image/png");
        });
        srv.start();
    }
    std::string url() const { return srv.url("/h/index.html"); }
};

bool waitFor(const std::function<bool()> &Done, std::chrono::milliseconds Bound)
{
    const auto end = Clock::now() + Bound;
    while (!Done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool exists(const std::string &path) { return QFile::exists(QString::fromStdString(path)); }

} // namespace

TEST(HugePage, APageBeyondThePageBoundFailsAtOnceWithItsReason)
{
    // A page over the bound by far, as a 64 MB attribute is over the default one.
    const HttpLimits old = GetHttpLimits();
    HttpLimits small = old;
    small.PageBytes = std::size_t(1) << 20;
    SetHttpLimits(small);
    HugeAttributeSite site(4);
    QTemporaryDir dir;
    DownloadEngine e;
    e.Opt.BaseWebDir = "h/";
    auto run = std::async(std::launch::async, [&] { return e.DownloadAll(site.url(), "index.html", dir.path().toStdString() + "/"); });
    const bool ended = run.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    SetHttpLimits(old);
    ASSERT_TRUE(ended);
    EXPECT_EQ(run.get(), -1);
    EXPECT_NE(e.InfoLabel.find(Utf8ToAnsi("大きすぎる")), std::string::npos) << e.InfoLabel;
    EXPECT_NE(e.InfoLabel.find(site.url()), std::string::npos) << e.InfoLabel;
    EXPECT_FALSE(exists(dir.path().toStdString() + "/index.html"));
    EXPECT_FALSE(exists(dir.path().toStdString() + "/ZZindex.html"));
}

TEST(HugePage, ARunOnAHugeAttributeWithinTheBoundEndsAndAStopInItsWorkIsHonoured)
{
    HugeAttributeSite site(24); // under the default page bound
    {
        QTemporaryDir dir;
        DownloadEngine e;
        e.Opt.BaseWebDir = "h/";
        auto run = std::async(std::launch::async, [&] { return e.DownloadAll(site.url(), "index.html", dir.path().toStdString() + "/"); });
        ASSERT_EQ(run.wait_for(std::chrono::seconds(120)), std::future_status::ready);
        EXPECT_EQ(run.get(), 0) << e.InfoLabel;
        EXPECT_TRUE(exists(dir.path().toStdString() + "/index.html"));
    }
    // Pressed once the page has been served (its work in step 1) and as step 4 works on it
    // again: the run ends at once and the page is not written.
    for (const char *at : {"page served", "4 - HTML download"}) {
        SCOPED_TRACE(at);
        QTemporaryDir dir;
        DownloadEngine e;
        e.Opt.BaseWebDir = "h/";
        std::atomic<bool> step4{false};
        e.SetSink([&](const ListChange &c) {
            if (c.List == "StatusbarProcessState" && c.Lines.at(0) == "4 - HTML download") step4 = true;
        });
        const int sentBefore = site.pageSent;
        auto run = std::async(std::launch::async, [&] { return e.DownloadAll(site.url(), "index.html", dir.path().toStdString() + "/"); });
        const bool reached = std::string(at) == "page served" ? waitFor([&] { return site.pageSent > sentBefore; }, std::chrono::seconds(60))
                                                                : waitFor([&] { return step4.load(); }, std::chrono::seconds(120));
        ASSERT_TRUE(reached);
        const auto t0 = Clock::now();
        // Generous for a loaded machine; one pass over the page takes a small part of it.
        EXPECT_TRUE(e.StopAndWait(5000));
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
        ASSERT_EQ(run.wait_for(std::chrono::seconds(120)), std::future_status::ready);
        EXPECT_EQ(run.get(), -1) << ms << " ms";
        EXPECT_FALSE(exists(dir.path().toStdString() + "/index.html"));
    }
}

TEST(HugePage, APageThatUnpacksBeyondItsBoundAndARedirectLoopFailWithTheirReasons)
{
    // 64 MB of page in well under a megabyte on the wire: the bound counts what it unpacks to,
    // and the fetch itself is cut there.
    const HttpLimits old = GetHttpLimits();
    HttpLimits small = old;
    small.PageBytes = std::size_t(1) << 20;
    SetHttpLimits(small);
    const std::string bomb = gzipped("<html><body>" + std::string(std::size_t(64) << 20, ' ') + "</body></html>");
    TestHttpServer srv;
    srv.server().Get(R"(/.*)", [&](const httplib::Request &req, httplib::Response &res) {
        if (req.path == "/g/index.html") {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(bomb, "text/html");
        } else {
            res.status = 302;
            res.set_header("Location", "/loop/again.html");
        }
    });
    srv.start();
    const struct {
        std::string url, reason;
    } cases[] = {{srv.url("/g/index.html"), Utf8ToAnsi("大きすぎる")}, {srv.url("/loop/index.html"), Utf8ToAnsi("ﾘﾀﾞｲﾚｸﾄ")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        QTemporaryDir dir;
        DownloadEngine e;
        PageLook look;
        EXPECT_EQ(DownloadWholePage(e, c.url, "index.html", dir.path().toStdString() + "/", false, look), -1);
        EXPECT_NE(e.InfoLabel.find(c.reason), std::string::npos) << e.InfoLabel;
        EXPECT_NE(e.InfoLabel.find(c.url), std::string::npos) << e.InfoLabel;
        EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        if (const auto r = e.Fetched(c.url); r && c.url == cases[0].url) {
            EXPECT_TRUE(r->TooLarge); // cut as it passed the bound, not unpacked whole first
            EXPECT_TRUE(r->Body.empty());
        }
    }
    SetHttpLimits(old);
    ASSERT_LT(bomb.size(), std::size_t(1) << 20);
}
