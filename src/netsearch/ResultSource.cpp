/*
 * Turns an engine's result page into the texts shown on the source tabs. These are a simplified
 * and a further simplified HTML, the script and style blocks laid out line by line, the engine's
 * script path and heading, a URL list for the clipboard, and the raw page in one charset.
 * FindPageMarker finds markers, matching tag markers case-insensitively and allowing quoting to
 * differ. The delete and surround helpers build on it. Each engine's layout lives in the marker
 * tables, and the SecondEngine flag chooses between them. Lines are joined with CRLF throughout.
 */
#include "netsearch/ResultSource.h"
#include "encoding/SjisBytes.h"
#include "encoding/DamagedBytes.h"
#include "html/HtmlNormalize.h"
#include "html/HtmlRewrite.h"
#include "encoding/JCode.h"
#include "encoding/SjisLiteral.h"
#include "base/StrUtils.h"
#include "encoding/TextConverter.h"

namespace {
const std::string kCrlf = "\r\n";

bool isQuote(char c) { return c == '"' || c == '\''; }

// Inside a tag the match ignores case, and a quote missing on either side is allowed; *len is the
// span of s used. For example, the marker <li class="g"> matches <LI class=g> with len 12.
bool matchAt(const std::string &s, size_t i, const std::string &m, size_t *len)
{
    const size_t start = i;
    bool inTag = false;
    size_t j = 0;
    while (j < m.size()) {
        const char mc = m[j];
        if (i < s.size() && (inTag ? asciiLower(s[i]) == asciiLower(mc) : s[i] == mc)) {
            if (mc == '<') inTag = true;
            else if (mc == '>') inTag = false;
            ++i;
            ++j;
            continue;
        }
        if (inTag && isQuote(mc)) { ++j; continue; }                       // the text has no quote here
        if (inTag && i < s.size() && isQuote(s[i]) && j > 0) { ++i; continue; }  // the marker has none
        return false;
    }
    *len = i - start;
    return true;
}

// The page's engine frames and the result markers of the two engines' layouts; a change of
// an engine's layout is a change of a row here.
struct FrameRow {
    // A row applies only when this flag equals the SecondEngine argument.
    bool second;
    const char *left, *right;
};
const FrameRow kFrameRows[] = {
    {false, "<DIV id=gbar>", "</H2>"},
    {true, "<A id=pagetop", "<H2>\xE3\x82\xA6\xE3\x82\xA7\xE3\x83\x96</H2>"},  // ウェブ
};
const char *const kScriptStyleRows[][2] = {
    {"<SCRIPT", "</SCRIPT>"}, {"<STYLE", "</STYLE>"}, {"<script", "</script>"}, {"<style", "</style>"}};
const char *kFirstResultItem = "<li class=\"g\">";
const char *kFirstSnippetLeft = "<span class=\"f\">";
const char *kFirstSnippetRight = "</a></span></span>";
const char *kFirstTableLeft = "<tbody>";
const char *kFirstTableRight = "</tbody>";
const char *kSecondResultItem = "<li class=\"w\">";
const char *kSecondResultLink = "<div class=\"a\">";
const char *kEngineScriptLeft = "google.dlj('";
const char *kEngineScriptRight = "')";

// Every occurrence of Marker replaced by Before + what matched + After (or by Instead).
std::string surroundMarker(const std::string &s, const std::string &marker, const std::string &before,
                           const std::string &after, const std::string *instead = nullptr)
{
    std::string out;
    size_t from = 0, len = 0;
    // Searching resumes after the matched span, so matches never overlap and inserted text is
    // never searched again.
    for (size_t p; (p = FindPageMarker(s, marker, from, &len)) != std::string::npos; from = p + len) {
        out.append(s, from, p - from);
        out += before;
        out += instead ? *instead : s.substr(p, len);
        out += after;
    }
    out.append(s, from, std::string::npos);
    return out;
}

// Elements Tag in page order: for each, its opening tag and its content. With SplitTag the
// block opens with "<tag" alone and the rest of the opening tag leads the content.
std::string elementBlocks(const std::string &html, const std::string &tag, bool splitTag)
{
    const std::string lower = LowerCase(html);
    const std::string open = "<" + tag, close = "</" + tag + ">";
    std::string out;
    size_t from = 0;
    while (true) {
        size_t p = lower.find(open, from);
        // "<scripts" or "<styleX" are other tags.
        while (p != std::string::npos && p + open.size() < lower.size()) {
            const char c = lower[p + open.size()];
            if (c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/') break;
            p = lower.find(open, p + 1);
        }
        if (p == std::string::npos) break;
        const size_t gt = lower.find('>', p);
        if (gt == std::string::npos) break;
        const size_t end = lower.find(close, gt + 1);
        if (end == std::string::npos) break;
        const size_t body = splitTag ? p + open.size() : gt + 1;
        // With splitTag only "<tag" is copied, and the attributes start the body. For example,
        // <style type=x>a{}</style> gives <style, then " type=x>a{}", then </style>, each on its
        // own line, with a blank line after. The closing tag is written in lowercase.
        out += html.substr(p, body == gt + 1 ? gt + 1 - p : open.size()) + kCrlf + html.substr(body, end - body) + kCrlf +
               close + kCrlf + kCrlf;
        // An element lacking '>' or its closing tag ends the scan, so it and every later element
        // are left out.
        from = end + close.size();
    }
    return out;
}

} // namespace

size_t FindPageMarker(const std::string &S, const std::string &Marker, size_t From, size_t *Len)
{
    if (Marker.empty()) return std::string::npos;
    const bool tag = Marker[0] == '<';
    for (size_t i = From; i < S.size(); ++i) {
        // A tag marker can start at any '<'; other markers need their exact first character here.
        if (tag ? S[i] != '<' : S[i] != Marker[0]) continue;
        size_t len = 0;
        if (matchAt(S, i, Marker, &len)) {
            *Len = len;
            return i;
        }
    }
    return std::string::npos;
}

std::string DeletePageMarkerSpans(const std::string &S, const std::string &Left, const std::string &Right)
{
    std::string out;
    size_t from = 0, len = 0, rlen = 0;
    while (true) {
        const size_t p = FindPageMarker(S, Left, from, &len);
        if (p == std::string::npos) break;
        const size_t r = FindPageMarker(S, Right, p + len, &rlen);
        // Right is sought only after Left's match; a Left with no Right after it ends the deletion
        // and keeps the rest. For example, deleting <b>..</b> in "x<b>y</b>z<b>w" gives "xz<b>w".
        if (r == std::string::npos) break;
        out.append(S, from, p - from);
        from = r + rlen;
    }
    out.append(S, from, std::string::npos);
    return out;
}

std::string SourceForBlocks(const std::string &ResultHtml)
{
    return BreakBeforeTags(NormalizeHtmlSource(RewriteCharsetDeclsToSjis(ResultHtml)));
}

std::string ScriptBlocksText(const std::string &Html)
{
    // Every semicolon ends a line, including any inside strings.
    return ReplaceAll(elementBlocks(Html, "script", false), ";", ";" + kCrlf);
}

std::string StyleBlocksText(const std::string &Html)
{
    std::string s = elementBlocks(Html, "style", true);
    s = ReplaceAll(s, "{", "{" + kCrlf + "\t");
    s = ReplaceAll(s, ";", ";" + kCrlf);
    s = ReplaceAll(s, ">", ">" + kCrlf + kCrlf);
    s = ReplaceAll(s, "}", kCrlf + "}" + kCrlf + kCrlf);
    // Each colon gets six tabs after it, so values line up: color:red reads "color:" followed by
    // six tabs and then red.
    s = ReplaceAll(s, ":", ":\t\t\t\t\t\t");
    // A URL's "://" is no property's colon.
    s = ReplaceAll(s, ":\t\t\t\t\t\t//", "://");
    // Each collapse runs once, removing the blank lines that the braces and the '>' added.
    s = ReplaceAll(s, kCrlf + kCrlf + kCrlf, kCrlf);
    s = ReplaceAll(s, kCrlf + kCrlf, kCrlf);
    return s;
}

std::string EngineScriptPath(const std::string &Html)
{
    return TextBetween(Html, kEngineScriptLeft, kEngineScriptRight);
}

std::string SiteRootOf(const std::string &Endpoint)
{
    const size_t scheme = Endpoint.find("://");
    if (scheme == std::string::npos) return {};
    const size_t slash = Endpoint.find_first_of("/?#", scheme + 3);
    return slash == std::string::npos ? Endpoint : Endpoint.substr(0, slash);
}

std::string FormatEngineScript(const std::string &Url, const std::string &Script)
{
    std::string t = Script;
    t = ReplaceAll(t, "){", "){" + kCrlf);
    // The "^^" placeholder keeps ";}" out of the general semicolon rule; it turns back into ";}"
    // plus a break only after that rule has run.
    t = ReplaceAll(t, ";}", "^^" + kCrlf);
    t = ReplaceAll(t, ";", ";" + kCrlf);
    t = ReplaceAll(t, "^^", ";}" + kCrlf);
    t = ReplaceAll(t, "(function()", kCrlf + "(function()");
    t = ReplaceAll(t, kCrlf + "function ", kCrlf + kCrlf + "function ");
    // The formatted script follows a heading block that holds Url on its own indented line.
    return sj("【【【【【 ") + kCrlf + "     " + Url + kCrlf + kCrlf + sj(" 】】】】】") + kCrlf + kCrlf + t;
}

std::string UrlListForClipboard(const std::vector<std::string> &Lines)
{
    std::string out;
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (i) out += kCrlf;
        // Lines are joined with CRLF and no trailing break, and each tab becomes a comma: "a\tb"
        // and "c" give "a,b", then "c".
        out += ReplaceAll(Lines[i], "\t", ",");
    }
    return out;
}

std::string SimplifiedResultHtml(const std::string &Html, bool SecondEngine)
{
    std::string s = Html;
    // Script and style spans go first, in both letter cases, and then the chosen engine's frame
    // rows, each right marker passed through sj.
    for (const auto &row : kScriptStyleRows) s = DeletePageMarkerSpans(s, row[0], row[1]);
    for (const FrameRow &row : kFrameRows)
        if (row.second == SecondEngine) s = DeletePageMarkerSpans(s, row.left, sj(row.right));
    s = RemoveStrayQuotes(OpenAttributeQuotes(s));
    // Each double line break is removed outright, so the lines on either side join.
    return ReplaceAll(s, kCrlf + kCrlf, "");
}

std::string FurtherSimplifiedResultHtml(const std::string &Html, bool SecondEngine, const std::string &Separator)
{
    const std::string head = kCrlf + Separator + kCrlf;
    std::string s = Html;
    if (SecondEngine) {
        const std::string closeLink = "</a></span>";
        // Each result link marker is replaced by "</a></span>", with the separator on its own line
        // before it; each result item then gets the same separator line before it.
        s = surroundMarker(s, kSecondResultLink, head, "", &closeLink);
        s = surroundMarker(s, kSecondResultItem, head, "");
    } else {
        // Snippets and tables are dropped before the items get their separator, so that line comes
        // just before each item.
        s = DeletePageMarkerSpans(s, kFirstSnippetLeft, kFirstSnippetRight);
        s = DeletePageMarkerSpans(s, kFirstTableLeft, kFirstTableRight);
        s = surroundMarker(s, kFirstResultItem, head, "");
    }
    return s;
}

std::string ColouredResultHtml(const std::string &ResultHtml)
{
    // The engine's click handler written `return" clk(...)" href=` loses both stray quotes. The
    // second fix belongs to the same tag only: applied to the whole page it ate the closing
    // quote of any value ending in ")" before an href (title="... (old)" href="a.html").
    std::string h = ResultHtml;
    const std::string lower = LowerCase(h);
    std::string out;
    size_t from = 0;
    for (size_t p = lower.find("return\" clk"); p != std::string::npos; p = lower.find("return\" clk", p + 1)) {
        out.append(h, from, p - from);
        out += "return clk";
        // Positions come from the lowercased copy and text from h; 11 skips the length of return"
        // clk, and 8 below skips the length of )" href=.
        from = p + 11;
        const size_t end = lower.find('>', from);
        const size_t q = lower.find(")\" href=", from);
        // The href fix is made only when its text comes before the tag's '>', or when no '>'
        // follows at all.
        if (q != std::string::npos && (end == std::string::npos || q < end)) {
            out.append(h, from, q - from);
            out += ") href=";
            from = q + 8;
        }
    }
    out.append(h, from, std::string::npos);
    return OpenAttributeQuotes(NormalizeHtmlSource(out));
}

std::string RawPageText(const std::string &Bytes)
{
    // The reading every other road makes: a byte-order mark, the declaration, else the bytes
    // themselves (an undeclared EUC-JP page had shown as Shift_JIS mojibake here alone).
    switch (DetectCharset(Bytes)) {
    case TCharset::Utf16Le:
    case TCharset::Utf16Be: return Utf16BytesToSjis(Bytes);
    // A UTF-8 page loses a leading byte-order mark before conversion; any other charset result
    // returns the bytes unchanged.
    case TCharset::Utf8: return Utf8ToAnsi(Bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? Bytes.substr(3) : Bytes);
    case TCharset::Euc: return EucToSjisMarked(Bytes);
    case TCharset::Jis: return JisToSjisByDesignations(Bytes);
    default: return Bytes;
    }
}
