// Percent-encoding and Base64.
#include "encoding/JCode.h"
#include "encoding/JCodeInternal.h"
#include "encoding/HexDigits.h"

using namespace jcode_detail;

// --- percent-encoding ----------------------------------------------------------------------------

std::string UrlEncodeSjis(const std::string& S)
{
    ByteSink out(S.size() * 3 + 16);
    auto escape = [&](u8 c) { out.put3('%', hexDigitLower(c >> 4), hexDigitLower(c)); };
    std::size_t i = 0;
    while (i < S.size()) {
        const u8 c = sjisByte(S, i);
        if (sjisCharLen(S, i) == 2) {
            escape(c);
            escape(sjisByte(S, i + 1));
            i += 2;
            continue;
        }
        if (isUrlUnreserved(c))
            out.put(static_cast<char>(c));
        else if (c == ' ')
            out.put('+');
        else
            escape(c);
        ++i;
    }
    return out.take();
}

namespace {

std::string percentDecode(const std::string& S, bool plusIsBlank)
{
    ByteSink out(S.size() + 16);
    const std::size_t n = S.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = S[i];
        if (c == '%' && i + 2 < n) {
            const int hi = hexValue(S[i + 1]);
            const int lo = hexValue(S[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.put(static_cast<char>(hi * 16 + lo));
                i += 3;
                continue;
            }
        }
        out.put(c == '+' && plusIsBlank ? ' ' : c);
        ++i;
    }
    return out.take();
}

} // namespace

std::string UrlDecode(const std::string& S)
{
    return percentDecode(S, true);
}

std::string PercentDecode(const std::string& S)
{
    return percentDecode(S, false);
}

// --- Base64 --------------------------------------------------------------------------------------

namespace {

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct B64Table {
    signed char v[256];
    constexpr B64Table() : v()
    {
        for (int i = 0; i < 256; ++i)
            v[i] = -1;
        for (int i = 0; i < 64; ++i)
            v[static_cast<u8>(kB64[i])] = static_cast<signed char>(i);
        // The URL-safe alphabet's two letters (tokens, data in URLs) mean the same digits.
        v[static_cast<u8>('-')] = 62;
        v[static_cast<u8>('_')] = 63;
    }
};
constexpr B64Table kB64Decode;

} // namespace

std::string Base64Encode(const std::string& S)
{
    const std::size_t n = S.size();
    std::string out;
    out.reserve((n + 2) / 3 * 4);
    const u8* p = reinterpret_cast<const u8*>(S.data());
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += kB64[v & 63];
    }
    if (n - i == 1) {
        const unsigned v = p[i] << 16;
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += "==";
    } else if (n - i == 2) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8);
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string Base64Decode(const std::string& S)
{
    std::string out;
    out.reserve(S.size() / 4 * 3 + 3);
    unsigned acc = 0;
    int have = 0;
    for (const char ch : S) {
        const int d = kB64Decode.v[static_cast<u8>(ch)];
        if (d < 0)
            continue;
        acc = (acc << 6) | static_cast<unsigned>(d);
        if (++have == 4) {
            out += static_cast<char>((acc >> 16) & 0xFF);
            out += static_cast<char>((acc >> 8) & 0xFF);
            out += static_cast<char>(acc & 0xFF);
            acc = 0;
            have = 0;
        }
    }
    // A final group of two or three characters carries one or two bytes; one alone carries none.
    if (have == 2) {
        out += static_cast<char>((acc >> 4) & 0xFF);
    } else if (have == 3) {
        out += static_cast<char>((acc >> 10) & 0xFF);
        out += static_cast<char>((acc >> 2) & 0xFF);
    }
    return out;
}
