#include "html/CharacterReferences.h"

#include "encoding/JCode.h"
#include "encoding/Utf8Bytes.h"

#include <utility>

namespace {
// The Shift_JIS text of one code point; NUL, surrogates and values beyond Unicode are no
// characters and become "?".
std::string codePointToSjis(unsigned long cp)
{
    if (cp == 0xA0) return " ";
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return "?";
    if (cp < 0x80) return std::string(1, static_cast<char>(cp));
    std::string u;
    AppendUtf8(u, char32_t(cp));
    // "&yen;" is no "\\", "&mdash;" no U+2015: what would read back as another character is "?".
    return Utf8ToSjisWith(u, TSjisMissing::Question);
}

// The names pages use in titles and URLs; others stay as they stand.
const std::pair<const char *, unsigned long> kNamedRefs[] = {
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},    {"copy", 0xA9},    {"reg", 0xAE},     {"trade", 0x2122}, {"hellip", 0x2026},
    {"mdash", 0x2014}, {"ndash", 0x2013}, {"laquo", 0xAB},   {"raquo", 0xBB},   {"middot", 0xB7},
    {"yen", 0xA5},     {"times", 0xD7},   {"divide", 0xF7},  {"lsquo", 0x2018}, {"rsquo", 0x2019},
    {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"deg", 0xB0},     {"plusmn", 0xB1},  {"sect", 0xA7},
};
} // namespace

std::string DecodeCharacterReferences(const std::string &S)
{
    std::string out;
    out.reserve(S.size());
    size_t i = 0;
    // '&' and ';' never occur as the second byte of a Shift_JIS character.
    while (i < S.size()) {
        if (S[i] != '&') {
            out += S[i++];
            continue;
        }
        const size_t semi = S.find(';', i + 1);
        if (semi == std::string::npos || semi - i > 12) {
            out += S[i++];
            continue;
        }
        const std::string body = S.substr(i + 1, semi - i - 1);
        std::string decoded;
        if (body.size() >= 2 && body[0] == '#') {
            const bool hex = body[1] == 'x' || body[1] == 'X';
            const std::string digits = body.substr(hex ? 2 : 1);
            const char *allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
            if (!digits.empty() && digits.size() <= 8 && digits.find_first_not_of(allowed) == std::string::npos)
                decoded = codePointToSjis(std::stoul(digits, nullptr, hex ? 16 : 10));
        } else {
            for (const auto &[name, cp] : kNamedRefs)
                if (body == name) decoded = codePointToSjis(cp);
        }
        if (decoded.empty()) {
            out += S[i++];
            continue;
        }
        out += decoded;
        i = semi + 1;
    }
    return out;
}
