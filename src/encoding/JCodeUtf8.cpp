// UTF-8: to and from Shift_JIS.
#include "encoding/JCode.h"
#include "encoding/JCodeInternal.h"
#include "encoding/HexDigits.h"
#include "encoding/SjisLiteral.h"

using namespace jcode_detail;

std::string sj(const char* utf8)
{
    return Utf8ToAnsi(utf8);
}

namespace {

// One step of Utf8ToAnsi over p[0, n): the unit or run of units at i, at most a byte out for
// each byte in.
[[gnu::always_inline]] inline void utf8ToSjisStep(const Cp932Tables* t, const u8* p, std::size_t n, std::size_t& i,
                                                  std::size_t end, char*& o)
{
    const u8 b = p[i];
    if (b < 0x80 && t->asciiSame) {
        i = copyAscii(p, i, end, o);
        return;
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
            return;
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

} // namespace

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
    convertInChunks(out, n, 1, [p, n, t](std::size_t& i, std::size_t end, char*& o) { utf8ToSjisStep(t, p, n, i, end, o); });
    return out.take();
}

std::size_t Utf8ToAnsiInto(std::string_view S, char* Out)
{
    if (S.empty())
        return 0;
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    const std::size_t n = S.size();
    const u8* p = reinterpret_cast<const u8*>(S.data());
    char* o = Out;
    for (std::size_t i = 0; i < n;)
        utf8ToSjisStep(t, p, n, i, n, o);
    return static_cast<std::size_t>(o - Out);
}

unsigned SjisCodeOf(char32_t Cp)
{
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    return Cp < 0x10000 ? t->rev[Cp] : Cp932Tables::kNone;
}

std::string Utf8ToSjisWith(std::string_view Utf8, TSjisMissing How)
{
    if (Utf8.empty())
        return {};
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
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
                d[k++] = hexDigit(u);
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
