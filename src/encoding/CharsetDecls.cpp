// A text's charset declarations: its byte-order mark, the XML declaration, the meta tags and
// style elements of an HTML head and a style sheet's "@charset", read and renamed in place.
#include "encoding/CharsetInternal.h"
#include "encoding/TextConverter.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

using namespace charset_detail;

namespace {

// Where lowerWord first stands in s at or after from, ASCII case ignored.
std::size_t findNoCase(std::string_view s, std::string_view lowerWord, std::size_t from = 0)
{
    const std::size_t m = lowerWord.size();
    if (m == 0 || s.size() < m)
        return npos;
    const char lo = lowerWord[0], up = asciiUpper(lo);
    for (std::size_t i = from; i + m <= s.size(); ++i) {
        const char c = s[i];
        if ((c == lo || c == up) && equalsNoCase(s.data() + i, lowerWord))
            return i;
    }
    return npos;
}

bool isNameChar(char c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
}

bool startsNoCase(std::string_view s, std::size_t at, std::string_view lowerWord)
{
    return s.size() - std::min(at, s.size()) >= lowerWord.size() && equalsNoCase(s.data() + at, lowerWord);
}

std::size_t skipBlanks(std::string_view s, std::size_t i)
{
    while (i < s.size() && isHtmlSpace(s[i]))
        ++i;
    return i;
}

// The span of the encoding name after a keyword: blanks, "=" when asked, blanks, an optional
// quote, then the name. {npos, 0} when there is no name.
std::pair<std::size_t, std::size_t> nameAfter(std::string_view s, std::size_t i, bool wantEquals)
{
    i = skipBlanks(s, i);
    if (wantEquals) {
        if (i >= s.size() || s[i] != '=')
            return {npos, 0};
        i = skipBlanks(s, i + 1);
    }
    if (i < s.size() && (s[i] == '"' || s[i] == '\''))
        ++i;
    std::size_t e = i;
    while (e < s.size() && isNameChar(s[e]))
        ++e;
    return e > i ? std::pair{i, e - i} : std::pair{npos, std::size_t{0}};
}

// An "@charset" rule at i. Returns false when the visitor wants no more.
template <class Visit>
bool visitAtCharset(std::string_view s, std::size_t i, Visit& visit)
{
    if (!startsNoCase(s, i, "@charset"))
        return true;
    const auto [at, len] = nameAfter(s, i + 8, false);
    return at == npos || visit(at, len);
}

// Calls visit(at, len) for the encoding name of every declaration, in text order, until it
// returns false. Every place is anchored on "<" or a line start, bytes that are never the
// second byte of a Shift_JIS character, so no declaration is found inside one.
template <class Visit>
void forEachDecl(std::string_view s, Visit visit)
{
    const std::size_t textStart = startsWithUtf8Mark(s) ? 3 : 0;
    const std::size_t i = skipBlanks(s, textStart);
    if (startsNoCase(s, i, "<?xml") && i + 5 < s.size() && isHtmlSpace(s[i + 5])) {
        const std::size_t end = std::min(s.find("?>", i), s.size());
        const std::string_view decl = s.substr(0, end);
        const std::size_t k = findNoCase(decl, "encoding", i);
        if (k != npos) {
            const auto [at, len] = nameAfter(decl, k + 8, true);
            if (at != npos && !visit(at, len))
                return;
        }
    }

    // Tags of the head; the body holds text, not declarations.
    auto tagIs = [&](std::size_t p, std::string_view lowerName) {
        const std::size_t e = p + 1 + lowerName.size();
        return startsNoCase(s, p + 1, lowerName) && e < s.size() && (isHtmlSpace(s[e]) || s[e] == '>' || s[e] == '/');
    };
    auto tagEnd = [&](std::size_t p) {
        char quote = 0;
        for (std::size_t k = p + 1; k < s.size(); ++k) {
            const char c = s[k];
            if (quote)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                return k;
        }
        return s.size();
    };
    // A style sheet's "@charset" rule stands first in it.
    if (i < s.size() && s[i] == '@' && !visitAtCharset(s, i, visit))
        return;

    for (const char* hit = static_cast<const char*>(std::memchr(s.data(), '<', s.size())); hit;) {
        std::size_t p = static_cast<std::size_t>(hit - s.data());
        if (tagIs(p, "body") || tagIs(p, "/head"))
            break;
        if (tagIs(p, "meta")) {
            const std::size_t end = tagEnd(p);
            const std::string_view tag = s.substr(0, end);
            for (std::size_t k = findNoCase(tag, "charset", p); k != npos; k = findNoCase(tag, "charset", k + 7)) {
                const auto [at, len] = nameAfter(tag, k + 7, true);
                if (at != npos && !visit(at, len))
                    return;
            }
            p = end;
        } else if (tagIs(p, "style")) {
            p = tagEnd(p);
            std::size_t b = skipBlanks(s, p + 1);
            if (startsNoCase(s, b, "<!--"))
                b = skipBlanks(s, b + 4);
            if (b < s.size() && s[b] == '@' && !visitAtCharset(s, b, visit))
                return;
        }
        hit = p + 1 < s.size() ? static_cast<const char*>(std::memchr(s.data() + p + 1, '<', s.size() - p - 1))
                               : nullptr;
    }
}

} // namespace

TCharset CharsetOfName(std::string_view Name)
{
    const std::string n = asciiLowerBytes(Name);
    static const std::pair<std::string_view, TCharset> kNames[] = {
        {"shift_jis", TCharset::Sjis},       {"shift-jis", TCharset::Sjis},    {"x-sjis", TCharset::Sjis},
        {"sjis", TCharset::Sjis},            {"ms_kanji", TCharset::Sjis},     {"csshiftjis", TCharset::Sjis},
        {"windows-31j", TCharset::Sjis},     {"cp932", TCharset::Sjis},        {"ms932", TCharset::Sjis},
        {"x-ms-cp932", TCharset::Sjis},      {"euc-jp", TCharset::Euc},        {"x-euc-jp", TCharset::Euc},
        {"eucjp", TCharset::Euc},            {"euc-jp-ms", TCharset::Euc},     {"eucjp-ms", TCharset::Euc},
        {"cseucpkdfmtjapanese", TCharset::Euc}, {"utf-8", TCharset::Utf8},     {"utf8", TCharset::Utf8},
        {"unicode-1-1-utf-8", TCharset::Utf8}, {"iso-2022-jp", TCharset::Jis}, {"csiso2022jp", TCharset::Jis},
        {"jis", TCharset::Jis},              {"utf-16", TCharset::Utf16Le},    {"utf-16le", TCharset::Utf16Le},
        {"unicode", TCharset::Utf16Le},      {"utf-16be", TCharset::Utf16Be},
    };
    for (const auto& [name, code] : kNames)
        if (n == name)
            return code;
    return TCharset::Unknown;
}

TCharset DeclaredCharset(std::string_view Text)
{
    if (const TCharset mark = utf16Mark(Text); mark != TCharset::Unknown)
        return mark;
    if (startsWithUtf8Mark(Text))
        return TCharset::Utf8;
    // A declaration the bytes contradict (a page saved in Shift_JIS under an XML declaration of
    // UTF-8) gives way to the next one, and when none holds, to the bytes where they read whole
    // in what they look like: read by it, the text would be replaced by U+FFFD or "・" where
    // nothing was wrong with it. One that the bytes read as, a stray bad byte forgiven, holds;
    // so does the first when the bytes read whole in nothing else.
    TCharset found = TCharset::Unknown, first = TCharset::Unknown;
    bool bytesKnown = false;
    TCharset bytes = TCharset::Unknown;
    forEachDecl(Text, [&](std::size_t at, std::size_t len) {
        TCharset c = CharsetOfName(Text.substr(at, len));
        if (c == TCharset::Utf16Le || c == TCharset::Utf16Be)
            c = TCharset::Utf8;
        if (c == TCharset::Unknown || BytesValidAs(Text, c)) {
            found = c;
            return false;
        }
        if (!bytesKnown) {
            bytes = charsetOfBytes(Text);
            bytesKnown = true;
        }
        if (bytes == c) {
            found = c;
            return false;
        }
        if (first == TCharset::Unknown)
            first = c;
        return true;
    });
    if (found == TCharset::Unknown && first != TCharset::Unknown &&
        !(bytes != TCharset::Unknown && BytesValidAs(Text, bytes)))
        found = first;
    return found;
}

namespace {

struct DeclSpan {
    std::size_t at, len;
    bool operator<(const DeclSpan& o) const { return at < o.at; }
    bool operator==(const DeclSpan& o) const { return at == o.at; }
};

// The declarations RenameCharsetDecls changes, in text order and each once; with FirstOnly
// the search ends at the first.
// With Others, the declarations of the other encodings instead (a Western page's ISO-8859-1).
std::vector<DeclSpan> declsToRename(std::string_view Text, std::string_view To, bool FirstOnly, bool Others = false)
{
    const std::string lowerTo = asciiLowerBytes(To);
    std::vector<DeclSpan> spans;
    forEachDecl(Text, [&](std::size_t at, std::size_t len) {
        const std::string_view name(Text.data() + at, len);
        const bool same = len == lowerTo.size() && equalsNoCase(name.data(), lowerTo);
        if (!same && (CharsetOfName(name) == TCharset::Unknown) == Others)
            spans.push_back({at, len});
        return !(FirstOnly && !spans.empty());
    });
    std::sort(spans.begin(), spans.end());
    spans.erase(std::unique(spans.begin(), spans.end()), spans.end());
    return spans;
}

} // namespace

bool HasCharsetDeclsToRename(std::string_view Text, std::string_view To)
{
    return !declsToRename(Text, To, true).empty();
}

std::string FirstDeclaredCharsetName(std::string_view Text)
{
    std::string name;
    forEachDecl(Text, [&](std::size_t at, std::size_t len) {
        name = asciiLowerBytes(Text.substr(at, len));
        return false;
    });
    return name;
}

std::string RenameOtherCharsetDecls(std::string Text, std::string_view To)
{
    const std::vector<DeclSpan> spans = declsToRename(Text, To, false, true);
    for (auto sp = spans.rbegin(); sp != spans.rend(); ++sp)
        Text.replace(sp->at, sp->len, To);
    return Text;
}

std::string RenameCharsetDecls(std::string Text, std::string_view To)
{
    const std::vector<DeclSpan> spans = declsToRename(Text, To, false);
    if (spans.empty())
        return Text;
    // A text declares its charset a few times at most: replacing in place from the back keeps
    // the earlier places valid and needs no second copy of a large text.
    for (auto sp = spans.rbegin(); sp != spans.rend(); ++sp)
        Text.replace(sp->at, sp->len, To);
    return Text;
}

std::string RenameCharsetDeclsCopy(std::string_view Text, std::string_view To)
{
    const std::vector<DeclSpan> spans = declsToRename(Text, To, false);
    std::string out;
    out.reserve(Text.size() + spans.size() * To.size());
    std::size_t from = 0;
    for (const DeclSpan& sp : spans) {
        out.append(Text.substr(from, sp.at - from));
        out.append(To);
        from = sp.at + sp.len;
    }
    out.append(Text.substr(from));
    return out;
}
