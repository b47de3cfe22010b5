#pragma once

#include "encoding/SjisBytes.h"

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

// The digit of a value 0-15 as it is written: upper case, the form of percent-escapes and of
// most escapes the program writes; hexDigitLower where a format's own form is lower case.
constexpr char hexDigit(unsigned v) { return "0123456789ABCDEF"[v & 15]; }
constexpr char hexDigitLower(unsigned v) { return "0123456789abcdef"[v & 15]; }

// A byte a URL carries as it is, never escaped: an ASCII letter or digit, "-", ".", "_" or "~".
// Form values, search words and re-escaped paths keep these and escape every other byte; a
// path segment keeps a few more.
constexpr bool isUrlUnreserved(unsigned char c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
}

// A byte as its percent-escape: "%" and two upper-case digits, the one form every URL and CSS
// text the program writes uses. Which bytes need it is each caller's rule.
inline void appendPercentEscape(std::string &out, unsigned char c)
{
    out += '%';
    out += hexDigit(c >> 4);
    out += hexDigit(c);
}
