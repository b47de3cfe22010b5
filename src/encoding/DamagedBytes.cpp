#include "encoding/DamagedBytes.h"

#include "encoding/JCode.h"

#include <cstdint>
#include <cstring>

namespace {

bool eucByte(std::string_view S, size_t k)
{
    return k < S.size() && static_cast<unsigned char>(S[k]) >= 0xA1 && static_cast<unsigned char>(S[k]) <= 0xFE;
}

// Whether the byte at I begins no EUC-JP unit. Only 0x80-0xA0 and 0xFF can: no unit has them
// after its first byte, so each is judged by the bytes after it alone. (A lone byte 0xA1-0xFE
// the converter marks itself, without taking what follows.)
bool strayAt(std::string_view S, size_t i)
{
    const auto b = static_cast<unsigned char>(S[i]);
    if (b < 0x80 || (b >= 0xA1 && b <= 0xFE)) return false;
    if (b == 0x8E)
        return !(i + 1 < S.size() && static_cast<unsigned char>(S[i + 1]) >= 0xA1 &&
                 static_cast<unsigned char>(S[i + 1]) <= 0xDF);
    if (b == 0x8F) return !(eucByte(S, i + 1) && eucByte(S, i + 2));
    return true;
}

// The first stray byte from I on, or the size. It runs before every read of a large file: eight
// bytes at a time, looking closer only at a word holding a byte 0x80-0xA0 or 0xFF.
size_t firstStray(std::string_view S, size_t i)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    for (; i + 8 <= S.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, S.data() + i, 8);
        const std::uint64_t low = w ^ highs;  // 0x80-0xA0 now 0x00-0x20, with its high bit clear
        const bool candidate = ((low - 0x21 * ones) & ~low & highs & w) != 0 || ((~w - ones) & w & highs) != 0;
        if (!candidate) continue;
        for (size_t k = i; k < i + 8; ++k)
            if (strayAt(S, k)) return k;
    }
    for (; i < S.size(); ++i)
        if (strayAt(S, i)) return i;
    return S.size();
}

} // namespace

// Copied as they stand, the stray bytes would be Shift_JIS lead bytes and take the next
// character with them; each becomes EUC-JP's "・" first. A clean text is not copied.
std::string MarkStrayEucBytes(const std::string &S)
{
    size_t i = firstStray(S, 0);
    if (i >= S.size()) return S;
    std::string marked;
    marked.reserve(S.size() + 16);
    size_t from = 0;
    while (i < S.size()) {
        marked.append(S, from, i - from);
        marked += "\xA1\xA6";
        // One mark for a three-byte unit cut after its second byte, as for any other.
        from = i + (static_cast<unsigned char>(S[i]) == 0x8F && eucByte(S, i + 1) ? 2 : 1);
        i = firstStray(S, from);
    }
    marked.append(S, from, std::string::npos);
    return marked;
}

bool HasStrayEucBytes(std::string_view S)
{
    return firstStray(S, 0) < S.size();
}

std::string EucToSjisMarked(const std::string &S)
{
    return firstStray(S, 0) >= S.size() ? EucToSjis(S) : EucToSjis(MarkStrayEucBytes(S));
}

size_t EucToSjisMarkedInto(std::string_view S, char *Out)
{
    if (firstStray(S, 0) >= S.size()) return EucToSjisInto(S, Out);
    // Each stray byte is marked by two bytes, which give two: no more than a lone lead byte does.
    return EucToSjisInto(MarkStrayEucBytes(std::string(S)), Out);
}

// Skipping three bytes at every ESC lost a terminal's colour sequence and the text after a
// stray ESC, and a cut "ESC $" turned the rest of the text into kanji.
std::string JisToSjisByDesignations(const std::string &S)
{
    size_t end = S.size();
    for (size_t k = 1; k <= 2 && k <= S.size(); ++k) {
        const size_t at = S.size() - k;
        if (S[at] != '\x1b') continue;
        if (k == 1 || S[at + 1] == '$' || S[at + 1] == '(') end = at;
        break;
    }
    return end == S.size() ? JisToSjis(S) : JisToSjis(S.substr(0, end));
}
