// Internals shared by the files behind TextConverter.h: the detection (CharsetDetection.cpp), a
// text's charset declarations (CharsetDecls.cpp), UTF-16 (JCodeUtf16.cpp) and the conversion
// entries (TextConverter.cpp); not for use outside them.
#pragma once

#include "encoding/SjisBytes.h"
#include "encoding/TextConverter.h"

#include <cstddef>
#include <string_view>

namespace charset_detail {

using u8 = unsigned char;
inline constexpr auto npos = std::string_view::npos;

// The text is not Shift_JIS yet, so words are matched byte by byte, ASCII case ignored,
// without a lower-case copy of a text that may be many megabytes long.
inline bool equalsNoCase(const char* p, std::string_view lowerWord)
{
    for (std::size_t k = 0; k < lowerWord.size(); ++k)
        if (asciiLower(p[k]) != lowerWord[k])
            return false;
    return true;
}

// A UTF-8 byte-order mark at the start of the text.
inline bool startsWithUtf8Mark(std::string_view s)
{
    return s.compare(0, 3, "\xEF\xBB\xBF") == 0;
}

// The byte order a UTF-16 byte-order mark at the start of the text gives; Unknown for none.
inline TCharset utf16Mark(std::string_view s)
{
    if (s.size() >= 2) {
        const auto b0 = static_cast<u8>(s[0]), b1 = static_cast<u8>(s[1]);
        if (b0 == 0xFF && b1 == 0xFE)
            return TCharset::Utf16Le;
        if (b0 == 0xFE && b1 == 0xFF)
            return TCharset::Utf16Be;
    }
    return TCharset::Unknown;
}

// The charset words that steer the conversion.
enum Word : unsigned {
    wXSjis,
    wShiftHyphen,
    wShiftJis,
    wEucJp,
    wUtf8,
    wIso2022,
    wIso2022Jp,
    wDeclSjis,
    wDeclEuc,
    wDeclJis,
    wDeclUtf8,
    wCount
};
// Which charset words stand anywhere in the text, one bit (1 << Word) each.
unsigned scanWords(std::string_view s);

// UTF-8 read strictly: no overlong forms, no surrogates, four-byte sequences only when asked.
// A sequence cut off by the end of the text is forgiven when asked; the walk stops once Limit
// multi-byte sequences are counted. False at the first byte that is not UTF-8.
bool scanUtf8(std::string_view s, bool allowFourByte, bool forgiveCutEnd, std::size_t limit, std::size_t& multiByte);

// Strict: one- to three-byte sequences only unless four are allowed, the whole text.
inline bool isStrictUtf8(std::string_view s, bool allowFourByte = false)
{
    std::size_t multiByte = 0;
    return scanUtf8(s, allowFourByte, false, static_cast<std::size_t>(-1), multiByte);
}

// What the bytes say when the text declares nothing: Unknown when they cannot tell (nothing
// outside ASCII, or EUC-JP and Shift_JIS equally good).
TCharset charsetOfBytes(std::string_view s);

// UTF-16 without a byte-order mark, and its order; Unknown for a text of a byte encoding.
TCharset unmarkedUtf16(std::string_view s);

} // namespace charset_detail
