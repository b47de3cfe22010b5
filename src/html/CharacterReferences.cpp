#include "html/CharacterReferences.h"
#include "encoding/NumericReference.h"

#include "encoding/JCode.h"
#include "encoding/Utf8Bytes.h"

#include <algorithm>
#include <string_view>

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

struct NamedReference {
    const char *name; // without its ";"
    const char *utf8;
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

const char *namedReference(std::string_view name)
{
    const auto it = std::lower_bound(std::begin(kNamedRefs), std::end(kNamedRefs), name,
                                     [](const NamedReference &r, std::string_view n) { return r.name < n; });
    return it != std::end(kNamedRefs) && it->name == name ? it->utf8 : nullptr;
}

// The Shift_JIS text of a reference's characters, by the rule of codePointToSjis.
std::string utf8ToSjis(const std::string &u)
{
    if (u == "\xC2\xA0") return " ";
    if (u.size() == 1) return u;
    return Utf8ToSjisWith(u, TSjisMissing::Question);
}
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
        if (semi == std::string::npos || semi - i > kLongestName + 1) {
            out += S[i++];
            continue;
        }
        const std::string body = S.substr(i + 1, semi - i - 1);
        std::string decoded;
        if (!body.empty() && body[0] == '#') {
            char32_t cp = 0;
            switch (ReadNumericReference(std::string_view(body), cp)) {
            case NumericReference::Malformed: break;
            case NumericReference::NotACharacter: decoded = "?"; break;
            case NumericReference::Character: decoded = codePointToSjis(cp); break;
            }
        } else {
            if (const char *u = namedReference(body)) decoded = utf8ToSjis(u);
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
