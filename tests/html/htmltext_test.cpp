// The routines that read and mend a page's text for the search, the editor and the saves.
#include "html/CharacterReferences.h"
#include "html/HtmlFixups.h"
#include "html/SearchResultLinks.h"

#include "encoding/JCode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(HtmlText, ExtractResultLinks)
{
    // Three of the eight links are taken. /rel lacks the http prefix. The engine host link and the
    // links whose path holds search or an engine word are dropped. The last href has no closing
    // quote, so it never forms an item.
    const std::string html = "<a href=\"http://a.jp/1\">x</a> <a href=\"https://b.jp/\">y</a>"
                             "<a href=\"/rel\">z</a><a href=\"http://www.google.com/x\">g</a>"
                             "<a href=\"http://s.jp/search?q=1\">s</a><a href=\"http://c.jp/yahoo\">h</a>"
                             "<a href=\"http://d.jp/\">d</a><a href=\"http://unclosed";
    EXPECT_EQ(ExtractResultLinks(html, "href=\"", "\"", "http"),
              (std::vector<std::string>{"http://a.jp/1", "https://b.jp/", "http://d.jp/"}));
    // No match, and an empty start marker, both give a result that tests false rather than an
    // empty list.
    EXPECT_FALSE(ExtractResultLinks("<p>no links</p>", "href=\"", "\"", "http"));
    EXPECT_FALSE(ExtractResultLinks(html, "", "\"", "http"));
}

TEST(HtmlText, ResultLinksAboutTheEnginesStayTheEnginesOwnGo)
{
    // Items "URL\">title": the engine words are looked for in the URL's host and path only.
    const std::string html =
        ")\" href=\"http://a.jp/drive\">Google \x83\x68\x83\x89\x83\x43\x83\x75\x82\xCC\x8E\x67\x82\xA2\x95\xFB</a>"
        ")\" href=\"http://b.jp/?ref=Yahoo\">Yahoo!\x92\x6D\x8C\x62\x91\xDC\x82\xDC\x82\xC6\x82\xDF</A>"
        ")\" href=\"http://www.Google.co.jp/preferences\">settings</a>"
        ")\" href=\"http://search.YAHOO.co.jp/x\">more</a>"
        ")\" href=\"http://c.jp/search?q=next\">next</a>"
        ")\" href=\"https://d.jp/\">d</a>";
    // The fifth argument lets markers match in any letter case, so lower-case </a> also ends
    // items. Each item runs from the start marker to the end marker and so carries the quote and
    // title. Engine words in a title or in a ?ref= query keep the item; an engine host or a
    // /search path drops it.
    const auto items = ExtractResultLinks(html, ")\" href=\"", "</A>", "http", true);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 3u);
    EXPECT_EQ((*items)[0].substr(0, 21), "http://a.jp/drive\">Go");
    EXPECT_EQ((*items)[1].substr(0, 22), "http://b.jp/?ref=Yahoo");
    EXPECT_EQ((*items)[2], "https://d.jp/\">d");
    // Markers keep their letter case unless told otherwise: only the one "</A>" ends items.
    const auto exact = ExtractResultLinks(html, ")\" href=\"", "</A>", "http");
    ASSERT_EQ(exact->size(), 2u);
    // Without that flag the first item runs past the lower-case endings to the one upper-case
    // </A>.
    EXPECT_NE((*exact)[0].find("</a>"), std::string::npos);
}

TEST(HtmlText, DecodeCharacterReferences)
{
    // Only & references are read, so percent escapes such as %2B stay as written. Double-byte
    // characters around a reference pass through whole. Output is Shift_JIS, so a character with
    // no Shift_JIS form, or a number naming no character, becomes one question mark.
    const struct {
        const char *in, *out;
    } rows[] = {
        {"?a=1+2&amp;b=C%2B%2B", "?a=1+2&b=C%2B%2B"},
        {"Tom &amp; Jerry &#38; &quot;cat&quot; &#x27;x&#X27;", "Tom & Jerry & \"cat\" 'x'"},
        {"&lt;b&gt;&nbsp;&#160;", "<b>  "},
        {"&#x3042;&#12354;", "\x82\xA0\x82\xA0"},  // "あ" both ways
        {"&#x1F600;&#0;&#xD800;", "???"},            // not in Shift_JIS, no character
        {"&yen;100 &mdash; &#x2212;", "?100 ? ?"},    // Shift_JIS would turn them into "\", U+2015, U+FF0D
        // As an HTML5 parser reads them: "&amp" without its ";" is "&", a number beyond Unicode no character.
        {"&unknown; & alone &amp &#; &#xZZ; &#99999999999;", "&unknown; & alone & &#; &#xZZ; ?"},
        {"\x83\x41&amp;\x83\x43", "\x83\x41&\x83\x43"},
        {"", ""},
    };
    for (const auto &r : rows) EXPECT_EQ(DecodeCharacterReferences(r.in), r.out) << r.in;
}

TEST(HtmlText, ToXhtml)
{
    // Only upper-case <!DOCTYPE html> is replaced, and the lower-case form stays. Tag names are
    // lower-cased, and the html tag's attributes give way to lang="ja". meta, link and br gain "
    // />" unless already closed, and a script gets type="text/javascript".
    const struct {
        const char *in, *out;
    } cases[] = {
        {"<!DOCTYPE html>",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">"},
        {"<!doctype html>", "<!doctype html>"},
        {"<HTML xmlns=\"x\">", "<html lang=\"ja\">"},
        {"<META name=\"x\" content=\"y\">", "<meta name=\"x\" content=\"y\" />"},
        {"<meta charset=\"a\" />", "<meta charset=\"a\" />"},
        {"<LINK rel=\"stylesheet\" href=\"a.css\">", "<link rel=\"stylesheet\" href=\"a.css\" />"},
        {"a<BR>b<br>c<Br>", "a<br />b<br />c<br />"},
        {"<SCRIPT>", "<script type=\"text/javascript\">"},
        {"<script language=\"JavaScript\">", "<script type=\"text/javascript\">"},
        {"<STYLE>", "<style>"},
        {"</SCRIPT>", "</script>"},
        {"</HEAD>", "</head>"},
        {"<p>Text</p>", "<p>Text</p>"},
    };
    for (const auto &c : cases) EXPECT_EQ(ToXhtml(c.in), c.out) << c.in;
}

TEST(HtmlText, NormalizeHtmlForSjis)
{
    const std::string open = kCommentOpenPlaceholder, close = kCommentClosePlaceholder;
    // The meta's charset becomes Shift_JIS; with two such metas only the first changes. TITLE
    // keeps its start tag's case and SCRIPT its end tag's. &amp;nbsp; in a script becomes &nbsp;
    // and <^^> becomes <br />. The placeholders become <!-- and -->, and a brace-written iframe is
    // restored, while braces and -- in script code stay.
    const struct {
        std::string in, out;
    } cases[] = {
        {"<META HTTP-EQUIV=\"CONTENT-TYPE\" content=\"text/html; charset=EUC-JP\">",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"},
        // Tags only: the page's own text keeps its words ("w3m -o display_charset=UTF-8").
        {"charset=utf-8 <meta content=\"text/html; charset=utf-8\"><meta content=\"text/html; charset=utf-8\">",
         "charset=utf-8 <meta content=\"text/html; charset=Shift_JIS\"><meta content=\"text/html; charset=utf-8\">"},
        {"<pre>display_charset=UTF-8 NAME=\"x\"</pre>", "<pre>display_charset=UTF-8 NAME=\"x\"</pre>"},
        // A script's or sheet link's label names its own file: kept, and the page's declaration still renamed.
        {"<script charset=UTF-8 src=a.js></script><link rel=stylesheet charset=EUC-JP href=s.css>"
         "<meta content=\"text/html; charset=UTF-8\">",
         "<script charset=UTF-8 src=a.js></script><link rel=stylesheet charset=EUC-JP href=s.css>"
         "<meta content=\"text/html; charset=Shift_JIS\">"},
        {"<HTML><TITLE>t</TITLE></HTML>", "<html><TITLE>t</title></html>"},
        {"<SCRIPT>a&amp;nbsp;b</SCRIPT><a NAME=\"n\">", "<script>a&nbsp;b</SCRIPT><a name=\"n\">"},
        {"a<^^>b", "a<br />b"},
        {"x " + open + " note " + close + " y", "x <!-- note --> y"},
        {"{!-- =={iframe src=\"a\"}{/iframe}== --}", "<iframe src=\"a\"></iframe>"},
        // Minified script keeps its own braces and decrements.
        {"<script>for(;;){i--}if(a){!--b}</script>", "<script>for(;;){i--}if(a){!--b}</script>"},
    };
    for (const auto &c : cases) EXPECT_EQ(NormalizeHtmlForSjis(c.in), c.out) << c.in;
}

TEST(HtmlText, CheckLocalFolderInTags)
{
    // The result is Shift_JIS, hence SjisToUtf8 before comparing. It names one place: with two
    // drive paths the later one, with the drive letter lower-cased, and for a root path its first
    // directory.
    const std::string head = "<img・・>等のTag内に、【 ﾛｰｶﾙ・ﾌｧｲﾙのﾌｫﾙﾀﾞｰ 】が、含まれています  - 【 ";
    EXPECT_EQ(SjisToUtf8(CheckLocalFolderInTags("<img src=\"C:/a.gif\"><img src=\"e:/b.gif\">")), head + "e: 】");
    EXPECT_EQ(SjisToUtf8(CheckLocalFolderInTags("<img src=\"H:/x\">")), head + "h: 】");
    // A drive path written with a backslash, and an empty page, give an empty string.
    EXPECT_EQ(CheckLocalFolderInTags("<img src=\"c:\\a.gif\">"), "");
    EXPECT_EQ(CheckLocalFolderInTags(""), "");
    // This machine's own files.
    EXPECT_EQ(SjisToUtf8(CheckLocalFolderInTags("<img src=\"/home/u/a.gif\">")), head + "/home/ 】");
    EXPECT_EQ(SjisToUtf8(CheckLocalFolderInTags("<img src='/tmp/x.png'>")), head + "/tmp/ 】");
    EXPECT_EQ(SjisToUtf8(CheckLocalFolderInTags("<div style=\"background:url(/media/c/b.jpg)\">")), head + "/media/ 】");
    EXPECT_EQ(SjisToUtf8(CheckLocalFolderInTags("<a href=\"FILE:///etc/x\">x</a>")), head + "file: 】");
    // A site's own root-relative references, and paths in running text, are not local files.
    EXPECT_EQ(CheckLocalFolderInTags("<img src=\"/img/a.gif\"><a href=\"/home.html\">home</a>"), "");
    EXPECT_EQ(CheckLocalFolderInTags("<p>see /home/user for details</p>"), "");
}

TEST(HtmlText, IsLocalPathText)
{
    // Leading blanks are skipped and file: matches in any case. Unlike the tag check, a backslash
    // drive path counts as local; a relative path, a web or mail address and the empty string do
    // not.
    const struct {
        const char *in;
        bool local;
    } rows[] = {
        {"/home/u/page.html", true}, {"  /tmp/a.html", true},  {"file:///home/u/a.html", true},
        {"FILE:/x", true},           {"c:\\a\\b.html", true}, {"http://a.jp/", false},
        {"a/b.html", false},         {"", false},             {"mailto:a@b", false},
    };
    for (const auto &r : rows) EXPECT_EQ(IsLocalPathText(r.in), r.local) << r.in;
}
