#include "encoding/JCode.h"
#include "encoding/JCodeInternal.h"
#include "encoding/HexDigits.h"

#include <iconv.h>

const char* const kUtf8ConvertFailedMsg =
    "UTF8\x82\xCC\x95\xB6\x8E\x9A\x97\xF1\x95\xCF\x8A\xB7\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD.";

namespace jcode_detail {

namespace {
thread_local std::string tSpareBuffer;
} // namespace

std::string spareBufferFor(std::size_t Capacity)
{
    // A buffer handed back by the last piece of a text converted piece by piece serves the
    // next piece: the estimate is an upper bound, so a spare a little short of it serves too,
    // and so does one up to eight times the room (a text's short last piece).
    if (tSpareBuffer.capacity() >= Capacity / 4 * 3 && tSpareBuffer.capacity() / 8 <= Capacity) {
        std::string buf = std::move(tSpareBuffer);
        buf.clear();
        tSpareBuffer = std::string();
        return buf;
    }
    return {};
}

JisHeld::JisHeld()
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

const JisHeld& jisHeld()
{
    static const JisHeld h;
    return h;
}

// One converter a thread: a text of such characters opened it once for each.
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

std::size_t jsEscape(char* D, std::uint32_t U, std::size_t Slashes)
{
    std::size_t n = 0;
    auto unit = [&](std::uint32_t c, bool first) {
        if (!first || Slashes % 2 == 0)
            D[n++] = '\\';
        D[n++] = 'u';
        for (int k = 12; k >= 0; k -= 4)
            D[n++] = hexDigit(c >> k);
    };
    if (U >= 0x10000) {
        unit(0xD800 + ((U - 0x10000) >> 10), true);
        unit(0xDC00 + ((U - 0x10000) & 0x3FF), false);
    } else {
        unit(U, true);
    }
    return n;
}

} // namespace jcode_detail

using namespace jcode_detail;

void RecycleConversionBuffer(std::string&& Buf)
{
    tSpareBuffer = std::move(Buf);
}

namespace {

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

