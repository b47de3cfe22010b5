// Every request the program makes asks for Japanese, then English, whatever the desktop's
// locale: the panes' pages with their images, frames and scripts' requests, and the program's
// own fetches.
#include "mainwindow/TAMainForm.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include "net/WebFetch.h"
#include "support/MainWindow.h"
#include "support/NetPageControls.h"
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

TEST(AcceptLanguage, EveryRequestAsksForJapaneseThenEnglish)
{
    // The default locale is set to English (United States), so a language header taken from the
    // locale rather than fixed would fail the Japanese-first checks below.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::mutex mu;
    std::map<std::string, std::string> asked;  // path -> Accept-Language ("-" when none)
    TestHttpServer srv;
    // This runs on the server's threads before routing, for every request, and returns Unhandled
    // so the routes below still answer; the map keeps one entry per path with the last request's
    // header, and a missing header's "-" fails the "ja" check.
    srv.server().set_pre_routing_handler([&](const httplib::Request &req, httplib::Response &) {
        std::lock_guard<std::mutex> l(mu);
        asked[req.path] = req.has_header("Accept-Language") ? req.get_header_value("Accept-Language") : "-";
        return httplib::Server::HandlerResponse::Unhandled;
    });
    srv.server().Get("/page", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<html><body><img src='/img.png'><iframe src='/frame'></iframe>"
                        "<script>fetch('/xhr');</script></body></html>",
                        "text/html");
    });
    for (const char *p : {"/img.png", "/frame", "/xhr", "/fetch"})
        srv.server().Get(p, [](const httplib::Request &, httplib::Response &res) { res.set_content("x", "text/plain"); });
    srv.start();

    MainWindow w(false);
    TAMainForm &f = w.f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    NetPageControls(f).TargetBrowser->Navigate(QString::fromStdString(srv.url("/page")));
    EXPECT_FALSE(HttpGetText(srv.url("/fetch")).empty());
    // Waits up to 20000 ms for at least five recorded paths: /page, /img.png, /frame, /xhr and
    // /fetch.
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> l(mu);
        return asked.size() >= 5;
    }, 20000));
    std::lock_guard<std::mutex> l(mu);
    for (const auto &[path, lang] : asked) {
        EXPECT_EQ(lang.rfind("ja", 0), 0u) << path << ": " << lang;
        // For "ja,en;q=0.9", rfind gives 0, find("en") gives 3, and find("ja") gives 0, which is
        // less than 3; a missing "en" gives npos, which would still pass the check below, so this
        // check catches it.
        EXPECT_NE(lang.find("en"), std::string::npos) << path << ": " << lang;
        EXPECT_LT(lang.find("ja"), lang.find("en")) << path << ": " << lang;
    }
    f.close();
}
