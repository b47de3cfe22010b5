// EUC-JP: to and from Shift_JIS, and to UTF-8.
#include "encoding/JCode.h"
#include "encoding/JCodeInternal.h"

#include <cstring>

using namespace jcode_detail;

namespace {

// EUC-JP, family A: a pair of bytes 0xA1-0xFE, SS2 with a kana byte, SS3 with two bytes
// (JIS X 0212, no Shift_JIS form: "?"); a lead without its partner becomes "・"; any other
// byte is copied.
// One step of eucToSjisA over p[0, n): the unit or run of units at i, at most two bytes out
// for each byte in.
[[gnu::always_inline]] inline void eucToSjisAStep(const EucTables* tables, const u8* p, std::size_t n, std::size_t& i,
                                                  std::size_t end, char*& o)
{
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

std::string eucToSjisA(const std::string& S)
{
    const EucTables* const tables = eucTables();
    const std::size_t n = S.size();
    const u8* p = reinterpret_cast<const u8*>(S.data());
    ByteSink out(n + std::min(n, kChunk) + 16); // room for the last chunk without growing
    convertInChunks(out, n, 2, [p, n, tables](std::size_t& i, std::size_t end, char*& o) {
        eucToSjisAStep(tables, p, n, i, end, o);
    });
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
    convertInChunks(out, n, 2, [p, n, tables](std::size_t& i, std::size_t end, char*& o) {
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
    });
    return out.take();
}

} // namespace

std::string EucToSjis(const std::string& S)
{
    return eucToSjisA(S);
}

std::size_t EucToSjisInto(std::string_view S, char* Out)
{
    const EucTables* const tables = eucTables();
    const std::size_t n = S.size();
    const u8* p = reinterpret_cast<const u8*>(S.data());
    char* o = Out;
    for (std::size_t i = 0; i < n;)
        eucToSjisAStep(tables, p, n, i, n, o);
    return static_cast<std::size_t>(o - Out);
}

std::string EucToSjisB(const std::string& S)
{
    return eucToSjisB(S);
}

namespace {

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

// --- EUC-JP encoders ------------------------------------------------------------------------------------

namespace {

std::string sjisToEucImpl(std::string_view t)
{
    const EucTables* const tables = eucTables();
    const std::size_t n = t.size();
    const u8* p = reinterpret_cast<const u8*>(t.data());
    ByteSink out(n + n / 4 + 2 * kChunk + 16); // room for the last chunk without growing
    // Two bytes a byte at most.
    convertInChunks(out, n, 2, [p, n, tables](std::size_t& i, std::size_t end, char*& o) {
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
    });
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


namespace {

// One step of EucToUtf8ByJisTable over p[0, n): at most three bytes out for each byte in.
[[gnu::always_inline]] inline void eucToUtf8ByJisTableStep(const Cp932Tables* t, const EucTables* tables, const u8* p,
                                                           std::size_t n, std::size_t& i, std::size_t end, char*& o)
{
    const u8 b = p[i];
    if (b < 0x80 && t->asciiSame) {
        i = copyAscii(p, i, end, o);
        return;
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

} // namespace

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
    // Three bytes a byte at most.
    convertInChunks(out, n, 3, [p, n, t, tables](std::size_t& i, std::size_t end, char*& o) {
        eucToUtf8ByJisTableStep(t, tables, p, n, i, end, o);
    });
    return out.take();
}

std::size_t EucToUtf8ByJisTableInto(std::string_view S, char* Out)
{
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    const EucTables* const tables = eucTables();
    const std::size_t n = S.size();
    const u8* p = reinterpret_cast<const u8*>(S.data());
    char* o = Out;
    for (std::size_t i = 0; i < n;)
        eucToUtf8ByJisTableStep(t, tables, p, n, i, n, o);
    return static_cast<std::size_t>(o - Out);
}
