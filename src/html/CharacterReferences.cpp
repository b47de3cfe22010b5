#include "html/CharacterReferences.h"
#include "encoding/NumericReference.h"
#include "encoding/SjisBytes.h"

#include "encoding/JCode.h"
#include "encoding/Utf8Bytes.h"

#include <algorithm>
#include <string_view>

namespace {
// A number in 0x80 .. 0x9F names the character windows-1252 has there, as a parser reads it
// ("&#150;" is an en dash); the five that windows-1252 leaves empty stay as they are.
char32_t windows1252(char32_t cp)
{
    static const char16_t table[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                       0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    return cp >= 0x80 && cp <= 0x9F ? table[cp - 0x80] : cp;
}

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

struct NamedReference {
    const char *name; // without its ";"
    const char *utf8;
    bool legacy; // read without its ";" too
};

// Every name HTML knows, sorted, made from the standard's list while the program is built.
constexpr NamedReference kNamedRefs[] =
#include "html/NamedReferences.inc"
    ;

// The longest name ("CounterClockwiseContourIntegral").
constexpr std::size_t kLongestName = [] {
    std::size_t n = 0;
    for (const NamedReference &r : kNamedRefs) n = std::max(n, std::char_traits<char>::length(r.name));
    return n;
}();

const NamedReference *namedReference(std::string_view name)
{
    const auto it = std::lower_bound(std::begin(kNamedRefs), std::end(kNamedRefs), name,
                                     [](const NamedReference &r, std::string_view n) { return r.name < n; });
    return it != std::end(kNamedRefs) && it->name == name ? &*it : nullptr;
}

bool isAsciiAlnum(char c) { return isAsciiLetter(c) || (c >= '0' && c <= '9'); }

bool isDigitOf(char c, bool hex)
{
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// The Shift_JIS text of a reference's characters, by the rule of codePointToSjis.
std::string utf8ToSjis(const std::string &u)
{
    if (u == "\xC2\xA0") return " ";
    if (u.size() == 1) return u;
    return Utf8ToSjisWith(u, TSjisMissing::Question);
}
} // namespace

std::string DecodeCharacterReferences(const std::string &S, bool InAttribute)
{
    std::string out;
    out.reserve(S.size());
    size_t i = 0;
    // '&', '#' and ';' never occur as the second byte of a Shift_JIS character, nor do ASCII
    // letters and digits end a reference inside one: a name is read as ASCII.
    while (i < S.size()) {
        if (S[i] != '&') {
            out += S[i++];
            continue;
        }
        std::string decoded;
        size_t end = i + 1; // past the reference when one is read
        if (i + 1 < S.size() && S[i + 1] == '#') {
            // Numeric: its digits, then a ";" when one follows; without it the reference ends
            // at the first character that is no digit ("&#65 " is "A ").
            const bool hex = i + 2 < S.size() && (S[i + 2] == 'x' || S[i + 2] == 'X');
            size_t k = i + (hex ? 3 : 2);
            const size_t digits = k;
            while (k < S.size() && isDigitOf(S[k], hex)) ++k;
            if (k > digits) {
                // Leading zeros add nothing, and a number of more digits than ReadNumericReference
                // takes is beyond Unicode: no character.
                size_t first = digits;
                while (first + 1 < k && S[first] == '0') ++first;
                char32_t cp = 0;
                const std::string body = std::string(hex ? "#x" : "#") + S.substr(first, k - first);
                switch (ReadNumericReference(std::string_view(body), cp)) {
                case NumericReference::Malformed:
                case NumericReference::NotACharacter: decoded = "?"; break;
                case NumericReference::Character: decoded = codePointToSjis(windows1252(cp)); break;
                }
                end = k < S.size() && S[k] == ';' ? k + 1 : k;
            }
        } else {
            // Named: the name with its ";", else the longest name a parser reads without one
            // ("&notit;" is "¬it;"). In an attribute such a name before "=" or a letter or digit
            // is text ("?a=1&copy=2").
            size_t k = i + 1;
            while (k < S.size() && k - i - 1 < kLongestName && isAsciiAlnum(S[k])) ++k;
            const NamedReference *r = nullptr;
            if (k < S.size() && S[k] == ';' && (r = namedReference(std::string_view(S).substr(i + 1, k - i - 1)))) {
                end = k + 1;
            } else {
                for (size_t n = k - i - 1; n > 0 && !r; --n) {
                    const NamedReference *c = namedReference(std::string_view(S).substr(i + 1, n));
                    if (!c || !c->legacy) continue;
                    const size_t after = i + 1 + n;
                    if (InAttribute && after < S.size() && (S[after] == '=' || isAsciiAlnum(S[after]))) break;
                    r = c;
                    end = after;
                }
            }
            if (r) decoded = utf8ToSjis(r->utf8);
        }
        if (decoded.empty()) {
            out += S[i++];
            continue;
        }
        out += decoded;
        i = end;
    }
    return out;
}
