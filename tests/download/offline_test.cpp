// What a saved page needs to look like its site when opened from disk: each requisite saved
#include "encoding/SjisLiteral.h"
// under a name that keeps its type, every reference pointing at a file that exists, and the
// text's characters unchanged. Against a real server on 127.0.0.1.
#include "download/DownloadEngine.h"
#include "download/PageNames.h"
#include "html/CssScan.h"
#include "support/FixtureSite.h"
#include "support/corpus/HtmlCompare.h"
#include "support/TestHttpServer.h"
#include "base/FileUtils.h"
#include "encoding/JCode.h"
#include "support/TestFiles.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <set>
#include <mutex>
#include <vector>

namespace {

bool has(const std::string &s, const std::string &part) { return s.find(part) != std::string::npos; }

// A site of files (path -> body, type); every request is logged as its target.
class Site {
public:
    explicit Site(std::map<std::string, std::pair<std::string, std::string>> files) : files_(std::move(files))
    {
        srv_.server().Get(R"(/.*)", [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard<std::mutex> lock(m_);
            log_.push_back(req.target);
            auto it = files_.find(req.target);
            if (it == files_.end()) it = files_.find(req.path);
            if (it == files_.end()) {
                missed_.push_back(req.target);
                res.status = 404;
                res.set_content("<html><body>404</body></html>", "text/html");
                return;
            }
            res.set_content(it->second.first, it->second.second.c_str());
        });
        srv_.start();
    }
    std::string url(const std::string &path) const { return srv_.url(path); }
    int requests(const std::string &target) const
    {
        std::lock_guard<std::mutex> lock(m_);
        return static_cast<int>(std::count(log_.begin(), log_.end(), target));
    }

    // The requests the site had no file for.
    std::vector<std::string> missed() const
    {
        std::lock_guard<std::mutex> lock(m_);
        return missed_;
    }

private:
    mutable std::mutex m_;
    std::vector<std::string> log_, missed_;
    std::map<std::string, std::pair<std::string, std::string>> files_;
    TestHttpServer srv_;
};

struct SaveRun {
    QTemporaryDir dir;
    std::string root = dir.path().toStdString();
    DownloadEngine e;
    int go(const std::string &url)
    {
        e.Opt.BaseWebDir = MainBaseDirNamesOf(url, "index.html").BaseWebDir.value_or("");
        return e.DownloadAll(url, "index.html", root + "/");
    }
    const std::vector<std::string> &notObtained() { return e.Lines("ListBoxPageControlMainTopRightTab11WebNotFoundFile"); }
};

const std::string kSvg = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>\n";
const std::string kBareSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>\n";

} // namespace

TEST(Offline, SvgLogosAndVersionedSheetsAreSavedUnderTheirTypes)
{
    Site site({{"/m/index.html",
                {"<html><head><meta charset=\"utf-8\">\n"
                 "<link rel=\"stylesheet\" href=\"_static/theme.css?2022.1\">\n"
                 "<link rel=\"stylesheet\" href=\"x.css\"><link rel=\"stylesheet\" href=\"s.css?../x.css\">\n"
                 "</head><body><img src=\"logo.svg\"><img src=\"bare.svg\">\n"
                 "<p>\xC2\xA5" "100 \xE2\x80\xBE \xE2\x80\x94 \xE2\x88\x92 \xE2\x80\x96 \xC2\xA9</p></body></html>\n",
                 "text/html; charset=utf-8"}},
               {"/m/_static/theme.css", {"body { color: #123456; }\n.c::before { content: \"\xC2\xA5\"; }\n", "text/css"}},
               {"/m/x.css", {"/* x */\n", "text/css"}},
               {"/m/s.css", {"/* s */\n", "text/css"}},
               {"/m/logo.svg", {kSvg, "image/svg+xml"}},
               {"/m/bare.svg", {kBareSvg, ""}}});
    SaveRun r;
    ASSERT_EQ(r.go(site.url("/m/index.html")), 0) << r.e.InfoLabel;

    // SVG images are images, whether the server names their type or not.
    EXPECT_EQ(readFile(r.root + "/logo.svg"), kSvg);
    EXPECT_EQ(readFile(r.root + "/bare.svg"), kBareSvg);
    for (const std::string &n : r.notObtained()) EXPECT_FALSE(has(n, ".svg")) << n;

    // The versioned sheet keeps ".css" last, and the page names that file.
    const std::string page = readFile(r.root + "/index.html");
    EXPECT_TRUE(has(readFile(r.root + "/_static/theme_2022.1.css"), "#123456"));
    EXPECT_TRUE(has(page, "href=\"_static/theme_2022.1.css\"")) << page;
    // A query holding "../" names no other file: both sheets kept, each its own.
    EXPECT_EQ(readFile(r.root + "/x.css").substr(0, 7), "/* x */");
    EXPECT_TRUE(has(readFile(r.root + "/s_.._x.css.css"), "/* s */"));
    EXPECT_EQ(site.requests("/m/x.css"), 1);

    // Characters Shift_JIS lacks or would turn into others are references, in the page and
    // escapes in the sheet; the rest is Shift_JIS.
    EXPECT_TRUE(has(page, "&#165;100 &#8254; &#8212; &#8722; &#8214; &#169;")) << page;
    EXPECT_TRUE(has(readFile(r.root + "/_static/theme_2022.1.css"), "content: \"\\A5\"")) ;
}

TEST(Offline, CommentsAndDataUrisInSheetsAreNoReferences)
{
    const std::string css = "/* .old { background: url(gone.png); }\n   @import url(gone.css); */\n"
                            ".a { background: url(bg.png); }\n"
                            ".b { background: url(data:image/png;base64,iVBORw0KGgo=); }\n"
                            ".c { background: url(\"data:image/svg+xml;utf8,<svg xmlns='x'/>\"); }\n"
                            // a string continued over a CR LF line end, a quote of its own on the next line
                            ".e { content: 'it\\\r\n''s'; } /* url(gone3.png) */ .f { background: url(bg.png); }\r\n";
    Site site({{"/c/index.html",
                {"<html><head><link rel=\"stylesheet\" href=\"s.css\"><style>/* url(gone2.png) */ "
                 ".d { background: url(data:image/gif;base64,R0lGODlh) }</style></head>"
                 "<body><img src=\"data:image/png;base64,iVBORw0KGgo=\"><p>x</p></body></html>",
                 "text/html"}},
               {"/c/s.css", {css, "text/css"}},
               {"/c/bg.png", {FixtureSite::png(), "image/png"}}});
    SaveRun r;
    ASSERT_EQ(r.go(site.url("/c/index.html")), 0) << r.e.InfoLabel;
    EXPECT_EQ(readFile(r.root + "/bg.png"), FixtureSite::png());
    for (const char *gone : {"/c/gone.png", "/c/gone.css", "/c/gone2.png", "/c/gone3.png"})
        EXPECT_EQ(site.requests(gone), 0) << gone;
    for (const std::string &n : r.notObtained()) {
        EXPECT_FALSE(has(n, "gone")) << n;
        EXPECT_FALSE(has(n, "data:")) << n;
        EXPECT_FALSE(has(n, "base64")) << n;
    }
    // The data URIs stay as they were written.
    EXPECT_TRUE(has(readFile(r.root + "/s.css"), "url(data:image/png;base64,iVBORw0KGgo=)"));
    EXPECT_TRUE(has(readFile(r.root + "/index.html"), "src=\"data:image/png;base64,iVBORw0KGgo=\""));
}

TEST(Offline, ShiftJisNamesWhoseSecondByteIsABackslashKeepEveryCharacter)
{
    // 表 is 0x95 0x5C, ソ 0x83 0x5C: a server that keeps its files under their Shift_JIS
    // names is asked once more in the page's encoding, every byte of the name escaped.
    const std::string page = sj("<html><head><meta charset=\"Shift_JIS\"></head><body>"
                               "<img src=\"表紙 絵.png\"><img src=\"ソース.png\"><img src=\"無い表.png\"></body></html>");
    Site site({{"/j/index.html", {page, "text/html; charset=Shift_JIS"}},
               {"/j/%95%5C%8E%86%20%8AG.png", {FixtureSite::png() + "cover", "image/png"}},
               {"/j/%83%5C%81%5B%83X.png", {FixtureSite::png() + "source", "image/png"}}});
    SaveRun r;
    ASSERT_EQ(r.go(site.url("/j/index.html")), 0) << r.e.InfoLabel;
    EXPECT_EQ(site.requests("/j/%95%5C%8E%86%20%8AG.png"), 1);
    EXPECT_EQ(site.requests("/j/%83%5C%81%5B%83X.png"), 1);
    EXPECT_EQ(readFile(r.root + "/" + sj("表紙 絵.png")), FixtureSite::png() + "cover");
    EXPECT_EQ(readFile(r.root + "/" + sj("ソース.png")), FixtureSite::png() + "source");
    // A name that could not be written is listed whole ("紙 絵.png" was all that was left of it).
    SaveRun blocked;
    QDir().mkpath(QString::fromStdString(blocked.root) + QString::fromUtf8("/表紙 絵.png"));
    ASSERT_EQ(blocked.go(site.url("/j/index.html")), 0) << blocked.e.InfoLabel;
    const auto &nf = blocked.notObtained();
    EXPECT_NE(std::find(nf.begin(), nf.end(), sj("表紙 絵.png")), nf.end());
    for (const std::string &n : nf) EXPECT_NE(n, sj("紙 絵.png")) << n;
}

TEST(Offline, ARunKeepsItsConnectionsOpenAndAsksEachUrlOnce)
{
    // A page of 40 images and two sheets from a server that keeps connections alive: the run
    // opens at most a few connections, not one a request.
    std::mutex m;
    std::set<int> ports;
    std::map<std::string, int> asked;
    std::string page = "<html><head><link rel=\"stylesheet\" href=\"a.css\"><link rel=\"stylesheet\" href=\"b.css\"></head><body>";
    for (int i = 0; i < 40; ++i) page += "<img src=\"img/i" + std::to_string(i) + ".png\">";
    page += "</body></html>";
    TestHttpServer srv;
    srv.server().Get(R"(/.*)", [&](const httplib::Request &req, httplib::Response &res) {
        {
            std::lock_guard<std::mutex> lock(m);
            ports.insert(req.remote_port);
            ++asked[req.target];
        }
        if (req.path == "/k/index.html")
            res.set_content(page, "text/html");
        else if (req.path.size() > 4 && req.path.compare(req.path.size() - 4, 4, ".css") == 0)
            res.set_content("p { color: red; }\n", "text/css");
        else
            res.set_content(FixtureSite::png() + req.path, "image/png");
    });
    srv.start();
    srv.server().set_keep_alive_max_count(1000);
    SaveRun r;
    ASSERT_EQ(r.go(srv.url("/k/index.html")), 0) << r.e.InfoLabel;
    for (int i = 0; i < 40; ++i) {
        const std::string p = "/k/img/i" + std::to_string(i) + ".png";
        EXPECT_EQ(readFile(r.root + "/img/i" + std::to_string(i) + ".png"), FixtureSite::png() + p);
    }
    std::lock_guard<std::mutex> lock(m);
    for (const auto &[target, n] : asked) EXPECT_EQ(n, 1) << target;
    EXPECT_EQ(asked.size(), 43u);
    EXPECT_LE(ports.size(), 4u);
    EXPECT_EQ(r.e.ConnectionsOpened(), static_cast<long>(ports.size()));
}

TEST(Offline, TheUsersOwnFilesAreReplacedOnlyWhenTheUserSaysYes)
{
    Site site({{"/u/index.html", {"<html><body><img src=\"ok.png\"><img src=\"new.png\"></body></html>", "text/html"}},
               {"/u/ok.png", {FixtureSite::png() + "site ok", "image/png"}},
               {"/u/new.png", {FixtureSite::png() + "site new", "image/png"}}});
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        SaveRun r;
        auto put = [&](const char *name, const std::string &bytes) {
            QFile f(QString::fromStdString(r.root + "/" + name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        };
        put("index.html", "my page");
        put("ok.png", "my picture");
        ASSERT_EQ(r.go(site.url("/u/index.html")), 0) << r.e.InfoLabel;
        // Nothing of the user's is touched before the answer; the rest is written.
        std::vector<std::string> held = r.e.HeldUserFiles();
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, (std::vector<std::string>{r.root + "/index.html", r.root + "/ok.png"}));
        EXPECT_EQ(readFile(r.root + "/index.html"), "my page");
        EXPECT_EQ(readFile(r.root + "/ok.png"), "my picture");
        EXPECT_EQ(readFile(r.root + "/new.png"), FixtureSite::png() + "site new");

        EXPECT_EQ(r.e.ResolveHeldUserFiles(yes), yes ? 2 : 0);
        EXPECT_TRUE(r.e.HeldUserFiles().empty());
        EXPECT_EQ(readFile(r.root + "/ok.png"), yes ? FixtureSite::png() + "site ok" : "my picture");
        EXPECT_EQ(readFile(r.root + "/index.html") == "my page", !yes);
        if (!yes) {
            const auto &nf = r.notObtained();
            EXPECT_NE(std::find(nf.begin(), nf.end(), "ok.png"), nf.end());
        }
    }
}

// Into a folder kept between runs, a page of another URL that maps onto a file an earlier run
// saved ("index.html" of two folders of one site) is asked about as the user's own files are;
// the same page again replaces its own copy without a question.
TEST(Offline, AnEarlierPageInAKeptFolderIsReplacedOnlyWhenTheUserSaysYes)
{
    Site site({{"/a/index.html", {"<html><body>first</body></html>", "text/html"}},
               {"/b/index.html", {"<html><body>second</body></html>", "text/html"}}});
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        SaveRun r;
        r.e.Opt.DoNotEmptyFolder = true;
        ASSERT_EQ(r.go(site.url("/a/index.html")), 0) << r.e.InfoLabel;
        EXPECT_TRUE(r.e.HeldUserFiles().empty());
        ASSERT_NE(readFile(r.root + "/index.html").find("first"), std::string::npos);
        ASSERT_EQ(r.go(site.url("/a/index.html")), 0) << r.e.InfoLabel;
        EXPECT_TRUE(r.e.HeldUserFiles().empty()) << "the same page again";

        ASSERT_EQ(r.go(site.url("/b/index.html")), 0) << r.e.InfoLabel;
        // The page and the copy of it as served.
        std::vector<std::string> held = r.e.HeldUserFiles();
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, (std::vector<std::string>{r.root + "/ZZindex.html", r.root + "/index.html"}));
        EXPECT_NE(readFile(r.root + "/index.html").find("first"), std::string::npos) << "nothing replaced before the answer";
        EXPECT_EQ(r.e.ResolveHeldUserFiles(yes), yes ? 2 : 0);
        EXPECT_NE(readFile(r.root + "/index.html").find(yes ? "second" : "first"), std::string::npos);
    }
}

TEST(Offline, ResponsiveImagesAndInlineFramesPointAtWhatExists)
{
    // srcset candidates (also in <source>) are fetched and named by the files saved for them,
    // also where a <base href> is commented out; an inline frame's page is not a requisite and
    // its reference stays absolute until that page is saved.
    Site site({{"/r/doc/index.html",
                {"<html><head><!-- <base href=\"http://elsewhere.example/\"> --></head><body>\n"
                 "<img src=\"img/a.png\" srcset=\"img/a.png 1x, img/a@2x.png 2x\">\n"
                 "<picture><source srcset=\"img/p.webp 1x,img/p-2x.webp 2x\" type=\"image/webp\"><img src=\"img/p.png\"></picture>\n"
                 "<iframe src=\"frame.html\"></iframe></body></html>",
                 "text/html"}},
               {"/r/doc/img/a.png", {FixtureSite::png() + "a", "image/png"}},
               {"/r/doc/img/a@2x.png", {FixtureSite::png() + "a2", "image/png"}},
               {"/r/doc/img/p.webp", {"RIFF....WEBPp", "image/webp"}},
               {"/r/doc/img/p-2x.webp", {"RIFF....WEBPp2", "image/webp"}},
               {"/r/doc/img/p.png", {FixtureSite::png() + "p", "image/png"}},
               {"/r/doc/frame.html", {"<html><body>framed</body></html>", "text/html"}}});
    SaveRun r;
    ASSERT_EQ(r.go(site.url("/r/doc/index.html")), 0) << r.e.InfoLabel;
    const std::string page = readFile(r.root + "/index.html");
    for (const char *f : {"img/a.png", "img/a@2x.png", "img/p.webp", "img/p-2x.webp", "img/p.png"}) {
        EXPECT_NE(readFile(r.root + "/" + f), "<missing>") << f;
        EXPECT_EQ(site.requests(std::string("/r/doc/") + f), 1) << f;
    }
    EXPECT_TRUE(has(page, "srcset=\"img/a.png 1x, img/a@2x.png 2x\"")) << page;
    EXPECT_TRUE(has(page, "srcset=\"img/p.webp 1x,img/p-2x.webp 2x\"")) << page;
    // The framed page: not listed as missing, and the reference leads to the site.
    for (const std::string &n : r.notObtained()) EXPECT_FALSE(has(n, "frame")) << n;
    EXPECT_TRUE(has(page, "src=\"" + site.url("/r/doc/frame.html") + "\"")) << page;
}

TEST(Offline, AnObjectsDrawingIsSavedWithThePage)
{
    // PostgreSQL's manual shows its figures as <object data="x.svg">: the copy had a reference
    // to a file the run never fetched, and an empty frame where the figure was.
    Site site({{"/o/doc/fig.html",
                {"<html><head><title>f</title></head><body><p>a</p><div class=\"mediaobject\">"
                 "<object type=\"image/svg+xml\" data=\"genetic-algorithm.svg\" width=\"100%\"></object></div></body></html>",
                 "text/html"}},
               {"/o/doc/genetic-algorithm.svg", {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>", "image/svg+xml"}}});
    SaveRun r;
    ASSERT_EQ(r.go(site.url("/o/doc/fig.html")), 0) << r.e.InfoLabel;
    EXPECT_EQ(readFile(r.root + "/genetic-algorithm.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>");
    EXPECT_EQ(site.requests("/o/doc/genetic-algorithm.svg"), 1);
    EXPECT_TRUE(has(readFile(r.root + "/index.html"), "data=\"genetic-algorithm.svg\"")) << readFile(r.root + "/index.html");
    EXPECT_TRUE(r.notObtained().empty());
}

TEST(Offline, AConditionalCommentNamesTheFilesSavedForIt)
{
    // javadoc names a script for old browsers in a conditional comment; the run saves it, so the
    // copy's comment must name the saved file, not a path that leaves the folder. What the run
    // did not save, and a plain comment, stay as written.
    Site site({{"/j/api/pkg/C.html",
                {"<html><head><script src=\"../script.js\"></script>\n"
                 "<!--[if IE]>\n<script src=\"../ie/ie.js\"></script><link rel=\"stylesheet\" href=\"../ie/ie.css\">\n"
                 "<![endif]-->\n<!-- <script src=\"../old.js\"></script> -->\n<!--[if lt IE 9]><base target=\"_self\"><![endif]-->\n"
                 "</head><body>C</body></html>\n",
                 "text/html"}},
               {"/j/api/script.js", {"var a = 1;\n", "application/javascript"}},
               {"/j/api/ie/ie.js", {"var ie = 1;\n", "application/javascript"}}});
    SaveRun r;
    ASSERT_EQ(r.go(site.url("/j/api/pkg/C.html")), 0) << r.e.InfoLabel;
    const std::string page = readFile(r.root + "/index.html");
    EXPECT_TRUE(has(page, "<script src=\"j/api/script.js\">")) << page;
    // The sheet is no file of this run: its reference stays as written.
    EXPECT_TRUE(has(page, "<!--[if IE]>")) << page;
    EXPECT_TRUE(has(page, "<script src=\"j/api/ie/ie.js\"></script><link rel=\"stylesheet\" href=\"../ie/ie.css\">")) << page;
    EXPECT_TRUE(has(page, "<![endif]-->")) << page;
    EXPECT_TRUE(has(page, "<!-- <script src=\"../old.js\"></script> -->")) << page;
    // A base element stays: the copy's own mark for it would end the comment early.
    EXPECT_TRUE(has(page, "<!--[if lt IE 9]><base target=\"_self\"><![endif]-->")) << page;
    EXPECT_TRUE(has(readFile(r.root + "/j/api/ie/ie.js"), "var ie = 1;"));
}

TEST(Offline, ANoBreakSpaceEscapedTwiceIsOneNoBreakSpace)
{
    Site site({{"/n/p.html", {"<html><body><p>All&amp;nbsp;Classes, a&amp;nbspb, c&AMP;NBSP;d</p></body></html>\n", "text/html"}}});
    SaveRun r;
    ASSERT_EQ(r.go(site.url("/n/p.html")), 0) << r.e.InfoLabel;
    const std::string page = readFile(r.root + "/index.html");
    EXPECT_TRUE(has(page, "<p>All&nbsp;Classes, a&nbsp;b, c&nbsp;d</p>")) << page;
}

TEST(Offline, AFontNamedWithAndWithoutAnEmptyQueryIsAskedForOnce)
{
    // The usual @font-face for old browsers names one font twice, "x.eot" and "x.eot?#iefix".
    // The HTTP client does not always send an empty query's "?", so the two went out as the same
    // request; the run asks once, and each reference still leads to a file with the font's bytes.
    const std::string eot = "EOT-font-bytes";
    Site site({{"/f/p.html", {"<html><head><link rel=\"stylesheet\" href=\"s.css\"></head><body>f</body></html>\n", "text/html"}},
               {"/f/s.css",
                {"@font-face { font-family: X; src: url('fonts/x.eot');\n"
                 "  src: url('fonts/x.eot?#iefix') format('embedded-opentype'), url('fonts/none.eot?#iefix'); }\n",
                 "text/css"}},
               {"/f/fonts/x.eot", {eot, "application/vnd.ms-fontobject"}}});
    SaveRun r;
    ASSERT_EQ(r.go(site.url("/f/p.html")), 0) << r.e.InfoLabel;
    EXPECT_EQ(site.requests("/f/fonts/x.eot") + site.requests("/f/fonts/x.eot?"), 1);
    EXPECT_EQ(site.requests("/f/fonts/none.eot") + site.requests("/f/fonts/none.eot?"), 1);
    const std::string sheet = readFile(r.root + "/s.css");
    std::size_t at = 0;
    int refs = 0;
    while ((at = sheet.find("url('", at)) != std::string::npos) {
        at += 5;
        const std::string ref = sheet.substr(at, sheet.find('\'', at) - at);
        if (has(ref, "none")) continue;
        ++refs;
        EXPECT_EQ(readFile(r.root + "/" + ref.substr(0, ref.find('#'))), eot) << ref << "\n" << sheet;
    }
    EXPECT_EQ(refs, 2) << sheet;
}

TEST(Offline, ImagesWithPlusOrParenthesesInTheirNamesAreSavedButScriptMadeSourcesAreNot)
{
    // GIMP's manual names images "preview+split.png" and "alignHCLB+.png"; encyclopedias
    // "Mercury_(planet).jpg". The page's scripts build sources between quotes, which the scan of
    // its text also finds: those are no files to fetch.
    const std::string png = FixtureSite::png();
    Site site({{"/g/p.html",
                {"<html><body><img src=\"img/preview+split.png\"><img src=\"img/alignHCLB+.png\">"
                 "<img src=\"img/Mercury_(planet).jpg\"><img src=\"javascript:void(0)\">\n<script>\n"
                 "document.write('<img src=\"'+dir+'/'+f+'\">');\n"
                 "document.write('<img src=\"' + u + '\">');\n"
                 "document.write('<img src=\"'+icon(n)+'\">');\n"
                 "</script></body></html>\n",
                 "text/html"}},
               {"/g/img/preview+split.png", {png + "1", "image/png"}},
               {"/g/img/alignHCLB+.png", {png + "2", "image/png"}},
               {"/g/img/Mercury_(planet).jpg", {png + "3", "image/jpeg"}}});
    SaveRun r;
    ASSERT_EQ(r.go(site.url("/g/p.html")), 0) << r.e.InfoLabel;
    // The copy may escape the parentheses; from disk both spellings open the one file.
    const std::string page = QUrl::fromPercentEncoding(QByteArray::fromStdString(readFile(r.root + "/index.html"))).toStdString();
    const std::pair<const char *, const char *> kSaved[] = {
        {"img/preview+split.png", "1"}, {"img/alignHCLB+.png", "2"}, {"img/Mercury_(planet).jpg", "3"}};
    for (const auto &[name, mark] : kSaved) {
        EXPECT_TRUE(has(page, std::string("src=\"") + name + "\"")) << page;
        EXPECT_EQ(readFile(r.root + "/" + name), png + mark) << name;
    }
    for (const char *made : {"/g/+dir+/+f+", "/g/%20+%20u%20+%20", "/g/+icon(n)+"}) EXPECT_EQ(site.requests(made), 0) << made;
    for (const std::string &n : r.notObtained()) EXPECT_FALSE(has(n, "dir") || has(n, "icon") || has(n, " u ") || has(n, "void")) << n;
}

TEST(Offline, ALinkToThePageItselfStillNamesThePage)
{
    // Sphinx marks the current page in its breadcrumbs with an empty link; the copy's link must
    // lead to the copy, not to the site's top page.
    Site site({{"/m/doc/page.html",
                {"<html><body><ul><li><a href=\"\">This page</a></li><li><a href=\"#s\">Section</a></li>"
                 "<li><a href=\"other.html\">Next</a></li></ul><h2 id=\"s\">S</h2></body></html>\n",
                 "text/html"}}});
    SaveRun r;
    ASSERT_EQ(r.go(site.url("/m/doc/page.html")), 0) << r.e.InfoLabel;
    const std::string page = readFile(r.root + "/index.html");
    EXPECT_TRUE(has(page, "<a href=\"\">This page</a>")) << page;
    EXPECT_TRUE(has(page, "<a href=\"#s\">Section</a>")) << page;
    EXPECT_FALSE(has(page, "href=\"" + site.url("/") + "\"")) << page;
}

TEST(Offline, FilesASheetNamesKeepTheirBytesWhateverTheirType)
{
    // A font, an icon and an SVG named by url() in a sheet are no style sheets: their bytes
    // are saved as served (a text conversion turns LF into CR LF and garbles the rest), and no
    // converted side copy is written beside them.
    std::string font = std::string("wOF2\0\x01\x8a\n\r\n\x93\xfa\xff\x00 end", 18);
    for (int i = 0; i < 256; ++i) font += char(i);
    const std::string icon = std::string("\0\0\1\0\1\0\x10\x10\n\x80", 10);
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>\n";
    Site site({{"/m/index.html",
                {"<html><head><link rel=\"stylesheet\" href=\"s/site.css\"></head><body><p>x</p></body></html>\n",
                 "text/html"}},
               {"/m/s/site.css",
                {"@font-face { font-family: F; src: url(fonts/f.woff2) format(\"woff2\"); }\n"
                 ".i { background: url(icon.ico); }\n.c::after { content: url('caret.svg'); }\n",
                 "text/css"}},
               {"/m/s/fonts/f.woff2", {font, "font/woff2"}},
               {"/m/s/icon.ico", {icon, "image/x-icon"}},
               {"/m/s/caret.svg", {svg, "image/svg+xml"}}});
    SaveRun r;
    ASSERT_EQ(r.go(site.url("/m/index.html")), 0) << r.e.InfoLabel;
    EXPECT_EQ(readFile(r.root + "/s/fonts/f.woff2"), font);
    EXPECT_EQ(readFile(r.root + "/s/icon.ico"), icon);
    EXPECT_EQ(readFile(r.root + "/s/caret.svg"), svg);
    for (const char *side : {"/s/fonts/XXU2JISf.woff2", "/s/XXU2JISicon.ico", "/s/XXU2JIScaret.svg"})
        EXPECT_EQ(readFile(r.root + side), "<missing>") << side;
}

// What stands in every list of a run that names files the copy lacks.
std::vector<std::string> missingLines(DownloadEngine &e)
{
    std::vector<std::string> out;
    for (const char *l : {"ListBoxPageControlMainTopRightTab11WebNotFoundFile", "GImageExistList",
                          "ListBoxPageControlMainBodyTab09CantObtainedRightTab03CSSWebfile"})
        for (const std::string &x : e.Lines(l)) out.push_back(x);
    for (const std::string &x : e.Lines("ListBoxBodyImageDownloaded"))
        if (has(x, sj("▼")) || has(x, sj("■"))) out.push_back(x);
    return out;
}

TEST(Offline, LinksAndImagesInAProgramListingPointAtTheCopy)
{
    // Debian's manuals link functions and show icons inside <pre>; a textarea, a title and a
    // script hold text, whatever it looks like.
    const std::string listing = "<pre class=\"programlisting\">\r\n"
                                "int x = <a href=\"lib.html#f\">f</a>(1);  <img src=\"/doc/p/img/note.png\" alt=\"!\">\r\n"
                                "  <a\r\nhref=\"lib.html#g\">g</a>  &lt;b&gt;\r\n"
                                "</pre>";
    Site site({{"/doc/p/index.html",
                {"<html><head><title>a <a href=\"t.html\"> b</title></head><body>" + listing +
                     "<textarea><a href=\"t.html\"><img src=\"t.png\"></textarea>"
                     "<script>var s = '<img src=\"s.png\">';</script><noframes><img src=\"nf.png\"></noframes>"
                     "</body></html>\r\n",
                 "text/html"}},
               {"/doc/p/img/note.png", {FixtureSite::png() + "note", "image/png"}},
               {"/doc/p/s.png", {FixtureSite::png() + "script", "image/png"}},
               {"/doc/p/lib.html", {"<html><body>lib</body></html>", "text/html"}}});
    SaveRun r;
    ASSERT_EQ(r.go(site.url("/doc/p/index.html")), 0) << r.e.InfoLabel;
    const std::string page = readFile(r.root + "/index.html");
    // The image inside the listing is saved, and the listing's tag names the saved file.
    EXPECT_EQ(readFile(r.root + "/img/note.png"), FixtureSite::png() + "note");
    EXPECT_TRUE(has(page, "<img src=\"img/note.png\" alt=\"!\">")) << page;
    // A link to a page the run did not save leads to the site, not to a file that is not there.
    EXPECT_TRUE(has(page, "<a href=\"" + site.url("/doc/p/lib.html#f") + "\">f</a>(1);")) << page;
    EXPECT_TRUE(has(page, "<a\r\nhref=\"" + site.url("/doc/p/lib.html#g") + "\">g</a>  &lt;b&gt;\r\n</pre>")) << page;
    // Text elements stay as written and fetch nothing.
    EXPECT_TRUE(has(page, "<textarea><a href=\"t.html\"><img src=\"t.png\"></textarea>")) << page;
    EXPECT_TRUE(has(page, "<title>a <a href=\"t.html\"> b</title>")) << page;
    EXPECT_TRUE(has(page, "var s = '<img src=\"s.png\">';")) << page;
    EXPECT_TRUE(missingLines(r.e).empty()) << missingLines(r.e).front();
}

TEST(Offline, AQuotedUrlIsReadAsOneValueEverywhere)
{
    // The quotes that enclose a url() value go; a quote or a parenthesis inside it is part of
    // the name, for the list, the fetch and the copy alike.
    Site site({{"/q/index.html",
                {"<html><head><link rel=\"stylesheet\" href=\"css/s.css\"></head>"
                 "<body><div style=\"background: url('img/it&#39;s.png')\">x</div></body></html>",
                 "text/html"}},
               {"/q/css/s.css",
                {".a { background: url(\"../img/l'ete.png\"); }\n.b { background-image: url('../img/a \"b\".png'); }\n",
                 "text/css"}},
               {"/q/img/l'ete.png", {FixtureSite::png() + "1", "image/png"}},
               {"/q/img/a \"b\".png", {FixtureSite::png() + "2", "image/png"}},
               {"/q/img/it's.png", {FixtureSite::png() + "3", "image/png"}}});
    SaveRun r;
    ASSERT_EQ(r.go(site.url("/q/index.html")), 0) << r.e.InfoLabel;
    EXPECT_EQ(readFile(r.root + "/img/l'ete.png"), FixtureSite::png() + "1");
    EXPECT_EQ(readFile(r.root + "/img/a \"b\".png"), FixtureSite::png() + "2");
    EXPECT_EQ(readFile(r.root + "/img/it's.png"), FixtureSite::png() + "3");
    EXPECT_TRUE(site.missed().empty()) << site.missed().front();
    EXPECT_TRUE(missingLines(r.e).empty()) << missingLines(r.e).front();
    for (const std::string &l : r.e.Lines("ListBoxDownloadMainBodyObtainImageFile")) EXPECT_FALSE(has(l, "lete")) << l;
}

TEST(Offline, OnlyWhatTheCopyLacksIsListedOnceByItsName)
{
    // A Sphinx manual: its theme's sheet in _static/css names the fonts in _static/fonts with a
    // version query, and its own script runs at load; data: URIs name no file; two images the
    // site lacks, one of them with a Japanese name, written both escaped and as it stands.
    const std::string woff = std::string("wOFF\0\1", 6);
    std::string css = "@font-face { font-family: FA; src: url(../fonts/fa.eot?v=4.7.0);\n"
                      "  src: url(../fonts/fa.eot?#iefix&v=4.7.0) format('embedded-opentype'),\n"
                      "       url(../fonts/fa.woff2?v=4.7.0) format('woff2'), url(../fonts/fa.woff?v=4.7.0) format('woff'),\n"
                      "       url(../fonts/fa.ttf?v=4.7.0) format('truetype'); }\n"
                      ".d { background: url(data:image/png;base64,iVBORw0KGgo=) no-repeat; }\n"
                      ".m { background: url(../img/gone.png); }\n";
    Site site({{"/site/manual/index.html",
                {"<html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"_static/css/theme.css\">"
                 "<script src=\"_static/js/theme.js\"></script></head>"
                 "<body><div style=\"background:url(data:image/gif;base64,R0lGODlh)\">d</div>"
                 "<img src=\"data:image/png;base64,iVBORw0KGgo=\">"
                 "<img src=\"\xE7\x94\xBB\xE5\x83\x8F/\xE5\x86\x99\xE7\x9C\x9F.png\">"
                 "<img src=\"%E7%94%BB%E5%83%8F/%E5%86%99%E7%9C%9F.png\"></body></html>",
                 "text/html; charset=utf-8"}},
               {"/site/manual/_static/css/theme.css", {css, "text/css"}},
               {"/site/manual/_static/js/theme.js",
                {"var extraSheets = [ \"css/badge_only.css\" ];\n"
                 "jQuery(function () { $('.wy-nav').wrap(\"<div class='x'></div>\"); });\n", "application/javascript"}},
               {"/site/manual/_static/fonts/fa.eot", {woff + "eot", "application/vnd.ms-fontobject"}},
               {"/site/manual/_static/fonts/fa.woff2", {woff + "woff2", "font/woff2"}},
               {"/site/manual/_static/fonts/fa.woff", {woff + "woff", "font/woff"}},
               {"/site/manual/_static/fonts/fa.ttf", {woff + "ttf", "font/ttf"}}});
    SaveRun r;
    ASSERT_EQ(r.go(site.url("/site/manual/index.html")), 0) << r.e.InfoLabel;
    // Every font the sheet names is saved, and the copy of the sheet names the saved file.
    const std::string sheet = readFile(r.root + "/_static/css/theme.css");
    int fonts = 0;
    for (std::size_t at = 0; (at = sheet.find("url(", at)) != std::string::npos; ++fonts) {
        at += 4;
        const std::string ref = sheet.substr(at, sheet.find(')', at) - at);
        if (has(ref, "data:") || has(ref, "gone")) {
            --fonts;
            continue;
        }
        const std::string file = readFile(r.root + "/_static/css/" + ref.substr(0, ref.find_first_of("?#")));
        EXPECT_EQ(file.substr(0, 6), woff) << ref << "\n" << sheet;
    }
    EXPECT_EQ(fonts, 5) << sheet;
    // Each reference asked for where its sheet puts it, and nothing else.
    std::vector<std::string> missed = site.missed();
    std::sort(missed.begin(), missed.end());
    missed.erase(std::unique(missed.begin(), missed.end()), missed.end());
    EXPECT_EQ(missed, (std::vector<std::string>{"/site/manual/%E7%94%BB%E5%83%8F/%E5%86%99%E7%9C%9F.png",
                                                "/site/manual/_static/img/gone.png"}))
        << ::testing::PrintToString(site.missed());
    // The list of files not obtained: each missing file once, by its name as the user knows it.
    std::vector<std::string> nf = r.notObtained();
    std::sort(nf.begin(), nf.end());
    std::vector<std::string> want = {"gone.png", sj("写真.png")};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(nf, want) << ::testing::PrintToString(nf);
    for (const std::string &l : missingLines(r.e)) {
        EXPECT_FALSE(has(l, "base64") || has(l, "data:")) << l;
        EXPECT_FALSE(has(l, "fa.")) << l;
    }
}

TEST(Offline, APageTheUserKeptIsNotNamedAsTheCopy)
{
    Site site({{"/u/index.html", {"<html><body><p>site</p></body></html>", "text/html"}}});
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        SaveRun r;
        QFile f(QString::fromStdString(r.root + "/index.html"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("my page");
        f.close();
        ASSERT_EQ(r.go(site.url("/u/index.html")), 0) << r.e.InfoLabel;
        r.e.ResolveHeldUserFiles(yes);
        // The page file the run names (for the label and the browser button) is the copy, or none.
        EXPECT_EQ(r.e.GlobalFile, yes ? r.root + "/index.html" : "");
        EXPECT_EQ(r.e.KeptPageFile, yes ? "" : r.root + "/index.html");
        const std::string label = SavedPageLabel(site.url("/u/index.html"), r.e.GlobalFile, r.e.KeptPageFile);
        EXPECT_EQ(has(label, sj("書きませんでした")), !yes) << label;
        EXPECT_TRUE(has(label, r.root + "/index.html")) << label;
    }
}

TEST(Offline, CssEscapesInUrlsAreReadAsCssReadsThem)
{
    // A UTF-8 sheet's "é" goes to Shift_JIS as the escape "\E9": it names the character, as do an
    // author's own escapes; none of them is a folder.
    Site site({{"/e/index.html",
                {"<html><head><link rel=\"stylesheet\" href=\"css/s.css\">"
                 "<style>.s { background: url(img/\\74 ab.png); }</style></head><body>x</body></html>",
                 "text/html"}},
               {"/e/css/s.css",
                {"@charset \"utf-8\";\n.a { background: url(\"../img/l'\xC3\xA9t\xC3\xA9.png\"); }\n"
                 ".b { background: url(\"../img/sp\\ ace.png\"); }\n.c { background: url(../img/\\61 b.png); }\n",
                 "text/css; charset=utf-8"}},
               {"/e/img/l'\xC3\xA9t\xC3\xA9.png", {FixtureSite::png() + "1", "image/png"}},
               {"/e/img/sp ace.png", {FixtureSite::png() + "2", "image/png"}},
               {"/e/img/ab.png", {FixtureSite::png() + "3", "image/png"}},
               {"/e/img/tab.png", {FixtureSite::png() + "4", "image/png"}}});
    SaveRun r;
    ASSERT_EQ(r.go(site.url("/e/index.html")), 0) << r.e.InfoLabel;
    EXPECT_TRUE(site.missed().empty()) << site.missed().front();
    EXPECT_TRUE(missingLines(r.e).empty()) << missingLines(r.e).front();
    // Each reference of the copy's sheet, read as the copy reads it, names the file saved for it.
    const std::string sheet = readFile(r.root + "/css/s.css");
    std::set<std::string> named;
    for (const CssRef &ref : ScanCssRefs(sheet)) {
        const std::string url = CssRefUrl(sheet, ref);
        const std::string path = QUrl::fromPercentEncoding(QByteArray::fromStdString(url)).toStdString();
        const QString file = QDir(QString::fromStdString(r.root + "/css")).filePath(QString::fromStdString(path));
        EXPECT_TRUE(QFile::exists(file)) << url << "\n" << sheet;
        QFile f(file);
        named.insert(f.open(QIODevice::ReadOnly) ? f.readAll().toStdString().substr(FixtureSite::png().size()) : "");
    }
    EXPECT_EQ(named, (std::set<std::string>{"1", "2", "3"})) << sheet;
    // The page's own sheet names the saved file as it stands.
    EXPECT_EQ(readFile(r.root + "/img/tab.png"), FixtureSite::png() + "4");
    EXPECT_TRUE(has(readFile(r.root + "/index.html"), "url(img/\\74 ab.png)")) << readFile(r.root + "/index.html");
    for (const QString &f : QDir(QString::fromStdString(r.root)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        EXPECT_TRUE(f == QStringLiteral("css") || f == QStringLiteral("img") || f.endsWith(QStringLiteral(".html")) ||
                    f.startsWith(QLatin1Char('_')) || f.endsWith(QStringLiteral(".txt")))
            << f.toStdString();
}

TEST(Offline, ASheetWithNothingToRewriteIsWrittenBackByteForByte)
{
    // References that name the saved files as they stand, and ones the site lacks: the copy's
    // sheets are the site's, byte for byte, whatever their escapes and raw line ends.
    const std::string css = "a{b:url('x\rq.png')}\r\n.c{d:url(\\61 b.png)} .e{f:url(\"sp\\ ace.png\")}\n"
                            ".g{h:url( 'gone\\\n.png' )} .i{j:url(ok.png)}";
    const std::string subCss = ".k{l:url(\"../ok.png\")} .m{n:url(\"\\2e\\2e/ok.png\")}";
    Site site({{"/w/index.html",
                {"<html><head><link rel=\"stylesheet\" href=\"s.css\"><link rel=\"stylesheet\" href=\"sub/t.css\">"
                 "</head><body>x</body></html>",
                 "text/html"}},
               {"/w/s.css", {css, "text/css"}},
               {"/w/sub/t.css", {subCss, "text/css"}},
               {"/w/xq.png", {FixtureSite::png() + "1", "image/png"}},
               {"/w/ab.png", {FixtureSite::png() + "2", "image/png"}},
               {"/w/sp ace.png", {FixtureSite::png() + "3", "image/png"}},
               {"/w/ok.png", {FixtureSite::png() + "4", "image/png"}}});
    SaveRun r;
    ASSERT_EQ(r.go(site.url("/w/index.html")), 0) << r.e.InfoLabel;
    EXPECT_EQ(readFile(r.root + "/xq.png"), FixtureSite::png() + "1");
    EXPECT_EQ(readFile(r.root + "/ab.png"), FixtureSite::png() + "2");
    EXPECT_EQ(readFile(r.root + "/sp ace.png"), FixtureSite::png() + "3");
    EXPECT_EQ(readFile(r.root + "/s.css"), css);
    EXPECT_EQ(readFile(r.root + "/sub/t.css"), subCss);
}

TEST(Offline, TheNotObtainedListNamesWhatIsMissingAndNothingElse)
{
    // Fonts named with a fragment that the site lacks are missing like any other file; a
    // script's template text, a mail address and a fragment name no file to fetch.
    Site site({{"/n/index.html",
                {"<html><head><link rel=\"stylesheet\" href=\"css/f.css\"><link rev=\"made\" href=\"mailto:me@example.jp\">"
                 "<link rel=\"author\" href=\"mailto:you@example.jp\">"
                 "<script>var t = `<img src=\"${ytId}_version=3\">`; var u = '<img src=\"${base}/p.png\">';</script>"
                 "</head><body><img src=\"here.png\"><img src=\"gone.png#x\"></body></html>",
                 "text/html"}},
               {"/n/css/f.css",
                {"@font-face { font-family: F; src: url(../font/f.eot?#iefix) format('embedded-opentype'),\n"
                 "  url(../font/f.svg#fontawesome) format('svg'), url(\"../font/g.svg#g\") format('svg'),\n"
                 "  url(../font/f.woff) format('woff'); }\n",
                 "text/css"}},
               {"/n/font/f.woff", {std::string("wOFF\0\1", 6), "font/woff"}},
               {"/n/here.png", {FixtureSite::png(), "image/png"}}});
    SaveRun r;
    ASSERT_EQ(r.go(site.url("/n/index.html")), 0) << r.e.InfoLabel;
    std::vector<std::string> nf = r.notObtained();
    std::sort(nf.begin(), nf.end());
    EXPECT_EQ(nf, (std::vector<std::string>{"f.eot", "f.svg", "g.svg", "gone.png"})) << ::testing::PrintToString(nf);
    std::vector<std::string> missed = site.missed();
    std::sort(missed.begin(), missed.end());
    EXPECT_EQ(missed, (std::vector<std::string>{"/n/font/f.eot", "/n/font/f.svg", "/n/font/g.svg", "/n/gone.png"}))
        << ::testing::PrintToString(site.missed());
    for (const std::string &l : missingLines(r.e)) {
        EXPECT_FALSE(has(l, "mailto") || has(l, "example.jp") || has(l, "${") || has(l, "version")) << l;
    }
}

// Each page of a site of several encodings, saved alone, reads as the site shows it: the copy
// and the served page compared as documents (each read in the encoding it is shown in), and
// the copy's declaration names the bytes it holds.
TEST(Offline, EachPageReadsAsTheSiteShowsItWhateverItsEncodingAndItsDeclarationsSay)
{
    const std::string style = "<style>\n" + [] {
        std::string css;
        while (css.size() < 110000) css += ".c" + std::to_string(css.size()) + " { margin: 0 1px; color: #234; }\n";
        return css;
    }() + "</style>\n";
    const std::string sjisText = sj("<p>日本語の手引き ①</p>\n<p>表示と保存</p>\n");
    const struct Page {
        const char *path, *type;
        std::string body;
        const char *shownIn; // the encoding the site's page reads in
    } pages[] = {
        // An XML declaration of UTF-8 over a Shift_JIS page whose first 64 KB are ASCII style.
        {"/enc/xmldecl.html", "text/html",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html><head>\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\n" +
             style + sj("<title>日本語の手引き</title>\n</head><body>\n") + sjisText + "</body></html>\n",
         "Shift_JIS"},
        // A meta of UTF-8 over the same Shift_JIS bytes: read by its bytes, as the editor reads it.
        {"/enc/metautf8.html", "text/html",
         "<html><head><meta charset=\"utf-8\">\n" + style + sj("<title>日本語の手引き</title></head><body>\n") + sjisText +
             "</body></html>\n",
         "Shift_JIS"},
        // ISO-8859-1 declared over UTF-8 bytes: the site shows them as Western characters.
        {"/enc/latinmeta.html", "text/html",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">"
         "<title>Greek</title></head>\n<body><p>\xCE\x91" "A,\xCE\x92" "B \xC2\xA9</p></body></html>\n",
         "windows-1252"},
        // A true Latin-1 page.
        {"/enc/latin.html", "text/html",
         "<html><head><meta charset=\"iso-8859-1\"><title>Caf\xE9</title></head>\n"
         "<body><p>Caf\xE9 \xA9 2026 \xBD \xE0 la carte</p></body></html>\n",
         "windows-1252"},
        // The same served as Latin-1 too.
        {"/enc/latinserved.html", "text/html; charset=ISO-8859-1",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"><title>t</title></head>\n"
         "<body><p>Caf\xE9 \xA9 2026 \xBD \xE0 la carte</p></body></html>\n",
         "windows-1252"},
        // The server's UTF-8 over a meta of ISO-8859-1: the site reads UTF-8, the copy is Shift_JIS.
        {"/enc/served.html", "text/html; charset=utf-8",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"><title>t</title></head>\n"
         "<body><p>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xC2\xA9 2026 \xE2\x80\x94 Caf\xC3\xA9</p></body></html>\n",
         "UTF-8"},
    };
    std::map<std::string, std::pair<std::string, std::string>> files;
    for (const Page &p : pages) files[p.path] = {p.body, p.type};
    Site site(files);
    std::map<std::string, std::string> copies;
    for (const Page &p : pages) {
        SCOPED_TRACE(p.path);
        SaveRun r;
        ASSERT_EQ(r.go(site.url(p.path)), 0) << r.e.InfoLabel;
        const std::string copy = readFile(r.root + "/index.html");
        ASSERT_FALSE(copy.empty());
        copies[p.path] = copy;
        // The copy read by its own declaration (Shift_JIS when it has none that is read).
        const std::string copyCharset = corpus::DeclaredCharset(copy).empty() ? "Shift_JIS" : corpus::DeclaredCharset(copy);
        corpus::CompareOptions opt;
        opt.savedFromMark = true;
        EXPECT_EQ(corpus::FirstDifference(corpus::DecodeToUtf8(p.body, p.shownIn), corpus::DecodeToUtf8(copy, copyCharset), opt),
                  "")
            << "copy read as " << copyCharset;
        EXPECT_FALSE(has(copy, "&#65533;"));
    }
    // The Western pages keep their bytes and their declaration.
    const std::string &latin = copies["/enc/latin.html"];
    EXPECT_TRUE(has(latin, "<meta charset=\"iso-8859-1\"><title>Caf\xE9</title>")) << latin;
    EXPECT_TRUE(has(latin, "<p>Caf\xE9 \xA9 2026 \xBD \xE0 la carte</p>")) << latin;
    const std::string &served = copies["/enc/latinserved.html"];
    EXPECT_TRUE(has(served, "charset=iso-8859-1\"><title>t</title></head>\r\n<body><p>Caf\xE9 \xA9 2026 \xBD \xE0 la carte</p>"))
        << served;
}

namespace {

// Each url() and @import of the page's own style elements, read as CSS reads it and resolved
// from the copy's folder, that names no file there.
std::vector<std::string> styleRefsWithoutAFile(const std::string &root, const std::string &page)
{
    std::vector<std::string> out;
    const std::string low = QString::fromStdString(page).toLower().toStdString();
    for (std::size_t p = low.find("<style"); p != std::string::npos; p = low.find("<style", p + 1)) {
        const std::size_t b = page.find('>', p) + 1, e = low.find("</style", b);
        const std::string css = page.substr(b, e - b);
        for (const CssRef &ref : ScanCssRefs(css)) {
            const std::string url = CssRefUrl(css, ref);
            const QString path = QUrl::fromPercentEncoding(QByteArray::fromStdString(url));
            if (!QFile::exists(QDir(QString::fromStdString(root)).filePath(path))) out.push_back(url);
        }
    }
    return out;
}

} // namespace

TEST(Offline, APagesOwnStyleElementsAreReadAsItsSheetsAre)
{
    // The page's own style element imports sheets, one with a name outside ASCII, one the site
    // lacks, and names an image by a CSS escape; a linked sheet names one the same way. Each is fetched once, saved,
    // listed among the images where it is one, and the copy names the file saved for it.
    const std::string page = "<html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"s.css\">\n"
                             "<style>@import \"sub/k.css\";\n@import \"sub/\xC3\xA9" "3.css\";\n@import 'gone.css';\n"
                             ".x { background: url(\"x\\29 y.png\"); }</style></head><body><p>x</p></body></html>\n";
    Site site({{"/p/index.html", {page, "text/html; charset=utf-8"}},
               {"/p/s.css", {".q { background: url(\"q\\29 r.png\"); }\n", "text/css"}},
               {"/p/sub/k.css", {".k { background: url(k.png); }\n", "text/css"}},
               {"/p/sub/\xC3\xA9" "3.css", {".e { color: #123456; }\n", "text/css"}},
               {"/p/sub/k.png", {FixtureSite::png() + "k", "image/png"}},
               {"/p/x)y.png", {FixtureSite::png() + "x", "image/png"}},
               {"/p/q)r.png", {FixtureSite::png() + "q", "image/png"}}});
    SaveRun r;
    ASSERT_EQ(r.go(site.url("/p/index.html")), 0) << r.e.InfoLabel;
    // The import the site lacks is asked for once and listed as not obtained, by its name.
    EXPECT_EQ(site.missed(), (std::vector<std::string>{"/p/gone.css"})) << ::testing::PrintToString(site.missed());
    EXPECT_EQ(r.notObtained(), (std::vector<std::string>{"gone.css"})) << ::testing::PrintToString(r.notObtained());
    for (const char *p : {"/p/sub/k.css", "/p/sub/%C3%A93.css", "/p/sub/k.png", "/p/x)y.png", "/p/q)r.png"})
        EXPECT_EQ(site.requests(p), 1) << p;

    const std::string copy = readFile(r.root + "/index.html");
    EXPECT_EQ(styleRefsWithoutAFile(r.root, copy), (std::vector<std::string>{"gone.css"})) << copy;
    EXPECT_EQ(readFile(r.root + "/sub/k.png"), FixtureSite::png() + "k");

    // Both escaped names are images of the page: in the image list and in the list file.
    const std::string list = readFile(r.root + "/" + sj("画像一覧ﾘｽﾄ.txt"));
    for (const char *name : {"x)y.png", "q)r.png", "k.png"}) {
        EXPECT_TRUE(has(list, name)) << name << "\n" << list;
        const auto &images = r.e.Lines("ListBoxBodyPageCSSImage");
        EXPECT_TRUE(std::any_of(images.begin(), images.end(), [&](const std::string &l) { return has(l, name); }))
            << name << "\n" << ::testing::PrintToString(images);
    }
}

TEST(Offline, ScriptTextAndAFontsSecondFormNameNoMissingFile)
{
    // A function whose name ends in "url" is no url(); a font named as "x.eot" and as
    // "x.eot?#iefix" is one file, and when the site lacks it the list names it once.
    Site site({{"/s/index.html",
                {"<html><head><link rel=\"stylesheet\" href=\"f.css\"><script>\n"
                 "function language_segment_from_url(url) { return url.split('/')[1]; }\n"
                 "var lang = language_segment_from_url(window.location.pathname);\n"
                 "</script></head><body><p>x</p></body></html>\n",
                 "text/html"}},
               {"/s/f.css",
                {"@font-face { font-family: X; src: url(fonts/x.eot);\n"
                 "  src: url(fonts/x.eot?#iefix) format('embedded-opentype'), url(fonts/x.woff) format('woff'); }\n",
                 "text/css"}},
               {"/s/fonts/x.woff", {std::string("wOFF\0\1", 6), "font/woff"}}});
    SaveRun r;
    ASSERT_EQ(r.go(site.url("/s/index.html")), 0) << r.e.InfoLabel;
    std::vector<std::string> missed = site.missed();
    std::sort(missed.begin(), missed.end());
    missed.erase(std::unique(missed.begin(), missed.end()), missed.end());
    EXPECT_EQ(missed, (std::vector<std::string>{"/s/fonts/x.eot"})) << ::testing::PrintToString(site.missed());
    EXPECT_EQ(r.notObtained(), (std::vector<std::string>{"x.eot"})) << ::testing::PrintToString(r.notObtained());
}
