#include "html/PageSections.h"

#include "base/StrUtils.h"
#include "encoding/SjisBytes.h"
#include "html/HtmlScan.h"

#include <string_view>

namespace {

constexpr std::size_t npos = std::string::npos;

// The attributes of the first start tag named Name as a browser reads the page: a "<body" inside
// a comment or a script ("<!--<body -->") is no tag, and its text no attributes.
std::string attributesOf(const std::string& src, std::string_view name)
{
    std::string a;
    for (const HtmlToken& t : ScanHtml(src)) {
        if (t.kind != HtmlToken::Kind::StartTag || t.name != name)
            continue;
        if (src[t.end - 1] == '>')
            a = src.substr(t.begin + 1 + name.size(), t.end - 1 - (t.begin + 1 + name.size()));
        break;
    }
    a = ReplaceAll(ReplaceAll(a, "\r", ""), "\n", "");
    a = ReplaceAllIgnoreCase(a, "   ", " ");
    return ReplaceAllIgnoreCase(a, "  ", " ");
}

} // namespace

std::string HtmlAttributesText(const std::string& PageSource) { return attributesOf(PageSource, "html"); }
std::string BodyAttributesText(const std::string& PageSource) { return attributesOf(PageSource, "body"); }

std::string HeadOfPage(const std::string& Page)
{
    const std::string low = LowerCase(Page);
    const std::size_t b = low.find("<head");
    if (b == std::string::npos) return "";
    const std::size_t e = low.find("</head>", b);
    return e == std::string::npos ? Page.substr(b) : Page.substr(b, e + 7 - b);
}

std::string BodyOfPage(const std::string& Page)
{
    const std::string low = LowerCase(Page);
    const std::size_t b = low.find("<body");
    if (b == std::string::npos) return Page;
    const std::size_t e = low.rfind("</body>");
    return e == std::string::npos || e < b ? Page.substr(b) : Page.substr(b, e + 7 - b);
}

std::string BodyWithoutScriptsStylesComments(const std::string& Body)
{
    std::string b = Body;
    for (const char* open : {"<style ", "<style>"}) b = DeleteBetween(b, open, "</style>");
    for (const char* open : {"<script ", "<script>"}) b = DeleteBetween(b, open, "</script>");
    return DeleteBetween(b, "<!--", "-->");
}

int CheckFramesetText(const std::string& Text)
{
    const std::string l = LowerCase(Text);
    if (l.find("<frameset") != npos)
        return -1;
    if (l.find("<iframe") != npos && l.find("<!-- ==<iframe") == npos)
        return -2;
    return 0;
}

namespace {

// Inside a comment "--" followed by ">" or "!>" would end it. Every "--" of a frame's text gets
// one "=" more after it (its run of "=" included), so no "--" is followed by anything but "="
// and the text comes back exactly by taking one "=" off each run again.
std::string escapeCommentDashes(const std::string& s)
{
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            out += "--=";
            i += 2;
            while (i < s.size() && s[i] == '=')
                out += s[i++];
            continue;
        }
        out += s[i++];
    }
    return out;
}

std::string unescapeCommentDashes(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '-' && i + 2 < s.size() && s[i + 1] == '-' && s[i + 2] == '=') {
            out += "--";
            i += 3;
            continue;
        }
        out += s[i++];
    }
    return out;
}

const std::string kIframeMarkOpen = "<!-- ==";
const std::string kIframeMarkClose = "== -->";

// Where an inline frame that starts at the tag [b, e) ends: past its end tag, found as a browser
// finds it (the frame's content is text up to the first "</iframe"); at the tag's own end when
// the tag closes itself or no end tag follows.
std::size_t iframeSpanEnd(const std::string& text, std::size_t b, std::size_t e)
{
    if (e >= b + 2 && text.compare(e - 2, 2, "/>") == 0)
        return e;
    for (std::size_t p = sjisFindNoCase(text, "</iframe", e); p != npos; p = sjisFindNoCase(text, "</iframe", p + 1)) {
        const std::size_t n = p + 8;
        const char c = n < text.size() ? text[n] : '>';
        if (isHtmlSpace(c) || c == '/' || c == '>')
            return HtmlTagEnd(text, p);
    }
    return e;
}

} // namespace

std::string DisableIframes(const std::string& Text)
{
    std::string out;
    std::size_t at = 0;
    // A frame ends at its own end tag or at "/>" (see iframeSpanEnd): what follows it is markup.
    for (const HtmlToken& t : ScanHtml(Text, HtmlRawText::KeepPre)) {
        if (t.begin < at || t.kind != HtmlToken::Kind::StartTag || t.name != "iframe")
            continue;
        const std::size_t end = iframeSpanEnd(Text, t.begin, t.end);
        out.append(Text, at, t.begin - at);
        out += kIframeMarkOpen + escapeCommentDashes(Text.substr(t.begin, end - t.begin)) + kIframeMarkClose;
        at = end;
    }
    out.append(Text, at, npos);
    return out;
}

std::string EnableIframes(const std::string& Text)
{
    std::string out;
    std::size_t at = 0;
    const std::size_t least = kIframeMarkOpen.size() + 7 + kIframeMarkClose.size();
    for (const HtmlToken& t : ScanHtml(Text, HtmlRawText::KeepPre)) {
        if (t.kind != HtmlToken::Kind::Comment || t.end - t.begin < least)
            continue;
        const std::string_view c(Text.data() + t.begin, t.end - t.begin);
        if (!StartsWithNoCase(c, "<!-- ==<iframe") || c.substr(c.size() - kIframeMarkClose.size()) != kIframeMarkClose)
            continue;
        out.append(Text, at, t.begin - at);
        out += unescapeCommentDashes(std::string(c.substr(kIframeMarkOpen.size(), c.size() - kIframeMarkOpen.size() - kIframeMarkClose.size())));
        at = t.end;
    }
    out.append(Text, at, npos);
    return out;
}
