// The offline copy shown in a real pane beside the site it came from: the same text, the same
// sheets applied (their colours and the images they name, which set the boxes' sizes) and the
// same text written by the page's own scripts, page by page, whatever the page's encoding.
#include "download/DownloadEngine.h"
#include "download/PageNames.h"
#include "encoding/JCode.h"
#include "platform/BrowserWaits.h"
#include "platform/TWebbrowser.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

namespace {

// A PNG of the given size, so that a box holding the image has a size only the image gives it.
std::string png(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes.toStdString();
}

class Site {
public:
    explicit Site(std::map<std::string, std::pair<std::string, std::string>> files) : files_(std::move(files))
    {
        srv_.server().Get(R"(/.*)", [this](const httplib::Request &req, httplib::Response &res) {
            auto it = files_.find(req.path);
            if (it == files_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second.first, it->second.second.c_str());
        });
        srv_.start();
    }
    std::string url(const std::string &path) const { return srv_.url(path); }

private:
    std::map<std::string, std::pair<std::string, std::string>> files_;
    TestHttpServer srv_;
};

// What a reader sees of a page: its title, its text, and per element its box, colours and, for
// an image, whether it came.
const QString kSeen = QStringLiteral(R"JS(
(() => {
  const rows = [];
  for (const el of document.querySelectorAll('body *')) {
    const r = el.getBoundingClientRect(), cs = getComputedStyle(el);
    rows.push([el.tagName, el.id, Math.round(r.width), Math.round(r.height), cs.color, cs.backgroundColor,
               el.tagName === 'IMG' ? el.naturalWidth : ''].join(' '));
  }
  return document.readyState + '\n' + document.title + '\n' + document.body.innerText + '\n' + rows.join('\n');
})()
)JS");

QString seen(TWebbrowser &wb) { return wb.evalSync(kSeen, 5000).toString(); }

// The page once it has settled: loaded, and the same when asked twice.
QString settled(TWebbrowser &wb, const QString &url)
{
    wb.Navigate(url);
    EXPECT_TRUE(WaitWhileBrowserBusy(&wb, 20000)) << url.toStdString();
    QString last;
    waitUntil([&] {
        const QString now = seen(wb);
        const bool same = now == last && now.startsWith(QStringLiteral("complete"));
        last = now;
        return same;
    }, 20000);
    return last;
}

const std::string kUtf8Style = "<link rel=\"stylesheet\" href=\"s.css\">\n"
                               "<style>@import \"sub/k.css\";\n#e::before { content: url(\"x\\29 y.png\"); }</style>\n";

} // namespace

TEST(OfflineRender, EachCopyShowsWhatItsSiteShows)
{
    std::string padding = "<style>\n";
    for (int i = 0; i < 1500; ++i) padding += ".p" + std::to_string(i) + " { margin: 0; }\n";
    padding += "</style>\n";
    const std::string body = "<body><h1 id=\"h\">日本語の手引き</h1><p id=\"k\">© 2026 — Café ¥ 〜</p>"
                             "<div id=\"e\"></div><img id=\"i\" src=\"img/a.png\"><div id=\"out\"></div>"
                             "<script src=\"w.js\"></script></body></html>\n";
    Site site({{"/u/index.html",
                {"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>手引き</title>\n" + kUtf8Style + "</head>" +
                     body,
                 "text/html; charset=utf-8"}},
               // An XML declaration saying UTF-8 over a Shift_JIS page, its text far past the first 64 KB.
               {"/j/index.html",
                {Utf8ToAnsi("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html><head><meta http-equiv=\"Content-Type\" "
                            "content=\"text/html; charset=Shift_JIS\"><title>手引き</title>\n" +
                            kUtf8Style + padding + "</head>" +
                            "<body><h1 id=\"h\">日本語の手引き</h1><p id=\"k\">第二章 〜 索引</p><div id=\"e\"></div>"
                            "<img id=\"i\" src=\"img/a.png\"></body></html>\n"),
                 "text/html"}},
               // A page declared ISO-8859-1 whose bytes are UTF-8: read as the site's readers read it.
               {"/l/index.html",
                {"<html><head><meta charset=\"iso-8859-1\"><title>t</title></head><body><p id=\"k\">\xCE\x91" "A,"
                 "\xCE\x92" "B \xC2\xA9</p></body></html>\n",
                 "text/html"}},
               {"/u/s.css", {"h1 { color: rgb(10, 20, 30); }\n#k::after { content: \"→\"; }\n", "text/css"}},
               {"/j/s.css", {"h1 { color: rgb(10, 20, 30); }\n", "text/css"}},
               {"/u/sub/k.css", {"#k { color: rgb(200, 0, 0); background-color: rgb(0, 0, 90); }\n", "text/css"}},
               {"/j/sub/k.css", {"#k { color: rgb(200, 0, 0); }\n", "text/css"}},
               {"/u/x)y.png", {png(20, 30), "image/png"}},
               {"/j/x)y.png", {png(20, 30), "image/png"}},
               {"/u/img/a.png", {png(7, 9), "image/png"}},
               {"/j/img/a.png", {png(7, 9), "image/png"}},
               {"/u/w.js", {"document.getElementById('out').textContent = '目次 ⇒ 索引';\n", "application/javascript"}}});

    TWebbrowser wb;
    wb.resize(800, 600);
    wb.show();
    for (const char *page : {"/u/index.html", "/j/index.html", "/l/index.html"}) {
        SCOPED_TRACE(page);
        const std::string url = site.url(page);
        QTemporaryDir dir;
        DownloadEngine e;
        e.Opt.BaseWebDir = MainBaseDirNamesOf(url, "index.html").BaseWebDir.value_or("");
        ASSERT_EQ(e.DownloadAll(url, "index.html", dir.path().toStdString() + "/"), 0) << e.InfoLabel;

        const QString atSite = settled(wb, QString::fromStdString(url));
        ASSERT_TRUE(atSite.contains(QStringLiteral("complete")));
        const QString copyUrl = QUrl::fromLocalFile(dir.path() + QStringLiteral("/index.html")).toString();
        wb.Navigate(copyUrl);
        ASSERT_TRUE(WaitWhileBrowserBusy(&wb, 20000));
        QString atCopy;
        const bool same = waitUntil([&] { return (atCopy = seen(wb)) == atSite; }, 20000);
        EXPECT_TRUE(same) << "site:\n" << atSite.toStdString() << "\ncopy:\n" << atCopy.toStdString();
    }
}
