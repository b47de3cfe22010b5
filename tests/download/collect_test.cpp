// The page-parts collection on the fixture site, with the real fetch: what it lists, how it
#include "encoding/SjisLiteral.h"
// resolves, what it fetches and how often.
#include "download/DownloadEngine.h"
#include "support/FixtureSite.h"
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Exact whole-line match by linear search, so "css/a.css" never matches a longer line such as
// "css/a.css?x".
bool contains(const std::vector<std::string> &v, const std::string &s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// A prefix test only: rfind(s, 0) looks for s at position 0 alone. The list lines checked with it
// carry a URL followed by a tab and a mark, so only their start is fixed.
bool anyStartsWith(const std::vector<std::string> &v, const std::string &s)
{
    return std::any_of(v.begin(), v.end(), [&](const std::string &l) { return l.rfind(s, 0) == 0; });
}

// One complete collection run against a fresh fixture site. The members are built in declaration
// order, so site and dir exist before the engine; on destruction the engine goes first and the
// temporary folder is then removed with everything mirrored into it.
struct Collected {
    FixtureSite site;
    QTemporaryDir dir;
    DownloadEngine e;
    int result = 0;
    Collected(std::vector<std::string> browserImages = {})
    {
        // Mirrored sheets land below this folder by their URL path, for example root +
        // "/site/css/a.css", so each test's writes stay inside its own temporary folder.
        e.Opt.CssSaveFolder = dir.path().toStdString() + "/";
        // Empty by default; only the browser-images test passes entries here.
        e.Opt.BrowserImages = std::move(browserImages);
        // 0 means success, as every test using this helper asserts before it checks anything else.
        result = e.MainTopGetPageImageCSS(site.pageUrl(), 0);
    }
};

} // namespace

TEST(Collect, ListsTheFixturesPartsResolvedOnceEach)
{
    Collected c;
    ASSERT_EQ(c.result, 0);
    const auto &site = c.site;
    auto &e = c.e;

    // Tag values: quoted and unquoted, each once, in sorted order.
    const auto &tags = e.Lines("GTagValueList");
    // The tag list must already be sorted and must hold "css/a.css" exactly once.
    // ListBoxWebPageCSS must then equal the tag list line for line.
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
    EXPECT_TRUE(contains(tags, "img/unquoted.png"));
    EXPECT_TRUE(contains(tags, "css/a.css"));
    EXPECT_EQ(std::count(tags.begin(), tags.end(), "css/a.css"), 1);
    EXPECT_EQ(e.Lines("ListBoxWebPageCSS"), tags);

    // The chain a.css -> b.css -> ../sub/c.css, each level against its own sheet.
    const auto &obtained = e.Lines("ListBoxObtainedCSS");
    // Each sheet in the chain is resolved against its own URL, not the page's. For example,
    // "../sub/c.css" read from /site/css/b.css gives /site/sub/c.css.
    for (const char *p : {"/site/css/a.css", "/site/css/b.css", "/site/sub/c.css"})
        EXPECT_TRUE(anyStartsWith(obtained, site.url(p) + sj("\t○　"))) << p;
    // The 404 and the sheet that answers with an HTML page fail the check.
    EXPECT_TRUE(anyStartsWith(obtained, site.url("/site/css/missing.css") + sj("\t●")));
    // errpage.css is fetched successfully but answers with an HTML page, so it gets the same
    // failure mark as the 404.
    EXPECT_TRUE(anyStartsWith(obtained, site.url("/site/css/errpage.css") + sj("\t●")));

    // The final image list: tag images, the image named only in c.css, the root-relative one.
    const auto &images = e.Lines("ListBoxBodyPageCSSImage");
    // c1.png is named only in /site/sub/c.css and resolves to /site/sub/img/c1.png. The query of
    // "a.png?v=1" stays part of the listed URL.
    for (const char *p : {"/site/sub/img/c1.png", "/site/img/a1.png", "/site/img/b1.png", "/site/img/bg.gif",
                          "/site/img/unquoted.png", "/site/img/a.png?v=1"})
        EXPECT_TRUE(contains(images, site.url(p))) << p;
    // The page list also includes a sheet reached only through imports, not named by the page
    // itself.
    EXPECT_TRUE(contains(e.Lines("ListBoxPageCSS"), site.url("/site/sub/c.css")));

    // Banners: each block is followed by the closing banner of its own sheet.
    EXPECT_NE(e.AggregatedText.find(sj("/********* １■■【  <(") + site.url("/site/css/a.css") + sj(")>  】●● **********/")),
              std::string::npos);
    // The banner for c.css is written with square brackets, while the one for a.css uses round
    // ones; the test pins both forms.
    EXPECT_NE(e.AggregatedText.find(sj("/********* ２■■【  <[") + site.url("/site/sub/c.css") + sj("]>  】●● **********/")),
              std::string::npos);
    EXPECT_EQ(e.DeclaredCharset, "Shift_JIS");

    // One fetch per URL in the whole run: probe, mirrored save and both passes share it.
    for (const char *p : {"/site/index.html", "/site/css/a.css", "/site/css/b.css", "/site/sub/c.css",
                          "/site/css/missing.css", "/site/css/errpage.css", "/site/css/redir.css"})
        EXPECT_EQ(site.requests(p), 1) << p;
    // The query is part of the counted request path, so the script fetched as "app.js?ver=2"
    // counts as its own URL.
    EXPECT_EQ(site.requests("/site/js/app.js?ver=2"), 1);
}

TEST(Collect, MirroredSheetsStayInTheFolderWithNoProbeLitter)
{
    Collected c;
    ASSERT_EQ(c.result, 0);
    const std::string root = c.dir.path().toStdString();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(root + "/site/css/a.css")));
    // The other host's sheet is stored under "localhost!" plus the port; with port 54321 this is
    // root + "/localhost!54321/other/x.css". Sheets that failed to fetch are never written, and no
    // probe file is left behind.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(root + "/localhost!" + std::to_string(c.site.port()) + "/other/x.css")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(root + "/site/css/missing.css")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(root + "/site/css/errpage.css")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(root + "/dummy.css")));
    EXPECT_TRUE(anyStartsWith(c.e.Lines("ListBoxCSSDownloadedFile"), c.site.url("/site/css/a.css") + sj("\t○◎ ")));
}

TEST(Collect, BrowserImagesAreAddedCutAtAnInnerUrl)
{
    Collected c({"http://example.invalid/pane.png", "http://example.invalid/r?u=http://x/y.png"});
    ASSERT_EQ(c.result, 0);
    const auto &images = c.e.Lines("ListBoxBodyPageCSSImage");
    EXPECT_TRUE(contains(images, "http://example.invalid/pane.png"));
    EXPECT_TRUE(contains(images, "http://example.invalid/r?u="));
}

TEST(Collect, NothingToCollectLeavesTheListsOrClearsThem)
{
    FixtureSite site;
    site.put("/plain.html", "<html><body>no parts</body></html>", "text/html");
    DownloadEngine e;
    // The seeded "kept" line lets the test tell a list left untouched from one that was cleared.
    e.Add("ListBoxPageCSS", "kept");
    EXPECT_EQ(e.MainTopGetPageImageCSS("", 0), -1);
    EXPECT_EQ(e.Lines("ListBoxPageCSS").size(), 1u);
    EXPECT_EQ(e.MainTopGetPageImageCSS(site.url("/nothing.html"), 0), -1);
    // The info label names the missing URL inside the banner text.
    EXPECT_EQ(e.InfoLabel, sj("■■　【 ") + site.url("/nothing.html") + sj("  】がＷｅｂサイトに存在しません"));
    EXPECT_EQ(e.Lines("ListBoxPageCSS").size(), 1u);
    // With FromClipboard set, ClipboardHtml is read in place of a fetch. Resetting the flag
    // afterwards makes the next call fetch the plain page. That page has no parts, so the call
    // still returns -1, and by then the list is empty.
    e.Opt.FromClipboard = true;
    e.Opt.ClipboardHtml = "no markup here";
    EXPECT_EQ(e.MainTopGetPageImageCSS(site.url("/plain.html"), 0), -1);
    e.Opt.FromClipboard = false;
    EXPECT_EQ(e.MainTopGetPageImageCSS(site.url("/plain.html"), 0), -1);
    EXPECT_TRUE(e.Lines("ListBoxPageCSS").empty());
}

TEST(Collect, PagesInOtherEncodingsAreShownInShiftJis)
{
    FixtureSite site;
    // Each page gets a fresh engine. WorkingText must hold the Shift_JIS bytes of the text
    // whatever the page's own encoding.
    for (const char *p : {"/site/euc.html", "/site/utf8.html"}) {
        DownloadEngine e;
        ASSERT_EQ(e.MainTopGetPageImageCSS(site.url(p), 0), 0) << p;
        EXPECT_NE(e.WorkingText.find(FixtureSite::sjis("文字")), std::string::npos) << p;
        EXPECT_TRUE(contains(e.Lines("ListBoxPageCSS"), site.url("/site/css/a.css"))) << p;
    }
    DownloadEngine e;
    ASSERT_EQ(e.MainTopGetPageImageCSS(site.url("/site/utf8.html"), 0), 0);
    // A character Shift_JIS cannot hold is written as a numeric character reference rather than
    // replaced.
    EXPECT_NE(e.WorkingText.find("&#169;"), std::string::npos); // no "?" for a sign Shift_JIS lacks
}

TEST(Collect, BaseHrefAndPageTypeTables)
{
    const struct {
        const char *html, *folder;
    } bases[] = {
        {"<base href=\"http://Host/Dir/Page.html\">", "http://Host/Dir/"},
        {"<BASE HREF=\"http://host\">", "http://host/"},
        {"<base href=\"/\">", "/"},
        {"<base target=\"_blank\">", ""},
        {"<base target=\"x\" href=http://h/a/b/>", "http://h/a/b/"},
        {"<p>no base</p>", ""},
    };
    // The folder is the href up to and including its last "/". A host with no path gets a "/"
    // added, upper-case tags are read, a base with only a target gives "", and an unquoted href
    // after another attribute is still found.
    for (const auto &b : bases) EXPECT_EQ(GetBaseHref(b.html), b.folder) << b.html;

    const struct {
        const char *html;
        int kind;
        std::size_t frames;
    } types[] = {
        {"<frameset><frame src=\"a.html\"><frame src=\"b.html\"></frameset>", 1, 2},
        {"<body><iframe src=\"f.html\"></iframe></body>", 2, 1},
        {"<body><p>an iframe is mentioned here</p></body>", 0, 0},
        {"<body><script>var s = '<iframe>';</script></body>", 0, 0},
    };
    for (const auto &t : types) {
        std::vector<std::string> list;
        // Kind 1 is a frameset and lists each frame; kind 2 is an iframe. The word "iframe" in
        // text, or "<iframe>" inside a script, counts as neither.
        EXPECT_EQ(GetHTMLType(t.html, "http://h/d/p.html", list), t.kind) << t.html;
        EXPECT_EQ(list.size(), t.frames) << t.html;
    }
}

// The declared charset, read as the converters read it: the page's declarations only (not the
// same words in its text), the first that its bytes bear out.
TEST(Collect, DeclaredCharsetTable)
{
    // These bytes follow the Shift_JIS meta so that the page's bytes can bear out that declaration
    // rather than the XML declaration's UTF-8.
    const std::string sjis = "\x93\xfa\x96\x7b"; // 日本 in Shift_JIS
    const struct {
        std::string page;
        const char *charset;
    } rows[] = {
        {"<meta charset=utf-8><p>charset=Shift_JIS</p>", "utf-8"},
        {"<meta http-equiv=content-type content='text/html; CHARSET=EUC-JP'>", "euc-jp"},
        {"<meta charset=\"iso-2022-jp\">", "iso-2022-jp"},
        {"<p>charset=iso-2022-jp charset=UTF-8</p>", ""},
        {"<meta charset=iso-8859-1>", ""},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<meta charset=Shift_JIS>" + sjis, "Shift_JIS"},
        {"", ""},
    };
    // Only markup declarations count, never the same words in text. A declaration of ISO-8859-1
    // gives "". The result is not always lower-cased: "CHARSET=EUC-JP" gives "euc-jp" while the
    // Shift_JIS row gives "Shift_JIS".
    for (const auto &r : rows) EXPECT_EQ(DeclaredCharsetIn(r.page), r.charset) << r.page;
}
