// Text routines of the WebGUI page: saving with a backup in a real folder, the colour list of
// a style sheet, the script line-breaker and the line search of the result lists.
#include "webgui/WebGuiText.h"
#include "encoding/SjisLiteral.h"
#include "webgui/WebGuiListsPage.h"
#include "webgui/WebGuiEditorIo.h"
#include "html/reindent/HtmlReindent.h"
#include "support/TestFiles.h"

#include <QUrl>

#include "html/HtmlScan.h"
#include "encoding/JCode.h"
#include "base/Parsers.h"
#include "base/StrUtils.h"
#include "net/UrlMap.h"

#include <cstring>
#include <gtest/gtest.h>
#include "support/KillAtEveryStep.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir()
    {
        char tmpl[] = "/tmp/vk_webgui_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
};

} // namespace

// The WebGUI page keeps what Shift_JIS lacks as references from every encoding a page comes in.
TEST(PageTextToSjis, KeepsWhatShiftJisLacksFromEveryEncoding)
{
    std::u16string u16 = u"\uFEFF<p>\u3042\u00A0</p>";
    const std::string kana = "あいうえおかきくけこさしすせそたちつてとなにぬねの";
    const struct {
        const char *what;
        std::string bytes, want;
    } cases[] = {
        {"UTF-16LE", std::string(reinterpret_cast<const char *>(u16.data()), u16.size() * 2),
         "<p>" + Utf8ToAnsi("あ") + "&#160;</p>"},
        {"EUC-JP with JIS X 0212", "<p>" + SjisToEuc(Utf8ToAnsi("日本語"), 0) + "\x8F\xAB\xB1\x8F\xA2\xED</p>",
         "<p>" + Utf8ToAnsi("日本語") + "&#233;&#169;</p>"},
        // One bad byte among a line's worth of characters.
        {"UTF-8 with a stray bad byte", "<p>\xC2\xA9" + kana + "\xFF" + kana + "</p>",
         "<p>&#169;" + Utf8ToAnsi(kana.c_str()) + "&#65533;" + Utf8ToAnsi(kana.c_str()) + "</p>"},
    };
    for (const auto &c : cases) EXPECT_EQ(PageTextToSjis(c.bytes), c.want) << c.what;
}

// The lists the window shows are the run's lines, each as its own text, wherever the save list
// and the result's lines leave a result line out, split one or join two.
TEST(IndentResultLists, EveryLineAsTheRunWroteIt)
{
    const std::string kanji = Utf8ToAnsi("<p>日本語</p>");
    const std::vector<std::string> result = {"<html>", "<meta a>", kanji, "x--><!--y", "-->", "<b>", "</html>"};
    const struct {
        const char* name;
        std::vector<std::string> save;
        std::string text;
    } cases[] = {
        {"alike", result, "<html>\r\n<meta a>\r\n" + kanji + "\r\nx--><!--y\r\n-->\r\n<b>\r\n</html>\r\n"},
        {"a line left out, one split, two joined", {"<html>", kanji, "x--><!--y", "-->", "<b>", "</html>"},
         "<html>\r\n<meta a>\r\n" + kanji + "\r\nx-->\r\n<!--y-->\r\n<b>\r\n</html>\r\n"},
        {"nothing alike", {"a", "b"}, "c\r\n\r\nd\r\n"},
        {"empty", {}, ""},
    };
    for (const auto& c : cases) {
        ReindentResult r;
        for (const std::string& l : result) {
            r.R.push_back(l);
            r.T.push_back("T\t" + l);
        }
        for (const std::string& l : c.save) r.S.push_back(l);
        r.Text = c.text;
        const IndentResultLists lists = IndentResultListTexts(r);
        auto expect = [&](const QStringList& got, const std::vector<std::string>& want, const char* list) {
            ASSERT_EQ(got.size(), qsizetype(want.size())) << c.name << " " << list;
            for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(HtmlToSjis(got[qsizetype(i)]), want[i]) << c.name << " " << list << " " << i;
        };
        expect(lists.R, result, "R");
        expect(lists.T, r.T.toVector(), "T");
        expect(lists.S, c.save, "S");
        std::vector<std::string> final;
        for (std::size_t at = 0; at < c.text.size();) {
            const std::size_t nl = c.text.find("\r\n", at);
            final.push_back(c.text.substr(at, nl - at));
            at = nl + 2;
        }
        expect(lists.Final, final, "Final");
    }
}

TEST(SaveWithBackup, KeepsTheVersionBeforeEachSave)
{
    TempDir d;
    const std::string page = (d.path / "page.html").string();
    auto first = SaveWithBackup(page, "one\r\n");
    ASSERT_TRUE(first.Save.ok());
    EXPECT_EQ(first.BackupPath, "") << "no old file, no backup";
    auto second = SaveWithBackup(page, "two\r\n");
    ASSERT_TRUE(second.Save.ok());
    EXPECT_EQ(readFile(page), "two\r\n");
    EXPECT_EQ(readFile(d.path / "YY_page.html"), "one\r\n");
    SaveWithBackup(page, "three\r\n");
    EXPECT_EQ(readFile(d.path / "YY_page.html"), "two\r\n") << "an older backup is replaced";
}

TEST(SaveWithBackup, EmptyTextWritesNothing)
{
    TempDir d;
    const std::string page = (d.path / "page.html").string();
    SaveWithBackup(page, "kept\r\n");
    const auto r = SaveWithBackup(page, "");
    EXPECT_EQ(r.Save.Status, SaveStatus::EmptyText);
    EXPECT_EQ(readFile(page), "kept\r\n");
    EXPECT_FALSE(fs::exists(d.path / "YY_page.html"));
    EXPECT_NE(SaveStatusText(r), "");
}

TEST(SaveWithBackup, RefusedFolderLeavesTheOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    TempDir d;
    const std::string page = (d.path / "page.html").string();
    SaveWithBackup(page, "old\r\n");
    fs::permissions(d.path, fs::perms::owner_read | fs::perms::owner_exec);
    const auto r = SaveWithBackup(page, "new\r\n");
    fs::permissions(d.path, fs::perms::owner_all);
    EXPECT_FALSE(r.Save.ok());
    EXPECT_EQ(readFile(page), "old\r\n");
}

// The overwrite killed at every step of its backup and its save: the page is the old one or
// the whole new one, the backup the earlier backup or the whole old page, nothing else stays.
TEST(SaveWithBackup, KilledAtAnyStepLeavesOldOrWholeNewFiles)
{
    TempDir d;
    const std::string page = (d.path / "page.html").string(), backup = (d.path / "YY_page.html").string();
    const std::string earlier(50000, 'e'), old(150000, 'o'), fresh(250000, 'n');
    const auto reset = [&] {
        std::ofstream(page, std::ios::binary | std::ios::trunc) << old;
        std::ofstream(backup, std::ios::binary | std::ios::trunc) << earlier;
    };
    reset();
    const int steps = killAtEveryStep([&] { SaveWithBackup(page, fresh); },
                                      [&](int step) {
                                          const std::string p = readFile(page), b = readFile(backup);
                                          EXPECT_TRUE(p == old || p == fresh) << p.size();
                                          EXPECT_TRUE(b == earlier || b == old) << b.size();
                                          if (p == fresh || step == 0) { EXPECT_EQ(b, old) << "a new page has its backup"; }
                                          for (const auto& e : fs::directory_iterator(d.path)) {
                                              const std::string n = e.path().filename().string();
                                              EXPECT_TRUE(n == "page.html" || n == "YY_page.html" || n.rfind(".vk-tmp-", 0) == 0) << n;
                                          }
                                          reset();
                                      });
    EXPECT_GE(steps, 8) << "the backup's and the page's writes each have their steps";
    ASSERT_TRUE(SaveWithBackup(page, fresh).Save.ok());
    int left = 0;
    for (const auto& e : fs::directory_iterator(d.path)) left += e.path().filename().string().rfind(".vk-tmp-", 0) == 0;
    EXPECT_EQ(left, 0) << "the next save removed what the killed ones left";
}

// A backup name that is a link to a file outside is replaced, never written through; the page
// itself, when the user keeps it as a link, is written where the link leads.
TEST(SaveWithBackup, LinksAtTheBackupAndThePage)
{
    TempDir d;
    fs::create_directories(d.path / "site");
    fs::create_directories(d.path / "outside");
    fs::create_directories(d.path / "real");
    std::ofstream(d.path / "outside" / "secret.html") << "outside";
    std::ofstream(d.path / "real" / "page.html") << "old";
    fs::create_symlink(d.path / "outside" / "secret.html", d.path / "site" / "YY_page.html");
    fs::create_symlink(d.path / "real" / "page.html", d.path / "site" / "page.html");
    const auto r = SaveWithBackup((d.path / "site" / "page.html").string(), "new");
    ASSERT_TRUE(r.Save.ok()) << SaveStatusText(r);
    EXPECT_EQ(readFile(d.path / "outside" / "secret.html"), "outside");
    EXPECT_FALSE(fs::is_symlink(d.path / "site" / "YY_page.html"));
    EXPECT_EQ(readFile(d.path / "site" / "YY_page.html"), "old");
    EXPECT_TRUE(fs::is_symlink(d.path / "site" / "page.html"));
    EXPECT_EQ(readFile(d.path / "real" / "page.html"), "new");
    for (const auto& e : fs::recursive_directory_iterator(d.path / "outside"))
        EXPECT_EQ(e.path().filename().string(), "secret.html");
}

TEST(ExtractCssColors, RowsValuesAndSelectors)
{
    struct Case {
        std::string css;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"p{color:#FF0000;background:#00ff00}", {"#FF0000      p", "#00ff00      p"}},
        {"h1,h2{color:#333}", {"#333         h1,h2"}},
        {"a{border:1px solid #ccc}", {"#ccc         a"}},
        // a "#" in a selector is not a value, and the value after it is still found
        {"div #main{color:#fff;}", {"#fff         div #main"}},
        // "color:#;" skips that value and the scan goes on
        {"a{color:#;}\r\nb{color:#123456;}", {"#123456      b"}},
        {"/* c */p{color:red;background:rgb(1,2,3)}", {}},
        // a byte-order mark before a selector stays part of it but does not stop the scan
        {"\xEF\xBB\xBFq{color:#abc;}", {"#abc         \xEF\xBB\xBFq"}},
    };
    for (const Case& c : cases) {
        const CssColorRows r = ExtractCssColors(c.css, false);
        EXPECT_EQ(r.Colors, c.rows) << c.css;
        EXPECT_EQ(r.Values.size(), r.Colors.size()) << c.css;
    }
    EXPECT_EQ(ExtractCssColors("h1{color:#333}", false).Values,
              std::vector<std::string>{std::to_string(HtmlColorToColorDef("#333"))})
        << "the value comes from the colour itself, not from its padded text";
}

TEST(ExtractCssColors, ValueWithoutEndDoesNotStopTheScan)
{
    const CssColorRows r = ExtractCssColors("a{color:#abc", false);
    EXPECT_TRUE(r.Colors.size() <= 1);
    const CssColorRows dup = ExtractCssColors("a{color:#fff}\r\nb{color:#FFF}\r\nc{color:#000}", true);
    EXPECT_EQ(dup.Colors, (std::vector<std::string>{"#000        ", "#fff        "}));
}

TEST(ColourRows, ClickAndTextColour)
{
    std::string name, rest;
    EXPECT_FALSE(ParseColorRow("#FF0000", name, rest));
    ASSERT_TRUE(ParseColorRow("#FF0000      h1,h2", name, rest));
    EXPECT_EQ(name, "#FF0000");
    EXPECT_EQ(rest, "h1 h2");
    struct Case {
        const char* row;
        unsigned text, back;
    };
    for (const Case& c : {Case{"#FFFFFF x", 0x000000, 0xFFFFFF}, Case{"#0000FF x", 0xFFFFFF, 0x0000FF},
                          Case{"#0A0A0A x", 0xFFFFFF, 0x0A0A0A}, Case{"#FFFF00 x", 0x000000, 0xFFFF00},
                          Case{"plain", 0x000000, 0xFFFFFF}}) {
        const RowColors rc = ColorRowColors(c.row);
        EXPECT_EQ(rc.Text, c.text) << c.row;
        EXPECT_EQ(rc.Back, c.back) << c.row;
    }
}

TEST(FixJS, BreaksStatementsButNotLiterals)
{
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"   ", ""},
        {"a();b();", "a();\r\nb();\r\n"},
        {"if(x){f();}", "if(x)\r\n{f();}\r\n\r\n"},
        {"if(x) {f()}", "if(x) {f()}"},
        {"a=1;\nFunction g(){}", "a=1;\r\n\r\n\r\nfunction g()\r\n{}"},
        {"var s=\"a;b){c\";", "var s=\"a;b){c\";\r\n"},
        {"var t=`x;${y};z`;", "var t=`x;${y};z`;\r\n"},
        {"// a;b\nc;", "// a;b\r\nc;\r\n"},
        {"/* a;b */c;", "/* a;b */c;\r\n"},
        {"var r=/;){/g;", "var r=/;){/g;\r\n"},
        {"x=a/b;y=c/d;", "x=a/b;\r\ny=c/d;\r\n"},
        {"s='^^';", "s='^^';\r\n"},
        // A string continued over a line end (LF, made CR LF) is one literal.
        {"var s='a;\\\nb;c';", "var s='a;\\\r\nb;c';\r\n"},
        {"(function(){a;})()", "\r\n(function()\r\n{a;}\r\n\r\n)()"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FixJS(c.in), c.out) << c.in;
}

TEST(ListBoxSearch, WalksTheMatchesFromTheFirstItem)
{
    const std::vector<std::string> items = {"match first", "b", "c", "d", "e", "match five", "f", "g", "h", "match nine"};
    int pos = -1;
    EXPECT_EQ(ListBoxSearch(items, " match ", pos), 0) << "item 0 is searched";
    EXPECT_EQ(ListBoxSearch(items, "match", pos), 5);
    EXPECT_EQ(ListBoxSearch(items, "match", pos), 9);
    EXPECT_EQ(ListBoxSearch(items, "match", pos), -1);
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(ListBoxSearch(items, "match", pos), 0);
    int beyond = 12;
    EXPECT_EQ(ListBoxSearch(items, "match", beyond), -1);
    EXPECT_EQ(beyond, 12) << "a position beyond the list stays";
    int other = -1;
    EXPECT_EQ(ListBoxSearch(items, sj("　") + "nine" + sj("　"), other), 9) << "each list has its own position";
    EXPECT_EQ(ListBoxSearch({}, "x", other), -1);
    EXPECT_EQ(ListBoxSearch(items, "  ", other), -1);
}

TEST(IndentResultAsHtml, HeadAndBodyTagOnlyWhenTheResultHasNoBody)
{
    EXPECT_EQ(IndentResultAsHtml({"<body>", "x"}, "<head></head>", "<body>", {"y"}), "<body>\r\nx\r\n");
    const std::string t = IndentResultAsHtml({"x"}, "<head><meta charset=\"utf-8\"></head>", "<body class=\"a\">", {"y"});
    EXPECT_NE(t.find("<body class=\"a\">\r\ny\r\n"), std::string::npos);
    EXPECT_EQ(t.find("utf-8"), std::string::npos);
}

TEST(SaveWithBackup, FailedBackupStopsTheSave)
{
    TempDir d;
    const std::string page = (d.path / "page.html").string();
    SaveWithBackup(page, "old\r\n");
    fs::create_directory(d.path / "YY_page.html"); // the backup cannot be written over a folder
    const auto r = SaveWithBackup(page, "new\r\n");
    EXPECT_TRUE(r.BackupFailed);
    EXPECT_FALSE(r.Save.ok());
    EXPECT_EQ(readFile(page), "old\r\n");
}

TEST(PageNames, ShortNamesAndCaptions)
{
    struct Case {
        std::string url, name;
    };
    for (const Case& c : {Case{"http://www.example.jp/dir/index.html", "index"},
                          Case{"http://www.example.jp/dir/abcdefghijk.htm", "cdefghijk"},
                          Case{"http://www.example.jp/dir/abcdefghi", "abcdefghi"},
                          Case{"http://www.example.jp/", "xample.jp"},
                          Case{"http://www2.host.jp/a/", "a"}})
        EXPECT_EQ(UrlShortName(c.url), c.name) << c.url;
    EXPECT_EQ(UrlShortName("http://h/" + sj("日本語のページの名前です.html")), sj("のページの名前です"));
    EXPECT_EQ(LocalFileCaptionName("/home/u/my page.html"), "my page.");
    EXPECT_EQ(LocalFileCaptionName("/home/u/abcdefghijkl.html"), "efghijkl.");
    EXPECT_EQ(LocalFileCaptionName("/home/u/" + sj("あいうえおかきくけこ.htm")), sj("うえおかきくけこ."));
}

TEST(PageNames, AttributesOfHtmlAndBody)
{
    const std::string src = "<HTML   lang=\"ja\"\r\n  dir=\"ltr\">\r\n<body bgcolor=\"#fff\"\r\ntext=\"#000\">";
    EXPECT_EQ(HtmlAttributesText(src), " lang=\"ja\" dir=\"ltr\"");
    EXPECT_EQ(BodyAttributesText(src), " bgcolor=\"#fff\"text=\"#000\"");
    EXPECT_EQ(BodyAttributesText("<p>no body</p>"), "");
    // a "<body" in a comment is no tag: its text gives no attributes
    EXPECT_EQ(BodyAttributesText("<!--<body --><p>x</p>"), "");
    EXPECT_EQ(BodyAttributesText("<!-- <body x> --><BODY class=\"c\">"), " class=\"c\"");
}

TEST(PageNames, HeadAndBodyElements)
{
    struct Case {
        const char *page, *head, *body;
    } cases[] = {
        {"<HTML><HEAD><title>t</title></HEAD><BODY>a</body></html>", "<HEAD><title>t</title></HEAD>", "<BODY>a</body>"},
        // Unclosed: to the end of the text.
        {"<head><title>t</title><body>a", "<head><title>t</title><body>a", "<body>a"},
        // A page without either: no head, the whole text as its body.
        {"<p>x</p>", "", "<p>x</p>"},
        // The body runs to its last end tag; an end tag before the body is none of its own.
        {"</body><body>a</body>b</body>", "", "<body>a</body>b</body>"},
        {"x</body><body>a", "", "<body>a"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HeadOfPage(c.page), c.head) << c.page;
        EXPECT_EQ(BodyOfPage(c.page), c.body) << c.page;
    }
}

// The " Body " pane leaves out scripts, sheets and comments however their tags are written.
TEST(HeadAndBody, BodyPaneLeavesOutScriptsStylesAndComments)
{
    const std::string body = "<body><script>var a=1;</script><p>x</p><style>p{}</style>"
                             "<script type=\"text/javascript\">b()</script><!-- c --><style media=\"all\">q{}</style>y</body>";
    EXPECT_EQ(BodyWithoutScriptsStylesComments(body), "<body><p>x</p>y</body>");
}

// An XHTML page's empty elements are ended where its author ended them; what HTML reads the
// same either way, and any page that is not XHTML, stays as written.
TEST(XhtmlEmptyElements, ClosedOnlyWhereHtmlWouldReadThemOpen)
{
    const std::string x = "<?xml version=\"1.0\"?>\n";
    const struct {
        std::string in, out;
    } cases[] = {
        {x + "<h1><a id=\"top\"/>Title</h1>", x + "<h1><a id=\"top\"></a>Title</h1>"},
        {"<html xmlns=\"http://www.w3.org/1999/xhtml\"><DIV class=a />x", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><DIV class=a ></DIV>x"},
        {x + "<br/><img src=\"a.png\" /><meta charset=\"utf-8\"/>", x + "<br/><img src=\"a.png\" /><meta charset=\"utf-8\"/>"},
        {x + "<a href=a/b/>x</a>", x + "<a href=a/b/>x</a>"},  // the slash is the value's
        {x + "<script src=\"a.js\"/><p>x</p>", x + "<script src=\"a.js\"/><p>x</p>"},
        {x + "<!-- <a id=\"c\"/> --><p title=\"<b/>\">x</p>", x + "<!-- <a id=\"c\"/> --><p title=\"<b/>\">x</p>"},
        {"<html><h1><a id=\"top\"/>Title</h1>", "<html><h1><a id=\"top\"/>Title</h1>"},  // an HTML page
        // The declaration and the namespace in any case; the namespace named in an HTML page's
        // text makes it no XHTML page.
        {"<?XML version=\"1.0\"?>\n<p><a id=\"t\"/>x</p>", "<?XML version=\"1.0\"?>\n<p><a id=\"t\"></a>x</p>"},
        {"<HTML XMLNS=\"HTTP://WWW.W3.ORG/1999/XHTML\"><span class=\"a\"/>x",
         "<HTML XMLNS=\"HTTP://WWW.W3.ORG/1999/XHTML\"><span class=\"a\"></span>x"},
        {"<html><p>http://www.w3.org/1999/xhtml</p><a id=\"x\"/>", "<html><p>http://www.w3.org/1999/xhtml</p><a id=\"x\"/>"},
    };
    for (const auto &c : cases) EXPECT_EQ(CloseEmptyXhtmlElements(c.in), c.out) << c.in;
}

TEST(Frames, CheckDisableAndEnable)
{
    EXPECT_EQ(CheckFramesetText("<FRAMESET cols=\"*\">"), -1);
    EXPECT_EQ(CheckFramesetText("<IFRAME src=a></IFRAME>"), -2);
    EXPECT_EQ(CheckFramesetText("<p>x</p>"), 0);
    const std::string page =
        "<IFRAME src=\"a.html\"></IFRAME><script>var s = \"<iframe></iframe>\";</script><!-- ==== menu ==== -->";
    const std::string off = DisableIframes(page);
    EXPECT_EQ(off, "<!-- ==<IFRAME src=\"a.html\"></IFRAME>== --><script>var s = \"<iframe></iframe>\";</script>"
                   "<!-- ==== menu ==== -->");
    EXPECT_EQ(CheckFramesetText(off), 0) << "a disabled page is not asked about again";
    EXPECT_EQ(EnableIframes(off), page);
}

// Frames of every shape come back byte for byte, and the text after a frame never ends up
// inside the comment that disables it.
TEST(Frames, EnablingWhatWasDisabledGivesThePageBack)
{
    const struct {
        const char* name;
        const char* frame;
    } shapes[] = {
        {"end tag with a blank", "<iframe src=\"f.html\"></iframe >"},
        {"end tag over lines", "<IFRAME src=f.html></IFRAME\r\n>"},
        {"tag closing itself", "<iframe src=\"f.html\"/>"},
        {"no end tag", "<iframe src=\"f.html\">"},
        {"comment end in the tag", "<iframe title=\"a-->b\" src=\"f.html\"></iframe>"},
        {"comment end in the content", "<iframe src=\"f.html\">a-->b --!> c</iframe>"},
        {"a comment in the content", "<iframe src=\"f.html\"><!-- old --></iframe>"},
        {"dashes and marks in the content", "<iframe src=\"f.html\">---=> --== -</iframe>"},
        {"frame text in a script", "<iframe src=\"f.html\"><script>\"</p>\"</script></iframe>"},
    };
    for (const auto& c : shapes) {
        const std::string page = std::string("<p>a</p>") + c.frame + "<p>after</p><!-- note -->\r\n<p>end</p>";
        const std::string off = DisableIframes(page);
        EXPECT_EQ(CheckFramesetText(off), 0) << c.name << "\n" << off;
        EXPECT_EQ(EnableIframes(off), page) << c.name << "\n" << off;
        int marks = 0, after = 0;
        for (const HtmlToken& t : ScanHtml(off)) {
            EXPECT_FALSE(t.isTag() && t.name == "iframe") << c.name << ": a frame left live\n" << off;
            marks += t.kind == HtmlToken::Kind::Comment && StartsWithNoCase(off.substr(t.begin), "<!-- ==<iframe");
            after += t.kind == HtmlToken::Kind::Text && off.compare(t.begin, 5, "after") == 0;
        }
        EXPECT_EQ(marks, 1) << c.name << "\n" << off;
        EXPECT_EQ(after, 1) << c.name << ": the text after the frame is not on the page\n" << off;
        // Both saves of the page give the frame back.
        const std::string saved = SaveGUILocalPageText(off);
        EXPECT_EQ(saved.find("<!-- =="), std::string::npos) << c.name << "\n" << saved;
        EXPECT_NE(saved.find(ReplaceAll(ReplaceAll(c.frame, "<IFRAME", "<iframe"), "</IFRAME>", "</iframe>")), std::string::npos)
            << c.name << "\n" << saved;
        const std::string marked = MarkedSaveText("<html><head><title>t</title></head>", "<body>" + off + "</body>", "", "", "p.html");
        EXPECT_EQ(marked.find("<!-- =="), std::string::npos) << c.name << "\n" << marked;
        int live = 0;
        for (const HtmlToken& t : ScanHtml(marked))
            live += t.kind == HtmlToken::Kind::StartTag && t.name == "iframe";
        EXPECT_EQ(live, 1) << c.name << "\n" << marked;
    }

    // Generated pages: frames of those shapes among comments, scripts and text.
    const char* const pieces[] = {
        "<p>text -- more</p>", "<!-- a -- b -->", "<script>var s = \"<iframe src=x></iframe>\";</script>",
        "<pre>\r\n  --> kept\r\n</pre>", "\r\n", "ｶﾅ 漢字 --=", "<IFRAME\r\nsrc=x>y</IFRAME>", "</iframe>"};
    std::mt19937 rng(31);
    for (int n = 0; n < 400; ++n) {
        std::string page;
        const int parts = 1 + int(rng() % 12);
        for (int i = 0; i < parts; ++i)
            page += rng() % 2 ? std::string(shapes[rng() % std::size(shapes)].frame) : std::string(pieces[rng() % std::size(pieces)]);
        page = Utf8ToAnsi(page);
        if (CheckFramesetText(page) != -2)
            continue;
        const std::string off = DisableIframes(page);
        ASSERT_EQ(EnableIframes(off), page) << off;
        for (const HtmlToken& t : ScanHtml(off))
            ASSERT_FALSE(t.kind == HtmlToken::Kind::StartTag && t.name == "iframe") << page << "\n" << off;
    }
}

TEST(Frames, ItemTargetsAndText)
{
    EXPECT_TRUE(FrameItemTargetOf("https://h/f.html").Fetch);
    EXPECT_TRUE(FrameItemTargetOf("http://h/f.html").Fetch);
    const FrameItemTarget local = FrameItemTargetOf("file:///home/u/file://x.html");
    EXPECT_FALSE(local.Fetch);
    EXPECT_EQ(local.Target, "/home/u/file://x.html");
    EXPECT_EQ(FrameTextCleanup("a\r\n\r\n\r\nb\r\nc"), "a\r\nb\r\nc") << "lines are not glued";
}

TEST(SaveTexts, OverwriteSaveRebuildsThePrologAndKeepsTheTitle)
{
    struct Case {
        const char* what;
        std::string in;
        std::vector<std::string> mustHave;
    };
    const std::vector<Case> cases = {
        {"meta run", "<!DOCTYPE x \"http://w/d.dtd\">\r\n<HTML>\r\n<HEAD>\r\n<meta a>\r\n<meta b>\r\n<TITLE>T</TITLE>\r\n<link x>\r\n</HEAD>",
         {"<!DOCTYPE x \"http://w/d.dtd\">\r\n<HTML>\r\n<head>\r\n<meta a>\r\n<meta b>\r\n<title>T</title>\r\n<link x>\r\n"}},
        {"no meta", "<html lang=\"en\"><head>\r\n<title>T2</title>\r\n</head>\r\n<body>x</body></html>",
         {"<html lang=\"en\">", "<title>T2</title>\r\n</head>"}},
        {"ends in a meta run", "<head>\r\n<title>T3</title>\r\n<meta a>", {"<title>T3</title>"}},
        {"title and text on one line", "<head>\r\n<title>T4</title><meta a>\r\n</head>", {"<meta a>", "<title>T4</title>"}},
        {"websphere mark only", "<head>\r\n<!-- websphere --><meta b>\r\n</head>", {"<meta b>"}},
        {"menu comment stays", "<head></head>\r\n<!-- ==== menu ==== -->", {"<!-- ==== menu ==== -->"}},
        // DocBook's title carries a namespace declaration; any case of the tag is a title too.
        {"title with attributes", "<head><meta a /><title xmlns:d=\"http://docbook.org/ns/docbook\">T5</title><link x /></head>",
         {"<title xmlns:d=\"http://docbook.org/ns/docbook\">T5</title>"}},
        {"title in mixed case", "<head>\r\n<Title>T6</Title>\r\n</head>", {"<title>T6</title>\r\n</head>"}},
        // Apache's manual breaks a long title over two lines: a browser shows one blank there.
        {"title over two lines", "<head>\r\n<title>Server Version 2.4\r\n    Documents</title>\r\n</head>",
         {"<title>Server Version 2.4 Documents</title>"}},
    };
    for (const Case& c : cases) {
        const std::string out = SaveGUILocalPageText(c.in);
        for (const auto& m : c.mustHave)
            EXPECT_NE(out.find(m), std::string::npos) << c.what << "\n" << out;
        EXPECT_EQ(out.find("websphere"), std::string::npos) << c.what;
    }
    // The page keeps its own document type and html start tag, also on the line of its head.
    for (const char* in : {"<!DOCTYPE html PUBLIC \"x\">\r\n<html><p>x</p>", "<!DOCTYPE html>\r\n<html lang=\"en\"><head><meta charset=UTF-8><title>t</title>"}) {
        const std::string out = SaveGUILocalPageText(in);
        EXPECT_EQ(out.find("4.01 Transitional"), std::string::npos) << out;
        EXPECT_EQ(out.find("lang=\"ja\""), std::string::npos) << out;
        const std::string doctype = std::string(in).substr(0, std::string(in).find('>') + 1);
        EXPECT_EQ(out.compare(0, doctype.size() + 2, doctype + "\r\n"), 0) << out;
    }
    EXPECT_NE(SaveGUILocalPageText("<!DOCTYPE html>\r\n<html lang=\"en\"><head>").find("\r\n<html lang=\"en\">\r\n"), std::string::npos);
    // Comments above the html start tag (a licence notice) stay above it, and those between it
    // and the head start between them (texinfo's pages), each line as written; text there does
    // not make a comment move.
    const struct {
        const char* in;
        const char* start;
    } above[] = {
        {"<!-- (c) 2015 X -->\r\n\r\n<html>\r\n<head>\r\n<title>T</title>\r\n</head>", "<!-- (c) 2015 X -->\r\n<html>\r\n<head>\r\n"},
        {"<!DOCTYPE html>\r\n<!-- a -->\r\n<!-- b\r\nc -->\r\n<html><head>", "<!DOCTYPE html>\r\n<!-- a -->\r\n<!-- b\r\nc -->\r\n<html>\r\n<head>\r\n"},
        {"x <!-- a -->\r\n<html><head>", "<html>\r\n<head>\r\n"},
        {"<html>\r\n<!-- Created by X -->\r\n<!--\r\nWritten by: A\r\n            B\r\n\r\n-->\r\n<head>\r\n<title>T</title>",
         "<html>\r\n<!-- Created by X -->\r\n<!--\r\nWritten by: A\r\n            B\r\n\r\n-->\r\n<head>\r\n"},
        {"<html><!-- a --><head>", "<html>\r\n<!-- a -->\r\n<head>\r\n"},
        {"<html>\r\n<p>x</p><!-- a -->\r\n<head>", "<html>\r\n<head>\r\n"},
    };
    for (const auto& a : above) {
        const std::string out = SaveGUILocalPageText(a.in);
        EXPECT_EQ(out.compare(0, std::strlen(a.start), a.start), 0) << a.in << "\n" << out;
    }
    // A page without a head element keeps its title at the top, never after its end.
    for (const char* in : {"<HTML>\r\n<title>T</title>\r\n<body>\r\n<p>x</p>\r\n</body></HTML>",
                           "<!DOCTYPE html>\r\n<title>T</title>\r\n<p>x</p>"}) {
        const std::string out = SaveGUILocalPageText(in);
        EXPECT_LT(out.find("<title>T</title>"), out.find("<p>x</p>")) << out;
    }
    // A head whose style sheet ends on the line of the title and the head end (libxslt's
    // manual): one title, before the head end, and the sheet as it stands.
    for (const char* tag : {"style", "script"}) {
        const std::string open = std::string("<") + tag + ">", close = std::string("</") + tag + ">";
        const std::string out = SaveGUILocalPageText("<html><head><meta a />" + open + "\r\nA { x: y }\r\n    " + close +
                                                     "<title>The tool</title></head><body>b</body></html>");
        const std::size_t first = out.find("<title>");
        EXPECT_NE(first, std::string::npos) << out;
        EXPECT_EQ(out.find("<title>", first + 1), std::string::npos) << tag << ": one title\n" << out;
        EXPECT_LT(first, out.find("</head>")) << out;
        EXPECT_NE(out.find("A { x: y }\r\n    " + close), std::string::npos) << out;
    }
    // A head on one line whose style sheet or script runs over several lines, its end tag on
    // the line of the head end: the title stays in the head, before the head end, never inside
    // the sheet, and where the page has it among its neighbours.
    const struct {
        const char* what;
        std::string in;
    } oneLineHeads[] = {
        {"meta, sheet, head end", "<html><head><meta charset=\"utf-8\"><title>T</title><style>\r\np { x: y }\r\n</style></head>\r\n<body>\r\n<p>b</p>\r\n</body></html>"},
        {"head end and body", "<html><head><meta a><title>T</title><script>\r\nvar v;\r\n</script></head><body>\r\n<p>b</p></body></html>"},
        {"head with attributes", "<html><head profile=\"x\"><title>T</title><meta a><style>\r\na{}\r\n</style></head>\r\n<body><p>b</p></body></html>"},
        {"meta after the sheet", "<html><head><meta a><style>\r\na{}\r\n</style><meta b><title>T</title></head>\r\n<body><p>b</p></body></html>"},
    };
    for (const auto& c : oneLineHeads) {
        const std::string out = SaveGUILocalPageText(c.in);
        const std::size_t title = out.find("<title>T</title>"), headEnd = out.find("</head>");
        ASSERT_NE(title, std::string::npos) << c.what << "\n" << out;
        EXPECT_EQ(out.find("<title>", title + 1), std::string::npos) << c.what << ": one title\n" << out;
        EXPECT_LT(title, headEnd) << c.what << "\n" << out;
        const bool style = out.find("<style>") != std::string::npos;
        const std::size_t start = out.find(style ? "<style>" : "<script>"), end = out.find(style ? "</style>" : "</script>");
        const bool before = c.in.find("<title>") < c.in.find(style ? "<style>" : "<script>");
        EXPECT_TRUE(before ? title < start : title > end) << c.what << ": the title where the page has it, not in the sheet\n" << out;
    }
}

// A head written on one line keeps its children in the page's order: the title is not moved
// ahead of the charset declaration, nor behind the style sheets.
TEST(SaveTexts, AHeadOnOneLineKeepsItsOrder)
{
    for (const std::string head : {"<head><meta charset=\"utf-8\" /><title>T</title><link rel=\"stylesheet\" href=\"a.css\" /></head>",
                                   "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"><title>T</title><link rel=\"stylesheet\" href=\"a.css\"><link rel=\"next\" href=\"b.html\">\r\n</head>",
                                   "<head><title>T</title><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"a.css\"></head>"}) {
        const std::string out = SaveGUILocalPageText("<!DOCTYPE html>\r\n<html lang=\"en\">" + head + "\r\n<body>\r\n<p>x</p>\r\n</body>\r\n</html>\r\n");
        auto order = [](const std::string& s) {
            std::vector<std::size_t> at;
            for (const char* x : {"<meta", "<title>T</title>", "<link rel=\"stylesheet\""})
                at.push_back(s.find(x));
            return at;
        };
        const std::vector<std::size_t> in = order(head), saved = order(out);
        ASSERT_EQ(std::count(saved.begin(), saved.end(), std::string::npos), 0) << out;
        for (std::size_t i = 0; i < in.size(); ++i)
            for (std::size_t j = 0; j < in.size(); ++j)
                EXPECT_EQ(in[i] < in[j], saved[i] < saved[j]) << head << "\n" << out;
        EXPECT_EQ(out.find("<title>", out.find("<title>") + 1), std::string::npos) << out;
    }
}

TEST(SaveTexts, DriveRootsAndFolders)
{
    EXPECT_EQ(RemoveWinDiskRoot("<img src=\"C:/a/b.gif\"><a href=\"d:/x.html\">", ""),
              "<img src=\"/a/b.gif\"><a href=\"/x.html\">");
    EXPECT_EQ(RemoveWinDiskRoot("<a href=\"@/x\">", ""), "<a href=\"@/x\">") << "no root: left alone";
    EXPECT_EQ(RemoveWinDiskRoot("<a href=\"@/x\">", " host.jp "), "<a href=\"http://host.jp/x\">");
    std::vector<std::string> found;
    EXPECT_NE(CheckRemoveFolder("<img src=\"c:/a/b.gif\"><a href=\"C:/x.html\">", found), "");
    EXPECT_EQ(found, (std::vector<std::string>{"c:/a/b.gif", "C:/x.html"}));
    EXPECT_EQ(CheckRemoveFolder("<img src=\"h:/a.gif\">", found), "");
    EXPECT_TRUE(found.empty());
}

TEST(SaveTexts, MarkedSaveTakesTheFolderOnlyOutOfReferences)
{
    const std::string folder = "/home/u/site/";
    const std::string body = "<body>\r\n\r\n<p>see /home/u/site/ here</p>\r\n<img src=\"/home/u/site/a.gif\">\r\n"
                             "<div style=\"background:url(/home/u/site/b.gif)\">x</div>\r\n<pre>\r\na\r\n\r\nb\r\n</pre>\r\n</body>";
    const std::string t = MarkedSaveText("<html><head><title>t</title></head>", body, folder, "", "http://h/p.html");
    EXPECT_NE(t.find("see /home/u/site/ here"), std::string::npos) << "text keeps the folder";
    EXPECT_NE(t.find("src=\"a.gif\""), std::string::npos);
    EXPECT_NE(t.find("url(b.gif)"), std::string::npos);
    EXPECT_NE(t.find("a\r\n\r\nb"), std::string::npos) << "blank line inside pre kept";
    EXPECT_NE(t.find("<!-- made from \"http://h/p.html\" by VORN-KYMBrowser -->\r\n<head>"), std::string::npos) << t;
}

TEST(Sheets, ReferencesResolveAgainstPageBaseAndHref)
{
    const std::string doc = "http://h.jp/dir/page.html";
    struct Case {
        std::string ref, baseHref;
        bool script;
        std::string abs;
    };
    for (const Case& c : {Case{"https://cdn/x.css", "", false, "https://cdn/x.css"},
                          Case{"/css/a.css", "", false, "http://h.jp/css/a.css"},
                          Case{"a.css", "", false, "http://h.jp/dir/a.css"},
                          Case{"../b.css", "/", false, "http://h.jp/b.css"},
                          Case{"./c.css", "http://other.jp/base/", false, "http://other.jp/base/c.css"},
                          Case{"s.js", "", true, "http://h.jp/dir/s.js"}})
        EXPECT_EQ(ResolveSheetReference(c.ref, doc, "http://h.jp/", c.baseHref, c.script), c.abs) << c.ref;
}

TEST(Sheets, CharsetsPageSniffBlocksAndCaptions)
{
    EXPECT_EQ(ConvertSheetText("\xEF\xBB\xBF" "body{}", 2), "body{}") << "the byte-order mark goes before decoding";
    EXPECT_EQ(ConvertSheetText("\xEF\xBB\xBF" "<x>", 2), "<x>");
    EXPECT_EQ(ConvertSheetText("a\n\n\nb", 1), "a\r\n\r\n\r\nb") << "EUC-JP keeps its blank lines";
    EXPECT_EQ(ConvertSheetText("x\r\n", 5), "x\r\n");
    EXPECT_TRUE(IsHtmlPageText("  \r\n<!DOCTYPE html><html>"));
    EXPECT_TRUE(IsHtmlPageText("<HTML><body>404</body>"));
    EXPECT_FALSE(IsHtmlPageText("/* see <html> docs */ body{}")) << "a sheet that only mentions <html>";
    const std::string block = SheetFileBlock("a.css", "p{}\r\nq{}");
    EXPECT_NE(block.find(sj("【 ") + "a.css" + sj(" 】")), std::string::npos);
    EXPECT_NE(block.find("\r\n\r\np{}\r\nq{}\r\n\r\n/* ==="), std::string::npos);
    EXPECT_EQ(CaptionFolder(sj("【 ") + "/home/u/site/css/a.css" + sj(" 】")), "/home/u/site/css/");
    EXPECT_EQ(CaptionFolder(sj("【 ") + "C:\\web\\" + sj("表") + "\\a.css" + sj(" 】")), "C:\\web\\" + sj("表") + "\\");
    EXPECT_EQ(CaptionFolder(""), "");
}

TEST(Sheets, TidyKeepsExistingFilesWithBlanks)
{
    TempDir d;
    const std::string withBlank = (d.path / "my sheet.css").string();
    std::ofstream(withBlank) << "p{}";
    const auto out = TidySheetList({"b.css?v=1", "a.css", "a.css", withBlank, "/no such/x.css"});
    EXPECT_EQ(out, (std::vector<std::string>{withBlank, "a.css", "b.css"}));
}

TEST(Keywords, SplitLikeTheSearchPanes)
{
    using W = std::vector<std::string>;
    struct Case {
        std::string in;
        W words;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {" " + sj("　") + " ", {}},
        {"div span", {"div", "span"}},
        {"div  span", {"div", "span"}},
        {"div" + sj("　") + "span", {"div", "span"}},
        {"div,span", {"div", "span"}},
        {"div   span", {"div", "", "span"}},
        {"div, span", {"div", "", "span"}},
        {",div", {"", "div"}},
        {"div,", {"div", ""}},
        {"\"a b\"", {"a,b"}},
        {"\"say \"\"hi\"\"\",x", {"say,\"hi\"", "x"}},
        {sj("表示 ソース"), {sj("表示"), sj("ソース")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EdictScan(c.in), c.words) << c.in;
}

TEST(Keywords, HitLinesFormatAndParse)
{
    EXPECT_EQ(FormatHitLine(12, 5), "  12/05");
    EXPECT_EQ(FormatHitLine(12345, 123), "12345/123");
    int line = 0, col = 0;
    ASSERT_TRUE(ParseHitLine("  12/05", line, col));
    EXPECT_EQ(line, 12);
    EXPECT_EQ(col, 5);
    ASSERT_TRUE(ParseHitLine("   3/17 <div class", line, col));
    EXPECT_EQ(col, 17);
    ASSERT_TRUE(ParseHitLine("x/y", line, col));
    EXPECT_EQ(line, 0);
    EXPECT_EQ(col, 0);
    EXPECT_FALSE(ParseHitLine("12 05", line, col));
}

// An entry of the link or image list read against the page's address: what a page wrote
// relative to itself, to its site, a "file:" address and a path of this machine.
TEST(WebGuiLists, EntryAddressReadsWhatThePageWrote)
{
    const struct {
        const char *item, *page, *want, *base = "";
    } cases[] = {
        {"b.html", "/tmp/d/a.html", "file:///tmp/d/b.html"},
        {"b.html#", "/tmp/d/a.html", "file:///tmp/d/b.html#"},
        {"img/p.png", "/tmp/d/a.html", "file:///tmp/d/img/p.png"},
        {"/tmp/d/img/bg.gif", "/tmp/d/a.html", "file:///tmp/d/img/bg.gif"},
        {"file:///tmp/e/x.png", "/tmp/d/a.html", "file:///tmp/e/x.png"},
        {"b.html", "http://h.example/dir/a.html", "http://h.example/dir/b.html"},
        {"/img/a.png", "http://h.example/dir/a.html", "http://h.example/img/a.png"},
        {"//cdn.example/x.js", "https://h.example/a.html", "https://cdn.example/x.js"},
        {"#", "http://h.example/dir/a.html", "http://h.example/dir/a.html#"},
        // A page with <base href="../../"> (LibreOffice's help) is read against it, as its links are;
        // "#" is the page's own place, which the list writes for a link into the page.
        {"ja/text/b.html", "/tmp/h/ja/text/a.html", "file:///tmp/h/ja/text/b.html", "file:///tmp/h/"},
        {"media/p.png", "http://h.example/h/ja/text/a.html", "http://h.example/h/media/p.png", "http://h.example/h/"},
        {"#s2", "/tmp/h/ja/text/a.html", "file:///tmp/h/ja/text/a.html#s2", "file:///tmp/h/"},
        {"/tmp/d/img/bg.gif", "/tmp/h/ja/text/a.html", "file:///tmp/d/img/bg.gif", "file:///tmp/h/"},
        // Read as the rest of the program reads a reference, the steps a browser takes included.
        {"img\\a.png", "http://h.example/dir/a.html", "http://h.example/dir/img/a.png"},
        {"img\\a.png", "/tmp/d/a.html", "file:///tmp/d/img/a.png"},
        {"..\\b.html", "http://h.example/dir/a.html", "http://h.example/b.html"},
        {"b\n.html", "http://h.example/dir/a.html", "http://h.example/dir/b.html"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EntryAddress(QString::fromUtf8(c.item), QString::fromUtf8(c.page), QString::fromUtf8(c.base)).toString().toStdString(), c.want)
            << c.item << " on " << c.page;
    // One address whichever list a reference is read from: the click's and the program's resolver agree.
    for (const char *item : {"img\\a.png", "./x/../y.png", "?q=1", "//cdn.example/a\\b.js", "a b.png", "c\td.png"})
        EXPECT_EQ(EntryAddress(QString::fromUtf8(item), QStringLiteral("http://h.example/dir/a.html")).toString(QUrl::FullyEncoded),
                  QUrl(QString::fromStdString(MakeAbsoluteUrl("http://h.example/dir/a.html", item))).toString(QUrl::FullyEncoded))
            << item;
}

// A head on one line that opens a style sheet: the title never goes into the sheet; blank lines
// of style sheets, scripts and preformatted text are written as they were.
TEST(SaveTexts, OverwriteKeepsRawContentWholeAndTheTitleOutOfIt)
{
    const std::string page = "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>T</title><style type=\"text/css\">\r\n"
                             "  body { color: red; }\r\n\r\n  p { margin: 0; }\r\n</style>\r\n</head>\r\n<body>\r\n"
                             "<pre>one\r\n\r\ntwo</pre>\r\n<script>\r\nvar a;\r\n\r\nvar b;\r\n</script>\r\n</body></html>\r\n";
    const std::string out = SaveGUILocalPageText(page);
    const std::size_t title = out.find("<title>T</title>");
    ASSERT_NE(title, std::string::npos) << out;
    EXPECT_TRUE(title < out.find("<style") || title > out.find("</style>")) << out;
    for (const char* kept : {"  body { color: red; }\r\n\r\n  p { margin: 0; }\r\n</style>", "<pre>one\r\n\r\ntwo</pre>",
                             "var a;\r\n\r\nvar b;\r\n</script>"})
        EXPECT_NE(out.find(kept), std::string::npos) << kept << "\n" << out;
    const std::string marked = MarkedSaveText("", page.substr(page.find("<body>")), "", "", "x");
    EXPECT_NE(marked.find("<pre>one\r\n\r\ntwo</pre>"), std::string::npos) << marked;
}

// The marked save writes names and ids as the page wrote them: other pages link to "#Top" and
// "#_intro"; a keyword value (align) may still be lower-cased.
TEST(SaveTexts, MarkedSaveKeepsNamesAndIds)
{
    const std::string out = MarkedSaveText("", "<body>\r\n<a name=\"Top\" id=\"_intro\"></a><p align=\"CENTER\">x</p>\r\n</body>", "", "", "p");
    EXPECT_NE(out.find("name=\"Top\""), std::string::npos) << out;
    EXPECT_NE(out.find("id=\"_intro\""), std::string::npos) << out;
    EXPECT_NE(out.find("align=\"center\""), std::string::npos) << out;
}

// The marked save names Shift_JIS in the page's own declarations only: an external script's or
// style sheet's charset names the encoding of that file, which the save does not change.
TEST(WebGuiText, MarkedSaveKeepsTheCharsetOfLinkedFiles)
{
    const struct {
        const char *head, *kept, *renamed;
    } rows[] = {
        {"<meta charset=\"utf-8\"><script src=\"a.js\" charset=\"utf-8\"></script>", "<script src=\"a.js\" charset=\"utf-8\">",
         "<meta charset=\"Shift_JIS\""},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\"><link rel=\"stylesheet\" href=\"s.css\" charset=\"EUC-JP\">",
         "href=\"s.css\" charset=\"EUC-JP\"", "charset=Shift_JIS\""},
        {"<meta charset=\"utf-8\"><script src=\"a.js\" charset=UTF-8></script>", "<script src=\"a.js\" charset=UTF-8>",
         "<meta charset=\"Shift_JIS\""},
    };
    for (const auto &r : rows) {
        const std::string marked =
            MarkedSaveText(std::string("<html><head>") + r.head + "<title>t</title></head>", "<body>x</body>", "", "", "p.html");
        EXPECT_NE(marked.find(r.kept), std::string::npos) << marked;
        EXPECT_NE(marked.find(r.renamed), std::string::npos) << marked;
    }
}

// A save that failed names the system's reason in Japanese: the overwrite whose backup could
// not be made (a folder stands at the backup's name), and a reason given by number.
TEST(SaveWithBackup, AFailureSaysItsCause)
{
    TempDir d;
    const std::string page = (d.path / "page.html").string();
    ASSERT_TRUE(SaveWithBackup(page, "old\r\n").Save.ok());
    fs::create_directories(d.path / "YY_page.html");
    const BackupSaveResult r = SaveWithBackup(page, "new\r\n");
    ASSERT_TRUE(r.BackupFailed);
    EXPECT_EQ(readFile(page), "old\r\n");
    const std::string text = AnsiToUtf8(SaveStatusText(r));
    EXPECT_NE(text.find("バックアップを作れなかったため"), std::string::npos) << text;
    EXPECT_NE(text.find("（同じ名前のﾌｫﾙﾀﾞｰがあります）"), std::string::npos) << text;

    const struct {
        int error;
        const char *why;
    } reasons[] = {{ENOSPC, "ﾃﾞｨｽｸに空きがありません"}, {EROFS, "読み取り専用の場所です"}, {EACCES, "書き込みの権限がありません"},
                   {ELOOP, "ｼﾝﾎﾞﾘｯｸﾘﾝｸが循環しているか、多すぎます"}, {EHOSTDOWN, "ｼｽﾃﾑのｴﾗｰ（番号 "}};
    for (const auto &c : reasons) {
        BackupSaveResult f;
        f.Save.Path = page;
        f.Save.Status = SaveStatus::WriteFailed;
        f.Save.Error = c.error;
        EXPECT_NE(AnsiToUtf8(SaveStatusText(f)).find(c.why), std::string::npos) << AnsiToUtf8(SaveStatusText(f));
    }
}

// A failed fetch's cause in Japanese, from the status or the network library's reason.
TEST(FetchFailure, CausesInJapanese)
{
    const struct {
        long status;
        const char *error, *want;
    } cases[] = {
        {404, "The requested URL returned error: 404", "ﾍﾟｰｼﾞがありません（HTTP 404）"},
        {503, "", "ｻｰﾊﾞｰのｴﾗｰです（HTTP 503）"},
        {0, "Callback aborted", "ｻｰﾊﾞｰからの応答が途絶えたため、取得を止めました（時間切れ）"},
        {0, "Could not resolve host: nowhere.invalid", "ｻｰﾊﾞｰ名が見つかりません"},
        {0, "Failed to connect to 127.0.0.1 port 1: Connection refused", "ｻｰﾊﾞｰに接続できません"},
        {0, "Connection timed out after 30000 milliseconds", "時間切れになりました"},
        {0, "something new", "通信に失敗しました"},
    };
    for (const auto &c : cases) EXPECT_EQ(AnsiToUtf8(FetchFailureText(c.status, c.error)), c.want) << c.error;
}

// A page written as Shift_JIS from another encoding: the elements that load its own scripts and
// style sheets name the encoding those files read in, unless they name one already.
TEST(ImportsCharset, TheLoadingElementsNameThePagesEncoding)
{
    const struct {
        const char *page, *want;
    } cases[] = {
        {"<script src=\"a.js\"></script>", "<script src=\"a.js\" charset=\"UTF-8\"></script>"},
        {"<SCRIPT SRC=a.js type=text/javascript>", "<SCRIPT SRC=a.js type=text/javascript charset=\"UTF-8\">"},
        {"<link rel=\"Alternate StyleSheet\" href=\"b.css\" />", "<link rel=\"Alternate StyleSheet\" href=\"b.css\" charset=\"UTF-8\" />"},
        {"<link rel=stylesheet href=css/>", "<link rel=stylesheet href=css/ charset=\"UTF-8\">"},
        // Nothing to say: inline, a module, another kind of link, a charset of its own.
        {"<script>var a = 1;</script>", nullptr},
        {"<script type=\"module\" src=\"m.js\"></script>", nullptr},
        {"<link rel=\"icon\" href=\"i.png\">", nullptr},
        {"<script src=\"a.js\" charset=\"euc-jp\"></script>", nullptr},
        {"<!-- <script src=\"a.js\"></script> -->", nullptr},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(KeepImportsCharset(c.page, "UTF-8"), c.want ? c.want : c.page) << c.page;
        EXPECT_EQ(KeepImportsCharset(c.page, ""), c.page) << c.page;
    }
    const std::string page = "<style>@import url(\"a.css\");\n@import 'b.css' screen; p{background:url(i.png)}</style>"
                             "<p style=\"background:url(x.png)\">";
    EXPECT_EQ(ImportsReadOtherwise(page, "UTF-8"), (std::vector<std::string>{"a.css", "b.css"}));
    EXPECT_TRUE(ImportsReadOtherwise(page, "").empty());
    EXPECT_TRUE(ImportsReadOtherwiseNote("<p>x</p>", "UTF-8").empty());
}

// The encoding those files read in: the server's word first, else the page's bytes; nothing for
// a Shift_JIS page, which the saves leave reading as it did.
TEST(ImportsCharset, ThePagesEncodingAsTheBrowserTookIt)
{
    const std::string utf8 = "<meta charset=\"utf-8\"><p>日本語</p>";
    const std::string sjis = Utf8ToAnsi("<p>日本語のﾍﾟｰｼﾞ</p>");
    EXPECT_EQ(ImportsCharsetOf(utf8, ""), "UTF-8");
    EXPECT_EQ(ImportsCharsetOf("<p>日本語</p>", "text/html"), "UTF-8");
    EXPECT_EQ(ImportsCharsetOf(sjis, ""), "");
    EXPECT_EQ(ImportsCharsetOf(SjisToEucB(sjis), ""), "EUC-JP");
    EXPECT_EQ(ImportsCharsetOf(sjis, "text/html; charset=\"Shift_JIS\""), "");
    EXPECT_EQ(ImportsCharsetOf("<p>caf\xE9</p>", "text/html; charset=ISO-8859-1"), "ISO-8859-1");
    EXPECT_EQ(ImportsCharsetOf("<p>ascii</p>", "text/html;charset=utf-8"), "UTF-8");
}
