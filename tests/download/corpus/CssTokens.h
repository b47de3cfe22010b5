// A small CSS tokenizer of the test's own, reading a sheet as a browser's CSS parser does and
// independent of the program's scanner: comments, strings, url() (quoted or not) and everything else as
// "code". It reads UTF-8 text, so a multi-byte character never looks like a quote or a
// backslash. The corpus test compares a sheet before and after a tool token by token with it.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace csstok {

struct Token {
    enum Kind { Code, Comment, String, Url, BadUrl };
    Kind kind = Code;
    std::string raw;   // the token as written
    std::string value; // String: between the quotes; Url: the reference, without quotes and blanks
    char quote = 0;    // String, Url: the quote, or 0
    std::size_t pos = 0;
};

inline bool identChar(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || u >= 0x80;
}
inline bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

inline bool urlAt(const std::string &s, std::size_t i)
{
    if (i + 4 > s.size() || (i > 0 && identChar(s[i - 1]))) return false;
    static const char w[] = "url(";
    for (int k = 0; k < 4; ++k) {
        char c = s[i + std::size_t(k)];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != w[k]) return false;
    }
    return true;
}

// End of the string opening at i (after its closing quote); a string left open ends before
// its line end (a bad string), or at the text's end.
inline std::size_t stringEnd(const std::string &s, std::size_t i)
{
    const char q = s[i];
    std::size_t k = i + 1;
    while (k < s.size()) {
        if (s[k] == '\\') {
            k += 2;
            continue;
        }
        if (s[k] == q) return k + 1;
        if (s[k] == '\n') return k;
        ++k;
    }
    return s.size();
}

inline std::vector<Token> tokenize(const std::string &s)
{
    std::vector<Token> out;
    Token code;
    auto flush = [&] {
        if (!code.raw.empty()) out.push_back(code);
        code = Token();
    };
    auto addCode = [&](std::size_t i, std::size_t n) {
        if (code.raw.empty()) code.pos = i;
        code.raw.append(s, i, n);
    };
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, 2, "/*") == 0) {
            flush();
            std::size_t e = s.find("*/", i + 2);
            e = e == std::string::npos ? s.size() : e + 2;
            out.push_back({Token::Comment, s.substr(i, e - i), s.substr(i, e - i), 0, i});
            i = e;
            continue;
        }
        if (s[i] == '"' || s[i] == '\'') {
            flush();
            const std::size_t e = stringEnd(s, i);
            const bool closed = e > i + 1 && s[e - 1] == s[i] && e - 1 > i;
            out.push_back({Token::String, s.substr(i, e - i), s.substr(i + 1, (closed ? e - 1 : e) - i - 1), s[i], i});
            i = e;
            continue;
        }
        if (s[i] == '\\') {
            addCode(i, std::min<std::size_t>(2, s.size() - i));
            i += 2;
            continue;
        }
        if (urlAt(s, i)) {
            std::size_t k = i + 4;
            while (k < s.size() && blank(s[k])) ++k;
            if (k < s.size() && (s[k] == '"' || s[k] == '\'')) {
                // url( with a string: a function; whole only when a ")" follows the string.
                const std::size_t e = stringEnd(s, k);
                std::size_t c = e;
                while (c < s.size() && blank(s[c])) ++c;
                if (e <= s.size() && e > k + 1 && s[e - 1] == s[k] && c < s.size() && s[c] == ')') {
                    flush();
                    out.push_back({Token::Url, s.substr(i, c + 1 - i), s.substr(k + 1, e - k - 2), s[k], i});
                    i = c + 1;
                    continue;
                }
                addCode(i, 4);
                i += 4;
                continue;
            }
            std::size_t e = k;
            bool bad = false;
            while (e < s.size() && s[e] != ')') {
                if (s[e] == '\\') {
                    e += 2;
                    continue;
                }
                if (blank(s[e])) {
                    std::size_t c = e;
                    while (c < s.size() && blank(s[c])) ++c;
                    if (c < s.size() && s[c] == ')') break;
                    bad = true;
                }
                if (s[e] == '"' || s[e] == '\'' || s[e] == '(') bad = true;
                ++e;
            }
            std::size_t vEnd = e;
            while (vEnd > k && blank(s[vEnd - 1])) --vEnd;
            std::size_t c = e;
            while (c < s.size() && blank(s[c])) ++c;
            if (bad) {
                const std::size_t close = s.find(')', k);
                c = close == std::string::npos ? s.size() - 1 : close;
            }
            flush();
            const std::size_t stop = std::min(c + 1, s.size());
            out.push_back({bad ? Token::BadUrl : Token::Url, s.substr(i, stop - i),
                           bad ? std::string() : s.substr(k, std::min(vEnd, s.size()) - k), 0, i});
            i = stop;
            continue;
        }
        addCode(i, 1);
        ++i;
    }
    flush();
    return out;
}

inline const char *kindName(Token::Kind k)
{
    switch (k) {
    case Token::Code: return "code";
    case Token::Comment: return "comment";
    case Token::String: return "string";
    case Token::Url: return "url()";
    default: return "bad url()";
    }
}

// What a tool may do to one token: the value a url() or string is to have afterwards, or
// nothing when it stays as it was.
struct Expect {
    std::function<std::optional<std::string>(const Token &)> url;
    std::function<std::optional<std::string>(const std::vector<Token> &, std::size_t)> string;
    bool quotesMayChange = false; // a rewritten url() may gain or lose its quotes
    // Instead of the two above: judges a url() or string and what became of it ("" when right);
    // the tokens before it are given for context.
    std::function<std::string(const std::vector<Token> &, std::size_t, const Token &)> check;
};

inline std::string excerpt(const std::string &s, std::size_t max = 70)
{
    std::string e = s.size() > max ? s.substr(0, max) + "..." : s;
    for (char &c : e)
        if (c == '\n' || c == '\r') c = ' ';
    return e;
}

// "" when After is Before with exactly the expected changes; else the first difference.
inline std::string firstDifference(const std::string &Before, const std::string &After, const Expect &X)
{
    const std::vector<Token> a = tokenize(Before), b = tokenize(After);
    for (std::size_t i = 0; i < a.size() || i < b.size(); ++i) {
        if (i >= a.size()) return "a token more at the end: " + excerpt(b[i].raw);
        if (i >= b.size()) return "the text ends before " + std::string(kindName(a[i].kind)) + " " + excerpt(a[i].raw);
        const Token &t = a[i], &u = b[i];
        const std::string where = " (token " + std::to_string(i) + ", byte " + std::to_string(t.pos) + ")";
        if (t.kind != u.kind)
            return std::string(kindName(t.kind)) + " \"" + excerpt(t.raw) + "\" became " + kindName(u.kind) + " \"" +
                   excerpt(u.raw) + "\"" + where;
        if (X.check && (t.kind == Token::Url || t.kind == Token::String)) {
            if (const std::string d = X.check(a, i, u); !d.empty()) return d + where;
            continue;
        }
        if (t.kind == Token::Url) {
            const std::optional<std::string> want = X.url ? X.url(t) : std::nullopt;
            const std::string v = want ? *want : t.value;
            if (u.value != v)
                return "url() \"" + excerpt(t.raw) + "\" became \"" + excerpt(u.raw) + "\", expected the reference \"" +
                       excerpt(v) + "\"" + where;
            if (!want && u.raw != t.raw) return "url() \"" + excerpt(t.raw) + "\" rewritten as \"" + excerpt(u.raw) + "\"" + where;
            if (want && !X.quotesMayChange && u.quote != t.quote)
                return "url() \"" + excerpt(t.raw) + "\" changed its quotes: \"" + excerpt(u.raw) + "\"" + where;
            continue;
        }
        if (t.kind == Token::String) {
            const std::optional<std::string> want = X.string ? X.string(a, i) : std::nullopt;
            if (want ? u.value != *want : u.raw != t.raw)
                return "string " + excerpt(t.raw) + " became " + excerpt(u.raw) + where;
            continue;
        }
        if (u.raw != t.raw) {
            std::size_t k = 0;
            while (k < t.raw.size() && k < u.raw.size() && t.raw[k] == u.raw[k]) ++k;
            return std::string(kindName(t.kind)) + " differs at \"" + excerpt(t.raw.substr(k, 40)) + "\" -> \"" +
                   excerpt(u.raw.substr(k, 40)) + "\"" + where;
        }
    }
    return {};
}

} // namespace csstok
