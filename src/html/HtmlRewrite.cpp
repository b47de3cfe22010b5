#include "html/HtmlRewrite.h"
#include "html/CssScan.h"

#include "html/HtmlScan.h"
#include "encoding/SjisBytes.h"
#include "base/StrUtils.h"
#include "net/UrlMap.h"
#include "net/HttpScheme.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

constexpr auto npos = std::string::npos;
const char* const CRLF = "\r\n";

std::string_view tokenText(std::string_view s, const HtmlToken& t)
{
    return s.substr(t.begin, t.end - t.begin);
}

// A reference without the quotes that enclose it (and a lone one at either end, where a scan
// cut into a quoted value): quotes inside it are part of the name ("l'ete.png").
std::string removeQuotes(const std::string& value)
{
    std::string s = Trim(value);
    auto isQuote = [](char c) { return c == '"' || c == '\''; };
    if (s.size() >= 2 && isQuote(s.front()) && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    if (!s.empty() && isQuote(s.front()) && s.find(s.front(), 1) == std::string::npos)
        s.erase(0, 1);
    if (!s.empty() && isQuote(s.back()) && s.find(s.back()) == s.size() - 1)
        s.pop_back();
    return s;
}

struct Edit {
    std::size_t pos;
    std::size_t len;
    std::string text;
};

// Applies edits given in ascending, non-overlapping order.
std::string applyEdits(const std::string& s, const std::vector<Edit>& edits)
{
    if (edits.empty())
        return s;
    std::string out;
    out.reserve(s.size() + 64);
    std::size_t at = 0;
    for (const auto& e : edits) {
        out.append(s, at, e.pos - at);
        out += e.text;
        at = e.pos + e.len;
    }
    out.append(s, at, npos);
    return out;
}

// --- charset ---------------------------------------------------------------------------------

const char* const kForeignCharsets[] = {"euc-jp", "utf-8", "iso-2022-jp"};
const char* const kSjisName = "Shift_JIS";

bool isForeignCharset(std::string_view value)
{
    const std::string v = asciiLowerBytes(Trim(std::string(value)));
    for (const char* name : kForeignCharsets)
        if (v == name)
            return true;
    return false;
}

// Inside a text (a content value or an XML declaration), every key + name of a foreign
// charset (key "charset=" or `encoding="`...) gets the Shift_JIS name. offset is where text
// starts in the document.
void rewriteNamesAfterKey(std::string_view text, std::size_t offset, std::string_view key, std::vector<Edit>& edits)
{
    std::size_t i = 0;
    while ((i = sjisFindNoCase(text, key, i)) != npos) {
        const std::size_t at = i + key.size();
        for (const char* name : kForeignCharsets) {
            const std::string_view n(name);
            const std::size_t end = at + n.size();
            // the name must end there, not be the start of a longer one ("utf-8x")
            if (StartsWithNoCase(text.substr(at), n) &&
                (end >= text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-' || text[end] == '_'))) {
                edits.push_back({offset + at, n.size(), kSjisName});
                break;
            }
        }
        i = at;
    }
}

// --- reference lists -------------------------------------------------------------------------

// The URL of the first " <[" URL "]>" marker at or after a position; empty when there is
// none. Positions only grow during a scan, so each marker is searched for once.
class MarkerCursor {
public:
    explicit MarkerCursor(const std::string& s) : s_(s) {}

    std::string urlAfter(std::size_t from)
    {
        if (searched_ && (at_ == npos || at_ >= from) && from >= from_)
            return url_;
        searched_ = true;
        from_ = from;
        url_.clear();
        at_ = sjisFind(s_, " <[", from);
        if (at_ == npos)
            return url_;
        const std::size_t e = sjisFind(s_, "]>", at_ + 3);
        if (e == npos) {
            at_ = npos; // no complete marker is left
            return url_;
        }
        url_ = Trim(s_.substr(at_ + 3, e - at_ - 3));
        return url_;
    }

private:
    const std::string& s_;
    bool searched_ = false;
    std::size_t from_ = 0;
    std::size_t at_ = npos;
    std::string url_;
};

// The value of an item that may be written url(...): what stands inside the parentheses.
// Where the value of a url( whose "(" ends at valueBegin ends: a quoted value at its closing
// quote (a ")" inside the quotes is part of it), an unquoted one at the ")".
std::size_t urlValueEnd(std::string_view s, std::size_t valueBegin)
{
    std::size_t i = valueBegin;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
        const std::size_t close = s.find(s[i], i + 1);
        if (close != npos)
            return close + 1;
    }
    return s.find(')', valueBegin);
}

std::string unwrapUrl(const std::string& item)
{
    const std::size_t u = sjisFindNoCase(item, "url(");
    if (u == npos)
        return item;
    const std::size_t end = urlValueEnd(item, u + 4);
    return item.substr(u + 4, end == npos ? npos : end - u - 4);
}

// A data: URI names no file: its data is in the text already.
bool isDataRef(const std::string& item)
{
    return StartsWithNoCase(item, "data:");
}

bool containsUrlCall(const std::string& item)
{
    return sjisFindNoCase(item, "url(") != npos;
}

bool hasScheme(const std::string& s)
{
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0])))
        return false;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == ':')
            return true;
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'))
            return false;
    }
    return false;
}

// An ASCII character that continues a CSS or script name: before "url(" it makes the call another.
bool isNameChar(char c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '$';
}

// One scan step of the Left ... Right lists: the value after the Left found at or after
// from. Returns false when no Left is left; value is empty when no Right follows.
struct Found {
    std::size_t left = npos;
    std::string value;
    std::size_t after = 0; // just past the Right (or past the Left when no Right)
};

bool nextBetween(const std::string& w, const std::string& left, const std::string& right, std::size_t from, Found& f)
{
    f = Found{};
    if (left.empty())
        return false;
    // "url(" that ends a longer name ("segment_from_url(path)" in a script) is no url().
    const bool urlCall = StartsWithNoCase(left, "url(");
    for (f.left = sjisFind(w, left, from); urlCall && f.left != npos && f.left > 0 && isNameChar(w[f.left - 1]);)
        f.left = sjisFind(w, left, f.left + 1);
    if (f.left == npos)
        return false;
    const std::size_t vb = f.left + left.size();
    // After "url(" a quoted value runs to its closing quote: the Right looked for is the one
    // after it, so a ")" or a quote of the other kind in the name does not cut it.
    std::size_t rightFrom = vb;
    if (left.size() >= 4 && StartsWithNoCase(std::string_view(left).substr(left.size() - 4), "url(")) {
        const std::size_t end = urlValueEnd(w, vb);
        if (end != npos && end > vb && (w[end - 1] == '"' || w[end - 1] == '\''))
            rightFrom = end;
    }
    const std::size_t r = right.empty() ? npos : sjisFind(w, right, rightFrom);
    if (r == npos) {
        f.after = vb;
        return true;
    }
    f.value = w.substr(vb, r - vb);
    f.after = r + right.size();
    return true;
}

// The path of a URL without query and fragment, in lower case.
std::string lowerPath(const std::string& url)
{
    return asciiLowerBytes(url.substr(0, url.find_first_of("?#")));
}

} // namespace

// --- marker searches ---------------------------------------------------------------------

int PosExWeb(const std::string& Sub, const std::string& S, int From)
{
    return PosEx(Sub, S, From);
}

std::string TextBetweenWeb(const std::string& S, const std::string& Left, const std::string& Right)
{
    return TextBetween(S, Left, Right);
}

bool FindTitleElement(const std::string& Html, TitleElement& Out)
{
    for (std::size_t p = 0; (p = sjisFindNoCase(Html, "<title", p)) != std::string::npos; p += 6) {
        const char c = p + 6 < Html.size() ? Html[p + 6] : '>';
        if (c != '>' && c != '/' && !std::isspace(static_cast<unsigned char>(c)))
            continue;
        const std::size_t g = Html.find('>', p);
        // The text ends where a browser ends it: at "</title" followed by a blank, "/" or ">"
        // ("</titles>" is text).
        std::size_t e = g;
        while (e != std::string::npos && (e = sjisFindNoCase(Html, "</title", e)) != std::string::npos &&
               e + 7 < Html.size() && std::string_view(" \t\r\n\f/>").find(Html[e + 7]) == std::string_view::npos)
            e += 7;
        if (e == std::string::npos)
            return false;
        Out = TitleElement{p, g + 1, e};
        return true;
    }
    return false;
}

std::string TitleOnOneLine(const std::string& Text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::string out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size();) {
        if (!blank(Text[i])) {
            out += Text[i++];
            continue;
        }
        std::size_t j = i;
        while (j < Text.size() && blank(Text[j]))
            ++j;
        const std::string run = Text.substr(i, j - i);
        out += run.find_first_of("\r\n") == std::string::npos ? run : std::string(" ");
        i = j;
    }
    return Trim(out);
}

// --- head and charset ----------------------------------------------------------------------

std::string RestructureHead(const std::string& Html)
{
    std::string html = Html;
    std::size_t end = html.find("</HEAD>");
    if (end != npos)
        html.replace(end, 7, "</head>");
    else
        end = html.find("</head>");
    if (end == npos)
        return Html;
    const std::string head = html.substr(0, end + 7);
    const std::string body = html.substr(end + 7);

    static const char* const lowerRows[] = {"<HTML>", "</HTML>", "<HEAD>", "</HEAD>", "<META", "<LINK", "<STYLE",
                                            "</STYLE>", "<SCRIPT", "</SCRIPT>", "<TITLE>", "</TITLE>", "<NOSCRIPT>",
                                            "</NOSCRIPT>"};
    static const char* const breakAfterTag[] = {"<!", "<head>", "<meta", "<script", "<style", "<link", "<title", "</head>"};

    // Pieces of the head with their line breaks; a line that starts inside the contents of
    // a script or style, or inside a comment (a licence notice), keeps its bytes.
    struct Line {
        std::string text;
        bool raw = false;
    };
    std::vector<Line> lines(1);
    auto newLine = [&lines](bool raw) { lines.push_back({{}, raw}); };
    auto emit = [&](std::string_view piece, bool raw) {
        for (std::size_t i = 0; i < piece.size(); ++i) {
            if (piece[i] == '\n') {
                if (!lines.back().text.empty() && lines.back().text.back() == '\r')
                    lines.back().text.pop_back();
                newLine(raw && i + 1 < piece.size());
            } else {
                lines.back().text += piece[i];
            }
        }
    };

    const std::vector<HtmlToken> tokens = ScanHtml(head, HtmlRawText::KeepPre);
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const HtmlToken& t = tokens[k];
        std::string text(tokenText(head, t));
        if (t.isTag())
            for (const char* row : lowerRows)
                if (StartsWithNoCase(text, row))
                    for (std::size_t i = 0; row[i]; ++i)
                        text[i] = asciiLower(text[i]);
        if (t.isMarkup()) {
            bool brk = false;
            const HtmlToken* prev = k > 0 ? &tokens[k - 1] : nullptr;
            for (const char* p : breakAfterTag)
                if (text.starts_with(p)) {
                    if (prev && prev->isMarkup()) {
                        brk = true;
                    } else if (prev && k > 1 && tokens[k - 2].isMarkup() && tokenText(head, *prev) == " ") {
                        lines.back().text.pop_back(); // "> <meta": the blank goes
                        brk = true;
                    }
                }
            if (text.starts_with("<head>") || text.starts_with("</head>") ||
                (text.starts_with("<meta") && text.size() > 5 && (text[5] == ' ' || text[5] == '\t')))
                brk = true;
            if (brk && !lines.back().text.empty())
                newLine(false);
        }
        if (t.kind == HtmlToken::Kind::StartTag && (t.name == "meta" || t.name == "link") && text.ends_with(">") &&
            !text.ends_with("/>"))
            text.insert(text.size() - 1, " /");
        emit(text, t.kind == HtmlToken::Kind::Raw || t.kind == HtmlToken::Kind::Comment);
    }

    static const char* const trimmedKinds[] = {"<?", "<meta", "<link", "<script", "<style", "<title", "<head", "</head"};
    std::string out;
    out.reserve(Html.size() + 256);
    for (const Line& line : lines) {
        if (line.raw) {
            out += line.text + CRLF;
            continue;
        }
        const std::string trimmed = Trim(line.text);
        if (trimmed.empty())
            continue;
        bool keepTrimmed = false;
        for (const char* kind : trimmedKinds)
            keepTrimmed = keepTrimmed || sjisFind(trimmed, kind) != npos;
        out += (keepTrimmed ? trimmed : line.text) + CRLF;
    }
    out += CRLF;

    // The body: comments on lines of their own, where a comment directly follows or precedes
    // a tag.
    const std::vector<HtmlToken> bodyTokens = ScanHtml(body, HtmlRawText::KeepPre);
    std::size_t at = 0;
    for (std::size_t k = 1; k < bodyTokens.size(); ++k) {
        const HtmlToken& p = bodyTokens[k - 1];
        const HtmlToken& t = bodyTokens[k];
        const bool brk = (p.isMarkup() && t.kind == HtmlToken::Kind::Comment) ||
                         (p.kind == HtmlToken::Kind::Comment && t.isMarkup());
        if (brk && tokenText(body, p).ends_with(">")) {
            out.append(body, at, t.begin - at);
            out += CRLF;
            at = t.begin;
        }
    }
    out.append(body, at, npos);
    out += CRLF;
    return out;
}

namespace {
// True when Word (lower-case ASCII) stands at At in any case, byte by byte: it never misses a
// place a character-wise search would find.
bool asciiNoCaseAt(std::string_view Text, std::size_t At, std::string_view Word)
{
    if (Text.size() - At < Word.size())
        return false;
    const char first = Word.front();
    const char upper = asciiUpper(first);
    if (Text[At] != first && Text[At] != upper)
        return false;
    for (std::size_t k = 1; k < Word.size(); ++k)
        if ((Text[At + k] | 0x20) != Word[k])
            return false;
    return true;
}

// Where the last place that may declare a charset (its name or an XML declaration) ends, 0 when
// none: a fetched script or style sheet of hundreds of kilobytes naming none is not tokenised.
// Read from the end, eight bytes at a time past those that begin neither word (a "c" in any
// case, a "<"): a page names its charset near its top, below it all the rest.
std::size_t declarationsEnd(std::string_view Text)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = ones * 0x80;
    const auto hasZeroByte = [](std::uint64_t x) { return ((x - ones) & ~x & highs) != 0; };
    std::size_t i = Text.size();
    while (i > 0) {
        if (i >= 8) {
            std::uint64_t w;
            std::memcpy(&w, Text.data() + i - 8, 8);
            if (!hasZeroByte((w | ones * 0x20) ^ ones * 'c') && !hasZeroByte(w ^ ones * '<')) {
                i -= 8;
                continue;
            }
        }
        --i;
        if (asciiNoCaseAt(Text, i, "charset"))
            return i + 7;
        if (asciiNoCaseAt(Text, i, "<?xml"))
            return i + 5;
    }
    return 0;
}

// The tokens of Text that begin before Through, all of them whole. The tokens of a text's
// beginning are the whole text's but for the last, which the cut may have cut short; a page
// names its charset near its top, and its body was tokenised for nothing.
std::vector<HtmlToken> tokensThrough(std::string_view Text, std::size_t Through)
{
    for (std::size_t reach = 4096;; reach *= 2) {
        // A declaration inside a program listing is part of what the listing shows, not the
        // page's own: it stays as written.
        if (Through + reach >= Text.size())
            return ScanHtml(Text, HtmlRawText::KeepPre);
        std::vector<HtmlToken> tokens = ScanHtml(Text.substr(0, Through + reach), HtmlRawText::KeepPre);
        tokens.pop_back(); // never empty: the tokens join to the text given
        if (!tokens.empty() && tokens.back().end >= Through)
            return tokens;
    }
}

// The edits of the declarations among the tokens of Text that begin before Through. Without
// Labels a script's or link's charset attribute is left as written.
std::vector<Edit> charsetDeclEdits(const std::string& Text, std::size_t Through, bool Labels = true)
{
    std::vector<Edit> edits;
    for (const HtmlToken& t : tokensThrough(Text, Through)) {
        const std::string_view text = tokenText(Text, t);
        if (t.kind == HtmlToken::Kind::Markup && StartsWithNoCase(text, "<?xml")) {
            rewriteNamesAfterKey(text, t.begin, "encoding=\"", edits);
            rewriteNamesAfterKey(text, t.begin, "encoding='", edits);
            continue;
        }
        // Only a tag that names a charset somewhere is read attribute by attribute.
        if (t.kind != HtmlToken::Kind::StartTag || sjisFindNoCase(text, "charset") == npos)
            continue;
        if (!Labels && (t.name == "script" || t.name == "link"))
            continue;
        for (const HtmlAttr& a : ParseTagAttrs(text)) {
            if (!a.hasValue)
                continue;
            const std::string name = asciiLowerBytes(text.substr(a.nameBegin, a.nameEnd - a.nameBegin));
            const std::string_view value = text.substr(a.valueBegin, a.valueEnd - a.valueBegin);
            if (name == "charset" && isForeignCharset(value)) {
                // keep blanks around the name where they were
                const std::size_t lead = value.find_first_not_of(" \t\r\n");
                const std::size_t tail = value.find_last_not_of(" \t\r\n");
                edits.push_back({t.begin + a.valueBegin + lead, tail - lead + 1, kSjisName});
            } else if (name == "content" && t.name == "meta") {
                rewriteNamesAfterKey(value, t.begin + a.valueBegin, "charset=", edits);
            }
        }
    }
    return edits;
}
} // namespace

std::string RewriteCharsetDeclsToSjis(std::string&& Text)
{
    // A page whose declarations say Shift_JIS already (a copy saved before) is given back, not copied.
    const std::size_t through = declarationsEnd(Text);
    if (!through)
        return std::move(Text);
    const std::vector<Edit> edits = charsetDeclEdits(Text, through);
    return edits.empty() ? std::move(Text) : applyEdits(Text, edits);
}

std::string RewriteCharsetDeclsToSjis(const std::string& Text)
{
    const std::size_t through = declarationsEnd(Text);
    return through ? applyEdits(Text, charsetDeclEdits(Text, through)) : Text;
}

std::string RewritePageCharsetDeclsToSjis(std::string&& Text)
{
    const std::size_t through = declarationsEnd(Text);
    if (!through)
        return std::move(Text);
    const std::vector<Edit> edits = charsetDeclEdits(Text, through, false);
    return edits.empty() ? std::move(Text) : applyEdits(Text, edits);
}

std::string RewriteCharsetNamesToSjis(const std::string& Text)
{
    return ReplaceAllIgnoreCase(ReplaceAllIgnoreCase(Text, "EUC-JP", kSjisName), "UTF-8", kSjisName);
}

// --- rebasing references ---------------------------------------------------------------------

std::string RebaseHrefs(const std::string& Html, const std::string& NewPrefix, int Mode)
{
    if (Mode != 0)
        return Html;
    static const char* const prefixes[] = {"../../../../", "../../../", "../../", "../", "./", "/"};
    std::vector<Edit> edits;
    const std::string key = "href=\"";
    for (std::size_t i = 0; (i = sjisFindNoCase(Html, key, i)) != npos; i += key.size()) {
        const std::string_view value = std::string_view(Html).substr(i + key.size());
        for (const std::string_view p : prefixes) {
            if (!value.starts_with(p))
                continue;
            if (p == "/" && value.starts_with("//"))
                break; // protocol-relative: another host
            edits.push_back({i, key.size() + p.size(), key + NewPrefix});
            break;
        }
    }
    return applyEdits(Html, edits);
}

std::set<std::string> LinkedUnderscoreFragments(std::string_view Html)
{
    // "#" is no trail byte of a double-byte character, so a plain search finds only real ones.
    std::set<std::string> names;
    for (std::size_t i = 0; (i = Html.find("#_", i)) != npos; ++i) {
        std::size_t e = i + 1;
        while (e < Html.size() && !std::strchr("\"' \t\r\n<>&?#", Html[e])) ++e;
        names.emplace(Html.substr(i + 1, e - i - 1));
    }
    return names;
}

std::string RebaseSrcRefs(const std::string& Html, const std::string& OldBase, const std::string& NewBase, int Mode)
{
    std::string html;
    {
        const std::set<std::string> linked = LinkedUnderscoreFragments(Html);
        std::vector<Edit> ids;
        for (std::size_t i = 0; (i = sjisFindNoCase(Html, "id=\"_", i)) != npos; i += 5) {
            const std::size_t v = i + 4, q = Html.find('"', v);
            if (!linked.count(Html.substr(v, q == npos ? npos : q - v))) ids.push_back({v, 1, ""});
        }
        html = applyEdits(Html, ids);
    }
    if (Mode != 0)
        return html;
    std::vector<Edit> edits;
    // src values, in text order, each rebased once
    std::size_t i = 0;
    while ((i = sjisFindNoCase(html, "src=", i)) != npos) {
        const std::size_t q = i + 4;
        if (q >= html.size() || (html[q] != '"' && html[q] != '\'')) {
            i = q;
            continue;
        }
        const char quote = html[q];
        const std::size_t vb = q + 1;
        std::size_t cut = 0;
        if (quote == '"' && !OldBase.empty() && StartsWithNoCase(std::string_view(html).substr(vb), OldBase))
            cut = OldBase.size();
        const std::string_view rest = std::string_view(html).substr(vb + cut);
        std::string replacement;
        std::size_t drop = cut;
        if (rest.starts_with("./")) {
            replacement = NewBase;
            drop += 2;
        } else if (rest.starts_with("/") && !rest.starts_with("//")) {
            replacement = NewBase;
            drop += 1;
        }
        if (drop > 0)
            edits.push_back({i, 5 + drop, std::string("src=") + quote + replacement});
        i = vb + drop;
    }
    std::string out = applyEdits(html, edits);
    edits.clear();
    for (std::size_t u = 0; (u = sjisFindNoCase(out, "url(/", u)) != npos; u += 5)
        if (out.compare(u + 5, 1, "/") != 0)
            edits.push_back({u, 5, "url(" + NewBase});
    return applyEdits(out, edits);
}

std::string RebaseSrcParentRefs(const std::string& Html, const std::string& Base, int Mode)
{
    if (Mode != 0)
        return Html;
    std::vector<Edit> edits;
    const std::string key = "src=\"";
    for (std::size_t i = 0; (i = sjisFindNoCase(Html, key, i)) != npos; i += key.size()) {
        const std::string_view value = std::string_view(Html).substr(i + key.size());
        std::size_t cut = 0;
        if (!Base.empty() && StartsWithNoCase(value, Base))
            cut = Base.size();
        if (value.substr(cut).starts_with("../"))
            edits.push_back({i, key.size() + cut + 3, key + "/"});
        else if (cut > 0)
            edits.push_back({i, key.size() + cut, key});
    }
    return applyEdits(Html, edits);
}

// --- reference lists ---------------------------------------------------------------------------

bool ListPageRefUrls(const std::string& Text, const std::string& Left, const std::string& Right,
                     const std::string& PageFolder, std::vector<std::string>& List, int Mode)
{
    std::string w = ReplaceAllIgnoreCase(Text, "url(./", "url(");
    w = ReplaceAllIgnoreCase(w, "url(\"./", "url(\"");
    w = ReplaceAll(w, "\"./", "\"");
    if (Left.empty() || sjisFind(w, Left) == npos)
        return false;
    MarkerCursor markers(w);
    Found f;
    for (std::size_t from = 0; nextBetween(w, Left, Right, from, f); from = f.left + Left.size()) {
        std::string item = f.value;
        if (containsUrlCall(item))
            item = unwrapUrl(item);
        else if (Mode == 1)
            continue;
        item = Trim(removeQuotes(item));
        if (item.empty() || isDataRef(item))
            continue;
        // The banner after a block names the file the block came from; a page has none.
        std::string base = markers.urlAfter(f.after);
        if (base.empty())
            base = PageFolder;
        List.push_back(MakeAbsoluteRef(base, item));
    }
    return true;
}

CssRefScanText::CssRefScanText(const std::string& Css)
{
    // Blank runs squeezed in one pass over a buffer of the text's size (the text may be all
    // the scripts of a page): each run of blanks and tabs becomes one blank.
    std::string w(Css.size(), '\0');
    char* o = w.data();
    // Branch-free: every byte is stored, and the output moves on unless a blank follows a blank.
    bool prevBlank = false;
    for (const char c : Css) {
        const bool blank = c == ' ' || c == '\t';
        *o = blank ? ' ' : c;
        o += !(blank && prevBlank);
        prevBlank = blank;
    }
    w.resize(static_cast<std::size_t>(o - w.data()));
    // Each rule's copy of the text is made only where the rule has something to change.
    if (sjisFindNoCase(w, "@import") != npos) {
        if (sjisFindNoCase(w, "@import'") != npos)
            w = ReplaceAllIgnoreCase(w, "@import'", "@import '");
        if (sjisFindNoCase(w, "@import\"") != npos)
            w = ReplaceAllIgnoreCase(w, "@import\"", "@import \"");
    }
    squeezed_ = std::move(w);
    // Most texts have no "/**/": they are scanned as squeezed, not copied once more (a page's
    // joined scripts are megabytes).
    if (squeezed_.find("/**/") != npos)
        scanned_ = ReplaceAll(squeezed_, "/**/", " ");
}

bool CssRefScanText::List(const std::string& Left, const std::string& Right, const std::string& BaseUrl,
                          std::vector<std::string>& List, int Mode) const
{
    // Left in the squeezed text holds Left's first run of non-blank bytes, which the text itself
    // then holds too: ListCssRefUrls's early look at the text is no condition here.
    if (Left.empty())
        return false;
    // Only "/**/" differs between the two texts: a Left without "/" and "*" that the squeezed
    // text holds, the scanned one holds too. Such a Left is looked for in the squeezed text once
    // the scan has met it, so that a Left that is nowhere costs one walk, not two.
    bool inSqueezed = Left.find_first_of("/*") != std::string::npos;
    if (inSqueezed && sjisFind(squeezed_, Left) == npos)
        return false;
    const std::string& w = scanned_.empty() ? squeezed_ : scanned_;
    const bool isCss = asciiLowerBytes(Left).starts_with("url(") || asciiLowerBytes(Left).starts_with("@import");
    MarkerCursor markers(w);
    Found f;
    for (std::size_t from = 0; nextBetween(w, Left, Right, from, f); from = f.left + Left.size()) {
        if (!inSqueezed) {
            if (sjisFind(squeezed_, Left) == npos)
                return false;
            inSqueezed = true;
        }
        std::string item = Trim(f.value);
        // A url() or an @import is read as CSS reads it; an attribute's value is not.
        bool css = isCss;
        if (containsUrlCall(item)) {
            css = true;
            item = unwrapUrl(item);
        } else if (Mode == 1) {
            continue;
        } else if (!item.empty() && (item[0] == '"' || item[0] == '\'')) {
            // @import "a.css" screen: the quoted part is the reference
            const std::size_t close = item.find(item[0], 1);
            if (close != npos)
                item = item.substr(1, close - 1);
        }
        item = Trim(removeQuotes(item));
        if (css)
            item = CssUnescapeUrl(item);
        if (item.empty() || isDataRef(item))
            continue;
        std::string base = markers.urlAfter(f.after);
        if (base.empty())
            base = BaseUrl;
        std::string url = MakeAbsoluteRef(base, item);
        if (url.size() > 15) {
            const std::size_t again = sjisFind(url, "http://", 15);
            if (again != npos)
                url.erase(again);
        }
        List.push_back(Trim(url));
    }
    return inSqueezed;
}

bool ListCssRefUrls(const std::string& Css, const std::string& Left, const std::string& Right,
                    const std::string& BaseUrl, std::vector<std::string>& List, int Mode)
{
    const std::string_view lead = std::string_view(Left).substr(0, Left.find_first_of(" \t"));
    if (!lead.empty() && sjisFindNoCase(Css, lead) == npos)
        return false; // not worth preparing the text
    return CssRefScanText(Css).List(Left, Right, BaseUrl, List, Mode);
}

namespace {

// The lines of a text as splitLines gives them that hold one of two words, looked at in place
// with the offset each starts at: the words are looked for in the whole text, not line by line
// (a large text has thousands of lines, and most hold neither).
template <class Each>
void forEachLineWith(const std::string& s, std::string_view a, std::string_view b, Each each)
{
    const std::string_view t(s);
    std::size_t nextA = t.find(a), nextB = t.find(b);
    std::size_t i = 0;
    while (i <= t.size()) {
        if (nextA != npos && nextA < i)
            nextA = t.find(a, i);
        if (nextB != npos && nextB < i)
            nextB = t.find(b, i);
        const std::size_t hit = std::min(nextA, nextB);
        if (hit == npos)
            return;
        const std::size_t nl = hit == 0 ? npos : t.rfind('\n', hit - 1);
        const std::size_t start = nl == npos || nl < i ? i : nl + 1;
        std::size_t e = t.find('\n', hit);
        if (e == npos)
            e = t.size();
        std::string_view line = t.substr(start, e - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        each(line, start);
        i = e + 1;
    }
}

// The style sheet a "[ URL ]" marker line names, or empty: the marker is one name, without
// quotes, blanks or commas, so that a script's "[ \"css/x.css\" ]" names no file.
std::string sheetMarker(const std::string& line)
{
    const std::string m = Trim(TextBetween(line, "[ ", " ]"));
    if (m.empty() || sjisFind(asciiLowerBytes(m), ".css") == npos || m.find_first_of("\"', \t") != npos)
        return {};
    return m;
}

} // namespace

bool ListMarkedCssRefUrls(const std::string& CssText, const std::string& Left, const std::string& Right,
                          std::vector<std::string>& List)
{
    if (Left.empty() || sjisFind(CssText, Left) == npos)
        return false;
    // A url() value is read as CSS reads it; an attribute's is not ("\\" is a "/" there).
    const bool css = asciiLowerBytes(Left).starts_with("url(");
    // Only a line with a marker or a Left in its bytes has something to take.
    forEachLineWith(CssText, "[ ", Left, [&](std::string_view view, std::size_t) {
        const std::string line(view);
        if (const std::string marker = sheetMarker(line); !marker.empty()) {
            List.push_back(marker);
            return;
        }
        Found f;
        for (std::size_t from = 0; nextBetween(line, Left, Right, from, f); from = f.left + Left.size()) {
            std::string item = Trim(removeQuotes(f.value));
            if (css)
                item = CssUnescapeUrl(item);
            if (item.starts_with("./"))
                item.erase(0, 2);
            item = Trim(item);
            if (!item.empty() && !isDataRef(item)) // the data is in the text already
                List.push_back(item);
        }
    });
    return true;
}

bool ListMarkedCssUrls(const std::string& CssText, std::vector<std::string>& List)
{
    List.clear();
    std::string marker; // the last "[ URL ]" line seen
    MarkerCursor banners(CssText);
    forEachLineWith(CssText, "[ ", "url(", [&](std::string_view view, std::size_t lineStart) {
        const std::string line(view);
        if (const std::string m = sheetMarker(line); !m.empty()) {
            marker = m;
            return;
        }
        Found f;
        for (std::size_t from = 0; nextBetween(line, "url(", ")", from, f); from = f.left + 4) {
            const std::string item = CssUnescapeUrl(Trim(removeQuotes(f.value)));
            const std::string low = asciiLowerBytes(item);
            if (item.empty() || item[0] == '#' || low.starts_with("data:") || lowerPath(low).ends_with(".css"))
                continue;
            if (hasScheme(item)) {
                List.push_back(item);
                continue;
            }
            // The banner after a block names the sheet the block came from; a marker line serves
            // a text without banners.
            std::string base = banners.urlAfter(lineStart);
            if (base.empty())
                base = marker;
            if (!base.empty())
                List.push_back(MakeAbsoluteRef(base, item));
        }
    });
    return true;
}

bool ListCssUrls(const std::string& CssText, std::vector<std::string>& List)
{
    List.clear();
    // The sheet's own url() references: not what a comment or a string holds (jQuery UI's
    // header comment carries "url(%22images%2F...%22)"), and not a data: URI or a fragment
    // alone, which name no file to fetch.
    for (const CssRef& r : ScanCssRefs(CssText)) {
        if (r.kind != CssRef::Kind::Url)
            continue;
        const std::string item = Trim(removeQuotes(CssRefUrl(CssText, r)));
        if (item.empty() || item[0] == '#' || asciiLowerBytes(item.substr(0, 5)) == "data:")
            continue;
        List.push_back(item);
    }
    return !List.empty();
}

bool ListFrameSources(const std::string& BaseUrl, const std::string& Html, std::vector<std::string>& List)
{
    List.clear();
    bool found = false;
    for (const HtmlToken& t : ScanHtml(Html)) {
        if (t.kind != HtmlToken::Kind::StartTag || (t.name != "frame" && t.name != "iframe"))
            continue;
        const std::string_view text = tokenText(Html, t);
        for (const HtmlAttr& a : ParseTagAttrs(text)) {
            if (!a.hasValue || asciiLowerBytes(text.substr(a.nameBegin, a.nameEnd - a.nameBegin)) != "src")
                continue;
            found = true;
            std::string value = Trim(std::string(text.substr(a.valueBegin, a.valueEnd - a.valueBegin)));
            if (value.empty())
                break;
            if (value.back() == '/')
                value += "index.html";
            const std::string url = BaseUrl.empty() ? value : MakeAbsoluteUrl(BaseUrl, value);
            // Frame sources are matched on the lower-cased page, so the scheme counts in any case.
            if (hasScheme(url) && !IsHttpUrl(asciiLowerBytes(url)))
                break;
            const std::string path = lowerPath(url);
            bool skip = false;
            for (const char* ext : {".gif", ".jpg", ".pdf", ".css", ".js"})
                skip = skip || path.ends_with(ext);
            if (!skip)
                List.push_back(url);
            break;
        }
    }
    return found;
}

std::string UTFEUC2ShiftJIS(const std::string &Html)
{
    const std::string lower = LowerCase(Html);
    const bool utf = lower.find("utf-8") != std::string::npos;
    const bool euc = lower.find("euc-jp") != std::string::npos;
    if (!utf && !euc) return Html;
    auto isSpaceTabOrLineEnd = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // True when the name at pos is the value of a charset/encoding declaration.
    auto declared = [&](size_t pos) {
        size_t i = pos;
        while (i > 0 && (isSpaceTabOrLineEnd(lower[i - 1]) || lower[i - 1] == '"' || lower[i - 1] == '\'')) --i;
        auto wordEndsAt = [&](size_t end, const std::string &w) {
            return end >= w.size() && lower.compare(end - w.size(), w.size(), w) == 0;
        };
        if (wordEndsAt(i, "@charset")) return true;
        if (i == 0 || lower[i - 1] != '=') return false;
        --i;
        while (i > 0 && isSpaceTabOrLineEnd(lower[i - 1])) --i;
        return wordEndsAt(i, "charset") || wordEndsAt(i, "encoding");
    };
    std::string out;
    out.reserve(Html.size());
    size_t i = 0;
    while (i < Html.size()) {
        size_t len = 0;
        if (utf && lower.compare(i, 5, "utf-8") == 0) len = 5;
        else if (euc && lower.compare(i, 6, "euc-jp") == 0) len = 6;
        if (len && declared(i)) {
            out += "Shift_JIS";
            i += len;
            continue;
        }
        // Copy whole double-byte characters so a match never starts on a second byte.
        const unsigned char c = static_cast<unsigned char>(Html[i]);
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        const size_t n = (lead && i + 1 < Html.size()) ? 2 : 1;
        out.append(Html, i, n);
        i += n;
    }
    return out;
}

std::string BaseHrefOf(const std::string &Html)
{
    if (sjisFindNoCase(Html, "<base") == std::string::npos) return {};
    for (const HtmlToken &t : ScanHtml(Html)) {
        if (t.kind != HtmlToken::Kind::StartTag || t.name != "base") continue;
        const std::string_view tag(Html.data() + t.begin, t.end - t.begin);
        for (const HtmlAttr &a : ParseTagAttrs(tag)) {
            const std::string name = asciiLowerBytes(std::string(tag.substr(a.nameBegin, a.nameEnd - a.nameBegin)));
            if (name == "href" && a.hasValue)
                return Trim(AttrValueToUrl(std::string(tag.substr(a.valueBegin, a.valueEnd - a.valueBegin))));
        }
    }
    return {};
}

std::string GetBaseHref(const std::string &Html)
{
    const std::string href = BaseHrefOf(Html);
    if (href.empty()) return {};
    const std::size_t scheme = href.find("//");
    const std::size_t last = href.rfind('/');
    if (scheme != std::string::npos && last == scheme + 1) return href + "/"; // a host without a path
    if (last == std::string::npos) return href;
    return href.substr(0, last + 1);
}
