// UTF-16: to and from Shift_JIS, and to and from UTF-8; and what a text's bytes say of it as
// UTF-16 without a byte-order mark (whether it is UTF-16, its byte order).
#include "encoding/JCode.h"
#include "encoding/JCodeInternal.h"
#include "encoding/CharsetInternal.h"
#include "encoding/HexDigits.h"
#include "encoding/TextConverter.h"
#include "encoding/Utf8Bytes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace jcode_detail;

std::string Utf16ToSjisWith(std::u16string_view W, TSjisMissing How, bool CrLfLines)
{
    if (W.empty())
        return {};
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    const std::size_t n = W.size();
    const char16_t* p = W.data();
    // Two bytes a unit hold every Shift_JIS character and line end; a reference or an escape
    // asks for its own room.
    ByteSink out(2 * n + 16);
    auto isLineEnd = [CrLfLines](char16_t u) { return CrLfLines && (u == u'\r' || u == u'\n'); };
    convertInChunks(out, n, 2, [&out, p, n, t, How, isLineEnd](std::size_t& i, std::size_t end, char*& o) {
        const char16_t u = p[i];
        if (isLineEnd(u)) {
            o[0] = '\r';
            o[1] = '\n';
            o += 2;
            // A CR and the LF after it are one line end (the LF may lie past this piece).
            i += u == u'\r' && i + 1 < n && p[i + 1] == u'\n' ? 2 : 1;
            return;
        }
        if (u < 0x80 && t->asciiSame) {
            *o++ = static_cast<char>(u);
            ++i;
            return;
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
                return;
            }
        }
        i += len;
        const std::uint16_t sj = faithfulSjis(*t, cp);
        if (sj != Cp932Tables::kNone) {
            putSjis(o, sj);
            return;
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
                d[k++] = hexDigit(v);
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
    });
    return out.take();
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
    convertInChunks(out, n, 2, [p, n, t](std::size_t& i, std::size_t end, char*& o) { o = utf16LeToSjis(*t, p, i, end, n, o); });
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

inline std::uint32_t unitAt(const u8* p, std::size_t k, bool bigEndian)
{
    return bigEndian ? (p[2 * k] << 8 | p[2 * k + 1]) : (p[2 * k] | p[2 * k + 1] << 8);
}

} // namespace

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

// --- what the bytes of a UTF-16 text say of it ----------------------------------------------------

namespace {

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

} // namespace

TCharset charset_detail::unmarkedUtf16(std::string_view s)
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

namespace {

// Where a UTF-16 text's units begin and their order: by its byte-order mark, else by what its
// zero bytes say (Utf16ByteOrder).
std::size_t utf16Start(std::string_view Bytes, bool& BigEndian)
{
    if (const TCharset mark = charset_detail::utf16Mark(Bytes); mark != TCharset::Unknown) {
        BigEndian = mark == TCharset::Utf16Be;
        return 2;
    }
    BigEndian = favoursBigEndian(utf16Evidence(Bytes));
    return 0;
}

} // namespace

TCharset Utf16ByteOrder(std::string_view Bytes)
{
    if (const TCharset mark = charset_detail::utf16Mark(Bytes); mark != TCharset::Unknown)
        return mark;
    return favoursBigEndian(utf16Evidence(Bytes)) ? TCharset::Utf16Be : TCharset::Utf16Le;
}

bool IsUtf16Text(std::string_view Bytes)
{
    return charset_detail::utf16Mark(Bytes) != TCharset::Unknown ||
           charset_detail::unmarkedUtf16(Bytes) != TCharset::Unknown;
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
