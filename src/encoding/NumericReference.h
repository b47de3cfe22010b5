// The number of a numeric character reference ("&#65;", "&#x41;"), one rule for every reader
// of pages, whatever it then makes of a number that names no character.
#pragma once

#include "encoding/HexDigits.h"

#include <string_view>

enum class NumericReference {
    Malformed,      // not "#" and 1 to 8 decimal digits, nor "#x" or "#X" and 1 to 8 hex digits
    NotACharacter,  // well formed, but 0, a surrogate or beyond U+10FFFF
    Character,
};

// Body is the text between "&" and ";". Cp is set only for a Character. Eight digits at the
// most keep the number inside 32 bits; char16_t serves the window's text as it stands.
template <typename Ch>
NumericReference ReadNumericReference(std::basic_string_view<Ch> Body, char32_t &Cp)
{
    if (Body.size() < 2 || Body[0] != Ch('#')) return NumericReference::Malformed;
    const bool hex = Body[1] == Ch('x') || Body[1] == Ch('X');
    const std::basic_string_view<Ch> digits = Body.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return NumericReference::Malformed;
    char32_t v = 0;
    for (const Ch c : digits) {
        const int d = static_cast<char32_t>(c) < 0x80 ? hexValue(static_cast<unsigned char>(c)) : -1;
        if (d < 0 || (!hex && d > 9)) return NumericReference::Malformed;
        v = v * (hex ? 16 : 10) + static_cast<char32_t>(d);
    }
    if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return NumericReference::NotACharacter;
    Cp = v;
    return NumericReference::Character;
}
