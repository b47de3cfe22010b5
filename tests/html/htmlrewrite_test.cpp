/*
 * Checks the helpers that rewrite a saved page and its style sheets and list the files they refer
 * to: marker searches, the title element, the head layout, charset declarations rewritten to
 * Shift_JIS, rebased href and src values, and the URL lists of sheets, pages and frames. Sheets
 * joined into one text carry a banner after each block or a "[ ]" line before it naming the
 * sheet's URL, and the list functions resolve each reference against that URL, else against the
 * base passed in. CssRefScanText prepares a text once for many List calls and is held to the same
 * results as ListCssRefUrls. The list functions return false when they find nothing; the expected
 * lists show that ListCssRefUrls appends while ListMarkedCssUrls, ListCssUrls and ListFrameSources
 * replace what the list held.
 */
#include "html/HtmlRewrite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Positions are 1-based: the first b in abcb is at 2, and a start of 2 returns the later one, at
// 4.
TEST(HtmlRewrite, MarkerSearches)
{
    EXPECT_EQ(PosExWeb("b", "abcb", 2), 4);
    EXPECT_EQ(PosExWeb("b", "abcb"), 2);
    // an empty value between the markers is empty, not the next value
    EXPECT_EQ(TextBetweenWeb("<img src=\"\"><img src=\"a.gif\">", "src=\"", "\""), "");
    EXPECT_EQ(TextBetweenWeb("src=\"a.gif\"", "src=\"", "\""), "a.gif");
    // With no closing marker the result is empty, not the rest of the text.
    EXPECT_EQ(TextBetweenWeb("src=\"a.gif", "src=\"", "\""), "");
}

// A title's text ends where a browser ends it: at "</title" followed by a blank, "/" or ">".
TEST(HtmlRewrite, FindTitleElementEndsTheTextAsABrowserDoes)
{
    const struct {
        const char *page, *text;
    } cases[] = {
        {"<title>a</title>", "a"},
        {"<TITLE lang=ja>a</TITLE>", "a"},
        {"<title>a\t</title b</title>", "a\t"},
        {"<title>a</title/>", "a"},
        {"<title>a</titles>b</title>", "a</titles>b"},
        {"<title>a</title", "a"},
    };
    // TextBegin and TextEnd are offsets into the page with the end exclusive, so the substring is
    // exactly the title's text, blanks included.
    for (const auto& c : cases) {
        const std::string page = c.page;
        TitleElement te;
        ASSERT_TRUE(FindTitleElement(page, te)) << c.page;
        EXPECT_EQ(page.substr(te.TextBegin, te.TextEnd - te.TextBegin), c.text) << c.page;
    }
    TitleElement te;
    // </titles> does not end the title and nothing after it does, so no title is found, while
    // <title>a</title at the very end of the text still counts as closed.
    EXPECT_FALSE(FindTitleElement("<title>a</titles>", te));
}

// Head elements each get a line, meta and link get a closing " />", tag names in the head are
// lower-cased and </head> is followed by a blank line; the body gets breaks before the comment and
// the second p only, and the result ends in CR LF while </HTML> keeps its case.
TEST(HtmlRewrite, RestructureHeadLaysOutAOneLineHead)
{
    const std::string html = "<HTML><HEAD><META http-equiv=\"Content-Type\" content=\"text/html\"><LINK rel=\"stylesheet\" "
                             "href=\"a.css\"><TITLE>T</TITLE></HEAD><body><p>x</p><!-- c --><p>y</p></body></HTML>";
    const std::string want = "<html>\r\n"
                             "<head>\r\n"
                             "<meta http-equiv=\"Content-Type\" content=\"text/html\" />\r\n"
                             "<link rel=\"stylesheet\" href=\"a.css\" />\r\n"
                             "<title>T</title>\r\n"
                             "</head>\r\n"
                             "\r\n"
                             "<body><p>x</p>\r\n"
                             "<!-- c -->\r\n"
                             "<p>y</p></body></HTML>\r\n";
    EXPECT_EQ(RestructureHead(html), want);
}

TEST(HtmlRewrite, RestructureHeadEdges)
{
    // no head end: unchanged
    EXPECT_EQ(RestructureHead("<html><body>x</body></html>"), "<html><body>x</body></html>");
    // the character after "</head>" is kept
    EXPECT_EQ(RestructureHead("<head></head><body>"), "<head>\r\n</head>\r\n\r\n<body>\r\n");
    // Text right after </head> starts the body line as it is; only the trailing CR LF is added
    // after it.
    EXPECT_EQ(RestructureHead("<head></head>Xbody"), "<head>\r\n</head>\r\n\r\nXbody\r\n");
    // "> <meta": the blank goes with the break; two metas on one line both get closed
    EXPECT_EQ(RestructureHead("<head> <meta a=\"1\"> <meta b=\"2\"/></head>"),
              "<head>\r\n<meta a=\"1\" />\r\n<meta b=\"2\"/>\r\n</head>\r\n\r\n\r\n");
    // a script in the head keeps its lines, its blank line and the markup inside its strings
    const std::string script = "<head><script>\r\nvar a = '<link rel=x>';\r\n\r\n  if (a) { b(); }\r\n</script></head><body>";
    EXPECT_EQ(RestructureHead(script),
              "<head>\r\n<script>\r\nvar a = '<link rel=x>';\r\n\r\n  if (a) { b(); }\r\n</script>\r\n</head>\r\n\r\n<body>\r\n");
    // so does a comment over several lines: its indents, its blank line, its markup-like text
    EXPECT_EQ(RestructureHead("<html>\r\n<!--\r\nBy: A\r\n    B <b@x>\r\n\r\n  -->\r\n<head><title>t</title></head><body>"),
              "<html>\r\n<!--\r\nBy: A\r\n    B <b@x>\r\n\r\n  -->\r\n<head>\r\n<title>t</title>\r\n</head>\r\n\r\n<body>\r\n");
    // comments in a body script stay where they are
    EXPECT_EQ(RestructureHead("<head></head><script>s='<b><!--x-->'</script>"),
              "<head>\r\n</head>\r\n\r\n<script>s='<b><!--x-->'</script>\r\n");
}

// Only declarations change: a meta charset or content, a script's charset attribute and an XML
// encoding, in any letter case, keeping their quotes and the case of the attribute; names outside
// those rewritten, such as utf-16 or utf-8x, and a shift_jis already there stay as written.
TEST(HtmlRewrite, CharsetDeclarations)
{
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"},
        {"<META HTTP-EQUIV=Content-Type CONTENT=\"text/html; CHARSET=euc-jp\">",
         "<META HTTP-EQUIV=Content-Type CONTENT=\"text/html; CHARSET=Shift_JIS\">"},
        {"<meta content=\"text/html;charset=iso-2022-jp\" http-equiv=\"content-type\">",
         "<meta content=\"text/html;charset=Shift_JIS\" http-equiv=\"content-type\">"},
        {"<meta charset=\"UTF-8\">", "<meta charset=\"Shift_JIS\">"},
        {"<meta charset='utf-8'>", "<meta charset='Shift_JIS'>"},
        {"<meta charset=utf-8>", "<meta charset=Shift_JIS>"},
        {"<script charset=\"utf-8\" src=\"a.js\"></script>", "<script charset=\"Shift_JIS\" src=\"a.js\"></script>"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>"},
        {"<?xml version='1.0' encoding='euc-jp'?>", "<?xml version='1.0' encoding='Shift_JIS'?>"},
        {"<?XML version=\"1.0\" encoding=\"UTF-8\"?>", "<?XML version=\"1.0\" encoding=\"Shift_JIS\"?>"},
        {"<p>\x83\x5C<META CharSet=\"UTF-8\"></p>", "<p>\x83\x5C<META CharSet=\"Shift_JIS\"></p>"},
        // only declarations change
        {"<td style=\"color:#ccf7ff\" bgcolor=\"#CCF7FF\">cf7</td>", "<td style=\"color:#ccf7ff\" bgcolor=\"#CCF7FF\">cf7</td>"},
        {"<a href=\"x?charset=utf-8\">charset=utf-8</a>", "<a href=\"x?charset=utf-8\">charset=utf-8</a>"},
        {"<script>h('charset=utf-8');</script>", "<script>h('charset=utf-8');</script>"},
        {"<meta charset=\"utf-16\">", "<meta charset=\"utf-16\">"},
        {"<meta content=\"text/html; charset=utf-8x\">", "<meta content=\"text/html; charset=utf-8x\">"},
        {"<meta charset=\"shift_jis\">", "<meta charset=\"shift_jis\">"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RewriteCharsetDeclsToSjis(c.in), c.want) << c.in;
    // Long pages: what comes after the last place naming a charset is not read, and a tag, a
    // script or a preformatted block that runs far past it is read whole all the same.
    const std::string meta = "<meta charset=\"utf-8\">", sjisMeta = "<meta charset=\"Shift_JIS\">";
    // The 20000-byte filler puts later declarations far after the first, and the 10000-byte value
    // makes a tag or a script run on well past where a declaration inside it would end.
    const std::string body(20000, 'x'), longValue(10000, 'y');
    // From the expected pages: a meta inside pre and one inside a script string stay, while a meta
    // with a long title value and one after the script are rewritten.
    const struct {
        std::string in, want;
    } pages[] = {
        {meta + body + "<pre>" + body + meta + "</pre>" + body, sjisMeta + body + "<pre>" + body + meta + "</pre>" + body},
        {meta + body + "<meta charset=\"utf-8\" title=\"" + longValue + "\">" + body,
         sjisMeta + body + "<meta charset=\"Shift_JIS\" title=\"" + longValue + "\">" + body},
        {meta + body + "<script>s='<meta charset=utf-8>';" + longValue + "</script>" + meta,
         sjisMeta + body + "<script>s='<meta charset=utf-8>';" + longValue + "</script>" + sjisMeta},
        {meta + body + "<script>s='<meta charset=utf-8>';" + longValue + "</script>" + body,
         sjisMeta + body + "<script>s='<meta charset=utf-8>';" + longValue + "</script>" + body},
    };
    // Comparing with == and streaming only the size keeps a failure from printing strings tens of
    // thousands of bytes long.
    for (const auto& p : pages)
        EXPECT_TRUE(RewriteCharsetDeclsToSjis(p.in) == p.want) << p.in.size();
    // The last declaration is found wherever it stands, behind bytes that look like the start
    // of one ("c" in either case, "<", and bytes one bit from them).
    const std::string lookalikes = "cC<\x1c\x43\xe3x";
    // lead shifts the declaration 0 to 8 bytes into the text and tail puts 0 to 16 lookalike bytes
    // after it, so each start offset meets each tail length.
    for (std::size_t lead = 0; lead < 9; ++lead)
        for (std::size_t tail = 0; tail < 17; ++tail) {
            std::string filler;
            for (std::size_t i = 0; i < tail; ++i)
                filler += lookalikes[i % lookalikes.size()];
            const std::string pad(lead, 'x');
            EXPECT_EQ(RewriteCharsetDeclsToSjis(pad + "<META CharSet=\"UTF-8\">" + filler),
                      pad + "<META CharSet=\"Shift_JIS\">" + filler)
                << lead << " " << tail;
            EXPECT_EQ(RewriteCharsetDeclsToSjis(pad + "<?xMl encoding=\"utf-8\"?>" + filler),
                      pad + "<?xMl encoding=\"Shift_JIS\"?>" + filler)
                << lead << " " << tail;
        }

    // Unlike the declaration rewrite, RewriteCharsetNamesToSjis also replaces a charset name
    // inside a CSS comment.
    EXPECT_EQ(RewriteCharsetNamesToSjis("@charset \"utf-8\"; /* EUC-JP */"), "@charset \"Shift_JIS\"; /* Shift_JIS */");
}

// With mode 0 the prefix replaces a leading / or ./ while a bare name like c.html stays, leading
// ../ runs are shortened as the rows show, HREF is lower-cased, and another host or an absolute
// URL is left alone; modes 1 and 2 leave the value as written.
TEST(HtmlRewrite, RebaseHrefs)
{
    struct Case {
        const char* in;
        int mode;
        const char* want;
    } cases[] = {
        {"<a href=\"/a.html\">", 0, "<a href=\"../a.html\">"},
        {"<a href=\"/a.html\">", 1, "<a href=\"/a.html\">"},
        {"<a href=\"/a.html\">", 2, "<a href=\"/a.html\">"},
        {"<a HREF=\"../../b/c.html\">", 0, "<a href=\"../b/c.html\">"},
        {"<a href=\"../../../../../x\">", 0, "<a href=\"../../x\">"},
        {"<a href=\"./c.html\"><a href=\"c.html\">", 0, "<a href=\"../c.html\"><a href=\"c.html\">"},
        {"<a href=\"//cdn.example/x\">", 0, "<a href=\"//cdn.example/x\">"}, // another host
        {"<a href=\"http://h/x\">", 0, "<a href=\"http://h/x\">"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RebaseHrefs(c.in, "../", c.mode), c.want) << c.in << " mode " << c.mode;
    // each value is rebased once, whatever the new prefix looks like
    EXPECT_EQ(RebaseHrefs("<a href=\"../x\">", "/local/", 0), "<a href=\"/local/x\">");
}

// With mode 0 a root-relative or ./ src gets the new base, one under oldBase loses that base, and
// another host's or a bare name stays, with a style url(/) treated the same way; every mode drops
// the underscore from an id, except that mode 2 keeps an id a link points at.
TEST(HtmlRewrite, RebaseSrcRefs)
{
    const std::string oldBase = "http://host/";
    struct Case {
        const char* in;
        int mode;
        const char* want;
    } cases[] = {
        {"<img src=\"/i/a.gif\">", 0, "<img src=\"img/i/a.gif\">"},
        {"<img src='./a.gif'>", 0, "<img src='img/a.gif'>"},
        {"<img src=\"http://host/i/a.gif\">", 0, "<img src=\"i/a.gif\">"},
        {"<img src=\"//cdn/a.gif\">", 0, "<img src=\"//cdn/a.gif\">"},
        {"<img src=\"b.gif\">", 0, "<img src=\"b.gif\">"},
        {"<div style=\"background:url(/bg.png)\">", 0, "<div style=\"background:url(img/bg.png)\">"},
        {"<div style=\"background:url(//cdn/bg.png)\">", 0, "<div style=\"background:url(//cdn/bg.png)\">"},
        {"<div id=\"_main\"><img src=\"/a.gif\">", 0, "<div id=\"main\"><img src=\"img/a.gif\">"},
        {"<div id=\"_main\"><img src=\"/a.gif\">", 1, "<div id=\"main\"><img src=\"/a.gif\">"},
        {"<div id=\"_main\"><img src=\"/a.gif\">", 2, "<div id=\"main\"><img src=\"/a.gif\">"},
        {"<a href=\"ch09.html#_main\">m</a><div id=\"_main\"><p id=\"_p\">", 2,
         "<a href=\"ch09.html#_main\">m</a><div id=\"_main\"><p id=\"p\">"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RebaseSrcRefs(c.in, oldBase, "img/", c.mode), c.want) << c.in << " mode " << c.mode;
    // a new base that begins with "./" is used as it is, and not rebased a second time
    EXPECT_EQ(RebaseSrcRefs("<img src=\"/a.gif\">", "", "./img/", 0), "<img src=\"./img/a.gif\">");

    // RebaseSrcParentRefs turns a leading ../ into /, strips oldBase from values under it first,
    // and with mode 1 leaves the value as written.
    EXPECT_EQ(RebaseSrcParentRefs("<img src=\"../a.gif\">", "", 0), "<img src=\"/a.gif\">");
    EXPECT_EQ(RebaseSrcParentRefs("<img src=\"http://host/../a.gif\"><img src=\"http://host/b.gif\">", "http://host/", 0),
              "<img src=\"/a.gif\"><img src=\"b.gif\">");
    EXPECT_EQ(RebaseSrcParentRefs("<img src=\"../a.gif\">", "", 1), "<img src=\"../a.gif\">");
}

// Two style sheets joined, each block followed by the banner that names it.
const std::string kJoinedCss = "body{background:url(bg.png)}\r\n"
                               "@import \"sub/a.css\";\r\n"
                               "/* 1 <[http://host/css/main.css]> */\r\n"
                               "p{background:url('../img/p.gif')}\r\n"
                               "h1{background:url(/img/h.gif)} h2{background:url(https://o.example/h2.gif)}\r\n"
                               "/* 1 <[https://cdn.example/x/other.css]> */\r\n"
                               "em{background:url(late.gif)}\r\n";

// For every marker pair the prepared text must give the same return value and the same list as
// ListCssRefUrls on the raw sheet.
TEST(HtmlRewrite, OnePreparedTextServesEveryScan)
{
    // Blank runs and tabs short and long, "@import" without its blank, "/**/" inside a rule.
    const std::string css = kJoinedCss + "div{background:url(\t\t   a-long-name-without-any-blanks.png   )}\r\n"
                                         "@import'q.css';\r\n@import\t\t\"r.css\";\r\n@import/**/'s.css';\r\n";
    const struct {
        const char *left, *right;
        int mode;
    } pairs[] = {{"url(", ")", 0}, {"@import '", "'", 0}, {"@import \"", "\"", 0}, {"@import", ";", 1}, {"src=\"", "\"", 0}};
    const CssRefScanText prepared(css);
    for (int round = 0; round < 2; ++round) // the second round finds nothing of the first left behind
        for (const auto &p : pairs) {
            // SCOPED_TRACE adds the left marker to any failure inside this block.
            SCOPED_TRACE(p.left);
            Strings shared, alone;
            EXPECT_EQ(prepared.List(p.left, p.right, "http://page/d/", shared, p.mode),
                      ListCssRefUrls(css, p.left, p.right, "http://page/d/", alone, p.mode));
            EXPECT_EQ(shared, alone);
        }
    Strings list;
    EXPECT_TRUE(prepared.List("@import '", "'", "http://page/d/", list, 0));
    EXPECT_EQ(list, (Strings{"http://page/d/q.css", "http://page/d/s.css"}));
    list.clear();
    EXPECT_TRUE(prepared.List("@import \"", "\"", "http://page/d/", list, 0));
    // sub/a.css stands before the main.css banner and resolves under that sheet's folder; r.css,
    // after tabs, uses the page base.
    EXPECT_EQ(list, (Strings{"http://host/css/sub/a.css", "http://page/d/r.css"}));
    list.clear();
    EXPECT_TRUE(prepared.List("url(", ")", "http://page/d/", list, 0));
    // The blanks and tabs around an unquoted url() value are trimmed.
    EXPECT_EQ(list.back(), "http://page/d/a-long-name-without-any-blanks.png");

    // A Left that only the blanking of "/**/" makes is no Left: nothing is listed.
    list.clear();
    EXPECT_FALSE(CssRefScanText("@import/**/'s.css';").List("@import '", "'", "http://page/d/", list, 0));
    EXPECT_TRUE(list.empty());
    // A sheet with no url() returns false and leaves the list empty.
    EXPECT_FALSE(CssRefScanText("p{}").List("url(", ")", "http://page/d/", list, 0));
    EXPECT_TRUE(list.empty());
}

TEST(HtmlRewrite, ListCssRefUrlsResolvesAgainstTheNextMarker)
{
    // The list is appended to, so kept stays first.
    Strings list{"kept"};
    EXPECT_TRUE(ListCssRefUrls(kJoinedCss, "url(", ")", "http://page/d/", list, 0));
    EXPECT_EQ(list, (Strings{"kept", "http://host/css/bg.png", "https://cdn.example/img/p.gif",
                             "https://cdn.example/img/h.gif", "https://o.example/h2.gif", "http://page/d/late.gif"}));

    list.clear();
    EXPECT_TRUE(ListCssRefUrls(kJoinedCss, "@import ", ";", "http://page/d/", list, 0));
    EXPECT_EQ(list, (Strings{"http://host/css/sub/a.css"}));

    list.clear();
    // A quoted value and a url() value are both taken, and /b.css resolves to the host root.
    EXPECT_TRUE(ListCssRefUrls("@import \"a.css\";\r\n@import url(/b.css);", "@import ", ";", "http://host/css/", list, 0));
    EXPECT_EQ(list, (Strings{"http://host/css/a.css", "http://host/b.css"}));
    list.clear();
    EXPECT_TRUE(ListCssRefUrls("@import'a.css' screen;\r\n@import url(/b.css);", "@import ", ";", "http://host/css/", list, 1));
    EXPECT_EQ(list, (Strings{"http://host/b.css"})); // mode 1: url(...) values only

    // a local base: references count from the folder of the file
    list.clear();
    EXPECT_TRUE(ListCssRefUrls("a{background:url(../i/a.png)}", "url(", ")", "/dl/host/css/s.css", list, 0));
    EXPECT_EQ(list, (Strings{"/dl/host/i/a.png"}));

    // a second URL glued to the first is cut off
    list.clear();
    EXPECT_TRUE(ListCssRefUrls("a{background:url(http://host.example/x.gifhttp://h/y.gif)}", "url(", ")", "http://h/", list, 0));
    EXPECT_EQ(list, (Strings{"http://host.example/x.gif"}));

    list.clear();
    // No reference: false, and nothing is added.
    EXPECT_FALSE(ListCssRefUrls("a{color:red}", "url(", ")", "http://h/", list, 0));
    EXPECT_TRUE(list.empty());
}

TEST(HtmlRewrite, ListPageRefUrls)
{
    Strings list;
    // On the joined sheets the result matches ListCssRefUrls, each value resolved against its
    // banner.
    EXPECT_TRUE(ListPageRefUrls(kJoinedCss, "url(", ")", "http://page/d/", list, 0));
    EXPECT_EQ(list, (Strings{"http://host/css/bg.png", "https://cdn.example/img/p.gif", "https://cdn.example/img/h.gif",
                             "https://o.example/h2.gif", "http://page/d/late.gif"}));

    // a plain page has no markers: everything resolves against the page folder
    const std::string page = "<body background=\"../bg.gif\"><td background=\"./c.gif\"><td background=\"/r.gif\">"
                             "<td background=\"p.gif\"><td background=\"\"><td background=\"url('u.gif')\">";
    list.clear();
    // ../ climbs one folder, ./ and bare names stay in the base folder, / goes to the host root,
    // the empty value is skipped and url('u.gif') is unwrapped.
    EXPECT_TRUE(ListPageRefUrls(page, "background=\"", "\"", "http://h/a/b/", list, 0));
    EXPECT_EQ(list, (Strings{"http://h/a/bg.gif", "http://h/a/b/c.gif", "http://h/r.gif", "http://h/a/b/p.gif",
                             "http://h/a/b/u.gif"}));
    list.clear();
    // With mode 1 only the value written as url(...) is listed.
    EXPECT_TRUE(ListPageRefUrls(page, "background=\"", "\"", "http://h/a/b/", list, 1));
    EXPECT_EQ(list, (Strings{"http://h/a/b/u.gif"}));
    // No src=" marker in the page: false.
    EXPECT_FALSE(ListPageRefUrls(page, "src=\"", "\"", "http://h/", list, 0));
}

TEST(HtmlRewrite, ListMarkedCssRefUrls)
{
    const std::string text = "[ http://h/css/a.css ]\r\n"
                             "<img src=\"./x.gif\"><img src=\"/y.gif\"><img src='z.gif'>\r\n"
                             "<div style=\"background:url(&quot;q.png&quot;)\">\r\n"
                             "<link href=\"s.css\"><img src=\"w.gif\">\r\n";
    Strings list;
    // The "[ ]" line's URL comes first, then src values with a leading ./ dropped and / kept; the
    // single-quoted src and the style's url(&quot;...) do not match the marker.
    EXPECT_TRUE(ListMarkedCssRefUrls(text, "src=\"", "\"", list));
    EXPECT_EQ(list, (Strings{"http://h/css/a.css", "x.gif", "/y.gif", "w.gif"}));
    list.clear();
    EXPECT_FALSE(ListMarkedCssRefUrls(text, "data=\"", "\"", list));
    EXPECT_TRUE(list.empty());
}

TEST(HtmlRewrite, ListMarkedCssUrls)
{
    const std::string text = "a{background:url(early.gif)}\r\n"
                             "[ http://h/css/sub/a.css ]\r\n"
                             "a{background:url(../img/a.png)}b{background:url(\"b.png\")}c{background:url('/c.png')}\r\n"
                             "d{background:url(../../d.png)}@import url(more.css);\r\n"
                             "e{background:url(https://o.example/e.png)}f{background:url(data:image/png;base64,AAAA)}\r\n"
                             "g{fill:url(#grad)}h{background:url()}\r\n";
    // old is gone afterwards: the list is replaced, not appended to.
    Strings list{"old"};
    EXPECT_TRUE(ListMarkedCssUrls(text, list));
    EXPECT_EQ(list, (Strings{"http://h/css/img/a.png", "http://h/css/sub/b.png", "http://h/c.png", "http://h/d.png",
                             "https://o.example/e.png"}));

    // without a "[ ]" line, the banner after the block names the sheet
    list.clear();
    EXPECT_TRUE(ListMarkedCssUrls("p{background:url(i/p.gif)}\r\n/* <[http://h/s/x.css]> */\r\n", list));
    EXPECT_EQ(list, (Strings{"http://h/s/i/p.gif"}));
}

TEST(HtmlRewrite, ListCssUrlsTakesEveryTargetOfAMinifiedLine)
{
    Strings list{"old"};
    // Values are listed as written without their quotes; url( ) holding only a blank is skipped,
    // and old is replaced.
    EXPECT_TRUE(ListCssUrls("a{background:url(a.png)}b{background:url(\"b.png\")}c{background:url( )}\r\nd{x:url('d.png')}", list));
    EXPECT_EQ(list, (Strings{"a.png", "b.png", "d.png"}));
    // No url() at all: false, with the list emptied.
    EXPECT_FALSE(ListCssUrls("a{color:red}", list));
    EXPECT_TRUE(list.empty());
}

TEST(HtmlRewrite, ListCssUrlsListsOnlyTheSheetsOwnFileReferences)
{
    // jQuery UI's header comment holds ThemeRoller settings written as url(%22images%2F...%22).
    Strings list;
    // A url() in a comment or in a string, a data: URL and a #fragment are skipped, and both font
    // files of one src are listed.
    EXPECT_TRUE(ListCssUrls("/* iconsHover=url(%22images%2Fx.png%22) */\r\n"
                            "a{content:\"url(no.png)\";background:url(data:image/gif;base64,R0lG)}\r\n"
                            "b{filter:url(#blur);src:url(f.woff2) format(\"woff2\"),url(f.woff)}",
                            list));
    EXPECT_EQ(list, (Strings{"f.woff2", "f.woff"}));
}

TEST(HtmlRewrite, ListFrameSources)
{
    const std::string iframes = "<p><IFRAME SRC=\"Top/Page.html\"></IFRAME><iframe src='logo.gif'></iframe>"
                                "<iframe src=\"/Abs.html\"></iframe><iframe src=\"sub/\"></iframe>"
                                "<iframe src=\"https://other.example/X.html\"></iframe><iframe src=\"about:blank\"></iframe>"
                                "<!-- <iframe src=\"hidden.html\"></iframe> --><iframe src=\"page.jsp\"></iframe>";
    // The list is replaced, so old does not appear in the result.
    Strings list{"old"};
    // Sources resolve against the base: a root-relative one to the host root, a folder to its
    // index.html, another http(s) host kept; the image, about:blank and the commented-out frame
    // are dropped, and each path keeps its letter case.
    EXPECT_TRUE(ListFrameSources("http://h/d/", iframes, list));
    EXPECT_EQ(list, (Strings{"http://h/d/Top/Page.html", "http://h/Abs.html", "http://h/d/sub/index.html",
                             "https://other.example/X.html", "http://h/d/page.jsp"}));
    // An https base gives the relative sources an https scheme, and another host's URL is kept as
    // written.
    EXPECT_TRUE(ListFrameSources("https://h/d/", iframes, list));
    EXPECT_EQ(list[0], "https://h/d/Top/Page.html");
    EXPECT_EQ(list[3], "https://other.example/X.html");

    const std::string frames = "<frameset cols=\"20%,*\"><frame src=\"menu.html\" name=m><frame src=main.html></frameset>";
    // Frame tags are read as iframes are, quoted or unquoted src alike.
    EXPECT_TRUE(ListFrameSources("https://h/", frames, list));
    EXPECT_EQ(list, (Strings{"https://h/menu.html", "https://h/main.html"}));

    // The page is matched lower-cased, so a scheme in capitals still counts as http.
    EXPECT_TRUE(ListFrameSources("http://h/", "<iframe src=\"HTTPS://o.example/Y.html\"></iframe>"
                                              "<iframe src=\"FTP://o.example/Z.html\"></iframe>", list));
    // The FTP source is dropped and the HTTPS URL is kept with its capitals as written.
    EXPECT_EQ(list, (Strings{"HTTPS://o.example/Y.html"}));

    // An iframe with no src and an img source give false and an empty list.
    EXPECT_FALSE(ListFrameSources("http://h/", "<img src=\"a.gif\"><iframe></iframe>", list));
    EXPECT_TRUE(list.empty());
}

} // namespace
