#include "html/CssScan.h"
#include "encoding/SjisBytes.h"
#include "encoding/HexDigits.h"
#include "encoding/TextConverter.h"
#include "encoding/Utf8Bytes.h"
#include <algorithm>

namespace {

// A text that is not UTF-8 is read as Shift_JIS (EUC-JP reads safely so too: its bytes are
// never ASCII): a character such as "表" (0x95 0x5C) must not lend its second byte to the scan
// as a backslash, or a string ending in it would swallow the rest of its line. So the bytes of
// the character at i: 2 for a Shift_JIS double-byte character when the text is read so, else 1.
std::size_t charLen(std::string_view s, std::size_t i, bool sjis)
{
    return sjis ? sjisCharLen(s, i) : 1;
}

bool isIdentChar(char c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}


// The bytes of the escape whose backslash is at i: a hex escape takes up to six digits and one
// blank after them (CR LF counting as one), any other escape the character after it.
std::size_t escapeLen(std::string_view s, std::size_t i, bool sjis)
{
    if (i + 1 >= s.size()) return 1;
    std::size_t k = i + 1;
    if (!isHexDigit(static_cast<unsigned char>(s[k]))) return 1 + charLen(s, k, sjis);
    while (k < s.size() && k - i <= 6 && isHexDigit(static_cast<unsigned char>(s[k]))) ++k;
    if (k + 1 < s.size() && s[k] == '\r' && s[k + 1] == '\n') return k + 2 - i;
    if (k < s.size() && isHtmlSpace(s[k])) ++k;
    return k - i;
}

bool matchNoCase(std::string_view s, std::size_t i, std::string_view word)
{
    if (i + word.size() > s.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (asciiLower(s[i + k]) != word[k]) return false;
    }
    return true;
}

// Where the string that opens at i (the quote) ends: after its closing quote (Closed), else at
// the line end that cuts it (a bad string, whose line end is not its own), else at the end of
// the text. A line end escaped by "\\" is inside the string.
std::size_t stringEnd(std::string_view s, std::size_t i, bool sjis, bool &Closed)
{
    Closed = false;
    const char q = s[i];
    for (std::size_t k = i + 1; k < s.size(); ++k) {
        if (charLen(s, k, sjis) == 2) {
            ++k;
            continue;
        }
        if (s[k] == '\\') {
            // An escaped line end continues the string; CR LF is one line end.
            k += k + 2 < s.size() && s[k + 1] == '\r' && s[k + 2] == '\n' ? 2 : 1;
            continue;
        }
        if (s[k] == q) {
            Closed = true;
            return k + 1;
        }
        if (s[k] == '\n') return k;
    }
    return s.size();
}

// Index after the string that opens at i (the quote); npos when it does not close.
std::size_t skipString(std::string_view s, std::size_t i, bool sjis)
{
    bool closed = false;
    const std::size_t e = stringEnd(s, i, sjis, closed);
    return closed ? e : std::string_view::npos;
}

std::size_t skipBlanks(std::string_view s, std::size_t i)
{
    while (i < s.size() && isHtmlSpace(s[i])) ++i;
    return i;
}

// url( at i (the "u"); fills r and returns true when the token is whole.
bool readUrl(std::string_view s, std::size_t i, CssRef &r, bool sjis)
{
    std::size_t k = skipBlanks(s, i + 4);
    if (k >= s.size()) return false;
    r.begin = i;
    if (s[k] == '"' || s[k] == '\'') {
        const std::size_t e = skipString(s, k, sjis);
        if (e == std::string_view::npos) return false;
        r.quote = s[k];
        r.valueBegin = k + 1;
        r.valueEnd = e - 1;
        const std::size_t c = skipBlanks(s, e);
        if (c >= s.size() || s[c] != ')') return false;
        r.end = c + 1;
        return true;
    }
    std::size_t e = k;
    while (e < s.size() && s[e] != ')' && !isHtmlSpace(s[e]) && s[e] != '"' && s[e] != '\'' && s[e] != '(')
        e += s[e] == '\\' ? escapeLen(s, e, sjis) : charLen(s, e, sjis);
    e = std::min(e, s.size());
    const std::size_t c = skipBlanks(s, e);
    if (c >= s.size() || s[c] != ')') return false;
    r.quote = 0;
    r.valueBegin = k;
    r.valueEnd = e;
    r.end = c + 1;
    return true;
}

} // namespace

std::vector<CssRef> ScanCssRefs(std::string_view s)
{
    std::vector<CssRef> out;
    const bool sjis = !IsWholeUtf8(s);
    std::size_t i = 0;
    while (i < s.size()) {
        if (charLen(s, i, sjis) == 2) {
            i += 2;
            continue;
        }
        const char c = s[i];
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const std::size_t e = s.find("*/", i + 2);
            if (e == std::string_view::npos) break;
            i = e + 2;
            continue;
        }
        if (c == '"' || c == '\'') {
            // A string that never closes holds what follows up to the line end that cuts it.
            bool closed = false;
            i = stringEnd(s, i, sjis, closed);
            continue;
        }
        if (c == '\\') {
            i += 2;
            continue;
        }
        if ((c == 'u' || c == 'U') && (i == 0 || !isIdentChar(s[i - 1])) && matchNoCase(s, i, "url(")) {
            CssRef r;
            if (readUrl(s, i, r, sjis)) {
                out.push_back(r);
                i = r.end;
            } else {
                i += 4;
            }
            continue;
        }
        if (c == '@' && matchNoCase(s, i, "@import") && (i + 7 >= s.size() || !isIdentChar(s[i + 7]))) {
            const std::size_t k = skipBlanks(s, i + 7);
            if (k < s.size() && (s[k] == '"' || s[k] == '\'')) {
                const std::size_t e = skipString(s, k, sjis);
                if (e != std::string_view::npos) {
                    CssRef r;
                    r.kind = CssRef::Kind::Import;
                    r.inImport = true;
                    r.begin = k;
                    r.end = e;
                    r.quote = s[k];
                    r.valueBegin = k + 1;
                    r.valueEnd = e - 1;
                    out.push_back(r);
                    i = e;
                    continue;
                }
            } else if (k < s.size() && matchNoCase(s, k, "url(")) {
                CssRef r;
                if (readUrl(s, k, r, sjis)) {
                    r.inImport = true;
                    out.push_back(r);
                    i = r.end;
                    continue;
                }
            }
            i += 7;
            continue;
        }
        ++i;
    }
    // Blanks inside a quoted value are part of it; around an unquoted one they are not.
    for (CssRef &r : out) {
        while (r.valueBegin < r.valueEnd && isHtmlSpace(s[r.valueBegin]) && r.quote) ++r.valueBegin;
        // A blank escaped by a backslash ("x\ ") is a character of the name, not padding.
        const auto escaped = [&](std::size_t at) {
            std::size_t n = 0;
            while (at > r.valueBegin + n && s[at - 1 - n] == '\\') ++n;
            return n % 2 == 1;
        };
        while (r.valueEnd > r.valueBegin && isHtmlSpace(s[r.valueEnd - 1]) && r.quote && !escaped(r.valueEnd - 1)) --r.valueEnd;
    }
    return out;
}

std::string CssUnescapeUrl(std::string_view s)
{
    if (s.find('\\') == std::string_view::npos) return std::string(s);
    const bool sjis = !IsWholeUtf8(s);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] != '\\') {
            const std::size_t n = charLen(s, i, sjis);
            out.append(s.substr(i, n));
            i += n;
            continue;
        }
        const std::size_t n = escapeLen(s, i, sjis);
        if (n == 1) { // a backslash at the end stands for nothing
            ++i;
            continue;
        }
        const char c = s[i + 1];
        if (c == '\n' || c == '\r' || c == '\f') { // a line continued
            i += c == '\r' && i + 2 < s.size() && s[i + 2] == '\n' ? 3 : 2;
            continue;
        }
        if (!isHexDigit(static_cast<unsigned char>(c))) {
            out.append(s.substr(i + 1, n - 1));
            i += n;
            continue;
        }
        char32_t cp = 0;
        for (std::size_t k = i + 1; k < i + n && isHexDigit(static_cast<unsigned char>(s[k])); ++k)
            cp = cp * 16 + static_cast<char32_t>(hexValue(static_cast<unsigned char>(s[k])));
        i += n;
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        for (const unsigned char b : Utf8Of(cp)) appendPercentEscape(out, b);
    }
    return out;
}

std::string RewriteCssRefs(std::string_view css,
                           const std::function<std::optional<std::string>(const CssRef &, const std::string &)> &Map)
{
    std::string out;
    out.reserve(css.size());
    std::size_t at = 0;
    for (const CssRef &r : ScanCssRefs(css)) {
        const std::string url = CssRefUrl(css, r);
        const std::optional<std::string> v = Map(r, url);
        if (!v || *v == url) continue;
        out.append(css.substr(at, r.begin - at));
        // The value keeps its own quote; what would end the string early, or read as an escape,
        // is escaped as CSS writes it.
        char q = r.quote;
        if (q == 0 && v->find_first_of(" \t\r\n'\"()\\") != std::string::npos) q = '"';
        const bool sjis = !IsWholeUtf8(*v);
        std::string val;
        for (std::size_t i = 0; i < v->size(); ++i) {
            const char c = (*v)[i];
            if (charLen(*v, i, sjis) == 2) {
                val.append(*v, i++, 2);
            } else if (c == '\\') {
                val += "\\\\";
            } else if (q && c == q) {
                val += '\\';
                val += c;
            } else if (c == '\n' || c == '\r') {
                val += c == '\n' ? "\\a " : "\\d ";
            } else {
                val += c;
            }
        }
        const std::string quote = q ? std::string(1, q) : std::string();
        if (r.kind == CssRef::Kind::Url)
            out += "url(" + quote + val + quote + ")";
        else
            out += quote + val + quote;
        at = r.end;
    }
    out.append(css.substr(at));
    return out;
}

std::string ReplaceRefText(std::string_view css, std::string_view From, std::string_view To, bool Sheet)
{
    if (From.empty()) return std::string(css);
    const bool sjis = !IsWholeUtf8(css);
    const bool slashEnd = From.back() == '/';
    std::string out;
    out.reserve(css.size());
    std::size_t i = 0;
    while (i < css.size()) {
        bool match = i + From.size() <= css.size();
        for (std::size_t k = 0; match && k < From.size(); ++k) match = asciiLower(css[i + k]) == asciiLower(From[k]);
        if (match) {
            const std::size_t e = i + From.size();
            // "url(//host/x)" names another host: it is no root-relative reference.
            if (!(slashEnd && e < css.size() && css[e] == '/')) {
                out.append(To);
                i = e;
                // A match that opened a string (From "url(\"/") goes on to that string's end.
                const std::size_t inFrom = From.find_last_of("\"'");
                if (Sheet && inFrom != std::string_view::npos) {
                    bool closed = false;
                    const std::size_t end = stringEnd(css, e - From.size() + inFrom, sjis, closed);
                    if (end > e) {
                        out.append(css.substr(e, end - e));
                        i = end;
                    }
                }
                continue;
            }
        }
        const std::size_t n = charLen(css, i, sjis);
        const char c = css[i];
        std::size_t next = i + n;
        if (Sheet && n == 1) {
            if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
                const std::size_t e = css.find("*/", i + 2);
                next = e == std::string_view::npos ? css.size() : e + 2;
            } else if (c == '"' || c == '\'') {
                bool closed = false;
                next = stringEnd(css, i, sjis, closed);
            } else if (c == '\\') {
                next = i + 1 < css.size() ? i + 1 + charLen(css, i + 1, sjis) : css.size();
            }
        }
        out.append(css.substr(i, next - i));
        i = next;
    }
    return out;
}
