// The tag scanner: which elements hold text rather than markup, as HTML5 reads a page and as
// the line-layout passes keep it.
#include "html/HtmlScan.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The start tags the scanner finds in a text.
std::string tagsOf(const std::string &html, HtmlRawText set)
{
    std::string out;
    for (const HtmlToken &t : ScanHtml(html, set))
        if (t.kind == HtmlToken::Kind::StartTag) out += "<" + t.name + ">";
    return out;
}

} // namespace

TEST(HtmlScan, ElementsReadAsTextAreThoseOfHtml5)
{
    const struct {
        const char *element;
        bool textInHtml5, textKeepingPre;
    } cases[] = {
        {"script", true, true},    {"style", true, true},     {"textarea", true, true}, {"xmp", true, true},
        {"title", true, false},    {"iframe", true, false},   {"noembed", true, false}, {"noframes", true, false},
        {"pre", false, true},      {"listing", false, false}, {"noscript", false, false}, {"div", false, false},
    };
    for (const auto &c : cases) {
        const std::string e = c.element;
        const std::string html = "<" + e + " class=\"x\">a <a href=\"l.html\">l</a> <img src=\"i.png\"></" + e + "><b>";
        const std::string inside = "<" + e + "><a><img>";
        EXPECT_EQ(tagsOf(html, HtmlRawText::Html5), c.textInHtml5 ? "<" + e + "><b>" : inside + "<b>") << e;
        EXPECT_EQ(tagsOf(html, HtmlRawText::KeepPre), c.textKeepingPre ? "<" + e + "><b>" : inside + "<b>") << e;
    }
    // Nothing ends a plaintext element; an end tag of another name ends no text element.
    EXPECT_EQ(tagsOf("<plaintext><a href=x></plaintext><b>", HtmlRawText::Html5), "<plaintext>");
    EXPECT_EQ(tagsOf("<title>a</titles><b></title><i>", HtmlRawText::Html5), "<title><i>");
    // Every byte belongs to one token, in order, whichever elements are text.
    const std::string page = "<pre>x <a href=\"a\">y</a></pre><textarea><b></textarea><plaintext><p>z";
    for (HtmlRawText set : {HtmlRawText::Html5, HtmlRawText::KeepPre}) {
        std::string joined;
        for (const HtmlToken &t : ScanHtml(page, set)) joined += page.substr(t.begin, t.end - t.begin);
        EXPECT_EQ(joined, page);
    }
}
