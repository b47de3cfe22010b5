#pragma once

#include <string>

// The one reading of a hexadecimal digit, shared by percent-escapes, character references,
// RTF's \'hh escapes and the conversion page's hex forms. Takes the byte as unsigned so that
// a Shift_JIS or UTF-8 byte above 0x7F is simply not a digit.
constexpr int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr bool isHexDigit(unsigned char c) { return hexValue(c) >= 0; }

// A byte as its percent-escape: "%" and two upper-case digits, the one form every URL and CSS
// text the program writes uses. Which bytes need it is each caller's rule.
inline void appendPercentEscape(std::string &out, unsigned char c)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[c >> 4];
    out += digits[c & 15];
}
