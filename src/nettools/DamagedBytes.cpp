#include "nettools/DamagedBytes.h"

#include "text/JCode.h"

namespace {

bool eucByte(const std::string &S, size_t k)
{
    return k < S.size() && static_cast<unsigned char>(S[k]) >= 0xA1 && static_cast<unsigned char>(S[k]) <= 0xFE;
}

// The length of the EUC-JP unit at I, or 0 when the byte there begins none.
size_t eucUnit(const std::string &S, size_t i)
{
    const auto b = static_cast<unsigned char>(S[i]);
    if (b < 0x80) return 1;
    // A lone byte 0xA1-0xFE is marked by the converter itself, without taking what follows.
    if (b >= 0xA1 && b <= 0xFE) return eucByte(S, i + 1) ? 2 : 1;
    if (b == 0x8E && i + 1 < S.size() && static_cast<unsigned char>(S[i + 1]) >= 0xA1 &&
        static_cast<unsigned char>(S[i + 1]) <= 0xDF)
        return 2;
    if (b == 0x8F && eucByte(S, i + 1) && eucByte(S, i + 2)) return 3;
    return 0;
}

} // namespace

// Copied as they stand, the stray bytes would be Shift_JIS lead bytes and take the next
// character with them; each becomes EUC-JP's "・" first. A clean text is not copied.
std::string EucToSjisMarked(const std::string &S)
{
    size_t i = 0;
    for (size_t n; i < S.size() && (n = eucUnit(S, i)) != 0;) i += n;
    if (i >= S.size()) return EucToSjis(S);
    std::string marked(S, 0, i);
    marked.reserve(S.size() + 16);
    while (i < S.size()) {
        if (const size_t n = eucUnit(S, i)) {
            marked.append(S, i, n);
            i += n;
            continue;
        }
        marked += "\xA1\xA6";
        // One mark for a three-byte unit cut after its second byte, as for any other.
        i += static_cast<unsigned char>(S[i]) == 0x8F && eucByte(S, i + 1) ? 2 : 1;
    }
    return EucToSjis(marked);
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
