// ISO-2022-JP: to and from Shift_JIS, and to UTF-8 by its own table.
#include "encoding/JCode.h"
#include "encoding/JCodeInternal.h"

using namespace jcode_detail;

namespace {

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
    convertInChunks(out, n, 2, [p, n, &twoByte](std::size_t& i, std::size_t, char*& o) {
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
                return;
            } else if (i + 2 < n) {
                const u8 a = p[i + 1], c = p[i + 2];
                if (a == '$' && (c == 'B' || c == '@')) {
                    twoByte = true;
                    i += 3;
                    return;
                }
                if (a == '(' && (c == 'B' || c == 'J')) {
                    twoByte = false;
                    i += 3;
                    return;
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
    });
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

namespace {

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

// What the last escape of an ISO-2022-JP text chose: ASCII, JIS X 0201 Roman or JIS X 0208.
enum class JisMode { Ascii, Roman, TwoByte };

// An escape the readers know (ESC $ B or @, ESC ( B or J) at i: the mode it chooses taken and i
// moved past it; false, nothing taken, for any other byte.
inline bool takeJisEscape(const u8* p, std::size_t& i, std::size_t n, JisMode& mode)
{
    if (p[i] != 0x1B || i + 2 >= n) return false;
    const u8 a = p[i + 1], c = p[i + 2];
    if (a == '$' && (c == 'B' || c == '@'))
        mode = JisMode::TwoByte;
    else if (a == '(' && (c == 'B' || c == 'J'))
        mode = c == 'B' ? JisMode::Ascii : JisMode::Roman;
    else
        return false;
    i += 3;
    return true;
}

} // namespace

bool JisReadsAsCp932(std::string_view S)
{
    const std::size_t n = jisTextEnd(S);
    const u8* p = reinterpret_cast<const u8*>(S.data());
    JisMode mode = JisMode::Ascii;
    for (std::size_t i = 0; i < n;) {
        if (mode == JisMode::Ascii) {
            // Nothing to look at until the next escape.
            const void* esc = std::memchr(p + i, 0x1B, n - i);
            if (!esc)
                return true;
            i = static_cast<std::size_t>(static_cast<const u8*>(esc) - p);
        }
        const u8 b = p[i];
        if (takeJisEscape(p, i, n, mode))
            continue;
        if (mode == JisMode::TwoByte && isJisByte(b) && i + 1 < n && isJisByte(p[i + 1])) {
            if (jisTableForm(b, p[i + 1]))
                return false;
            i += 2;
            continue;
        }
        if (mode == JisMode::Roman && (b == 0x5C || b == 0x7E))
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


std::string JisToUtf8ByJisTable(const std::string& S)
{
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    const std::size_t n = jisTextEnd(S);
    const u8* p = reinterpret_cast<const u8*>(S.data());
    ByteSink out(n + n / 2 + 16);
    JisMode mode = JisMode::Ascii;
    // Three bytes a byte at most.
    convertInChunks(out, n, 3, [p, n, t, &mode](std::size_t& i, std::size_t, char*& o) {
        const u8 b = p[i];
        if (takeJisEscape(p, i, n, mode))
            return;
        if (mode == JisMode::TwoByte) {
            if (isJisByte(b) && i + 1 < n && isJisByte(p[i + 1])) {
                // By the row/cell arithmetic alone, as JisToSjis reads it.
                putJisCodeUtf8(*t, nullptr, o, b, p[i + 1]);
                i += 2;
            } else {
                putUtf8(o, b < 0x21 ? b : 0x30FB);
                ++i;
            }
        } else if (mode == JisMode::Roman && (b == 0x5C || b == 0x7E)) {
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
    });
    return out.take();
}
