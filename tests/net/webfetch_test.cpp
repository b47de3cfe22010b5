#include "net/WebFetch.h"

#include "encoding/JCode.h"
#include "base/StrUtils.h"
#include "support/TestHttpServer.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::set<std::string> listDir(const fs::path &dir)
{
    std::set<std::string> out;
    for (const auto &e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// Bytes that a text-minded reader would cut: NULs throughout, well past 1024 bytes.
std::string binaryBody()
{
    std::string b;
    for (int i = 0; i < 5000; ++i) b += static_cast<char>(i % 7 == 0 ? 0 : i % 251);
    return b;
}

// "テスト\r\n" in UTF-16LE with a byte-order mark: every other byte is NUL.
const std::string kUtf16Body("\xFF\xFE\xC6\x30\xB9\x30\xC8\x30\r\0\n\0", 12);

const std::string kGif = std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00,", 14);
const std::string kJfif = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
const std::string kExif = std::string("\xFF\xD8\xFF\xE1\x00\x10" "Exif\x00\x00", 12);
const std::string kPng = std::string("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16);

// A port on which nothing listens.
int closedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// Holds a handler until the test lets it go (or a bound passes), so a server can stall
// without leaving a thread behind.
class Gate {
public:
    void waitOpen()
    {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait_for(lock, std::chrono::seconds(60), [this] { return open_; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_);
        open_ = true;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

class WebFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vk-webfetch-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        auto &s = server_.server();
        s.Get("/bin", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(binaryBody(), "application/octet-stream");
        });
        s.Get("/utf16", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(kUtf16Body, "text/plain; charset=utf-16");
        });
        s.Get("/redirect", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/bin"); });
        s.Get("/missing", [](const httplib::Request &, httplib::Response &res) {
            res.status = 404;
            res.set_content("<html>not found</html>", "text/html");
        });
        s.Get("/error", [](const httplib::Request &, httplib::Response &res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        s.Get("/lines", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("one\r\ntwo\nthree\rfour\r\n\r\n" + std::string(3000, 'L') + "\r\nlast", "text/plain");
        });
        s.Get("/empty", [](const httplib::Request &, httplib::Response &res) { res.set_content("", "text/plain"); });
        // Promises 1000 bytes, sends 400, then drops the connection.
        s.Get("/cut", [](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink &sink) {
                                         if (offset > 0) return false;
                                         sink.write(std::string(400, 'c').data(), 400);
                                         return true;
                                     });
        });
        // Sends a little, then says nothing until the gate opens.
        s.Get("/stall", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink &sink) {
                                         if (offset == 0) {
                                             sink.write("0123456789", 10);
                                             return true;
                                         }
                                         gate_.waitOpen();
                                         return false;
                                     });
        });
        // A byte now and then, never silent long enough to stall, until the client goes.
        s.Get("/drip", [](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(1000, "text/html", [](size_t, size_t, httplib::DataSink &sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return sink.write("x", 1);
            });
        });
        // Bytes made as they are sent, without end or with a length of a gigabyte announced: the
        // test never holds them, only the fetch could.
        s.Get("/endless", [](const httplib::Request &, httplib::Response &res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink &sink) {
                static const std::string chunk(64 << 10, 'e');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        s.Get("/gigabyte", [](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(size_t(1) << 30, "image/png", [](size_t, size_t, httplib::DataSink &sink) {
                static const std::string chunk(64 << 10, 'g');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        for (const auto &[path, body, type] : std::vector<std::tuple<std::string, std::string, std::string>>{
                 {"/gif", kGif, "image/gif"},
                 {"/jfif", kJfif, "image/jpeg"},
                 {"/exif", kExif, "image/jpeg"},
                 {"/png", kPng, "image/png"},
                 {"/page", "<!DOCTYPE html>\n<HTML><body>Sorry, GIF and JFIF are gone</body></HTML>", "text/html"},
                 {"/css", "body { background: url(GIF.gif) }", "text/css"},
             }) {
            s.Get(path, [body = body, type = type](const httplib::Request &, httplib::Response &res) {
                res.set_content(body, type);
            });
        }
        server_.start();
    }
    void TearDown() override
    {
        gate_.open();
        fs::remove_all(dir_);
    }
    std::string path(const std::string &rel) const { return (dir_ / rel).string(); }

    Gate gate_;
    TestHttpServer server_;
    fs::path dir_;
};

} // namespace

TEST(WebFetchUrls, IsHttpUrl)
{
    for (const char *yes : {"http://a", "https://a/b", "  https://x", "\t\r\nhttp://x \r\n"})
        EXPECT_TRUE(IsHttpUrl(yes)) << yes;
    for (const char *no : {"HTTP://a", "ftp://a", "", "   ", "http:/a", " x http://a", "file:///a"})
        EXPECT_FALSE(IsHttpUrl(no)) << no;
    // A box's text may hold the address after a label; the scheme's letter case still counts.
    for (const char *yes : {"http://a", " x https://a", "see http://a/b"})
        EXPECT_TRUE(HoldsHttpScheme(yes)) << yes;
    for (const char *no : {"HTTP://a", "ftp://a", "", "http:/a", "https:/a"})
        EXPECT_FALSE(HoldsHttpScheme(no)) << no;
}

TEST_F(WebFetch, HttpGetTextKeepsTheBodyWhole)
{
    EXPECT_EQ(HttpGetText(server_.url("/bin")), binaryBody());
    EXPECT_EQ(HttpGetText(server_.url("/utf16")), kUtf16Body);
    EXPECT_EQ(HttpGetText(server_.url("/redirect")), binaryBody());
    EXPECT_EQ(HttpGetText(server_.url("/empty")), "");
}

TEST_F(WebFetch, HttpFailuresGiveNothing)
{
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    for (const std::string &url : {server_.url("/missing"), server_.url("/error"), refused,
                                   std::string("file:///etc/hostname"), std::string("not a url")}) {
        EXPECT_EQ(HttpGetText(url), "") << url;
        EXPECT_FALSE(HttpGetToStrings(url)) << url;
        bool called = false;
        EXPECT_FALSE(HttpGetToMemo(url, [&](const std::string &) { called = true; })) << url;
        EXPECT_FALSE(called);
    }
}

TEST_F(WebFetch, LinesSplitAtLineEnds)
{
    const std::vector<std::string> expected{"one", "two", "three", "four", "", std::string(3000, 'L'), "last"};
    EXPECT_EQ(HttpGetToStrings(server_.url("/lines")), expected);
    std::vector<std::string> memo;
    EXPECT_TRUE(HttpGetToMemo(server_.url("/lines"), [&](const std::string &l) { memo.push_back(l); }));
    EXPECT_EQ(memo, expected);
    EXPECT_EQ(HttpGetToStrings(server_.url("/empty")), std::vector<std::string>{});
}

TEST_F(WebFetch, StalledServerTimesOut)
{
    const HttpTimeouts saved = GetHttpTimeouts();
    SetHttpTimeouts({2000, 500});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HttpGetText(server_.url("/stall")), "");
    EXPECT_FALSE(DownloadUrlToFile(server_.url("/stall"), path("stalled.bin")));
    // Bounded: each of the two calls gives up after about a second of silence.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(listDir(dir_).empty());
    SetHttpTimeouts(saved);
}

// A page that drips a byte now and then never stalls: every read of a text ends at the bound of
// a whole transfer all the same, and says why in Japanese.
TEST_F(WebFetch, ADrippingPageEndsAtTheWholeTransfersBound)
{
    const HttpTimeouts saved = GetHttpTimeouts();
    SetHttpTimeouts({2000, 1000, 1500});
    const std::string url = server_.url("/drip");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HttpGetText(url), "");
    EXPECT_FALSE(HttpGetToStrings(url));
    const HttpResponse r = HttpFetch(url);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(AnsiToUtf8(FetchFailureReason(r.Status, r.Error)), "時間切れになりました") << r.Error;
    // Each of the three ends at its 1.5 s; the whole page would take 100 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    SetHttpTimeouts(saved);
}

TEST_F(WebFetch, DownloadUrlToFile)
{
    EXPECT_TRUE(DownloadUrlToFile(server_.url("/bin"), path("a.bin")));
    EXPECT_EQ(readFile(dir_ / "a.bin"), binaryBody());

    // Failures leave no file, and an older file stays as it was.
    EXPECT_FALSE(DownloadUrlToFile(server_.url("/cut"), path("cut.bin")));
    EXPECT_FALSE(DownloadUrlToFile(server_.url("/missing"), path("missing.html")));
    EXPECT_FALSE(DownloadUrlToFile(server_.url("/cut"), path("a.bin")));
    EXPECT_FALSE(DownloadUrlToFile(server_.url("/missing"), path("a.bin")));
    EXPECT_EQ(readFile(dir_ / "a.bin"), binaryBody());
    EXPECT_EQ(listDir(dir_), std::set<std::string>{"a.bin"});

    EXPECT_FALSE(DownloadUrlToFile(path("same"), path("same")));
    EXPECT_FALSE(DownloadUrlToFile(server_.url("/bin"), path("no/such/folder/x.bin")));
    EXPECT_FALSE(DownloadUrlToFile(server_.url("/bin"), path("sub/../../escape.bin")));
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "escape.bin"));

    // A Shift_JIS name lands as UTF-8.
    const std::string sjis = "\x89\xE6\x91\x9C.bin"; // "画像.bin"
    EXPECT_TRUE(DownloadUrlToFile(server_.url("/bin"), dir_.string() + "/" + sjis));
    EXPECT_EQ(readFile(dir_ / SjisToUtf8(sjis)), binaryBody());
}

// Every use has its bound: an answer that announces more fails at once, one that sends more
// fails when it passes the bound, and nothing of it is kept (no body, no file, no leftover).
TEST_F(WebFetch, AnswersPastTheBoundOfTheirUseFailAndKeepNothing)
{
    const HttpLimits saved = GetHttpLimits();
    EXPECT_EQ(saved.PageBytes, std::size_t(32) << 20) << "a page is bounded far below an image";
    EXPECT_LT(saved.PageBytes, saved.FileBytes);
    for (const char *route : {"/endless", "/gigabyte"}) {
        SCOPED_TRACE(route);
        std::atomic<std::size_t> received{0};
        const HttpResponse r = HttpFetchUntil(server_.url(route), nullptr, HttpUse::Page, &received);
        EXPECT_FALSE(r.Ok);
        EXPECT_TRUE(r.TooLarge);
        EXPECT_TRUE(r.Body.empty());
        EXPECT_NE(r.Error.find("larger than"), std::string::npos) << r.Error;
        EXPECT_LE(received.load(), saved.PageBytes) << "never more held than the bound";
    }
    HttpLimits small = saved;
    small.FileBytes = std::size_t(2) << 20;
    small.DiskBytes = std::size_t(3) << 20;
    SetHttpLimits(small);
    {
        HttpSession session;
        const std::vector<HttpResponse> all = session.FetchAll({server_.url("/endless"), server_.url("/bin")}, nullptr);
        EXPECT_TRUE(all[0].TooLarge);
        EXPECT_TRUE(all[0].Body.empty());
        EXPECT_TRUE(all[1].Ok) << "the run's other files come";
    }
    EXPECT_FALSE(DownloadUrlToFile(server_.url("/endless"), path("endless.bin")));
    EXPECT_FALSE(DownloadUrlToFile(server_.url("/gigabyte"), path("big.png")));
    EXPECT_TRUE(listDir(dir_).empty()) << "nothing half-written";
    SetHttpLimits(saved);
    // A link standing at the name is replaced, never written through.
    const fs::path outside = dir_.string() + "-outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.bin") << "the user's";
    fs::create_symlink(outside / "keep.bin", dir_ / "a.bin");
    EXPECT_TRUE(DownloadUrlToFile(server_.url("/bin"), path("a.bin")));
    EXPECT_FALSE(fs::is_symlink(dir_ / "a.bin"));
    EXPECT_EQ(readFile(outside / "keep.bin"), "the user's");
    fs::remove_all(outside);
}

TEST_F(WebFetch, DownloadAndCheckFileNamesByContent)
{
    const struct {
        const char *path;
        bool result;
        const char *file; // what is left in the folder, empty for nothing
        std::string content;
    } cases[] = {
        {"/gif", true, "img.gif", kGif},
        {"/jfif", true, "img.jpg", kJfif},
        {"/exif", true, "img.jpg", kExif},
        {"/png", true, "img.png", kPng},
        {"/css", true, "img.tmp", "body { background: url(GIF.gif) }"},
        {"/page", false, "", ""},    // an HTML page that mentions GIF is no image
        {"/missing", false, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // An older file of the same name is replaced.
        if (*c.file) std::ofstream(dir_ / c.file) << "old";
        EXPECT_EQ(DownloadAndCheckFile(server_.url(c.path), path("img.tmp")), c.result);
        if (*c.file) {
            EXPECT_EQ(listDir(dir_), std::set<std::string>{c.file});
            EXPECT_EQ(readFile(dir_ / c.file), c.content);
        } else {
            EXPECT_TRUE(listDir(dir_).empty());
        }
        fs::remove_all(dir_);
        fs::create_directory(dir_);
    }
    EXPECT_FALSE(DownloadAndCheckFile("ftp://127.0.0.1/x", path("img.tmp")));
}

TEST(WebFetchBrowser, OpenUrlInBrowserPassesOneArgument)
{
    std::vector<std::vector<std::string>> calls;
    const BrowserLauncher previous = SetBrowserLauncher([&](const std::vector<std::string> &argv) {
        calls.push_back(argv);
        return true;
    });
    const std::string tricky = "http://x/a b\" --new-window 'c'; rm -rf ~ $(id)";
    EXPECT_TRUE(OpenUrlInBrowser(tricky));
    EXPECT_TRUE(OpenUrlInBrowser("/tmp/\x95\x5C.html")); // "表.html"
    EXPECT_FALSE(OpenUrlInBrowser("--help"));
    EXPECT_FALSE(OpenUrlInBrowser(""));
    SetBrowserLauncher(previous);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"xdg-open", tricky}));
    EXPECT_EQ(calls[1], (std::vector<std::string>{"xdg-open", "/tmp/\xE8\xA1\xA8.html"}));
}

TEST(WebFetchBrowser, DefaultLauncherRunsXdgOpenWithoutAShell)
{
    // A stand-in "xdg-open" first in PATH records the arguments it was given, one per line.
    char tmpl[] = "/tmp/vk-opener-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    const fs::path record = dir / "args.txt";
    {
        std::ofstream script(dir / "xdg-open");
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << record << ".part\n"
               << "mv " << record << ".part " << record << "\n";
    }
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);

    const std::string url = "http://x/a b;touch " + (dir / "pwned").string() + " $(id)";
    EXPECT_TRUE(OpenUrlInBrowser(url));
    ::setenv("PATH", oldPath.c_str(), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(readFile(record), url + "\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    fs::remove_all(dir);
}

// More GETs than the host's connections, over kept-alive connections: every answer comes back
// in the order asked, and the GETs that wait for a connection start as soon as one is free. A
// GET that waited instead for the server's keep-alive time-out (1 s) would make the 30 take half
// a minute; on loopback they take milliseconds, and a loaded machine under AddressSanitizer a few
// seconds, so the bound sits between the two.
TEST(WebFetchSession, GetsWaitingForAConnectionStartWhenOneIsFree)
{
    TestHttpServer srv;
    srv.server().Get(R"(/n/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content("body " + std::string(req.matches[1]), "text/plain");
    });
    srv.server().set_tcp_nodelay(true);
    srv.start();
    // Kept alive here, as real servers do; the time-out bounds the server's wait at the end.
    srv.server().set_keep_alive_max_count(1000);
    srv.server().set_keep_alive_timeout(1);
    std::vector<std::string> urls;
    for (int i = 0; i < 30; ++i) urls.push_back(srv.url("/n/" + std::to_string(i)));
    for (const int perHost : {1, 4}) {
        SCOPED_TRACE(perHost);
        HttpSession session(perHost);
        const auto start = std::chrono::steady_clock::now();
        const std::vector<HttpResponse> got = session.FetchAll(urls, nullptr);
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_EQ(got.size(), urls.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].Body, "body " + std::to_string(i));
        EXPECT_LT(took, std::chrono::seconds(10));
        EXPECT_LE(session.ConnectionsOpened(), perHost);
    }
}
