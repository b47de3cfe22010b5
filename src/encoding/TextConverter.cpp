#include "encoding/TextConverter.h"
#include "encoding/DamagedBytes.h"

#include "encoding/JCode.h"
#include "encoding/JCodeInternal.h"
#include "encoding/SjisBytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

using u8 = unsigned char;
constexpr auto npos = std::string_view::npos;

// Every line end becomes one CR LF. Some files carry CR CR LF throughout (CR LF written
// through a second text-mode conversion); when the first line end looks like that, each
// CR CR LF counts as one line end. Nothing else is dropped.
std::string normalizeLineEnds(std::string_view s)
{
    const std::size_t n = s.size();
    auto next = [&](char c, std::size_t from) {
        const void* hit = from < n ? std::memchr(s.data() + from, c, n - from) : nullptr;
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - s.data()) : npos;
    };
    std::size_t cr = next('\r', 0), lf = next('\n', 0);
    const std::size_t first = cr < lf ? cr : lf;
    const bool crCrLf = first != npos && s.compare(first, 3, "\r\r\n") == 0;
    std::string out;
    out.reserve(n + n / 32 + 16);
    std::size_t i = 0;
    for (;;) {
        if (cr < i)
            cr = next('\r', i);
        if (lf < i)
            lf = next('\n', i);
        std::size_t j = cr < lf ? cr : lf;
        if (j == npos) {
            out.append(s.data() + i, n - i);
            break;
        }
        out.append(s.data() + i, j - i);
        if (s[j] == '\r') {
            if (crCrLf && s.compare(j, 3, "\r\r\n") == 0)
                j += 3;
            else if (j + 1 < n && s[j + 1] == '\n')
                j += 2;
            else
                j += 1;
        } else {
            j += 1;
        }
        out += "\r\n";
        i = j;
    }
    return out;
}

// The text is not Shift_JIS yet, so words are matched byte by byte, ASCII case ignored,
// without a lower-case copy of a text that may be many megabytes long.
bool equalsNoCase(const char* p, std::string_view lowerWord)
{
    for (std::size_t k = 0; k < lowerWord.size(); ++k)
        if (asciiLower(p[k]) != lowerWord[k])
            return false;
    return true;
}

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

// The charset words that steer the conversion.
enum Word : unsigned {
    wXSjis,
    wShiftHyphen,
    wShiftJis,
    wEucJp,
    wUtf8,
    wIso2022,
    wIso2022Jp,
    wDeclSjis,
    wDeclEuc,
    wDeclJis,
    wDeclUtf8,
    wCount
};
constexpr std::string_view kWords[wCount] = {
    "x-sjis",          "shift-jis",          "shift_jis",     "euc-jp",          "utf-8",          "iso-2022",
    "iso-2022-jp",     "charset=shift_jis\"", "charset=euc-jp\"", "charset=jis\"", "charset=utf-8\"",
};

// Every word holds one of "-", "_" or "="; those are rare in Japanese text, so the scan
// jumps from one of them to the next and checks only the words around it.
unsigned scanWords(std::string_view s)
{
    unsigned found = 0;
    for (const char anchor : {'-', '_', '='}) {
        for (const char* hit = static_cast<const char*>(std::memchr(s.data(), anchor, s.size())); hit;) {
            const std::size_t p = static_cast<std::size_t>(hit - s.data());
            for (unsigned w = 0; w < wCount; ++w) {
                const std::string_view word = kWords[w];
                const std::size_t k = word.find(anchor);
                if ((found >> w & 1) || k == npos || p < k || s.size() - (p - k) < word.size())
                    continue;
                if (equalsNoCase(s.data() + p - k, word))
                    found |= 1u << w;
            }
            hit = static_cast<const char*>(std::memchr(hit + 1, anchor, s.size() - p - 1));
        }
    }
    return found;
}

// UTF-8 read strictly: no overlong forms, no surrogates, four-byte sequences only when asked.
// A sequence cut off by the end of the text is forgiven when asked; the walk stops once Limit
// multi-byte sequences are counted. False at the first byte that is not UTF-8.
bool scanUtf8(std::string_view s, bool allowFourByte, bool forgiveCutEnd, std::size_t limit, std::size_t& multiByte)
{
    const u8* p = reinterpret_cast<const u8*>(s.data());
    const std::size_t n = s.size();
    multiByte = 0;
    std::size_t i = 0;
    while (i < n && multiByte < limit) {
        // ASCII runs go eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const u8 b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF)
            len = 2;
        else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            lo = b == 0xE0 ? 0xA0 : 0x80;
            hi = b == 0xED ? 0x9F : 0xBF;
        } else if (allowFourByte && b >= 0xF0 && b <= 0xF4) {
            len = 4;
            lo = b == 0xF0 ? 0x90 : 0x80;
            hi = b == 0xF4 ? 0x8F : 0xBF;
        } else
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            if (i + k >= n)
                return forgiveCutEnd;
            const u8 c = p[i + k];
            if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF))
                return false;
        }
        ++multiByte;
        i += len;
    }
    return true;
}

// Strict: one- to three-byte sequences only unless four are allowed, the whole text.
bool isStrictUtf8(std::string_view s, bool allowFourByte = false)
{
    std::size_t multiByte = 0;
    return scanUtf8(s, allowFourByte, false, static_cast<std::size_t>(-1), multiByte);
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == ':';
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
    const std::size_t textStart = s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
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

// The converted text is Shift_JIS now and says so.
std::string rewriteDeclsToSjis(std::string t)
{
    return RenameCharsetDecls(std::move(t), "Shift_JIS");
}

// For text the strict decoder accepts, Utf8ToAnsi gives exactly its Shift_JIS form; for the
// rest (a four-byte character, one bad byte) it is the lenient fallback, which turns only
// what it cannot read into "?".
std::string decodeUtf8Lenient(const std::string& t)
{
    return rewriteDeclsToSjis(Utf8ToAnsi(t));
}


// ISO-2022-JP announces itself: an escape into a double-byte set or into JIS X 0201 kana.
bool hasJisEscapes(std::string_view s)
{
    for (const char* hit = static_cast<const char*>(std::memchr(s.data(), '\x1B', s.size())); hit;) {
        const std::size_t p = static_cast<std::size_t>(hit - s.data());
        const std::string_view e = s.substr(p + 1, 3);
        if (e.substr(0, 2) == "$B" || e.substr(0, 2) == "$@" || e == "$(D" || e == "$(Q" || e == "$(O" ||
            e.substr(0, 2) == "(I")
            return true;
        hit = static_cast<const char*>(std::memchr(hit + 1, '\x1B', s.size() - p - 1));
    }
    return false;
}

// Enough characters outside ASCII to judge a text by; a long text is judged by its start
// (as far as it takes to see this many), so a 50 MB file costs no more than a page.
constexpr std::size_t kEnoughEvidence = 8192;

// UTF-8 read strictly (four-byte sequences allowed), a sequence cut off by the end of the text
// forgiven: a whois answer stopped at its size bound or a file's first part still reads.
// Counts the multi-byte sequences.
bool readsAsUtf8(std::string_view s, std::size_t& multiByte)
{
    return scanUtf8(s, true, true, kEnoughEvidence, multiByte);
}

// The text walked as UTF-8 (four-byte sequences allowed), a bad byte skipped: how many
// multi-byte sequences read and how many bytes did not, as far as enough evidence goes. It stops
// once too many bytes failed for a UTF-8 text, so Shift_JIS and EUC-JP cost a few hundred.
std::pair<std::size_t, std::size_t> utf8Evidence(std::string_view s)
{
    std::size_t sequences = 0, bad = 0;
    for (std::size_t i = 0; i < s.size() && sequences + bad < kEnoughEvidence && bad * 33 <= kEnoughEvidence;) {
        const u8 b = static_cast<u8>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (len != 0 && i + len > s.size())
            break; // cut off by the end of the text
        std::size_t one = 0;
        if (len != 0 && scanUtf8(s.substr(i, len), true, false, 1, one)) {
            ++sequences;
            i += len;
        } else {
            ++bad;
            ++i;
        }
    }
    return {sequences, bad};
}

struct Reading {
    std::size_t errors = 0, chars = 0;
    std::size_t ss2Like = 0; // Shift_JIS: pairs that are EUC-JP's half-width katakana as well
};

// The text read as EUC-JP and as Shift_JIS (CP932): how many characters each reads and how many
// bytes begin none. A character cut off by the end counts for nothing.
void readEucAndSjis(std::string_view s, Reading& euc, Reading& sjis)
{
    const u8* p = reinterpret_cast<const u8*>(s.data());
    const std::size_t n = s.size();
    auto ascii8 = [&](std::size_t& i) {
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ULL)
                break;
            i += 8;
        }
    };
    auto isEuc = [](u8 c) { return c >= 0xA1 && c <= 0xFE; };
    for (std::size_t i = 0; i < n && euc.chars < kEnoughEvidence;) {
        ascii8(i);
        if (i >= n)
            break;
        const u8 b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        ++euc.chars;
        if (isEuc(b) && i + 1 < n && isEuc(p[i + 1])) {
            i += 2;
        } else if (b == 0x8E && i + 1 < n && p[i + 1] >= 0xA1 && p[i + 1] <= 0xDF) {
            i += 2;
        } else if (b == 0x8F && i + 2 < n && isEuc(p[i + 1]) && isEuc(p[i + 2])) {
            i += 3;
        } else if (i + 1 >= n || (b == 0x8F && i + 2 >= n)) {
            break;
        } else {
            ++euc.errors;
            ++i;
        }
    }
    for (std::size_t i = 0; i < n && sjis.chars < kEnoughEvidence;) {
        ascii8(i);
        if (i >= n)
            break;
        const u8 b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        ++sjis.chars;
        if (isSjisHalfKana(b)) {
            ++i;
        } else if (isSjisLead(b) && i + 1 < n && isSjisTrail(p[i + 1])) {
            if (b == 0x8E && isSjisHalfKana(p[i + 1]))
                ++sjis.ss2Like;
            i += 2;
        } else if (isSjisLead(b) && i + 1 >= n) {
            break;
        } else {
            ++sjis.errors;
            ++i;
        }
    }
}

// How unlikely each character is in Japanese text, in about bits, for judging between two
// readings of the same bytes: kana and the common kanji cheap, the rarer kanji and the symbols
// dearer, codes no character has and characters code page 932 lacks dearest. Half-width
// katakana come in words: the first of a run costs more than those after it.
namespace cost {
constexpr int kAscii = 4, kHalfKanaFirst = 9, kHalfKanaNext = 4, kHalfKanaOdd = 8, kUserDefined = 22, kUnmapped = 24,
              kNotCp932 = 26, kControl = 20, kLetterBeside = 4;

// Japanese seldom puts a Latin letter, a digit or a sign such as "@" or "[" straight beside a
// kana or kanji; a Shift_JIS trail byte (0x40-0x7E) read as ASCII often does. A path's "\"
// and "_" are as common beside either.
struct Beside {
    int last = 0; // 1 such an ASCII character, 2 a character outside ASCII, 0 anything else
    int cost(bool ascii, unsigned b)
    {
        const int now = !ascii ? 2 : (b >= '0' && b <= '9') || (b >= 0x40 && b <= 0x7E && b != '\\' && b != '_') ? 1 : 0;
        const int c = (now == 1 && last == 2) || (now == 2 && last == 1) ? kLetterBeside : 0;
        last = now;
        return c;
    }
};

// A double-byte code page 932 code (lead * 256 + trail).
int ofPair(unsigned code)
{
    const unsigned lead = code >> 8, trail = code & 0xFF;
    const jcode_detail::Cp932Tables* t = jcode_detail::cp932Tables();
    if (lead >= 0xF0 && lead <= 0xF9)
        return kUserDefined;
    if (t && t->pair[lead - 0x80][trail] == jcode_detail::Cp932Tables::kNone)
        return kUnmapped;
    if (lead >= 0xED && lead != 0xEF)
        return 16; // IBM extensions and their NEC-selected copies
    const unsigned row = ((lead - (lead < 0xA0 ? 0x70u : 0xB0u)) * 2u - (trail < 0x9F ? 1u : 0u)) & 0xFFu;
    switch (row) {
    case 0x21: return 7;  // punctuation
    case 0x22: return 10; // symbols
    case 0x23: return 8;  // full-width digits and letters
    case 0x24: return 5;  // hiragana
    case 0x25: return 6;  // katakana
    case 0x26:
    case 0x27: return 11; // Greek, Cyrillic
    case 0x28:
    case 0x2D: return 12; // box drawing, the NEC row
    default: break;
    }
    if (row >= 0x30 && row <= 0x4F)
        return 11; // level-1 kanji
    if (row >= 0x50 && row <= 0x74)
        return 15; // level-2 kanji
    return kUnmapped;
}

// A byte alone; Kana is the half-width katakana byte before it (0 for none). A mark that
// follows a sound (a small kana, "ｰ", "ﾞ", "ﾟ") where none can take it, and "ｦ", the particle,
// within a word, are what EUC-JP's Greek and Cyrillic rows give read as Shift_JIS.
int ofSingle(unsigned b, unsigned& kana)
{
    const unsigned prev = kana;
    kana = b >= 0xA1 && b <= 0xDF ? b : 0;
    if (kana) {
        int c = prev ? kHalfKanaNext : kHalfKanaFirst;
        const bool sound = prev >= 0xB1 && prev <= 0xDD;
        if (b == 0xA6)
            c += 4;
        else if (b == 0xDE)
            c += prev == 0xB3 || (prev >= 0xB6 && prev <= 0xC4) || (prev >= 0xCA && prev <= 0xCE) ? 0 : kHalfKanaOdd;
        else if (b == 0xDF)
            c += prev >= 0xCA && prev <= 0xCE ? 0 : kHalfKanaOdd;
        else if ((b >= 0xA7 && b <= 0xB0) && !(sound || prev == 0xDE || prev == 0xDF || (b == 0xB0 && prev == 0xB0)))
            c += kHalfKanaOdd;
        return c;
    }
    if (b == 0x09 || b == 0x0A || b == 0x0D || (b >= 0x20 && b < 0x7F))
        return kAscii;
    return kControl;
}

// The text read as code page 932; a byte that begins no character costs as a code none has.
long sjisReading(std::string_view s)
{
    const u8* p = reinterpret_cast<const u8*>(s.data());
    long c = 0;
    unsigned run = 0;
    Beside beside;
    for (std::size_t i = 0; i < s.size();) {
        const u8 b = p[i];
        c += beside.cost(b < 0x80, b);
        if (isSjisLead(b) && i + 1 < s.size() && isSjisTrail(p[i + 1])) {
            c += ofPair(unsigned(b) << 8 | p[i + 1]);
            run = 0;
            i += 2;
        } else {
            c += b >= 0x80 && !isSjisHalfKana(b) ? (run = 0, kUnmapped) : ofSingle(b, run);
            ++i;
        }
    }
    return c;
}

// The text read as UTF-8, each character costed as its code page 932 form; a byte that
// begins no character costs as a code none has.
long utf8Reading(std::string_view s)
{
    const jcode_detail::Cp932Tables* t = jcode_detail::cp932Tables();
    const u8* p = reinterpret_cast<const u8*>(s.data());
    long c = 0;
    unsigned run = 0;
    Beside beside;
    for (std::size_t i = 0; i < s.size();) {
        const u8 b = p[i];
        c += beside.cost(b < 0x80, b);
        if (b < 0x80) {
            c += ofSingle(b, run);
            ++i;
            continue;
        }
        const std::size_t len = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        std::size_t one = 0;
        if (len == 0 || i + len > s.size() || !scanUtf8(s.substr(i, len), true, false, 1, one)) {
            c += kUnmapped;
            run = 0;
            ++i;
            continue;
        }
        char32_t u = len == 2 ? (b & 0x1Fu) << 6 | (p[i + 1] & 0x3Fu)
                   : len == 3 ? (b & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu)
                              : 0x10000;
        const std::uint16_t code = t && u < 0x10000 ? t->rev[u] : jcode_detail::Cp932Tables::kNone;
        if (code == jcode_detail::Cp932Tables::kNone || code < 0x80) {
            c += kNotCp932;
            run = 0;
        } else if (code < 0x100) {
            c += ofSingle(code, run);
        } else {
            c += ofPair(code);
            run = 0;
        }
        i += len;
    }
    return c;
}

// The text read as EUC-JP, each JIS X 0208 code costed as its code page 932 form, a JIS X
// 0212 code as a rare kanji; a byte that begins no character costs as a code none has.
long eucReading(std::string_view s)
{
    const u8* p = reinterpret_cast<const u8*>(s.data());
    const std::size_t n = s.size();
    auto isEuc = [](u8 c) { return c >= 0xA1 && c <= 0xFE; };
    long c = 0;
    unsigned run = 0;
    Beside beside;
    for (std::size_t i = 0; i < n;) {
        const u8 b = p[i];
        c += beside.cost(b < 0x80, b);
        if (b < 0x80) {
            c += ofSingle(b, run);
            ++i;
        } else if (b == 0x8E && i + 1 < n && isSjisHalfKana(p[i + 1])) {
            c += ofSingle(p[i + 1], run);
            i += 2;
        } else if (isEuc(b) && i + 1 < n && isEuc(p[i + 1])) {
            const unsigned row = b - 0x80u, cell = p[i + 1] - 0x80u;
            const unsigned lead = ((row + 1) >> 1) + (row <= 0x5E ? 0x70u : 0xB0u);
            const unsigned trail = cell + (row & 1 ? (cell >= 0x60 ? 0x20u : 0x1Fu) : 0x7Eu);
            c += ofPair(lead << 8 | trail);
            run = 0;
            i += 2;
        } else if (b == 0x8F && i + 2 < n && isEuc(p[i + 1]) && isEuc(p[i + 2])) {
            c += 18;
            run = 0;
            i += 3;
        } else {
            c += kUnmapped;
            run = 0;
            ++i;
        }
    }
    return c;
}
} // namespace cost

// What the zero bytes of a text say of it as UTF-16 without a byte-order mark. Its ASCII
// characters and line ends leave a zero byte in the high half of their units, where no text in
// a byte encoding holds one; a LF unit (0A 00 or 00 0A at a unit's place) stands for a text of
// lines even when it is Japanese throughout. A stray NUL in a byte-encoded text, or a binary
// file, has neither the units of lines nor zeros in one half of most units.
struct Utf16Evidence {
    std::size_t units = 0;
    std::size_t zeroHigh[2] = {0, 0}; // [0] little-endian, [1] big-endian: units 00xx, xx not 0
    std::size_t lines[2] = {0, 0};    // LF units in that order
    std::size_t bad[2] = {0, 0};      // control characters, NUL units, U+FFFE and U+FFFF
    std::size_t kana[2] = {0, 0};     // kana and Japanese punctuation, which no byte order swaps into
    std::size_t lfBytes = 0;
};

Utf16Evidence utf16Evidence(std::string_view s)
{
    Utf16Evidence e;
    // The start of a long text is enough to judge it by.
    const std::size_t n = std::min<std::size_t>(s.size(), std::size_t(1) << 16) / 2 * 2;
    const u8* p = reinterpret_cast<const u8*>(s.data());
    e.units = n / 2;
    for (std::size_t i = 0; i < n; i += 2) {
        e.lfBytes += (p[i] == 0x0A) + (p[i + 1] == 0x0A);
        for (int be = 0; be < 2; ++be) {
            const unsigned hi = be ? p[i] : p[i + 1], lo = be ? p[i + 1] : p[i];
            const unsigned u = hi << 8 | lo;
            if (hi == 0 && lo != 0)
                ++e.zeroHigh[be];
            if (u == 0x0A)
                ++e.lines[be];
            if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0C && u != 0x0D) || u >= 0xFFFE)
                ++e.bad[be];
            if ((u >= 0x3000 && u <= 0x30FF) || (u >= 0xFF01 && u <= 0xFF9F))
                ++e.kana[be];
        }
    }
    return e;
}

// The byte order the evidence favours: little-endian unless big-endian shows more.
bool favoursBigEndian(const Utf16Evidence& e)
{
    // A LF unit is never a character in the other order (U+0A00 is unassigned).
    if (e.lines[0] != e.lines[1])
        return e.lines[1] > e.lines[0];
    const std::size_t le = e.zeroHigh[0] + e.lines[0], be = e.zeroHigh[1] + e.lines[1];
    if (le != be)
        return be > le;
    if (e.bad[0] != e.bad[1])
        return e.bad[1] < e.bad[0];
    return e.kana[1] > e.kana[0];
}

// UTF-16 without a byte-order mark, and its order; Unknown for a text of a byte encoding.
TCharset unmarkedUtf16(std::string_view s)
{
    if (s.size() < 2 || !std::memchr(s.data(), 0, std::min<std::size_t>(s.size(), std::size_t(1) << 16)))
        return TCharset::Unknown;
    const Utf16Evidence e = utf16Evidence(s);
    const int o = favoursBigEndian(e) ? 1 : 0;
    // A text of lines: most LF bytes are LF units (the rest are halves of characters such as
    // "上" 4E 0A), where a byte-encoded text has one LF unit at most beside a stray NUL.
    const bool lines = e.lines[o] > 0 && e.lines[o] * 2 >= e.lfBytes;
    // A text of one line, mostly ASCII. Zeros in the other half of a unit are the odd
    // character ("一" 4E 00, the ideographic space 30 00), never as many as its ASCII.
    const bool mostlyAscii = e.zeroHigh[o] * 4 >= e.units && e.zeroHigh[1 - o] * 4 <= e.zeroHigh[o];
    if (!(lines || mostlyAscii) || e.bad[o] * 64 > e.units)
        return TCharset::Unknown;
    return o ? TCharset::Utf16Be : TCharset::Utf16Le;
}

// Where a UTF-16 text's units begin and their order: by its byte-order mark, else by what its
// zero bytes say (Utf16ByteOrder).
std::size_t utf16Start(std::string_view Bytes, bool& BigEndian)
{
    BigEndian = false;
    if (Bytes.size() >= 2) {
        const auto b0 = static_cast<u8>(Bytes[0]), b1 = static_cast<u8>(Bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE)
            return 2;
        if (b0 == 0xFE && b1 == 0xFF) {
            BigEndian = true;
            return 2;
        }
    }
    BigEndian = favoursBigEndian(utf16Evidence(Bytes));
    return 0;
}

// What the bytes say when the text declares nothing: Unknown when they cannot tell (nothing
// outside ASCII, or EUC-JP and Shift_JIS equally good).
TCharset charsetOfBytes(std::string_view s)
{
    if (const TCharset utf16 = unmarkedUtf16(s); utf16 != TCharset::Unknown)
        return utf16;
    if (hasJisEscapes(s))
        return TCharset::Jis;
    std::size_t multiByte = 0;
    if (readsAsUtf8(s, multiByte) && multiByte > 0)
        return TCharset::Utf8;
    // A UTF-8 text with a stray bad byte is still UTF-8: Shift_JIS or EUC-JP read as UTF-8
    // fails at nearly every character, not at one in dozens.
    if (const auto [sequences, bad] = utf8Evidence(s); sequences > 0 && bad * 32 < sequences)
        return TCharset::Utf8;
    Reading euc, sjis;
    readEucAndSjis(s, euc, sjis);
    if (euc.chars == 0 && sjis.chars == 0)
        return TCharset::Unknown;
    if (euc.errors != sjis.errors)
        return euc.errors < sjis.errors ? TCharset::Euc : TCharset::Sjis;
    // Every Shift_JIS character a pair that EUC-JP reads as half-width katakana: a text of
    // half-width katakana in EUC-JP (Shift_JIS text never uses the kanji of one lead byte alone).
    if (euc.errors == 0 && sjis.chars > 1 && sjis.ss2Like == sjis.chars)
        return TCharset::Euc;
    // Both read with as many errors (none, as a rule): the likelier Japanese text decides, not
    // validity; half-width katakana in Shift_JIS give way to EUC-JP's Greek letters or kanji
    // where they stand as those would, not as katakana words do.
    const std::string_view head = s.substr(0, std::size_t(1) << 16);
    const long eucCost = cost::eucReading(head), sjisCost = cost::sjisReading(head);
    if (eucCost != sjisCost)
        return eucCost < sjisCost ? TCharset::Euc : TCharset::Sjis;
    return TCharset::Unknown;
}

// The charset words anywhere in a text whose bytes did not tell, in the order they have
// always been weighed; a text that names none is Shift_JIS.
TCharset charsetOfWords(std::string_view s)
{
    const unsigned words = scanWords(s);
    auto has = [&](Word w) { return (words & (1u << w)) != 0; };
    const bool namesSjis = has(wShiftJis) || has(wXSjis) || has(wShiftHyphen);
    const bool namesEuc = has(wEucJp);
    if (has(wDeclSjis))
        return TCharset::Sjis;
    if (has(wDeclEuc))
        return TCharset::Euc;
    if (has(wDeclJis) || has(wIso2022))
        return TCharset::Jis;
    if (has(wDeclUtf8))
        return TCharset::Utf8;
    if (!namesSjis && !namesEuc && has(wUtf8))
        return isStrictUtf8(s, true) ? TCharset::Utf8 : TCharset::Sjis;
    if (!namesSjis && namesEuc)
        return TCharset::Euc;
    return TCharset::Sjis;
}
} // namespace

TCharset CharsetOfName(std::string_view Name)
{
    std::string n;
    for (const char c : Name)
        n += asciiLower(c);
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
    if (Text.size() >= 2) {
        const auto b0 = static_cast<u8>(Text[0]), b1 = static_cast<u8>(Text[1]);
        if (b0 == 0xFF && b1 == 0xFE)
            return TCharset::Utf16Le;
        if (b0 == 0xFE && b1 == 0xFF)
            return TCharset::Utf16Be;
        if (Text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            return TCharset::Utf8;
    }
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

bool EncodingLeftToGuess(std::string_view Text)
{
    return std::any_of(Text.begin(), Text.end(), [](char c) { return (c & 0x80) != 0; }) &&
           DeclaredCharset(Text) == TCharset::Unknown;
}

bool BytesValidAs(std::string_view Text, TCharset Charset)
{
    const u8* p = reinterpret_cast<const u8*>(Text.data());
    const std::size_t n = Text.size();
    switch (Charset) {
    case TCharset::Utf8: {
        const std::size_t mark = Text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        std::size_t multiByte = 0;
        return scanUtf8(Text.substr(mark), true, true, static_cast<std::size_t>(-1), multiByte);
    }
    case TCharset::Jis:
        for (std::size_t i = 0; i < n; ++i)
            if (p[i] >= 0x80)
                return false;
        return true;
    case TCharset::Sjis:
        for (std::size_t i = 0; i < n; ++i) {
            const u8 c = p[i];
            if (c < 0x80 || isSjisHalfKana(c))
                continue;
            if (!isSjisLead(c))
                return false;
            if (i + 1 == n)
                return true; // a character cut off by the end
            if (!isSjisTrail(p[i + 1]))
                return false;
            ++i;
        }
        return true;
    case TCharset::Euc:
        for (std::size_t i = 0; i < n; ++i) {
            const u8 c = p[i];
            if (c < 0x80)
                continue;
            const std::size_t len = c == 0x8F ? 3 : c == 0x8E || (c >= 0xA1 && c <= 0xFE) ? 2 : 0;
            if (len == 0)
                return false;
            for (std::size_t k = 1; k < len; ++k) {
                if (i + k >= n)
                    return true; // a character cut off by the end
                const u8 t = p[i + k];
                if (c == 0x8E ? !isSjisHalfKana(t) : (t < 0xA1 || t > 0xFE))
                    return false;
            }
            i += len - 1;
        }
        return true;
    default:
        return true;
    }
}

std::size_t UnreadableBytes(std::string_view Text, TCharset Charset)
{
    if (BytesValidAs(Text, Charset))
        return 0;
    std::size_t bad = 0;
    if (Charset == TCharset::Utf8 || Charset == TCharset::Jis) {
        if (Charset == TCharset::Utf8 && Text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            Text.remove_prefix(3);
        // From each byte that begins no character, the walk goes on at the next byte.
        std::size_t multiByte = 0;
        for (std::size_t i = 0; i < Text.size();) {
            std::size_t j = i;
            while (j < Text.size() && static_cast<u8>(Text[j]) < 0x80)
                ++j;
            if (j == Text.size())
                break;
            std::size_t len = 1;
            if (Charset == TCharset::Utf8) {
                const u8 b = static_cast<u8>(Text[j]);
                len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 1;
                len = std::min(len, Text.size() - j);
                if (len > 1 && scanUtf8(Text.substr(j, len), true, true, 1, multiByte)) {
                    i = j + len;
                    continue;
                }
                len = 1;
            }
            bad += len;
            i = j + 1;
        }
        return bad;
    }
    const u8* p = reinterpret_cast<const u8*>(Text.data());
    const std::size_t n = Text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const u8 c = p[i];
        if (c < 0x80)
            continue;
        if (Charset == TCharset::Sjis) {
            if (isSjisHalfKana(c))
                continue;
            if (isSjisLead(c) && (i + 1 == n || isSjisTrail(p[i + 1]))) {
                ++i;
                continue;
            }
            ++bad;
            continue;
        }
        // EUC-JP
        const std::size_t len = c == 0x8F ? 3 : c == 0x8E || (c >= 0xA1 && c <= 0xFE) ? 2 : 0;
        bool whole = len != 0;
        for (std::size_t k = 1; whole && k < len && i + k < n; ++k) {
            const u8 t = p[i + k];
            whole = c == 0x8E ? isSjisHalfKana(t) : (t >= 0xA1 && t <= 0xFE);
        }
        if (whole)
            i += len - 1;
        else
            ++bad;
    }
    return bad;
}

const char* CharsetDisplayName(TCharset Charset)
{
    switch (Charset) {
    case TCharset::Sjis: return "Shift_JIS";
    case TCharset::Euc: return "EUC-JP";
    case TCharset::Utf8: return "UTF-8";
    case TCharset::Jis: return "ISO-2022-JP";
    case TCharset::Utf16Le: return "UTF-16LE";
    case TCharset::Utf16Be: return "UTF-16BE";
    case TCharset::Unknown: break;
    }
    return "";
}

long Utf8OddsOverSjis(std::string_view Text)
{
    return cost::sjisReading(Text) - cost::utf8Reading(Text);
}

TCharset DetectCharset(std::string_view Text)
{
    if (const TCharset declared = DeclaredCharset(Text); declared != TCharset::Unknown)
        return declared;
    if (const TCharset bytes = charsetOfBytes(Text); bytes != TCharset::Unknown)
        return bytes;
    return charsetOfWords(Text);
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
    std::string lowerTo;
    for (const char c : To)
        lowerTo += asciiLower(c);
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
        for (const char c : Text.substr(at, len))
            name += asciiLower(c);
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

TCharset Utf16ByteOrder(std::string_view Bytes)
{
    if (const TCharset mark = DeclaredCharset(Bytes.substr(0, 2)); mark == TCharset::Utf16Le || mark == TCharset::Utf16Be)
        return mark;
    return favoursBigEndian(utf16Evidence(Bytes)) ? TCharset::Utf16Be : TCharset::Utf16Le;
}

bool IsUtf16Text(std::string_view Bytes)
{
    const TCharset mark = DeclaredCharset(Bytes.substr(0, 2));
    return mark == TCharset::Utf16Le || mark == TCharset::Utf16Be || unmarkedUtf16(Bytes) != TCharset::Unknown;
}

std::string Utf16BytesToSjis(std::string Bytes, bool CrLfLineEnds)
{
    bool bigEndian = false;
    const std::size_t at = utf16Start(Bytes, bigEndian);
    // The text is decoded into its own buffer: a character never takes more bytes in
    // Shift_JIS than in UTF-16, so no second large buffer is needed. Big-endian units are
    // swapped there first.
    char* d = Bytes.data();
    const std::size_t end = at + (Bytes.size() - at) / 2 * 2;
    if (bigEndian)
        for (std::size_t j = at; j < end; j += 2)
            std::swap(d[j], d[j + 1]);
    Bytes.resize(Utf16LeBytesToAnsi(std::string_view(d + at, end - at), d, CrLfLineEnds));
    return Bytes;
}


bool IsWholeUtf8(std::string_view S) { return isStrictUtf8(S, true); }

bool Utf16BytesFitSjis(std::string_view Bytes)
{
    bool bigEndian;
    const std::size_t at = utf16Start(Bytes, bigEndian);
    return Utf16FitsSjis(Bytes.substr(at), bigEndian);
}

std::string Utf16BytesToUtf8(std::string_view Bytes, bool CrLfLineEnds)
{
    bool bigEndian;
    const std::size_t at = utf16Start(Bytes, bigEndian);
    return Utf16BytesAsUtf8(Bytes.substr(at), bigEndian, CrLfLineEnds);
}

std::string ConvertTextToUtf8(const std::string& Text)
{
    switch (DetectCharset(Text)) {
    case TCharset::Utf8:
        return Text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? Text.substr(3) : Text;
    case TCharset::Utf16Le:
    case TCharset::Utf16Be:
        return Utf16BytesToUtf8(Text);
    case TCharset::Euc:
        return EucToUtf8(MarkStrayEucBytes(Text));
    case TCharset::Jis:
        return SjisToUtf8(JisToSjisByDesignations(Text));
    default:
        return SjisToUtf8(Text);
    }
}

std::u16string Utf8ToWide(const std::string& S)
{
    if (S.empty() || !isStrictUtf8(S))
        return {};
    std::u16string w;
    w.reserve(S.size());
    const u8* p = reinterpret_cast<const u8*>(S.data());
    std::size_t i = 0;
    while (i < S.size()) {
        const u8 b = p[i];
        if (b < 0x80) {
            w += static_cast<char16_t>(b);
            i += 1;
        } else if (b < 0xE0) {
            w += static_cast<char16_t>(((b & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
        } else {
            w += static_cast<char16_t>(((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
            i += 3;
        }
    }
    return w;
}

std::string ConvertTextToSjis(const std::string& Text, int Mode)
{
    if (Mode < ccmAuto || Mode > ccmUtf8N)
        Mode = ccmAuto;

    // UTF-16 first: its bytes 0x0A and 0x0D can be halves of any character, so line ends are
    // looked at only once it is Shift_JIS.
    const TCharset mark = Text.size() >= 2 ? DeclaredCharset(std::string_view(Text).substr(0, 3)) : TCharset::Unknown;
    if (mark == TCharset::Utf16Le || mark == TCharset::Utf16Be || (Mode == ccmAuto && unmarkedUtf16(Text) != TCharset::Unknown))
        return rewriteDeclsToSjis(normalizeLineEnds(Utf16BytesToSjis(Text)));

    std::string T = normalizeLineEnds(Text);
    if (T.empty())
        return T;

    // A byte-order mark settles the encoding whatever the text or the caller says.
    if (T.size() >= 3 && T.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return decodeUtf8Lenient(T.substr(3));

    if (Mode == ccmAuto) {
        // What the text declares decides before its bytes, and its bytes before any word in
        // it: a UTF-8 page that talks about Shift_JIS is still UTF-8.
        switch (DetectCharset(T)) {
        case TCharset::Euc:
            return rewriteDeclsToSjis(EucToSjisMarked(T));
        case TCharset::Jis:
            return rewriteDeclsToSjis(JisToSjisByDesignations(T));
        case TCharset::Utf8:
            return decodeUtf8Lenient(T);
        default:
            return rewriteDeclsToSjis(std::move(T));
        }
    }

    const unsigned words = scanWords(T);
    auto has = [&](Word w) { return (words & (1u << w)) != 0; };
    const TCharset declared = DeclaredCharset(T);

    if (declared == TCharset::Utf8 && Mode != ccmUtf8)
        return decodeUtf8Lenient(T);

    // "x-sjis" and "shift-jis" are Shift_JIS too (only declarations are renamed, above).
    const bool namesSjis = has(wShiftJis) || has(wXSjis) || has(wShiftHyphen);
    const bool namesEuc = has(wEucJp);
    const bool namesUtf8 = has(wUtf8);
    const bool bomHint = static_cast<u8>(T[0]) == 0xEF;
    const bool declaresUtf8 = has(wDeclUtf8);

    if (!declaresUtf8) {
        switch (Mode) {
        case ccmEucJp:
            return rewriteDeclsToSjis(EucToSjisMarked(T));
        case ccmUtf8: {
            if (T.compare(0, 2, "?<") == 0)
                T.erase(0, 1);
            std::string A = Utf8ToAnsi(T);
            if (A.compare(0, 2, "?<") == 0)
                A.erase(0, 1);
            return rewriteDeclsToSjis(A);
        }
        case ccmSjis:
            return T;
        case ccmJis:
            return rewriteDeclsToSjis(JisToSjisByDesignations(T));
        case ccmUtf8N:
            return rewriteDeclsToSjis(Utf8ToAnsi(T));
        default:
            break;
        }
    }

    // A forced mode on a text that says "charset=utf-8" outside a declaration: the charset
    // words anywhere in it decide.
    if (!namesSjis && !namesEuc && (namesUtf8 || bomHint || Mode == ccmUtf8)) {
        // Text that is not UTF-8 at all (a Shift_JIS page that merely mentions "utf-8") stays.
        if (!isStrictUtf8(T, true)) {
            if (!T.empty() && T[0] == '?')
                T.erase(0, 1);
            return T;
        }
        std::string A = Utf8ToAnsi(T);
        if (!A.empty() && A[0] == '?')
            A.erase(0, 1);
        return rewriteDeclsToSjis(A);
    }
    if (namesSjis || has(wIso2022Jp))
        return T;
    if (namesEuc || Mode == ccmEucJp)
        return rewriteDeclsToSjis(EucToSjisMarked(T));
    if (!T.empty() && T[0] == '?')
        T.erase(0, 1);
    return T;
}
