#include "encoding/JCode.h"
#include "encoding/SjisLiteral.h"
#include "encoding/LargeBuffer.h"

#include "encoding/SjisBytes.h"
#include "encoding/Utf8Bytes.h"
#include "encoding/HexDigits.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <string_view>
#include <unordered_map>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

const char* const kUtf8ConvertFailedMsg =
    "UTF8\x82\xCC\x95\xB6\x8E\x9A\x97\xF1\x95\xCF\x8A\xB7\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD.";

namespace {

using u8 = unsigned char;

constexpr char ESC = '\x1B';
constexpr char kNakaguro[2] = {'\x81', '\x45'}; // "・": what an undecodable unit becomes

// Growable output buffer written through a raw pointer; one allocation for typical input.
// The room is reserved up front but made usable a step at a time: zero-filling the whole
// estimate first would touch every page twice, and all of it while out of cache.
thread_local std::string tSpareBuffer;

class ByteSink {
public:
    explicit ByteSink(std::size_t capacity)
    {
        // A buffer handed back by the last piece of a text converted piece by piece serves the
        // next piece: the estimate is an upper bound, so a spare a little short of it serves too,
        // and so does one up to eight times the room (a text's short last piece).
        if (tSpareBuffer.capacity() >= capacity / 4 * 3 && tSpareBuffer.capacity() / 8 <= capacity) {
            buf_ = std::move(tSpareBuffer);
            buf_.clear();
            tSpareBuffer = std::string();
        }
        buf_.reserve(capacity < 16 ? 16 : capacity);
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
        return std::move(buf_);
    }

private:
    static constexpr std::size_t kStep = 1 << 16;
    void grow(std::size_t k)
    {
        const std::size_t used = static_cast<std::size_t>(p_ - buf_.data());
        if (used + k > buf_.capacity())
            buf_.reserve(std::max(used + k, buf_.capacity() * 2));
        // A step past the estimate would move the whole text to a buffer twice its size.
        const std::size_t size = std::min(used + std::max(k, kStep), buf_.capacity());
        ResizeForWriting(buf_, size);
        p_ = buf_.data() + used;
        end_ = buf_.data() + buf_.size();
    }
    std::string buf_;
    char* p_;
    char* end_;
};

} // namespace

void RecycleConversionBuffer(std::string&& Buf)
{
    tSpareBuffer = std::move(Buf);
}

namespace {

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
    JisHeld()
    {
        const iconv_t cd = iconv_open("UTF-8", "ISO-2022-JP");
        for (unsigned r = 0; r < 94; ++r)
            for (unsigned c = 0; c < 94; ++c) {
                if (cd == reinterpret_cast<iconv_t>(-1)) {
                    held[r][c] = r < 8 || (r >= 15 && r < 84);
                    continue;
                }
                char in[8] = {ESC, '$', 'B', static_cast<char>(0x21 + r), static_cast<char>(0x21 + c), ESC, '(', 'B'};
                char out[16];
                char *ip = in, *op = out;
                std::size_t il = sizeof in, ol = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                held[r][c] = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0;
            }
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
};

const JisHeld& jisHeld()
{
    static const JisHeld h;
    return h;
}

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
constexpr u8 kFullKana[63][2] = {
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
std::size_t fullKanaAt(std::string_view s, std::size_t i, bool merge, char& f1, char& f2)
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

std::string halfKanaToFull(const std::string& S, bool merge)
{
    ByteSink out(S.size() + S.size() / 2 + 16);
    std::size_t i = 0;
    while (i < S.size()) {
        const std::size_t len = sjisCharLen(S, i);
        if (len == 1 && isSjisHalfKana(sjisByte(S, i))) {
            char a, b;
            i += fullKanaAt(S, i, merge, a, b);
            out.put2(a, b);
        } else {
            out.append(S.data() + i, len);
            i += len;
        }
    }
    return out.take();
}

// --- UTF-8 and Shift_JIS units -------------------------------------------------------------------

// Bytes of the UTF-8 unit at p: the whole sequence when it is well-formed, else its longest
// well-formed beginning (at least one byte), so that a cut or broken sequence is one unit.
std::size_t utf8UnitLen(const u8* p, std::size_t left)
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

std::size_t sjisUnitLen(const u8* p, std::size_t left)
{
    return (left >= 2 && isSjisLead(p[0]) && isSjisTrail(p[1])) ? 2 : 1;
}

} // namespace

// --- pair routines -----------------------------------------------------------------------------

std::string JisToSjisPair(unsigned char c1, unsigned char c2)
{
    if (!isJisByte(c1))
        return {};
    return JisToSjisPairB(c1, c2);
}

std::string JisToSjisPairB(unsigned char c1, unsigned char c2)
{
    std::string r(2, '\0');
    jisPairToSjis(c1, c2, r[0], r[1]);
    return r;
}

std::string SjisToJisPair(unsigned char s1, unsigned char s2)
{
    std::string r(2, '\0');
    sjisPairToJis(s1, s2, 0x7F, r[0], r[1]);
    return r;
}

std::string SjisToJisPairB(unsigned char s1, unsigned char s2)
{
    std::string r(2, '\0');
    sjisPairToJis(s1, s2, 0x80, r[0], r[1]);
    return r;
}

std::string HalfKanaToFullKana(const std::string& S)
{
    return halfKanaToFull(S, true);
}

std::string HalfKanaToFullKanaEach(const std::string& S)
{
    return halfKanaToFull(S, false);
}

// --- decoders to Shift_JIS ---------------------------------------------------------------------

namespace {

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
constexpr JisToSjisTables kJis;

// The decoders write at most two bytes per input byte; each chunk reserves that much up
// front so the inner loops write through a bare pointer.
constexpr std::size_t kChunk = 16384;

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

// ISO-2022-JP. Family A knows the escapes ESC $B, ESC $@, ESC (B and ESC (J and copies any
// other; family B decides by the byte after ESC alone ("$" two-byte, "(" one-byte) and always
// skips three bytes. In two-byte mode a control byte (a line end above all) is copied and
// never taken as half of a pair; what forms no pair becomes "・".
template <bool FamilyB>
std::string jisToSjis(const std::string& S)
{
    const std::size_t n = S.size();
    const u8* p = reinterpret_cast<const u8*>(S.data());
    ByteSink out(n + std::min(n, kChunk) + 16); // room for the last chunk without growing
    bool twoByte = false;
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end = std::min(n, i + kChunk);
        out.need(2 * (end - i) + 8);
        char* o = out.cursor();
        while (i < end) {
            const u8 b = p[i];
            if (b == 0x1B) {
                if constexpr (FamilyB) {
                    if (i + 1 < n) {
                        if (p[i + 1] == '$')
                            twoByte = true;
                        else if (p[i + 1] == '(')
                            twoByte = false;
                    }
                    i += std::min<std::size_t>(3, n - i);
                    continue;
                } else if (i + 2 < n) {
                    const u8 a = p[i + 1], c = p[i + 2];
                    if (a == '$' && (c == 'B' || c == '@')) {
                        twoByte = true;
                        i += 3;
                        continue;
                    }
                    if (a == '(' && (c == 'B' || c == 'J')) {
                        twoByte = false;
                        i += 3;
                        continue;
                    }
                }
            }
            if (!twoByte) {
                *o++ = static_cast<char>(b);
                ++i;
            } else if (isJisByte(b) && i + 1 < n && isJisByte(p[i + 1])) {
                putJisPair(o, b, p[i + 1]);
                i += 2;
            } else {
                if (b < 0x21)
                    *o++ = static_cast<char>(b);
                else
                    putNakaguro(o);
                ++i;
            }
        }
        out.cursor() = o;
    }
    return out.take();
}

// EUC-JP as the programs that write it today read and write it (iconv's EUC-JP-MS): the IBM
// extensions of code page 932 are JIS X 0212 codes of three bytes, the NEC-selected
// duplicates are written as those same codes, and a three-byte code whose character code
// page 932 holds reads as that character. The tables were asked of iconv itself when the
// program was built; a code they do not hold goes by JIS X 0208's row/cell arithmetic.
struct EucTables {
    bool present;                // iconv knew EUC-JP-MS
    std::uint32_t enc[128][256]; // (lead - 0x80, trail) to length << 24 | the EUC bytes from bit 16 down; 0 none
    std::uint16_t dec2[94][94];  // two-byte EUC code to Shift_JIS; 0 none
    std::uint16_t dec3[94][94];  // 0x8F and two bytes to Shift_JIS; 0 none
};

const EucTables kEucTables =
#include "encoding/JCodeEuc.inc"
    ;

// nullptr when iconv had no EUC-JP-MS; the arithmetic then does all.
const EucTables* eucTables()
{
    return kEucTables.present ? &kEucTables : nullptr;
}

inline void putSjisCode(char*& o, std::uint16_t s)
{
    o[0] = static_cast<char>(s >> 8);
    o[1] = static_cast<char>(s & 0xFF);
    o += 2;
}

// EUC-JP, family A: a pair of bytes 0xA1-0xFE, SS2 with a kana byte, SS3 with two bytes
// (JIS X 0212, no Shift_JIS form: "?"); a lead without its partner becomes "・"; any other
// byte is copied.
std::string eucToSjisA(const std::string& S)
{
    const EucTables* const tables = eucTables();
    const std::size_t n = S.size();
    const u8* p = reinterpret_cast<const u8*>(S.data());
    ByteSink out(n + std::min(n, kChunk) + 16); // room for the last chunk without growing
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end = std::min(n, i + kChunk);
        out.need(2 * (end - i) + 8);
        char* o = out.cursor();
        while (i < end) {
            const u8 b = p[i];
            if (b < 0x80) {
                i = copyAscii(p, i, end, o);
            } else if (isEucByte(b)) {
                if (i + 1 < n && isEucByte(p[i + 1])) {
                    const std::uint16_t s = tables ? tables->dec2[b - 0xA1][p[i + 1] - 0xA1] : 0;
                    if (s)
                        putSjisCode(o, s);
                    else
                        putJisPair(o, b & 0x7F, p[i + 1] & 0x7F);
                    i += 2;
                } else {
                    putNakaguro(o);
                    ++i;
                }
            } else if (b == 0x8E && i + 1 < n && isSjisHalfKana(p[i + 1])) {
                *o++ = static_cast<char>(p[i + 1]);
                i += 2;
            } else if (b == 0x8F && i + 2 < n && isEucByte(p[i + 1]) && isEucByte(p[i + 2])) {
                const std::uint16_t s = tables ? tables->dec3[p[i + 1] - 0xA1][p[i + 2] - 0xA1] : 0;
                if (s)
                    putSjisCode(o, s);
                else
                    *o++ = '?';
                i += 3;
            } else {
                *o++ = static_cast<char>(b);
                ++i;
            }
        }
        out.cursor() = o;
    }
    return out.take();
}

// EUC-JP, family B: any byte 0x81-0xFE starts a unit. SS2 copies the byte after it whatever
// it is; other units go through the pair arithmetic with both bytes taken mod 128, and a
// unit that gives no JIS pair (or is cut off by the end) becomes "・" without taking its
// partner along.
std::string eucToSjisB(const std::string& S)
{
    const EucTables* const tables = eucTables();
    const std::size_t n = S.size();
    const u8* p = reinterpret_cast<const u8*>(S.data());
    ByteSink out(n + std::min(n, kChunk) + 16); // room for the last chunk without growing
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end = std::min(n, i + kChunk);
        out.need(2 * (end - i) + 8);
        char* o = out.cursor();
        while (i < end) {
            const u8 b = p[i];
            if (b < 0x80) {
                i = copyAscii(p, i, end, o);
            } else if (b == 0x80 || b == 0xFF) {
                *o++ = static_cast<char>(b);
                ++i;
            } else if (i + 1 >= n) {
                putNakaguro(o);
                ++i;
            } else if (b == 0x8E) {
                *o++ = static_cast<char>(p[i + 1]);
                i += 2;
            } else if (b == 0x8F && i + 2 < n && isEucByte(p[i + 1]) && isEucByte(p[i + 2])) {
                const std::uint16_t s = tables ? tables->dec3[p[i + 1] - 0xA1][p[i + 2] - 0xA1] : 0;
                if (s)
                    putSjisCode(o, s);
                else
                    *o++ = '?';
                i += 3;
            } else if (isJisByte(b & 0x7F) && isJisByte(p[i + 1] & 0x7F)) {
                const std::uint16_t s =
                    tables && isEucByte(b) && isEucByte(p[i + 1]) ? tables->dec2[b - 0xA1][p[i + 1] - 0xA1] : 0;
                if (s)
                    putSjisCode(o, s);
                else
                    putJisPair(o, b & 0x7F, p[i + 1] & 0x7F);
                i += 2;
            } else {
                putNakaguro(o);
                ++i;
            }
        }
        out.cursor() = o;
    }
    return out.take();
}

} // namespace

std::string JisToSjis(const std::string& S)
{
    return jisToSjis<false>(S);
}

std::string JisToSjisB(const std::string& S)
{
    return jisToSjis<true>(S);
}

std::string EucToSjis(const std::string& S)
{
    return eucToSjisA(S);
}

std::string EucToSjisB(const std::string& S)
{
    return eucToSjisB(S);
}

namespace {

// The JIS X 0212 character of SS3 and two bytes as UTF-8, "" when iconv does not know it. One
// converter a thread: a text of such characters opened it once for each.
std::string jisX0212Utf8(const u8* three)
{
    struct Converter {
        iconv_t cd = iconv_open("UTF-8", "EUC-JP-MS");
        ~Converter()
        {
            if (cd != reinterpret_cast<iconv_t>(-1))
                iconv_close(cd);
        }
    };
    thread_local Converter c;
    if (c.cd == reinterpret_cast<iconv_t>(-1))
        return {};
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    char in[3] = {static_cast<char>(three[0]), static_cast<char>(three[1]), static_cast<char>(three[2])};
    char out[8];
    char *ip = in, *op = out;
    std::size_t il = 3, ol = sizeof out;
    const bool ok = iconv(c.cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0;
    return ok ? std::string(out, static_cast<std::size_t>(op - out)) : std::string();
}

// Calls Piece(from, to) for each stretch of S that EucToSjis reads as it always does and
// Missing(at, utf8) for each JIS X 0212 character between them that Shift_JIS lacks, walked
// as EucToSjis walks.
template <class PieceFn, class MissingFn>
void walkJisX0212Missing(const std::string& S, PieceFn&& Piece, MissingFn&& Missing)
{
    const EucTables* const tables = eucTables();
    const std::size_t n = S.size();
    const u8* p = reinterpret_cast<const u8*>(S.data());
    std::size_t from = 0;
    for (std::size_t i = 0; i < n;) {
        const u8 b = p[i];
        if (isEucByte(b))
            i += i + 1 < n && isEucByte(p[i + 1]) ? 2 : 1;
        else if (b == 0x8E && i + 1 < n && isSjisHalfKana(p[i + 1]))
            i += 2;
        else if (b == 0x8F && i + 2 < n && isEucByte(p[i + 1]) && isEucByte(p[i + 2])) {
            const bool lacks = !tables || !tables->dec3[p[i + 1] - 0xA1][p[i + 2] - 0xA1];
            const std::string u = lacks ? jisX0212Utf8(p + i) : std::string();
            if (!u.empty()) {
                Piece(from, i);
                Missing(i, u);
                from = i + 3;
            }
            i += 3;
        } else
            ++i;
    }
    Piece(from, n);
}

} // namespace

std::string EucToSjisWith(const std::string& S, TSjisMissing How)
{
    if (How == TSjisMissing::Question || !eucTables() || S.find('\x8F') == std::string::npos)
        return EucToSjis(S);
    // The text between the JIS X 0212 characters Shift_JIS lacks is converted as it always is.
    const std::size_t n = S.size();
    const u8* p = reinterpret_cast<const u8*>(S.data());
    std::string out;
    bool any = false;
    walkJisX0212Missing(
        S, [&](std::size_t from, std::size_t to) { out += eucToSjisA(S.substr(from, to - from)); },
        [&](std::size_t at, const std::string& u) {
            any = true;
            // The byte after it goes along, so that a CSS escape knows whether it needs a blank.
            const bool next = at + 3 < n && p[at + 3] < 0x80;
            std::string w = Utf8ToSjisWith(next ? u + S[at + 3] : u, How);
            if (next)
                w.pop_back();
            out += w;
        });
    return any ? out : EucToSjis(S);
}

bool EucFitsSjis(std::string_view S)
{
    const EucTables* const tables = eucTables();
    const std::size_t n = S.size();
    const u8* p = reinterpret_cast<const u8*>(S.data());
    // No EUC-JP unit holds 0x8F after its first byte: each one begins an SS3 unit or stands alone.
    for (const void* hit = std::memchr(p, 0x8F, n); hit;) {
        const std::size_t i = static_cast<std::size_t>(static_cast<const u8*>(hit) - p);
        if (i + 2 < n && isEucByte(p[i + 1]) && isEucByte(p[i + 2]) &&
            (!tables || !tables->dec3[p[i + 1] - 0xA1][p[i + 2] - 0xA1]) && !jisX0212Utf8(p + i).empty())
            return false;
        hit = i + 1 < n ? std::memchr(p + i + 1, 0x8F, n - i - 1) : nullptr;
    }
    return true;
}

std::string EucToUtf8(const std::string& S)
{
    std::string out;
    out.reserve(S.size() + S.size() / 2 + 16);
    walkJisX0212Missing(
        S,
        [&](std::size_t from, std::size_t to) {
            // A megabyte at a time, cut after a line feed (never part of a character): a long
            // stretch converted whole would be held three times over on its way into out.
            constexpr std::size_t kStep = std::size_t(1) << 20;
            while (from < to) {
                std::size_t end = to;
                if (to - from > kStep) {
                    const std::size_t lf = S.find('\n', from + kStep);
                    end = lf == std::string::npos || lf >= to ? to : lf + 1;
                }
                out += SjisToUtf8(eucToSjisA(S.substr(from, end - from)));
                from = end;
            }
        },
        [&](std::size_t, const std::string& u) { out += u; });
    return out;
}

namespace {

// The JIS X 0208 codes (row/cell bytes) whose character the JIS table and code page 932 name by
// different code points: "〜", "‖", "−", "¢", "£", "¬" as a JIS text's own table names them.
char32_t jisTableForm(unsigned c1, unsigned c2)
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

} // namespace

bool EucReadsAsCp932(std::string_view S)
{
    const EucTables* const tables = eucTables();
    const std::size_t n = S.size();
    const u8* p = reinterpret_cast<const u8*>(S.data());
    for (std::size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = eucUnitLen(p, i, n);
        if (len == 2 && jisTableForm(p[i] & 0x7F, p[i + 1] & 0x7F))
            return false;
        if (len == 3) {
            if (!tables)
                return false;
            // A JIS X 0212 character is code page 932's only where its Shift_JIS form is written
            // back as the same three bytes ("～" is not: it goes back as the code of "〜").
            const std::uint16_t s = tables->dec3[p[i + 1] - 0xA1][p[i + 2] - 0xA1];
            const std::uint32_t back = 3u << 24 | 0x8Fu << 16 | std::uint32_t(p[i + 1]) << 8 | p[i + 2];
            if (s ? tables->enc[(s >> 8) - 0x80][s & 0xFF] != back : !jisX0212Utf8(p + i).empty())
                return false;
        }
        i += len;
    }
    return true;
}

// A designation cut off by the end of an ISO-2022-JP text: where the text ends for its readers.
std::size_t jisTextEnd(std::string_view S)
{
    std::size_t n = S.size();
    for (std::size_t k = 1; k <= 2 && k <= S.size(); ++k) {
        const std::size_t at = S.size() - k;
        if (S[at] != ESC)
            continue;
        if (k == 1 || S[at + 1] == '$' || S[at + 1] == '(')
            n = at;
        break;
    }
    return n;
}

bool JisReadsAsCp932(std::string_view S)
{
    const std::size_t n = jisTextEnd(S);
    const u8* p = reinterpret_cast<const u8*>(S.data());
    enum { Ascii, Roman, TwoByte } mode = Ascii;
    for (std::size_t i = 0; i < n;) {
        if (mode == Ascii) {
            // Nothing to look at until the next escape.
            const void* esc = std::memchr(p + i, 0x1B, n - i);
            if (!esc)
                return true;
            i = static_cast<std::size_t>(static_cast<const u8*>(esc) - p);
        }
        const u8 b = p[i];
        if (b == 0x1B && i + 2 < n) {
            const u8 a = p[i + 1], c = p[i + 2];
            if (a == '$' && (c == 'B' || c == '@')) {
                mode = TwoByte;
                i += 3;
                continue;
            }
            if (a == '(' && (c == 'B' || c == 'J')) {
                mode = c == 'B' ? Ascii : Roman;
                i += 3;
                continue;
            }
        }
        if (mode == TwoByte && isJisByte(b) && i + 1 < n && isJisByte(p[i + 1])) {
            if (jisTableForm(b, p[i + 1]))
                return false;
            i += 2;
            continue;
        }
        if (mode == Roman && (b == 0x5C || b == 0x7E))
            return false;
        ++i;
    }
    return true;
}

// --- encoders from Shift_JIS -------------------------------------------------------------------

namespace {

// SjisToJis; with CrLf every line end also comes out as CR LF and a last line without one
// gets it, in the same walk.
template <bool CrLf>
std::string sjisToJis(std::string_view S, int KanaMode)
{
    // ISO-2022-JP is 7-bit and has no half-width katakana: they always go full-width, here
    // while the text is walked (no full-width copy of it first), merged with their voiced marks
    // unless each is to stay one character.
    const bool merge = KanaMode != kmFullWidth;
    const JisHeld& held = jisHeld();
    const char closing = KanaMode == kmKeep ? 'B' : 'J';
    // Room for the escapes of a text that switches often (a dictionary's short words between
    // ASCII): growing past it would copy the whole text. Room never written takes no memory.
    ByteSink out(S.size() * 2 + 16);
    bool twoByte = false;
    auto leave = [&] {
        if (twoByte)
            out.put3(ESC, '(', closing);
        twoByte = false;
    };
    auto pair = [&](u8 s1, u8 s2) {
        if (!twoByte)
            out.put3(ESC, '$', 'B');
        twoByte = true;
        char c1, c2;
        sjisPairToJis(s1, s2, 0x7F, c1, c2);
        out.put2(c1, c2);
    };
    const std::size_t n = S.size();
    const u8* p = reinterpret_cast<const u8*>(S.data());
    std::size_t i = 0;
    while (i < n) {
        const u8 b = p[i];
        if (b < 0x80) {
            // a run of ASCII goes out in one copy
            leave();
            std::size_t j = i;
            while (j < n && p[j] < 0x80 && (!CrLf || (p[j] != '\r' && p[j] != '\n')))
                ++j;
            out.append(S.data() + i, j - i);
            if (CrLf && j < n && p[j] < 0x80) {
                out.put2('\r', '\n');
                j += p[j] == '\r' && j + 1 < n && p[j + 1] == '\n' ? 2 : 1;
            }
            i = j;
            continue;
        }
        const std::size_t len = sjisCharLen(S, i);
        if (len == 1 && isSjisHalfKana(b)) {
            char f1, f2;
            i += fullKanaAt(S, i, merge, f1, f2);
            pair(static_cast<u8>(f1), static_cast<u8>(f2)); // full-width kana all have a JIS code
            continue;
        }
        if (len == 2 && jisHolds(held, b, p[i + 1])) {
            pair(b, p[i + 1]);
        } else {
            leave();
            out.put('?');
        }
        i += len;
    }
    leave();
    if (CrLf && n > 0 && p[n - 1] != '\r' && p[n - 1] != '\n')
        out.put2('\r', '\n');
    return out.take();
}

} // namespace

std::string SjisToJis(const std::string& S, int KanaMode)
{
    return sjisToJis<false>(S, KanaMode);
}

std::string SjisToJisLines(std::string_view S, int KanaMode)
{
    return sjisToJis<true>(S, KanaMode);
}

std::string SjisToJisB(const std::string& S)
{
    ByteSink out(S.size() + S.size() / 4 + 16);
    bool twoByte = false;
    auto enter = [&] {
        if (!twoByte)
            out.put3(ESC, '$', 'B');
        twoByte = true;
    };
    // Back to ASCII, not JIS X 0201 Roman: there a backslash and a tilde would read as the yen
    // sign and an overline.
    auto leave = [&] {
        if (twoByte)
            out.put3(ESC, '(', 'B');
        twoByte = false;
    };
    std::size_t i = 0;
    while (i < S.size()) {
        const u8 b = sjisByte(S, i);
        if (b < 0x80) {
            leave();
            out.put(static_cast<char>(b));
            ++i;
        } else if (isSjisHalfKana(b)) {
            enter();
            char f1, f2, c1, c2;
            i += fullKanaAt(S, i, true, f1, f2);
            sjisPairToJis(static_cast<u8>(f1), static_cast<u8>(f2), 0x80, c1, c2);
            out.put2(c1, c2);
        } else if (sjisCharLen(S, i) == 2 && hasJisCode(b)) {
            enter();
            char c1, c2;
            sjisPairToJis(b, sjisByte(S, i + 1), 0x80, c1, c2);
            out.put2(c1, c2);
            i += 2;
        } else {
            leave();
            out.put('?');
            i += sjisCharLen(S, i);
        }
    }
    // A valid ISO-2022-JP text ends in ASCII.
    if (twoByte)
        out.put3(ESC, '(', 'B');
    return out.take();
}

// --- EUC-JP encoders ------------------------------------------------------------------------------------

namespace {

std::string sjisToEucImpl(std::string_view t)
{
    const EucTables* const tables = eucTables();
    const std::size_t n = t.size();
    const u8* p = reinterpret_cast<const u8*>(t.data());
    ByteSink out(n + n / 4 + 2 * kChunk + 16); // room for the last chunk without growing
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end = std::min(n, i + kChunk);
        out.need(2 * (end - i) + 8); // two bytes a byte at most
        char* o = out.cursor();
        while (i < end) {
            const u8 b = p[i];
            if (b < 0x80) {
                i = copyAscii(p, i, end, o);
            } else if (isSjisHalfKana(b)) {
                o[0] = '\x8E';
                o[1] = static_cast<char>(b);
                o += 2;
                ++i;
            } else if (i + 1 < n && isSjisLead(b) && isSjisTrail(p[i + 1])) {
                const std::uint32_t e = tables ? tables->enc[b - 0x80][p[i + 1]] : 0;
                if (e) {
                    // Two bytes, or three (SS3 first) for a JIS X 0212 code; the third byte of
                    // a two-byte code lands in room the next write takes over.
                    o[0] = static_cast<char>(e >> 16);
                    o[1] = static_cast<char>(e >> 8);
                    o[2] = static_cast<char>(e);
                    o += e >> 24;
                } else if (!tables && hasJisCode(b)) {
                    // Without the tables, by the row/cell arithmetic; with them, a code they
                    // lack is no character and has no EUC-JP form.
                    char c1, c2;
                    sjisPairToJis(b, p[i + 1], 0x7F, c1, c2);
                    o[0] = static_cast<char>(c1 | 0x80);
                    o[1] = static_cast<char>(c2 | 0x80);
                    o += 2;
                } else {
                    *o++ = '?';
                }
                i += 2;
            } else {
                *o++ = '?';
                ++i;
            }
        }
        out.cursor() = o;
    }
    return out.take();
}

} // namespace

std::string SjisToEuc(const std::string& S, int KanaMode)
{
    if (KanaMode == kmFullWidthMerge)
        return sjisToEucImpl(HalfKanaToFullKana(S));
    if (KanaMode == kmFullWidth)
        return sjisToEucImpl(HalfKanaToFullKanaEach(S));
    return sjisToEucImpl(S);
}

std::string SjisToEucB(std::string_view S)
{
    return sjisToEucImpl(S);
}

// --- UTF-8 and UTF-16 ----------------------------------------------------------------------------

namespace {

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

const Cp932Tables kCp932Tables =
#include "encoding/JCodeCp932.inc"
    ;

// nullptr when iconv had no code page 932 at the build; the converters then fail with their message.
const Cp932Tables* cp932Tables()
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
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end = std::min(n, i + kChunk);
        out.need(3 * (end - i) + 8); // three bytes a byte at most, either way
        char* o = out.cursor();
        while (i < end) {
            if constexpr (CrLf) {
                if (p[i] == '\r' || p[i] == '\n') {
                    o[0] = '\r';
                    o[1] = '\n';
                    o += 2;
                    // A CR and the LF after it are one line end (the LF may lie past this piece).
                    i += p[i] == '\r' && i + 1 < n && p[i + 1] == '\n' ? 2 : 1;
                    continue;
                }
                if (p[i] < 0x80 && t.asciiSame) {
                    i = copyAsciiLine(p, i, end, o);
                    continue;
                }
            } else if constexpr (!Utf16) {
                if (p[i] < 0x80 && t.asciiSame) {
                    i = copyAscii(p, i, end, o);
                    continue;
                }
            } else {
                if (p[i] < 0x80 && t.asciiSame) {
                    i = widenAscii(p, i, end, o);
                    continue;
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
        }
        out.cursor() = o;
    }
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

} // namespace

std::string sj(const char* utf8)
{
    return Utf8ToAnsi(utf8);
}

std::string Utf8ToAnsi(const std::string& S)
{
    if (S.empty())
        return {};
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    // Shift_JIS never needs more bytes than UTF-8 for the same text; the room left over lets
    // a caller lengthen the text in place.
    ByteSink out(S.size() + 16);
    const std::size_t n = S.size();
    const u8* p = reinterpret_cast<const u8*>(S.data());
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end = std::min(n, i + kChunk);
        out.need(end - i + 8);
        char* o = out.cursor();
        while (i < end) {
            const u8 b = p[i];
            if (b < 0x80 && t->asciiSame) {
                i = copyAscii(p, i, end, o);
                continue;
            }
            if (b >= 0xE1 && b <= 0xEF && b != 0xED) {
                // A run of three-byte characters (Japanese text) in a loop of its own. Leads
                // E0 and ED bound their second byte more narrowly, and a character without a
                // Shift_JIS form is written below: both leave the run.
                std::size_t k = i;
                while (k < end && k + 2 < n) {
                    const u8 c0 = p[k], c1 = p[k + 1], c2 = p[k + 2];
                    if (c0 < 0xE1 || c0 > 0xEF || c0 == 0xED || (c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80)
                        break;
                    const std::uint16_t s = t->rev[(c0 & 0x0Fu) << 12 | (c1 & 0x3Fu) << 6 | (c2 & 0x3Fu)];
                    if (s == Cp932Tables::kNone)
                        break;
                    putSjis(o, s);
                    k += 3;
                }
                if (k > i) {
                    i = k;
                    continue;
                }
            }
            const std::size_t len = utf8UnitLen(p + i, n - i);
            const std::uint32_t u = b < 0x80 ? b : utf8CodePoint(p + i, len);
            const std::uint16_t s = u < 0x10000 ? t->rev[u] : Cp932Tables::kNone;
            if (s == Cp932Tables::kNone)
                *o++ = '?';
            else
                putSjis(o, s);
            i += len;
        }
        out.cursor() = o;
    }
    return out.take();
}

unsigned SjisCodeOf(char32_t Cp)
{
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    return Cp < 0x10000 ? t->rev[Cp] : Cp932Tables::kNone;
}

namespace {

// U as a JavaScript escape ("\\uXXXX", a surrogate pair beyond the BMP) into D (12 bytes at
// most); the length. After an odd run of backslashes the character was escaped already ("\\©"
// is "©"): that backslash begins the escape, so that it still names the character.
std::size_t jsEscape(char* D, std::uint32_t U, std::size_t Slashes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::size_t n = 0;
    auto unit = [&](std::uint32_t c, bool first) {
        if (!first || Slashes % 2 == 0)
            D[n++] = '\\';
        D[n++] = 'u';
        for (int k = 12; k >= 0; k -= 4)
            D[n++] = hex[(c >> k) & 15];
    };
    if (U >= 0x10000) {
        unit(0xD800 + ((U - 0x10000) >> 10), true);
        unit(0xDC00 + ((U - 0x10000) & 0x3FF), false);
    } else {
        unit(U, true);
    }
    return n;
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

} // namespace

std::string Utf8ToSjisWith(std::string_view Utf8, TSjisMissing How)
{
    if (Utf8.empty())
        return {};
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(Utf8.size() + 16);
    const std::size_t n = Utf8.size();
    const u8* p = reinterpret_cast<const u8*>(Utf8.data());
    std::size_t i = 0;
    while (i < n) {
        const u8 b = p[i];
        if (b < 0x80 && t->asciiSame) {
            std::size_t j = i + 1;
            while (j < n && p[j] < 0x80)
                ++j;
            out.append(Utf8.data() + i, j - i);
            i = j;
            continue;
        }
        const std::size_t start = i;
        const std::size_t len = utf8UnitLen(p + i, n - i);
        std::uint32_t u = b < 0x80 ? b : utf8CodePoint(p + i, len);
        if (len == 4 && u == 0x10000)
            u = (b & 0x07u) << 18 | (p[i + 1] & 0x3Fu) << 12 | (p[i + 2] & 0x3Fu) << 6 | (p[i + 3] & 0x3Fu);
        i += len;
        // A broken sequence is shown as U+FFFD wherever the text is read (a browser shows one
        // for each broken part, as utf8UnitLen cuts them): it is written as that character.
        if (u == 0xFFFFFFFF)
            u = 0xFFFD;
        const std::uint16_t s = faithfulSjis(*t, u);
        if (s != Cp932Tables::kNone) {
            if (s >= 0x100)
                out += static_cast<char>(s >> 8);
            out += static_cast<char>(s & 0xFF);
            continue;
        }
        switch (How) {
        case TSjisMissing::Question:
            out += '?';
            break;
        case TSjisMissing::HtmlRef:
            out += "&#";
            out += std::to_string(u);
            out += ';';
            break;
        case TSjisMissing::CssEscape: {
            out += '\\';
            char d[8];
            int k = 0;
            do {
                d[k++] = kHex[u & 15];
                u >>= 4;
            } while (u);
            while (k)
                out += d[--k];
            // The escape swallows the hex digits and one blank after it.
            if (i < n && (isHexDigit(p[i]) || p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n' || p[i] == '\f'))
                out += ' ';
            break;
        }
        case TSjisMissing::JsEscape: {
            // The backslashes are counted in the UTF-8 text: in the Shift_JIS written so far a
            // kanji's second byte can be 0x5C ("犾", "表") and is no backslash.
            std::size_t slashes = 0;
            while (slashes < start && p[start - 1 - slashes] == '\\')
                ++slashes;
            char d[16];
            out.append(d, jsEscape(d, u, slashes));
            break;
        }
        }
    }
    return out;
}

namespace {

// The bytes of U in the encoding To, converted by iconv; "" when To has none.
std::string iconvOne(const char* To, std::uint32_t U)
{
    const iconv_t cd = iconv_open(To, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string in;
    AppendUtf8(in, static_cast<char32_t>(U));
    char out[16];
    char *ip = in.data(), *op = out;
    std::size_t il = in.size(), ol = sizeof out;
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0 &&
                    iconv(cd, nullptr, nullptr, &op, &ol) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    return ok ? std::string(out, static_cast<std::size_t>(op - out)) : std::string();
}

// The EUC-JP bytes of a character code page 932 lacks (JIS X 0212 letters, "〜" as EUC-JP
// has it), asked of iconv once per character and kept.
const std::string& eucOfMissing(std::uint32_t U)
{
    thread_local std::unordered_map<std::uint32_t, std::string> known;
    auto it = known.find(U);
    if (it == known.end()) {
        std::string e = iconvOne("EUC-JP-MS", U);
        if (e.empty())
            e = iconvOne("EUC-JP", U);
        it = known.emplace(U, std::move(e)).first;
    }
    return it->second;
}

// Calls Put(bytes, u) for each character of a UTF-8 text with the output's bytes for it
// ("" when it lacks it; for ISO-2022-JP the Shift_JIS bytes SjisToJisLines takes), and
// PutAscii(from, to) for each run of ASCII.
template <class PutFn, class AsciiFn>
void walkJapaneseOut(std::string_view Utf8, TJapaneseOut To, PutFn&& Put, AsciiFn&& PutAscii)
{
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    const EucTables* const euc = eucTables();
    const JisHeld& held = jisHeld();
    const std::size_t n = Utf8.size();
    const u8* p = reinterpret_cast<const u8*>(Utf8.data());
    std::size_t i = 0;
    char buf[8];
    while (i < n) {
        if (p[i] < 0x80) {
            std::size_t j = i + 1;
            while (j < n && p[j] < 0x80)
                ++j;
            PutAscii(i, j);
            i = j;
            continue;
        }
        const std::size_t len = utf8UnitLen(p + i, n - i);
        std::uint32_t u = utf8CodePoint(p + i, len);
        if (len == 4 && u == 0x10000)
            u = (p[i] & 0x07u) << 18 | (p[i + 1] & 0x3Fu) << 12 | (p[i + 2] & 0x3Fu) << 6 | (p[i + 3] & 0x3Fu);
        if (u == 0xFFFFFFFF)
            u = 0xFFFD;
        i += len;
        const std::uint16_t s = u < 0x10000 ? t->rev[u] : Cp932Tables::kNone;
        std::string_view bytes;
        if (s != Cp932Tables::kNone) {
            char* o = buf;
            switch (To) {
            case TJapaneseOut::Sjis:
                putSjis(o, s);
                break;
            case TJapaneseOut::Jis:
                if (s < 0x80) {
                    // "¥" and "‾" in JIS X 0201 Roman, as iconv writes them: as ASCII they
                    // would read back as a backslash and a tilde. SjisToJisLines passes the
                    // escapes through.
                    const char roman[7] = {ESC, '(', 'J', static_cast<char>(s), ESC, '(', 'B'};
                    std::memcpy(o, roman, sizeof roman);
                    o += sizeof roman;
                } else if ((s < 0x100 && isSjisHalfKana(static_cast<u8>(s))) ||
                    (s >= 0x100 && jisHolds(held, static_cast<u8>(s >> 8), static_cast<u8>(s))))
                    putSjis(o, s);
                break;
            case TJapaneseOut::Euc:
                if (s < 0x80) {
                    *o++ = static_cast<char>(s);
                } else if (s < 0x100) {
                    if (isSjisHalfKana(static_cast<u8>(s))) {
                        *o++ = '\x8E';
                        *o++ = static_cast<char>(s);
                    }
                } else if (const std::uint32_t e = euc ? euc->enc[(s >> 8) - 0x80][s & 0xFF] : 0) {
                    o[0] = static_cast<char>(e >> 16);
                    o[1] = static_cast<char>(e >> 8);
                    o[2] = static_cast<char>(e);
                    o += e >> 24;
                } else if (!euc && hasJisCode(static_cast<u8>(s >> 8))) {
                    char c1, c2;
                    sjisPairToJis(s >> 8, s & 0xFF, 0x7F, c1, c2);
                    *o++ = static_cast<char>(c1 | 0x80);
                    *o++ = static_cast<char>(c2 | 0x80);
                }
                break;
            }
            bytes = std::string_view(buf, static_cast<std::size_t>(o - buf));
        } else if (To == TJapaneseOut::Euc && u != 0xFFFD) {
            bytes = eucOfMissing(u);
        }
        Put(bytes, u);
    }
}

} // namespace

std::string Utf8Repaired(std::string_view Utf8)
{
    std::string out;
    out.reserve(Utf8.size() + 16);
    const std::size_t n = Utf8.size();
    const u8* p = reinterpret_cast<const u8*>(Utf8.data());
    std::size_t from = 0;
    for (std::size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = utf8UnitLen(p + i, n - i);
        if (utf8CodePoint(p + i, len) == 0xFFFFFFFF) {
            out.append(Utf8.data() + from, i - from);
            out += "\xEF\xBF\xBD";
            from = i + len;
        }
        i += len;
    }
    out.append(Utf8.data() + from, n - from);
    return out;
}

std::string Utf8ToJapanese(std::string_view Utf8, TJapaneseOut To, TSjisMissing How)
{
    std::string out;
    out.reserve(Utf8.size() + 16);
    walkJapaneseOut(
        Utf8, To,
        [&](std::string_view bytes, std::uint32_t u) {
            if (!bytes.empty()) {
                out.append(bytes);
            } else if (How == TSjisMissing::HtmlRef) {
                out += "&#";
                out += std::to_string(u);
                out += ';';
            } else {
                out += '?';
            }
        },
        [&](std::size_t from, std::size_t to) { out.append(Utf8.data() + from, to - from); });
    if (To == TJapaneseOut::Jis)
        return SjisToJisLines(out, kmKeep);
    return out;
}

std::string Utf8WithHeldOnly(std::string_view Utf8, TJapaneseOut To, TSjisMissing How)
{
    std::string out;
    out.reserve(Utf8.size() + 16);
    walkJapaneseOut(
        Utf8, To,
        [&](std::string_view bytes, std::uint32_t u) {
            if (!bytes.empty()) {
                AppendUtf8(out, static_cast<char32_t>(u));
            } else if (How == TSjisMissing::HtmlRef) {
                out += "&#";
                out += std::to_string(u);
                out += ';';
            } else {
                out += '?';
            }
        },
        [&](std::size_t from, std::size_t to) { out.append(Utf8.data() + from, to - from); });
    return out;
}

TLacking LackingIn(std::string_view Utf8, TJapaneseOut To)
{
    TLacking r;
    walkJapaneseOut(
        Utf8, To,
        [&](std::string_view bytes, std::uint32_t u) {
            if (!bytes.empty())
                return;
            ++r.Count;
            if (r.First.size() < 5 && r.First.find(static_cast<char32_t>(u)) == std::u32string::npos)
                r.First += static_cast<char32_t>(u);
        },
        [](std::size_t, std::size_t) {});
    return r;
}

TLacking SjisLackingIn(std::string_view Sjis, TJapaneseOut To)
{
    TLacking r;
    if (To != TJapaneseOut::Jis)
        return r;
    const Cp932Tables* t = cp932Tables();
    const JisHeld& held = jisHeld();
    const std::size_t n = Sjis.size();
    const u8* p = reinterpret_cast<const u8*>(Sjis.data());
    for (std::size_t i = 0; i < n;) {
        const u8 b = p[i];
        if (b < 0x80 || isSjisHalfKana(b)) {
            ++i;
            continue;
        }
        const std::size_t len = sjisUnitLen(p + i, n - i);
        if (len == 1 || !jisHolds(held, b, p[i + 1])) {
            ++r.Count;
            std::uint32_t u = 0xFFFD;
            if (t && len == 2 && t->pair[b - 0x80][p[i + 1]] != Cp932Tables::kNone)
                u = t->pair[b - 0x80][p[i + 1]];
            if (r.First.size() < 5 && r.First.find(static_cast<char32_t>(u)) == std::u32string::npos)
                r.First += static_cast<char32_t>(u);
        }
        i += len;
    }
    return r;
}

TLacking FormChangesIn(std::string_view Text, bool TextIsUtf8, TJapaneseOut To)
{
    TLacking r;
    auto count = [&r](char32_t u) {
        ++r.Count;
        if (r.First.size() < 5 && r.First.find(u) == std::u32string::npos)
            r.First += u;
    };
    const std::size_t n = Text.size();
    const u8* p = reinterpret_cast<const u8*>(Text.data());
    if (!TextIsUtf8) {
        // A Shift_JIS text: only its half-width katakana change, and only in ISO-2022-JP.
        if (To != TJapaneseOut::Jis)
            return r;
        for (std::size_t i = 0; i < n;) {
            if (isSjisHalfKana(p[i]))
                count(0xFF61 + (p[i] - 0xA1));
            i += p[i] < 0x80 || isSjisHalfKana(p[i]) ? 1 : sjisUnitLen(p + i, n - i);
        }
        return r;
    }
    if (To == TJapaneseOut::Sjis)
        return r;
    for (std::size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = utf8UnitLen(p + i, n - i);
        const std::uint32_t u = utf8CodePoint(p + i, len);
        // EUC-JP writes "～" as the code of "〜", as code page 932 does; ISO-2022-JP has no
        // half-width katakana.
        if ((To == TJapaneseOut::Euc && u == 0xFF5E) || (To == TJapaneseOut::Jis && u >= 0xFF61 && u <= 0xFF9F))
            count(static_cast<char32_t>(u));
        i += len;
    }
    return r;
}

std::string Utf16ToSjisWith(std::u16string_view W, TSjisMissing How, bool CrLfLines)
{
    if (W.empty())
        return {};
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    static const char kHex[] = "0123456789ABCDEF";
    const std::size_t n = W.size();
    const char16_t* p = W.data();
    // Two bytes a unit hold every Shift_JIS character and line end; a reference or an escape
    // asks for its own room.
    ByteSink out(2 * n + 16);
    auto isLineEnd = [CrLfLines](char16_t u) { return CrLfLines && (u == u'\r' || u == u'\n'); };
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end = std::min(n, i + kChunk);
        out.need(2 * (end - i) + 8);
        char* o = out.cursor();
        while (i < end) {
            const char16_t u = p[i];
            if (isLineEnd(u)) {
                o[0] = '\r';
                o[1] = '\n';
                o += 2;
                // A CR and the LF after it are one line end (the LF may lie past this piece).
                i += u == u'\r' && i + 1 < n && p[i + 1] == u'\n' ? 2 : 1;
                continue;
            }
            if (u < 0x80 && t->asciiSame) {
                *o++ = static_cast<char>(u);
                ++i;
                continue;
            }
            std::uint32_t cp = u;
            std::size_t len = 1;
            if (u >= 0xD800 && u <= 0xDFFF) {
                if (u <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                    cp = 0x10000 + ((u - 0xD800u) << 10) + (p[i + 1] - 0xDC00u);
                    len = 2;
                } else {
                    // A surrogate without its partner is no character: "?", as Qt's own
                    // conversions give it.
                    *o++ = '?';
                    ++i;
                    continue;
                }
            }
            i += len;
            const std::uint16_t sj = faithfulSjis(*t, cp);
            if (sj != Cp932Tables::kNone) {
                putSjis(o, sj);
                continue;
            }
            // Written through the sink, which may move the text: a reference takes up to ten
            // bytes, more than the unit's own room.
            out.cursor() = o;
            switch (How) {
            case TSjisMissing::Question:
                out.put('?');
                break;
            case TSjisMissing::HtmlRef: {
                char d[16];
                const int k = std::snprintf(d, sizeof d, "&#%u;", static_cast<unsigned>(cp));
                out.append(d, static_cast<std::size_t>(k));
                break;
            }
            case TSjisMissing::CssEscape: {
                char d[12];
                int k = 0;
                std::uint32_t v = cp;
                do {
                    d[k++] = kHex[v & 15];
                    v >>= 4;
                } while (v);
                out.put('\\');
                while (k)
                    out.put(d[--k]);
                // The escape swallows the hex digits and one blank after it.
                if (i < n && (p[i] < 0x80 && (isHexDigit(static_cast<u8>(p[i])) || p[i] == u' ' || p[i] == u'\t' ||
                                              p[i] == u'\r' || p[i] == u'\n' || p[i] == u'\f')))
                    out.put(' ');
                break;
            }
            case TSjisMissing::JsEscape: {
                const std::size_t start = i - len;
                std::size_t slashes = 0;
                while (slashes < start && p[start - 1 - slashes] == u'\\')
                    ++slashes;
                char d[16];
                out.append(d, jsEscape(d, cp, slashes));
                break;
            }
            }
            // The rest of this piece keeps its two bytes a unit.
            out.need(2 * (end - std::min(i, end)) + 8);
            o = out.cursor();
        }
        out.cursor() = o;
    }
    return out.take();
}

std::string SjisToUtf8(const std::string& S)
{
    if (S.empty())
        return {};
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    ByteSink out(S.size() + S.size() / 2 + 16);
    sjisToUnicode<false>(*t, S, out);
    return out.take();
}

std::string EucToUtf8ByJisTable(const std::string& S)
{
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    const EucTables* const tables = eucTables();
    const std::size_t n = S.size();
    const u8* p = reinterpret_cast<const u8*>(S.data());
    // One pass, each unit straight to UTF-8: through Shift_JIS, the text was written twice more.
    ByteSink out(n + n / 2 + 16);
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end = std::min(n, i + kChunk);
        out.need(3 * (end - i) + 8); // three bytes a byte at most
        char* o = out.cursor();
        while (i < end) {
            const u8 b = p[i];
            if (b < 0x80 && t->asciiSame) {
                i = copyAscii(p, i, end, o);
                continue;
            }
            const std::size_t len = eucUnitLen(p, i, n);
            if (len == 2 && b != 0x8E) {
                putJisCodeUtf8(*t, tables, o, b & 0x7F, p[i + 1] & 0x7F);
            } else if (len == 2) {
                putUtf8(o, t->single[p[i + 1]]);
            } else if (len == 3) {
                const std::uint16_t s = tables ? tables->dec3[p[i + 1] - 0xA1][p[i + 2] - 0xA1] : 0;
                const std::uint16_t u = s ? t->pair[(s >> 8) - 0x80][s & 0xFF] : Cp932Tables::kNone;
                if (u != Cp932Tables::kNone) {
                    putUtf8(o, u);
                } else {
                    // A JIS X 0212 character code page 932 lacks, as itself.
                    const std::string x = jisX0212Utf8(p + i);
                    if (x.empty()) {
                        *o++ = '?';
                    } else {
                        std::memcpy(o, x.data(), x.size());
                        o += x.size();
                    }
                }
            } else {
                // A lead without its partner; a byte that begins no unit (MarkStrayEucBytes marks
                // them first) as code page 932 reads it alone.
                const std::uint16_t u = isEucByte(b) ? Cp932Tables::kNone : t->single[b];
                putUtf8(o, u == Cp932Tables::kNone ? 0x30FB : u);
            }
            i += len;
        }
        out.cursor() = o;
    }
    return out.take();
}

std::string JisToUtf8ByJisTable(const std::string& S)
{
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    const std::size_t n = jisTextEnd(S);
    const u8* p = reinterpret_cast<const u8*>(S.data());
    ByteSink out(n + n / 2 + 16);
    enum { Ascii, Roman, TwoByte } mode = Ascii;
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end = std::min(n, i + kChunk);
        out.need(3 * (end - i) + 8); // three bytes a byte at most
        char* o = out.cursor();
        while (i < end) {
            const u8 b = p[i];
            if (b == 0x1B && i + 2 < n) {
                const u8 a = p[i + 1], c = p[i + 2];
                if (a == '$' && (c == 'B' || c == '@')) {
                    mode = TwoByte;
                    i += 3;
                    continue;
                }
                if (a == '(' && (c == 'B' || c == 'J')) {
                    mode = c == 'B' ? Ascii : Roman;
                    i += 3;
                    continue;
                }
            }
            if (mode == TwoByte) {
                if (isJisByte(b) && i + 1 < n && isJisByte(p[i + 1])) {
                    // By the row/cell arithmetic alone, as JisToSjis reads it.
                    putJisCodeUtf8(*t, nullptr, o, b, p[i + 1]);
                    i += 2;
                } else {
                    putUtf8(o, b < 0x21 ? b : 0x30FB);
                    ++i;
                }
            } else if (mode == Roman && (b == 0x5C || b == 0x7E)) {
                // JIS X 0201 Roman: "¥" and "‾" where ASCII has "\" and "~".
                putUtf8(o, b == 0x5C ? 0xA5 : 0x203E);
                ++i;
            } else if (b < 0x80 && t->asciiSame) {
                *o++ = static_cast<char>(b);
                ++i;
            } else {
                // A byte ISO-2022-JP does not have, as code page 932 reads it.
                std::size_t len;
                const std::uint16_t u = sjisUnitAt(*t, p, i, n, len);
                putUtf8(o, u == Cp932Tables::kNone ? 0x30FB : u);
                i += len;
            }
        }
        out.cursor() = o;
    }
    return out.take();
}

std::string SjisToUtf8Lines(std::string_view S)
{
    if (S.empty())
        return {};
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    ByteSink out(S.size() + S.size() / 2 + 16);
    sjisToUnicode<false, true>(*t, S, out);
    return out.take();
}

std::string AnsiToUtf8(const std::string& S)
{
    return SjisToUtf8(S);
}

std::string WideToAnsi(const std::u16string& W)
{
    return Utf16LeBytesToAnsi(std::string_view(reinterpret_cast<const char*>(W.data()), W.size() * 2));
}

namespace {

// Units [i, end) of the n UTF-16LE units at p to Shift_JIS at o; i ends at end or just past
// it (a surrogate pair). Each unit read gives at most its own two bytes, and a pair one, so o
// never passes the unit being read: the output may overwrite the input.
// With CrLf, every line end (CR LF, a lone CR, a lone LF) comes out as CR LF: never more bytes
// than its units took, so the same holds.
template <bool CrLf = false>
inline char* utf16LeToSjis(const Cp932Tables& t, const u8* p, std::size_t& i, std::size_t end, std::size_t n, char* o)
{
    while (i < end) {
        const unsigned u = p[2 * i] | p[2 * i + 1] << 8;
#ifdef __SSE2__
        // Sixteen ASCII units at once, both halves read before the sixteen bytes are written
        // (Japanese texts hold runs of ASCII between their characters; four at a time below).
        if (u < 0x80 && t.asciiSame && i + 16 <= end) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i + 16));
            const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF80)));
            bool plain = _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
            if (CrLf && plain) {
                const __m128i lineEnds = _mm_set1_epi16(0x0E);
                plain = _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi16(a, lineEnds), _mm_cmplt_epi16(b, lineEnds))) == 0;
            }
            if (plain) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(a, b));
                o += 16;
                i += 16;
                continue;
            }
        }
#endif
        if (u < 0x80 && t.asciiSame && i + 4 <= end) {
            // Four ASCII units at once; they are read before anything is written over them.
            std::uint64_t w;
            std::memcpy(&w, p + 2 * i, 8);
            // With CrLf, units below 0x0E (the line ends among them) go one by one.
            const bool plain = (w & 0xFF80FF80FF80FF80ULL) == 0 &&
                               (!CrLf || ((w - 0x000E000E000E000EULL) & ~w & 0x0080008000800080ULL) == 0);
            if (plain) {
                o[0] = static_cast<char>(w);
                o[1] = static_cast<char>(w >> 16);
                o[2] = static_cast<char>(w >> 32);
                o[3] = static_cast<char>(w >> 48);
                o += 4;
                i += 4;
                continue;
            }
        }
        if (u >= 0x80) {
            // A run of units beyond ASCII (Japanese text) in a loop of its own, whose branches
            // then go one way until the run ends. Without a branch on the length inside: the
            // second byte may land on the unit just read, never on one not yet read.
            std::size_t k = i;
            for (; k < end; ++k) {
                const unsigned v = p[2 * k] | p[2 * k + 1] << 8;
                const std::uint16_t s = t.rev[v];
                if (v < 0x80 || s == Cp932Tables::kNone)
                    break;
                const bool two = s > 0xFF;
                o[0] = static_cast<char>(two ? s >> 8 : s);
                o[1] = static_cast<char>(s & 0xFF);
                o += two ? 2 : 1;
            }
            if (k > i) {
                i = k;
                continue;
            }
        }
        const std::uint16_t s = t.rev[u];
        if (CrLf && (u == 0x0D || u == 0x0A)) {
            o[0] = '\r';
            o[1] = '\n';
            o += 2;
            // A CR and the LF after it are one line end (the LF may lie past this piece).
            i += u == 0x0D && i + 1 < n && p[2 * i + 2] == 0x0A && p[2 * i + 3] == 0 ? 2 : 1;
            continue;
        }
        if (s == Cp932Tables::kNone) {
            // No surrogate (kNone in the table) has a Shift_JIS form; a pair is one character.
            const bool pair = u >= 0xD800 && u <= 0xDBFF && i + 1 < n && (p[2 * i + 3] & 0xFC) == 0xDC;
            *o++ = '?';
            i += pair ? 2 : 1;
            continue;
        }
        const bool two = s > 0xFF;
        o[0] = static_cast<char>(two ? s >> 8 : s);
        o[1] = static_cast<char>(s & 0xFF);
        o += two ? 2 : 1;
        ++i;
    }
    return o;
}

} // namespace

std::string Utf16LeBytesToAnsi(std::string_view Bytes)
{
    const std::string_view bytes = Bytes.substr(0, Bytes.size() & ~std::size_t{1});
    if (bytes.empty())
        return {};
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    // Shift_JIS never takes more bytes than UTF-16 for the same text.
    ByteSink out(bytes.size() + 16);
    const std::size_t n = bytes.size() / 2;
    const u8* p = reinterpret_cast<const u8*>(bytes.data());
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end = std::min(n, i + kChunk);
        out.need(2 * (end - i) + 8);
        out.cursor() = utf16LeToSjis(*t, p, i, end, n, out.cursor());
    }
    return out.take();
}

std::size_t Utf16LeBytesToAnsi(std::string_view Bytes, char* Out, bool CrLfLineEnds)
{
    const std::size_t n = Bytes.size() / 2;
    if (n == 0)
        return 0;
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    std::size_t i = 0;
    const u8* p = reinterpret_cast<const u8*>(Bytes.data());
    char* o = CrLfLineEnds ? utf16LeToSjis<true>(*t, p, i, n, n, Out) : utf16LeToSjis<false>(*t, p, i, n, n, Out);
    return static_cast<std::size_t>(o - Out);
}

std::size_t AnsiToUtf16(std::string_view S, char16_t* Out)
{
    if (S.empty())
        return 0;
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    const std::size_t n = S.size();
    const u8* p = reinterpret_cast<const u8*>(S.data());
    char16_t* o = Out;
    for (std::size_t i = 0; i < n;) {
        if (p[i] < 0x80 && t->asciiSame) {
            *o++ = p[i++];
            continue;
        }
        std::size_t len;
        const std::uint16_t u = sjisUnitAt(*t, p, i, n, len);
        *o++ = u == Cp932Tables::kNone ? u'\x30FB' : static_cast<char16_t>(u); // "・"
        i += len;
    }
    return static_cast<std::size_t>(o - Out);
}

std::u16string AnsiToWide(const std::string& S)
{
    const std::string bytes = AnsiToUtf16LeBytes(S);
    std::u16string w(bytes.size() / 2, u'\0');
    std::memcpy(w.data(), bytes.data(), w.size() * 2);
    return w;
}

std::string AnsiToUtf16LeBytes(std::string_view S, std::string_view Prefix)
{
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    ByteSink out(Prefix.size() + S.size() * 2 + 16);
    out.append(Prefix.data(), Prefix.size());
    sjisToUnicode<true>(*t, S, out);
    return out.take();
}

namespace {

inline void putUtf8Full(std::string& o, std::uint32_t u) { AppendUtf8(o, char32_t(u)); }

// The code point of the UTF-8 sequence at p (len bytes, from utf8UnitLen), beyond the BMP too;
// 0xFFFFFFFF when it is cut or broken.
inline std::uint32_t utf8FullCodePoint(const u8* p, std::size_t len)
{
    const std::uint32_t u = utf8CodePoint(p, len);
    if (len == 4 && u == 0x10000)
        return (p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
    return u;
}

inline std::uint32_t unitAt(const u8* p, std::size_t k, bool bigEndian)
{
    return bigEndian ? (p[2 * k] << 8 | p[2 * k + 1]) : (p[2 * k] | p[2 * k + 1] << 8);
}

} // namespace

bool Utf8FitsSjis(std::string_view Utf8)
{
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    const std::size_t n = Utf8.size();
    const u8* p = reinterpret_cast<const u8*>(Utf8.data());
    std::size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80 && t->asciiSame) {
            // ASCII a word at a time: most texts are mostly ASCII.
            for (std::uint64_t w; i + 8 <= n; i += 8) {
                std::memcpy(&w, p + i, 8);
                if (w & 0x8080808080808080ULL)
                    break;
            }
            while (i < n && p[i] < 0x80)
                ++i;
            continue;
        }
        const std::size_t len = utf8UnitLen(p + i, n - i);
        const std::uint32_t u = p[i] < 0x80 ? p[i] : utf8CodePoint(p + i, len);
        if (u != 0xFFFFFFFF && faithfulSjis(*t, u) == Cp932Tables::kNone)
            return false;
        i += len;
    }
    return true;
}

bool Utf16FitsSjis(std::string_view Bytes, bool BigEndian)
{
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    const std::size_t n = Bytes.size() / 2;
    const u8* p = reinterpret_cast<const u8*>(Bytes.data());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t u = unitAt(p, i, BigEndian);
        if (u < 0x80 && t->asciiSame)
            continue;
        if (u >= 0xD800 && u <= 0xDFFF) {
            // A pair is a character beyond the tables; a surrogate alone is none.
            if (u <= 0xDBFF && i + 1 < n && (unitAt(p, i + 1, BigEndian) & 0xFC00) == 0xDC00)
                return false;
            continue;
        }
        if (faithfulSjis(*t, u) == Cp932Tables::kNone)
            return false;
    }
    return true;
}

std::string Utf16BytesAsUtf8(std::string_view Bytes, bool BigEndian, bool CrLfLineEnds)
{
    const std::size_t n = Bytes.size() / 2;
    const u8* p = reinterpret_cast<const u8*>(Bytes.data());
    std::string out;
    out.reserve(n + n / 2 + 16);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t u = unitAt(p, i, BigEndian);
        if (CrLfLineEnds && (u == 0x0D || u == 0x0A)) {
            out += "\r\n";
            if (u == 0x0D && i + 1 < n && unitAt(p, i + 1, BigEndian) == 0x0A)
                ++i;
            continue;
        }
        if (u < 0x80) {
            out += static_cast<char>(u);
            continue;
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            const std::uint32_t low = i + 1 < n ? unitAt(p, i + 1, BigEndian) : 0;
            if (u <= 0xDBFF && (low & 0xFC00) == 0xDC00) {
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else {
                u = 0xFFFD; // a surrogate alone is no character, as a browser reads it
            }
        }
        putUtf8Full(out, u);
    }
    return out;
}

std::string Utf8ToUtf16LeBytes(std::string_view Utf8, std::string_view Prefix)
{
    const std::size_t n = Utf8.size();
    const u8* p = reinterpret_cast<const u8*>(Utf8.data());
    std::string out;
    out.reserve(Prefix.size() + 2 * n + 16);
    out.append(Prefix);
    auto unit = [&out](std::uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (std::size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            unit(p[i++]);
            continue;
        }
        const std::size_t len = utf8UnitLen(p + i, n - i);
        std::uint32_t u = utf8FullCodePoint(p + i, len);
        i += len;
        if (u == 0xFFFFFFFF)
            u = 0xFFFD;
        if (u >= 0x10000) {
            unit(0xD800 + ((u - 0x10000) >> 10));
            unit(0xDC00 + ((u - 0x10000) & 0x3FF));
        } else {
            unit(u);
        }
    }
    return out;
}

// --- percent-encoding ----------------------------------------------------------------------------

namespace {

constexpr char kHexLower[] = "0123456789abcdef";

inline bool isUnreserved(u8 c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

} // namespace

std::string UrlEncodeSjis(const std::string& S)
{
    ByteSink out(S.size() * 3 + 16);
    auto escape = [&](u8 c) { out.put3('%', kHexLower[c >> 4], kHexLower[c & 0x0F]); };
    std::size_t i = 0;
    while (i < S.size()) {
        const u8 c = sjisByte(S, i);
        if (sjisCharLen(S, i) == 2) {
            escape(c);
            escape(sjisByte(S, i + 1));
            i += 2;
            continue;
        }
        if (isUnreserved(c))
            out.put(static_cast<char>(c));
        else if (c == ' ')
            out.put('+');
        else
            escape(c);
        ++i;
    }
    return out.take();
}

namespace {

std::string percentDecode(const std::string& S, bool plusIsBlank)
{
    ByteSink out(S.size() + 16);
    const std::size_t n = S.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = S[i];
        if (c == '%' && i + 2 < n) {
            const int hi = hexValue(S[i + 1]);
            const int lo = hexValue(S[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.put(static_cast<char>(hi * 16 + lo));
                i += 3;
                continue;
            }
        }
        out.put(c == '+' && plusIsBlank ? ' ' : c);
        ++i;
    }
    return out.take();
}

} // namespace

std::string UrlDecode(const std::string& S)
{
    return percentDecode(S, true);
}

std::string PercentDecode(const std::string& S)
{
    return percentDecode(S, false);
}

// --- Base64 --------------------------------------------------------------------------------------

namespace {

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct B64Table {
    signed char v[256];
    constexpr B64Table() : v()
    {
        for (int i = 0; i < 256; ++i)
            v[i] = -1;
        for (int i = 0; i < 64; ++i)
            v[static_cast<u8>(kB64[i])] = static_cast<signed char>(i);
        // The URL-safe alphabet's two letters (tokens, data in URLs) mean the same digits.
        v[static_cast<u8>('-')] = 62;
        v[static_cast<u8>('_')] = 63;
    }
};
constexpr B64Table kB64Decode;

} // namespace

std::string Base64Encode(const std::string& S)
{
    const std::size_t n = S.size();
    std::string out;
    out.reserve((n + 2) / 3 * 4);
    const u8* p = reinterpret_cast<const u8*>(S.data());
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += kB64[v & 63];
    }
    if (n - i == 1) {
        const unsigned v = p[i] << 16;
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += "==";
    } else if (n - i == 2) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8);
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string Base64Decode(const std::string& S)
{
    std::string out;
    out.reserve(S.size() / 4 * 3 + 3);
    unsigned acc = 0;
    int have = 0;
    for (const char ch : S) {
        const int d = kB64Decode.v[static_cast<u8>(ch)];
        if (d < 0)
            continue;
        acc = (acc << 6) | static_cast<unsigned>(d);
        if (++have == 4) {
            out += static_cast<char>((acc >> 16) & 0xFF);
            out += static_cast<char>((acc >> 8) & 0xFF);
            out += static_cast<char>(acc & 0xFF);
            acc = 0;
            have = 0;
        }
    }
    // A final group of two or three characters carries one or two bytes; one alone carries none.
    if (have == 2) {
        out += static_cast<char>((acc >> 4) & 0xFF);
    } else if (have == 3) {
        out += static_cast<char>((acc >> 10) & 0xFF);
        out += static_cast<char>((acc >> 2) & 0xFF);
    }
    return out;
}
