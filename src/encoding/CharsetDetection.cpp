// How a text's encoding is judged when it is not declared (the declarations are read in
// CharsetDecls.cpp): UTF-16 by its zero bytes, ISO-2022-JP by its escapes, UTF-8 by its
// sequences, EUC-JP against Shift_JIS by their errors and then by how likely each reading is as
// Japanese, and last the charset words in the text.
#include "encoding/CharsetInternal.h"
#include "encoding/JCodeInternal.h"
#include "encoding/TextConverter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

using namespace charset_detail;

namespace {

// Where the run of ASCII bytes at p[i..n) ends: eight bytes at a time, as most of a page is ASCII.
std::size_t skipAscii(const u8* p, std::size_t i, std::size_t n)
{
    while (i + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ULL)
            break;
        i += 8;
    }
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

} // namespace

namespace charset_detail {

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

bool scanUtf8(std::string_view s, bool allowFourByte, bool forgiveCutEnd, std::size_t limit, std::size_t& multiByte)
{
    const u8* p = reinterpret_cast<const u8*>(s.data());
    const std::size_t n = s.size();
    multiByte = 0;
    std::size_t i = 0;
    while (i < n && multiByte < limit) {
        i = skipAscii(p, i, n);
        if (i >= n)
            break;
        const u8 b = p[i];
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

} // namespace charset_detail

namespace {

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
        if (len != 0 && jcode_detail::utf8UnitLen(reinterpret_cast<const u8*>(s.data()) + i, len) == len) {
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
    using jcode_detail::isEucByte;
    for (std::size_t i = 0; i < n && euc.chars < kEnoughEvidence;) {
        i = skipAscii(p, i, n);
        if (i >= n)
            break;
        const u8 b = p[i];
        ++euc.chars;
        if (isEucByte(b) && i + 1 < n && isEucByte(p[i + 1])) {
            i += 2;
        } else if (b == 0x8E && i + 1 < n && isSjisHalfKana(p[i + 1])) {
            i += 2;
        } else if (b == 0x8F && i + 2 < n && isEucByte(p[i + 1]) && isEucByte(p[i + 2])) {
            i += 3;
        } else if (i + 1 >= n || (b == 0x8F && i + 2 >= n)) {
            break;
        } else {
            ++euc.errors;
            ++i;
        }
    }
    for (std::size_t i = 0; i < n && sjis.chars < kEnoughEvidence;) {
        i = skipAscii(p, i, n);
        if (i >= n)
            break;
        const u8 b = p[i];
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
    kana = isSjisHalfKana(static_cast<u8>(b)) ? b : 0;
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
        // A four-byte character reads as U+10000: no code page 932 form.
        const std::size_t len = jcode_detail::utf8UnitLen(p + i, s.size() - i);
        const std::uint32_t u = jcode_detail::utf8CodePoint(p + i, len);
        if (u == 0xFFFFFFFF) {
            c += kUnmapped;
            run = 0;
            ++i;
            continue;
        }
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
    using jcode_detail::isEucByte;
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
        } else if (isEucByte(b) && i + 1 < n && isEucByte(p[i + 1])) {
            char lead, trail;
            jcode_detail::jisPairToSjis(b - 0x80u, p[i + 1] - 0x80u, lead, trail);
            c += ofPair(unsigned(u8(lead)) << 8 | u8(trail));
            run = 0;
            i += 2;
        } else if (b == 0x8F && i + 2 < n && isEucByte(p[i + 1]) && isEucByte(p[i + 2])) {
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

TCharset charset_detail::charsetOfBytes(std::string_view s)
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
        const std::size_t mark = startsWithUtf8Mark(Text) ? 3 : 0;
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
            const std::size_t len = c == 0x8F ? 3 : c == 0x8E || jcode_detail::isEucByte(c) ? 2 : 0;
            if (len == 0)
                return false;
            for (std::size_t k = 1; k < len; ++k) {
                if (i + k >= n)
                    return true; // a character cut off by the end
                const u8 t = p[i + k];
                if (c == 0x8E ? !isSjisHalfKana(t) : !jcode_detail::isEucByte(t))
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
        if (Charset == TCharset::Utf8 && startsWithUtf8Mark(Text))
            Text.remove_prefix(3);
        // From each byte that begins no character, the walk goes on at the next byte.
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
                if (len > 1 && jcode_detail::utf8UnitLen(reinterpret_cast<const u8*>(Text.data()) + j, len) == len) {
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
        const std::size_t len = c == 0x8F ? 3 : c == 0x8E || jcode_detail::isEucByte(c) ? 2 : 0;
        bool whole = len != 0;
        for (std::size_t k = 1; whole && k < len && i + k < n; ++k) {
            const u8 t = p[i + k];
            whole = c == 0x8E ? isSjisHalfKana(t) : jcode_detail::isEucByte(t);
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
