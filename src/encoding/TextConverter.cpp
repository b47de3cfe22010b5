// The conversion entries: a fetched or loaded text made Shift_JIS (or UTF-8) by the encoding
// its declarations or its bytes give, its line ends made CR LF.
#include "encoding/TextConverter.h"
#include "encoding/CharsetInternal.h"
#include "encoding/DamagedBytes.h"
#include "encoding/JCode.h"

#include <cstring>
#include <string_view>

using namespace charset_detail;

namespace {

// Every line end becomes one CR LF. Some files carry CR CR LF throughout (CR LF written
// through a second text-mode conversion); when the first line end looks like that, each
// CR CR LF counts as one line end. Nothing else is dropped.
std::string normalizeLineEnds(std::string_view s)
{
    const std::size_t n = s.size();
    auto next = [&](char c, std::size_t from) {
        const void* hit = from < n ? std::memchr(s.data() + from, c, n - from) : nullptr;
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - s.data()) : npos;
    };
    std::size_t cr = next('\r', 0), lf = next('\n', 0);
    const std::size_t first = cr < lf ? cr : lf;
    const bool crCrLf = first != npos && s.compare(first, 3, "\r\r\n") == 0;
    std::string out;
    out.reserve(n + n / 32 + 16);
    std::size_t i = 0;
    for (;;) {
        if (cr < i)
            cr = next('\r', i);
        if (lf < i)
            lf = next('\n', i);
        std::size_t j = cr < lf ? cr : lf;
        if (j == npos) {
            out.append(s.data() + i, n - i);
            break;
        }
        out.append(s.data() + i, j - i);
        if (s[j] == '\r') {
            if (crCrLf && s.compare(j, 3, "\r\r\n") == 0)
                j += 3;
            else if (j + 1 < n && s[j + 1] == '\n')
                j += 2;
            else
                j += 1;
        } else {
            j += 1;
        }
        out += "\r\n";
        i = j;
    }
    return out;
}

// The converted text is Shift_JIS now and says so.
std::string rewriteDeclsToSjis(std::string t)
{
    return RenameCharsetDecls(std::move(t), "Shift_JIS");
}

// For text the strict decoder accepts, Utf8ToAnsi gives exactly its Shift_JIS form; for the
// rest (a four-byte character, one bad byte) it is the lenient fallback, which turns only
// what it cannot read into "?".
std::string decodeUtf8Lenient(const std::string& t)
{
    return rewriteDeclsToSjis(Utf8ToAnsi(t));
}

} // namespace

bool IsWholeUtf8(std::string_view S) { return isStrictUtf8(S, true); }

std::string ConvertTextToUtf8(const std::string& Text)
{
    switch (DetectCharset(Text)) {
    case TCharset::Utf8:
        return startsWithUtf8Mark(Text) ? Text.substr(3) : Text;
    case TCharset::Utf16Le:
    case TCharset::Utf16Be:
        return Utf16BytesToUtf8(Text);
    case TCharset::Euc:
        return EucToUtf8(MarkStrayEucBytes(Text));
    case TCharset::Jis:
        return SjisToUtf8(JisToSjisByDesignations(Text));
    default:
        return SjisToUtf8(Text);
    }
}

std::u16string Utf8ToWide(const std::string& S)
{
    if (S.empty() || !isStrictUtf8(S))
        return {};
    std::u16string w;
    w.reserve(S.size());
    const u8* p = reinterpret_cast<const u8*>(S.data());
    std::size_t i = 0;
    while (i < S.size()) {
        const u8 b = p[i];
        if (b < 0x80) {
            w += static_cast<char16_t>(b);
            i += 1;
        } else if (b < 0xE0) {
            w += static_cast<char16_t>(((b & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
        } else {
            w += static_cast<char16_t>(((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
            i += 3;
        }
    }
    return w;
}

std::string ConvertTextToSjis(const std::string& Text, int Mode)
{
    if (Mode < ccmAuto || Mode > ccmUtf8N)
        Mode = ccmAuto;

    // UTF-16 first: its bytes 0x0A and 0x0D can be halves of any character, so line ends are
    // looked at only once it is Shift_JIS.
    if (utf16Mark(Text) != TCharset::Unknown || (Mode == ccmAuto && unmarkedUtf16(Text) != TCharset::Unknown))
        return rewriteDeclsToSjis(normalizeLineEnds(Utf16BytesToSjis(Text)));

    std::string T = normalizeLineEnds(Text);
    if (T.empty())
        return T;

    // A byte-order mark settles the encoding whatever the text or the caller says.
    if (startsWithUtf8Mark(T))
        return decodeUtf8Lenient(T.substr(3));

    if (Mode == ccmAuto) {
        // What the text declares decides before its bytes, and its bytes before any word in
        // it: a UTF-8 page that talks about Shift_JIS is still UTF-8.
        switch (DetectCharset(T)) {
        case TCharset::Euc:
            return rewriteDeclsToSjis(EucToSjisMarked(T));
        case TCharset::Jis:
            return rewriteDeclsToSjis(JisToSjisByDesignations(T));
        case TCharset::Utf8:
            return decodeUtf8Lenient(T);
        default:
            return rewriteDeclsToSjis(std::move(T));
        }
    }

    const unsigned words = scanWords(T);
    auto has = [&](Word w) { return (words & (1u << w)) != 0; };
    const TCharset declared = DeclaredCharset(T);

    if (declared == TCharset::Utf8 && Mode != ccmUtf8)
        return decodeUtf8Lenient(T);

    // "x-sjis" and "shift-jis" are Shift_JIS too (only declarations are renamed, above).
    const bool namesSjis = has(wShiftJis) || has(wXSjis) || has(wShiftHyphen);
    const bool namesEuc = has(wEucJp);
    const bool namesUtf8 = has(wUtf8);
    const bool bomHint = static_cast<u8>(T[0]) == 0xEF;
    const bool declaresUtf8 = has(wDeclUtf8);

    if (!declaresUtf8) {
        switch (Mode) {
        case ccmEucJp:
            return rewriteDeclsToSjis(EucToSjisMarked(T));
        case ccmUtf8: {
            if (T.compare(0, 2, "?<") == 0)
                T.erase(0, 1);
            std::string A = Utf8ToAnsi(T);
            if (A.compare(0, 2, "?<") == 0)
                A.erase(0, 1);
            return rewriteDeclsToSjis(A);
        }
        case ccmSjis:
            return T;
        case ccmJis:
            return rewriteDeclsToSjis(JisToSjisByDesignations(T));
        case ccmUtf8N:
            return rewriteDeclsToSjis(Utf8ToAnsi(T));
        default:
            break;
        }
    }

    // A forced mode on a text that says "charset=utf-8" outside a declaration: the charset
    // words anywhere in it decide.
    if (!namesSjis && !namesEuc && (namesUtf8 || bomHint || Mode == ccmUtf8)) {
        // Text that is not UTF-8 at all (a Shift_JIS page that merely mentions "utf-8") stays.
        if (!isStrictUtf8(T, true)) {
            if (!T.empty() && T[0] == '?')
                T.erase(0, 1);
            return T;
        }
        std::string A = Utf8ToAnsi(T);
        if (!A.empty() && A[0] == '?')
            A.erase(0, 1);
        return rewriteDeclsToSjis(A);
    }
    if (namesSjis || has(wIso2022Jp))
        return T;
    if (namesEuc || Mode == ccmEucJp)
        return rewriteDeclsToSjis(EucToSjisMarked(T));
    if (!T.empty() && T[0] == '?')
        T.erase(0, 1);
    return T;
}
