// Internals of the Japanese converters shared by their source files; not for use outside them.
// Each source file holds one family of encodings (JCodeJis, JCodeEuc, JCodeUtf8, JCodeUtf16,
// JCodeJapaneseOut); JCode.cpp holds the code page tables and what every family shares.
#pragma once

#include "encoding/JCode.h"
#include "encoding/LargeBuffer.h"
#include "encoding/SjisBytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace jcode_detail {

using u8 = unsigned char;

inline constexpr char ESC = '\x1B';
inline constexpr char kNakaguro[2] = {'\x81', '\x45'}; // "・": what an undecodable unit becomes

// The buffer RecycleConversionBuffer kept on this thread when it suits a result of about
// Capacity bytes (an empty string otherwise).
std::string spareBufferFor(std::size_t Capacity);

// Growable output buffer written through a raw pointer; one allocation for typical input.
// The room is reserved up front but made usable a step at a time: zero-filling the whole
// estimate first would touch every page twice, and all of it while out of cache.

class ByteSink {
public:
    explicit ByteSink(std::size_t capacity)
    {
        buf_ = spareBufferFor(capacity);
        buf_.reserve(capacity < 16 ? 16 : capacity);
        AdviseLargeRoom(buf_);
        p_ = end_ = buf_.data();
    }
    void need(std::size_t k)
    {
        if (static_cast<std::size_t>(end_ - p_) < k)
            grow(k);
    }
    void put(char c)
    {
        need(1);
        *p_++ = c;
    }
    void put2(char a, char b)
    {
        need(2);
        p_[0] = a;
        p_[1] = b;
        p_ += 2;
    }
    void put3(char a, char b, char c)
    {
        need(3);
        p_[0] = a;
        p_[1] = b;
        p_[2] = c;
        p_ += 3;
    }
    void append(const char* s, std::size_t n)
    {
        if (n == 0)
            return; // s may be null then (an empty view), which memcpy must never see
        need(n);
        std::memcpy(p_, s, n);
        p_ += n;
    }
    char*& cursor() { return p_; }
    std::size_t room() const { return static_cast<std::size_t>(end_ - p_); }
    std::string take()
    {
        buf_.resize(static_cast<std::size_t>(p_ - buf_.data()));
        ReleaseLargeRoomTail(buf_);
        return std::move(buf_);
    }

private:
    static constexpr std::size_t kStep = 1 << 16;
    static constexpr std::size_t kPopulateFrom = 1 << 20;
    void grow(std::size_t k)
    {
        const std::size_t used = static_cast<std::size_t>(p_ - buf_.data());
        if (used + k > buf_.capacity()) {
            buf_.reserve(std::max(used + k, buf_.capacity() * 2));
            AdviseLargeRoom(buf_);
        }
        // A step past the estimate would move the whole text to a buffer twice its size.
        const std::size_t size = std::min(used + std::max(k, kStep), buf_.capacity());
        ResizeForWriting(buf_, size);
        // A large text's next step backed in one call rather than a fault a page.
        if (buf_.capacity() >= kPopulateFrom)
            PopulateRoom(buf_, used, size);
        p_ = buf_.data() + used;
        end_ = buf_.data() + buf_.size();
    }
    std::string buf_;
    char* p_;
    char* end_;
};

// --- pair arithmetic -----------------------------------------------------------------------

inline void jisPairToSjis(unsigned c1, unsigned c2, char& s1, char& s2)
{
    if (c1 & 1)
        c2 += (c2 < 0x60) ? 0x1F : 0x20;
    else
        c2 += 0x7E;
    c1 = ((c1 + 1) >> 1) + (c1 < 0x5F ? 0x70 : 0xB0);
    s1 = static_cast<char>(c1 & 0xFF);
    s2 = static_cast<char>(c2 & 0xFF);
}

inline void sjisPairToJis(unsigned s1, unsigned s2, unsigned trailSplit, char& c1, char& c2)
{
    unsigned a = ((s1 - (s1 < 0xA0 ? 0x70u : 0xB0u)) & 0xFF) * 2;
    if (s2 < 0x9F)
        a -= 1;
    unsigned b;
    if (s2 < trailSplit)
        b = s2 - 0x1F;
    else if (s2 < 0x9F)
        b = s2 - 0x20;
    else
        b = s2 - 0x7E;
    c1 = static_cast<char>(a & 0xFF);
    c2 = static_cast<char>(b & 0xFF);
}

inline bool isJisByte(unsigned c)
{
    return c >= 0x21 && c <= 0x7E;
}

inline bool isEucByte(unsigned c)
{
    return c >= 0xA1 && c <= 0xFE;
}

// A double-byte Shift_JIS character maps into the 94 JIS X 0208 rows only for leads up to
// 0xEF; 0xF0-0xFC (user-defined area, IBM extensions) have no JIS code.
inline bool hasJisCode(u8 lead)
{
    return lead <= 0xEF;
}

// Which of the 94 x 94 JIS X 0208 codes an ISO-2022-JP reader takes, asked of iconv once: code
// page 932 places its NEC row 13 and the NEC-selected IBM extensions there too, and a file
// holding them is refused by the readers of ISO-2022-JP. Without iconv, the rows JIS X 0208
// fills.
struct JisHeld {
    bool held[94][94];
    JisHeld();
};
const JisHeld& jisHeld();

// Whether the double-byte Shift_JIS character s1 s2 has a code that ISO-2022-JP holds.
inline bool jisHolds(const JisHeld& h, u8 s1, u8 s2)
{
    if (!hasJisCode(s1) || !isSjisTrail(s2) || s2 == 0x7F)
        return false;
    unsigned a = ((s1 - (s1 < 0xA0 ? 0x70u : 0xB0u)) & 0xFF) * 2 - (s2 < 0x9F ? 1 : 0);
    const unsigned b = s2 < 0x7F ? s2 - 0x1F : s2 < 0x9F ? s2 - 0x20 : s2 - 0x7E;
    return a >= 0x21 && a <= 0x7E && b >= 0x21 && b <= 0x7E && h.held[a - 0x21][b - 0x21];
}

// --- half-width katakana ---------------------------------------------------------------------

// Full-width Shift_JIS of the half-width katakana 0xA1-0xDF, in byte order.
inline constexpr u8 kFullKana[63][2] = {
    {0x81, 0x42}, {0x81, 0x75}, {0x81, 0x76}, {0x81, 0x41}, {0x81, 0x45}, {0x83, 0x92}, {0x83, 0x40},
    {0x83, 0x42}, {0x83, 0x44}, {0x83, 0x46}, {0x83, 0x48}, {0x83, 0x83}, {0x83, 0x85}, {0x83, 0x87},
    {0x83, 0x62}, {0x81, 0x5B}, {0x83, 0x41}, {0x83, 0x43}, {0x83, 0x45}, {0x83, 0x47}, {0x83, 0x49},
    {0x83, 0x4A}, {0x83, 0x4C}, {0x83, 0x4E}, {0x83, 0x50}, {0x83, 0x52}, {0x83, 0x54}, {0x83, 0x56},
    {0x83, 0x58}, {0x83, 0x5A}, {0x83, 0x5C}, {0x83, 0x5E}, {0x83, 0x60}, {0x83, 0x63}, {0x83, 0x65},
    {0x83, 0x67}, {0x83, 0x69}, {0x83, 0x6A}, {0x83, 0x6B}, {0x83, 0x6C}, {0x83, 0x6D}, {0x83, 0x6E},
    {0x83, 0x71}, {0x83, 0x74}, {0x83, 0x77}, {0x83, 0x7A}, {0x83, 0x7D}, {0x83, 0x7E}, {0x83, 0x80},
    {0x83, 0x81}, {0x83, 0x82}, {0x83, 0x84}, {0x83, 0x86}, {0x83, 0x88}, {0x83, 0x89}, {0x83, 0x8A},
    {0x83, 0x8B}, {0x83, 0x8C}, {0x83, 0x8D}, {0x83, 0x8F}, {0x83, 0x93}, {0x81, 0x4A}, {0x81, 0x4B},
};

// Full-width form of the half-width kana at s[i]; with merge, a following voiced or
// semi-voiced mark that combines is taken along. Returns the bytes consumed (1 or 2).
inline std::size_t fullKanaAt(std::string_view s, std::size_t i, bool merge, char& f1, char& f2)
{
    const u8 k = sjisByte(s, i);
    u8 lead = kFullKana[k - 0xA1][0];
    u8 trail = kFullKana[k - 0xA1][1];
    std::size_t used = 1;
    if (merge && i + 1 < s.size()) {
        const u8 mark = sjisByte(s, i + 1);
        const bool haGyo = k >= 0xCA && k <= 0xCE;
        if (mark == 0xDE && (k == 0xB3 || (k >= 0xB6 && k <= 0xC4) || haGyo)) {
            if (k == 0xB3)
                trail = 0x94; // ヴ
            else
                trail += 1;
            used = 2;
        } else if (mark == 0xDF && haGyo) {
            trail += 2;
            used = 2;
        }
    }
    f1 = static_cast<char>(lead);
    f2 = static_cast<char>(trail);
    return used;
}

// --- UTF-8 and Shift_JIS units -------------------------------------------------------------------

// Bytes of the UTF-8 unit at p: the whole sequence when it is well-formed, else its longest
// well-formed beginning (at least one byte), so that a cut or broken sequence is one unit.
inline std::size_t utf8UnitLen(const u8* p, std::size_t left)
{
    const u8 b = p[0];
    std::size_t n;
    unsigned lo = 0x80, hi = 0xBF; // bounds of the second byte
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        n = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0)
            lo = 0xA0;
        else if (b == 0xED)
            hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F;
    } else
        return 1;
    std::size_t k = 1;
    for (; k < n && k < left; ++k) {
        const unsigned c = p[k];
        if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF))
            break;
    }
    return k;
}

inline std::size_t sjisUnitLen(const u8* p, std::size_t left)
{
    return (left >= 2 && isSjisLead(p[0]) && isSjisTrail(p[1])) ? 2 : 1;
}

// Shift_JIS bytes of a JIS X 0208 row/cell pair by table: the lead depends on the row, the
// trail on the cell and on whether the row is odd (the same arithmetic as JisToSjisPair).
struct JisToSjisTables {
    u8 lead[128];
    u8 trail[2][128];
    constexpr JisToSjisTables() : lead(), trail()
    {
        for (unsigned c = 0; c < 128; ++c) {
            lead[c] = static_cast<u8>(((c + 1) >> 1) + (c < 0x5F ? 0x70 : 0xB0));
            trail[0][c] = static_cast<u8>(c + 0x7E);
            trail[1][c] = static_cast<u8>(c + (c < 0x60 ? 0x1F : 0x20));
        }
    }
};
inline constexpr JisToSjisTables kJis;

// The decoders write at most two bytes per input byte; each chunk reserves that much up
// front so the inner loops write through a bare pointer.
inline constexpr std::size_t kChunk = 16384;

inline void putJisPair(char*& o, unsigned c1, unsigned c2)
{
    o[0] = static_cast<char>(kJis.lead[c1]);
    o[1] = static_cast<char>(kJis.trail[c1 & 1][c2]);
    o += 2;
}

inline void putNakaguro(char*& o)
{
    o[0] = kNakaguro[0];
    o[1] = kNakaguro[1];
    o += 2;
}

// Copies the run of ASCII bytes at p[i..end) and returns where it stopped.
inline std::size_t copyAscii(const u8* p, std::size_t i, std::size_t end, char*& o)
{
    while (i + 8 <= end) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ULL)
            break;
        std::memcpy(o, &w, 8);
        o += 8;
        i += 8;
    }
    while (i < end && p[i] < 0x80)
        *o++ = static_cast<char>(p[i++]);
    return i;
}

// Writes the run of ASCII bytes at p[i..end) as UTF-16LE units and returns where it stopped:
// sixteen at a time, where each went through the table on its own (most of a dictionary's bytes
// are ASCII).
inline std::size_t widenAscii(const u8* p, std::size_t i, std::size_t end, char*& o)
{
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= end) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(v))
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), _mm_unpackhi_epi8(v, zero));
        o += 32;
        i += 16;
    }
#endif
    while (i < end && p[i] < 0x80) {
        o[0] = static_cast<char>(p[i++]);
        o[1] = 0;
        o += 2;
    }
    return i;
}

// copyAscii that also stops at a CR or an LF.
inline std::size_t copyAsciiLine(const u8* p, std::size_t i, std::size_t end, char*& o)
{
    while (i + 8 <= end) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        // A byte with its high bit set, or one below 0x0E (CR and LF are among them).
        if ((w & 0x8080808080808080ULL) || ((w - 0x0E0E0E0E0E0E0E0EULL) & ~w & 0x8080808080808080ULL))
            break;
        std::memcpy(o, &w, 8);
        o += 8;
        i += 8;
    }
    while (i < end && p[i] < 0x80 && p[i] != '\r' && p[i] != '\n')
        *o++ = static_cast<char>(p[i++]);
    return i;
}

// The one conversion loop. The N input units go a chunk at a time, and each chunk is given
// room for MaxOutPerUnit bytes a unit before it starts, so that Step writes through a bare
// pointer: Step(i, end, o) converts the unit or run of units at i (a unit the chunk cuts may take
// i past end) and moves i and o on. A step that writes more than its units' room (a reference,
// an escape) writes through Out and makes the rest of the chunk's room again.
template <class StepFn>
[[gnu::always_inline]] inline void convertInChunks(ByteSink& Out, std::size_t N, std::size_t MaxOutPerUnit, StepFn&& Step)
{
    std::size_t i = 0;
    while (i < N) {
        const std::size_t end = std::min(N, i + kChunk);
        Out.need(MaxOutPerUnit * (end - i) + 8);
        char* o = Out.cursor();
        while (i < end)
            Step(i, end, o);
        Out.cursor() = o;
    }
}

// EUC-JP as the programs that write it today read and write it (iconv's EUC-JP-MS): the IBM
// extensions of code page 932 are JIS X 0212 codes of three bytes, the NEC-selected
// duplicates are written as those same codes, and a three-byte code whose character code
// page 932 holds reads as that character. The tables were asked of iconv itself when the
// program was built; a code they do not hold goes by the row/cell arithmetic.
struct EucTables {
    bool present;                // iconv knew EUC-JP-MS
    std::uint32_t enc[128][256]; // (lead - 0x80, trail) to length << 24 | the EUC bytes from bit 16 down; 0 none
    std::uint16_t dec2[94][94];  // two-byte EUC code to Shift_JIS; 0 none
    std::uint16_t dec3[94][94];  // 0x8F and two bytes to Shift_JIS; 0 none
};

// Known while compiling, so that a converter's checks of what iconv knew fold away.
inline constexpr EucTables kEucTables =
#include "encoding/JCodeEuc.inc"
    ;

// nullptr when iconv had no EUC-JP-MS; the arithmetic then does all.
inline const EucTables* eucTables()
{
    return kEucTables.present ? &kEucTables : nullptr;
}

inline void putSjisCode(char*& o, std::uint16_t s)
{
    o[0] = static_cast<char>(s >> 8);
    o[1] = static_cast<char>(s & 0xFF);
    o += 2;
}

// The JIS X 0212 character of SS3 and two bytes as UTF-8, "" when iconv does not know it.
std::string jisX0212Utf8(const u8* three);

// The JIS X 0208 codes (row/cell bytes) whose character the JIS table and code page 932 name by
// different code points: "〜", "‖", "−", "¢", "£", "¬" as a JIS text's own table names them.
inline char32_t jisTableForm(unsigned c1, unsigned c2)
{
    if (c1 == 0x21) {
        switch (c2) {
        case 0x41: return 0x301C;
        case 0x42: return 0x2016;
        case 0x5D: return 0x2212;
        case 0x71: return 0xA2;
        case 0x72: return 0xA3;
        default: return 0;
        }
    }
    return c1 == 0x22 && c2 == 0x4C ? 0xAC : 0;
}

// The length of the EUC-JP unit at I, as eucToSjisA walks (a byte that begins none is one).
inline std::size_t eucUnitLen(const u8* p, std::size_t i, std::size_t n)
{
    const u8 b = p[i];
    if (isEucByte(b))
        return i + 1 < n && isEucByte(p[i + 1]) ? 2 : 1;
    if (b == 0x8E && i + 1 < n && isSjisHalfKana(p[i + 1]))
        return 2;
    if (b == 0x8F && i + 2 < n && isEucByte(p[i + 1]) && isEucByte(p[i + 2]))
        return 3;
    return 1;
}

// Tables of code page 932 against UTF-16, asked of iconv itself when the program was built,
// so that a character converts exactly as iconv converts it, at a table look-up's cost and
// without a start-up cost. Units the tables do not hold follow the same rules as iconv's
// errors: "・" for undecodable Shift_JIS, "?" for what Shift_JIS lacks.
struct Cp932Tables {
    static constexpr std::uint16_t kNone = 0xFFFF; // U+FFFF is no code page 932 character
    bool present;                    // iconv knew code page 932
    std::uint16_t single[256];       // a byte alone to its UTF-16 unit
    std::uint16_t pair[128][256];    // (lead - 0x80, trail) to its UTF-16 unit
    std::uint16_t rev[65536];        // UTF-16 unit to Shift_JIS: < 0x100 one byte, else two
    bool asciiSame;                  // 0x00-0x7F map to themselves both ways
};

inline constexpr Cp932Tables kCp932Tables =
#include "encoding/JCodeCp932.inc"
    ;

// nullptr when iconv had no code page 932; the converters then throw ETextConvertError.
inline const Cp932Tables* cp932Tables()
{
    return kCp932Tables.present ? &kCp932Tables : nullptr;
}

// The UTF-16 unit of the Shift_JIS unit at p[i], or kNone with the unit's length (what iconv
// reports as one undecodable unit).
inline std::uint16_t sjisUnitAt(const Cp932Tables& t, const u8* p, std::size_t i, std::size_t n, std::size_t& len)
{
    const u8 b = p[i];
    if (b >= 0x80 && i + 1 < n) {
        const std::uint16_t u = t.pair[b - 0x80][p[i + 1]];
        if (u != Cp932Tables::kNone) {
            len = 2;
            return u;
        }
    }
    len = 1;
    const std::uint16_t u = t.single[b];
    if (u == Cp932Tables::kNone)
        len = sjisUnitLen(p + i, n - i);
    return u;
}

inline void putUtf8(char*& o, std::uint32_t u)
{
    if (u < 0x80) {
        *o++ = static_cast<char>(u);
    } else if (u < 0x800) {
        o[0] = static_cast<char>(0xC0 | u >> 6);
        o[1] = static_cast<char>(0x80 | (u & 0x3F));
        o += 2;
    } else {
        o[0] = static_cast<char>(0xE0 | u >> 12);
        o[1] = static_cast<char>(0x80 | (u >> 6 & 0x3F));
        o[2] = static_cast<char>(0x80 | (u & 0x3F));
        o += 3;
    }
}

inline void putSjis(char*& o, std::uint16_t s)
{
    if (s < 0x100) {
        *o++ = static_cast<char>(s);
    } else {
        o[0] = static_cast<char>(s >> 8);
        o[1] = static_cast<char>(s & 0xFF);
        o += 2;
    }
}


// Shift_JIS to UTF-8 (Utf16 false) or UTF-16LE bytes appended to out. With CrLf (UTF-8 only)
// every line end comes out as CR LF and a last line without one gets it.
template <bool Utf16, bool CrLf = false>
void sjisToUnicode(const Cp932Tables& t, std::string_view S, ByteSink& out)
{
    static_assert(!(Utf16 && CrLf));
    const std::size_t n = S.size();
    const u8* p = reinterpret_cast<const u8*>(S.data());
    // Three bytes a byte at most, either way.
    convertInChunks(out, n, 3, [&t, p, n](std::size_t& i, std::size_t end, char*& o) {
        if constexpr (CrLf) {
            if (p[i] == '\r' || p[i] == '\n') {
                o[0] = '\r';
                o[1] = '\n';
                o += 2;
                // A CR and the LF after it are one line end (the LF may lie past this piece).
                i += p[i] == '\r' && i + 1 < n && p[i + 1] == '\n' ? 2 : 1;
                return;
            }
            if (p[i] < 0x80 && t.asciiSame) {
                i = copyAsciiLine(p, i, end, o);
                return;
            }
        } else if constexpr (!Utf16) {
            if (p[i] < 0x80 && t.asciiSame) {
                i = copyAscii(p, i, end, o);
                return;
            }
        } else {
            if (p[i] < 0x80 && t.asciiSame) {
                i = widenAscii(p, i, end, o);
                return;
            }
        }
        std::size_t len;
        std::uint16_t u = sjisUnitAt(t, p, i, n, len);
        if (u == Cp932Tables::kNone)
            u = 0x30FB; // "・"
        if constexpr (Utf16) {
            o[0] = static_cast<char>(u & 0xFF);
            o[1] = static_cast<char>(u >> 8);
            o += 2;
        } else {
            putUtf8(o, u);
        }
        i += len;
    });
    if (CrLf && n > 0 && p[n - 1] != '\r' && p[n - 1] != '\n')
        out.put2('\r', '\n');
}

// The UTF-8 of the JIS X 0208 code c1 c2 as code page 932 reads its Shift_JIS form, or as the
// JIS table names it; "・" for a code without a character.
inline void putJisCodeUtf8(const Cp932Tables& t, const EucTables* tables, char*& o, unsigned c1, unsigned c2)
{
    std::uint32_t u = jisTableForm(c1, c2);
    if (!u) {
        std::uint16_t s = tables ? tables->dec2[c1 - 0x21][c2 - 0x21] : 0;
        if (!s)
            s = static_cast<std::uint16_t>(kJis.lead[c1] << 8 | kJis.trail[c1 & 1][c2]);
        u = t.pair[(s >> 8) - 0x80][s & 0xFF];
        if (u == Cp932Tables::kNone)
            u = 0x30FB;
    }
    putUtf8(o, u);
}

// The code point of the well-formed UTF-8 sequence at p (len bytes, from utf8UnitLen), or
// 0xFFFFFFFF when the sequence is cut or broken.
inline std::uint32_t utf8CodePoint(const u8* p, std::size_t len)
{
    const u8 b = p[0];
    if (len == 2 && b >= 0xC2 && b <= 0xDF)
        return (b & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    if (len == 3 && b >= 0xE0 && b <= 0xEF)
        return (b & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
    if (len == 4 && b >= 0xF0 && b <= 0xF4)
        return 0x10000; // beyond the tables: no Shift_JIS form
    return 0xFFFFFFFF;
}

// The code point of the UTF-8 sequence at p (len bytes, from utf8UnitLen), beyond the BMP too;
// 0xFFFFFFFF when it is cut or broken.
inline std::uint32_t utf8FullCodePoint(const u8* p, std::size_t len)
{
    const std::uint32_t u = utf8CodePoint(p, len);
    if (len == 4 && u == 0x10000)
        return (p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
    return u;
}

// The code page 932 form of U that reads back as U, or kNone.
inline std::uint16_t faithfulSjis(const Cp932Tables& t, std::uint32_t u)
{
    if (u >= 0x10000)
        return Cp932Tables::kNone;
    const std::uint16_t s = t.rev[u];
    if (s == Cp932Tables::kNone)
        return s;
    const std::uint16_t back = s < 0x100 ? t.single[s] : (s >> 8) >= 0x80 ? t.pair[(s >> 8) - 0x80][s & 0xFF]
                                                                         : Cp932Tables::kNone;
    return back == u ? s : Cp932Tables::kNone;
}

// U as a JavaScript escape ("\\uXXXX", a surrogate pair beyond the BMP) into D (12 bytes at
// most); the length. After an odd run of backslashes the character was escaped already ("\\©"
// is "©"): that backslash begins the escape, so that it still names the character.
std::size_t jsEscape(char* D, std::uint32_t U, std::size_t Slashes);

} // namespace jcode_detail
