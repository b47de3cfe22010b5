#include "nettools/WebCode.h"

#include "encoding/DamagedBytes.h"
#include "encoding/HexDigits.h"
#include "encoding/JCode.h"
#include "encoding/SjisBytes.h"
#include "base/StrUtils.h"

namespace {

std::string unicodeRoundTrip(const std::string &S)
{
    return WideToAnsi(AnsiToWide(S));
}

// Padding ends a group: Base64 texts pasted one after another (each padded, as mail parts and
// data URLs are) decode one by one, where reading across the "=" would shift every later byte.
std::string base64Blocks(const std::string &S)
{
    std::string out;
    size_t from = 0;
    while (from < S.size()) {
        size_t pad = S.find('=', from);
        if (pad == std::string::npos) pad = S.size();
        out += Base64Decode(S.substr(from, pad - from));
        from = S.find_first_not_of('=', pad);
        if (from == std::string::npos) break;
    }
    return out;
}

} // namespace

std::string LoneLfToCrLf(const std::string &S)
{
    std::string out;
    out.reserve(S.size() + S.size() / 32);
    for (size_t i = 0; i < S.size(); ++i) {
        if (S[i] == '\n' && (i == 0 || S[i - 1] != '\r')) out += '\r';
        out += S[i];
    }
    return out;
}

std::string WebDecode(const std::string &S, int Item)
{
    switch (Item) {
    case wcEuc: return LoneLfToCrLf(EucToSjisMarked(S));
    case wcUnicode: return unicodeRoundTrip(S);
    case wcUtf8: return Utf8ToAnsi(S);
    case wcWebHex: return UrlDecode(S);
    case wcBase64: return base64Blocks(S);
    case wcJis: return JisToSjisByDesignations(S);
    // The encode wrote each line end as "%0A": read back, it is the CR LF it was.
    case wcHexEuc: return LoneLfToCrLf(EucToSjisMarked(UrlDecode(S)));
    case wcHexUtf8: return Utf8ToAnsi(UrlDecode(S));
    default: return {};
    }
}

std::string WebEncode(const std::string &S, int Item, int LetterCase)
{
    switch (Item) {
    // Half-width kana stay half-width (SS2 and the kana byte), so decoding gives the text back.
    case wcEuc: return LoneLfToCrLf(SjisToEuc(S, kmKeep));
    case wcUnicode: return unicodeRoundTrip(S);
    // The UTF-8 bytes themselves: through the code page they would no longer be UTF-8.
    case wcUtf8: return SjisToUtf8(S);
    case wcWebHex: return UrlEncodeSjis(S);
    case wcBase64: return Base64Encode(S);
    case wcJis: return SjisToJisB(S);
    case wcHexEuc: {
        // The encoder escapes "(" already; "*", "&" and blanks are kept readable.
        std::string r = UrlEncodeSjis(SjisToEucB(ReplaceAll(S, "\r\n", "\n")));
        r = ReplaceAllIgnoreCase(r, "%2a", "*");
        r = ReplaceAllIgnoreCase(r, "%20", "+");
        return ReplaceAllIgnoreCase(r, "%26", "&");
    }
    case wcHexUtf8: {
        std::string r = UrlEncodeSjis(AnsiToUtf8(S));
        // A NUL byte stays "%00": dropped, the decode would not give the text back.
        if (LetterCase == wlLower) r = LowerCase(r);
        else if (LetterCase == wlUpper) r = UpperCase(r);
        return r;
    }
    default: return {};
    }
}

bool WebEncodeHasRightCopy(int Item)
{
    return Item != wcUnicode;
}

std::string WebRightCopy(const std::string &Result, int Item)
{
    if (Item != wcWebHex && Item != wcHexEuc && Item != wcHexUtf8) return Result;
    std::string out = Result;
    for (size_t i = 0; i + 2 < out.size(); ++i) {
        if (out[i] != '%' || !isHexDigit(out[i + 1]) || !isHexDigit(out[i + 2])) continue;
        out[i + 1] = asciiUpper(out[i + 1]);
        out[i + 2] = asciiUpper(out[i + 2]);
        i += 2;
    }
    return out;
}
