// UTF-8 to the Japanese output encodings, with what each lacks or changes.
#include "encoding/JCode.h"
#include "encoding/JCodeInternal.h"
#include "encoding/Utf8Bytes.h"

#include <iconv.h>
#include <unordered_map>

using namespace jcode_detail;

namespace {

// The bytes of U in the encoding To, converted by iconv; "" when To has none.
std::string iconvOne(const char* To, std::uint32_t U)
{
    const iconv_t cd = iconv_open(To, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string in;
    AppendUtf8(in, static_cast<char32_t>(U));
    char out[16];
    char *ip = in.data(), *op = out;
    std::size_t il = in.size(), ol = sizeof out;
    // The conversion succeeds only if every input byte was taken and the flush call with null
    // input also succeeded, since that call writes any closing shift sequence; an unmappable
    // character makes the first call fail and gives "".
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0 &&
                    iconv(cd, nullptr, nullptr, &op, &ol) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    return ok ? std::string(out, static_cast<std::size_t>(op - out)) : std::string();
}

// The EUC-JP bytes of a character code page 932 lacks (JIS X 0212 letters, "〜" as EUC-JP
// has it), asked of iconv once per character and kept.
const std::string& eucOfMissing(std::uint32_t U)
{
    // The map is thread_local, so it needs no lock; an empty answer is kept too, so a character
    // neither iconv name can write is asked only once per thread.
    thread_local std::unordered_map<std::uint32_t, std::string> known;
    auto it = known.find(U);
    if (it == known.end()) {
        // Tries EUC-JP-MS first and falls back to EUC-JP; a name iconv_open does not know yields
        // "" like a character it lacks.
        std::string e = iconvOne("EUC-JP-MS", U);
        if (e.empty())
            e = iconvOne("EUC-JP", U);
        it = known.emplace(U, std::move(e)).first;
    }
    return it->second;
}

// Calls Put(bytes, u) for each character of a UTF-8 text with the output's bytes for it
// ("" when it lacks it; for ISO-2022-JP the Shift_JIS bytes SjisToJisLines takes), and
// PutAscii(from, to) for each run of ASCII.
template <class PutFn, class AsciiFn>
void walkJapaneseOut(std::string_view Utf8, TJapaneseOut To, PutFn&& Put, AsciiFn&& PutAscii)
{
    // Every character below U+10000 is looked up in these code page 932 tables, so without them
    // nothing can be converted.
    const Cp932Tables* t = cp932Tables();
    if (!t)
        throw ETextConvertError(kUtf8ConvertFailedMsg);
    const EucTables* const euc = eucTables();
    const JisHeld& held = jisHeld();
    const std::size_t n = Utf8.size();
    const u8* p = reinterpret_cast<const u8*>(Utf8.data());
    std::size_t i = 0;
    char buf[8];
    while (i < n) {
        // ASCII goes out as whole runs through PutAscii, so callers copy each run with a single
        // append and Put sees only non-ASCII characters.
        if (p[i] < 0x80) {
            std::size_t j = i + 1;
            while (j < n && p[j] < 0x80)
                ++j;
            PutAscii(i, j);
            i = j;
            continue;
        }
        const std::size_t len = utf8UnitLen(p + i, n - i);
        std::uint32_t u = utf8CodePoint(p + i, len);
        // For a four-byte sequence that utf8CodePoint reports as 0x10000, the code point is
        // rebuilt from its payload bits (3 of the lead byte, 6 of each follower): F0 9F 98 80
        // gives 0x1F600.
        if (len == 4 && u == 0x10000)
            u = (p[i] & 0x07u) << 18 | (p[i + 1] & 0x3Fu) << 12 | (p[i + 2] & 0x3Fu) << 6 | (p[i + 3] & 0x3Fu);
        // Undecodable bytes become U+FFFD, which is never asked of iconv below, so in EUC-JP they
        // always come out as missing.
        if (u == 0xFFFFFFFF)
            u = 0xFFFD;
        i += len;
        // Code points above the BMP have no entry in rev and so always take the missing path.
        const std::uint16_t s = u < 0x10000 ? t->rev[u] : Cp932Tables::kNone;
        std::string_view bytes;
        if (s != Cp932Tables::kNone) {
            char* o = buf;
            switch (To) {
            case TJapaneseOut::Sjis:
                putSjis(o, s);
                break;
            case TJapaneseOut::Jis:
                if (s < 0x80) {
                    // "¥" and "‾" in JIS X 0201 Roman, as iconv writes them: as ASCII they
                    // would read back as a backslash and a tilde. SjisToJisLines passes the
                    // escapes through.
                    const char roman[7] = {ESC, '(', 'J', static_cast<char>(s), ESC, '(', 'B'};
                    std::memcpy(o, roman, sizeof roman);
                    o += sizeof roman;
                } else if ((s < 0x100 && isSjisHalfKana(static_cast<u8>(s))) ||
                    (s >= 0x100 && jisHolds(held, static_cast<u8>(s >> 8), static_cast<u8>(s))))
                    putSjis(o, s);
                break;
            case TJapaneseOut::Euc:
                if (s < 0x80) {
                    *o++ = static_cast<char>(s);
                } else if (s < 0x100) {
                    // Half-width kana take the SS2 prefix: Shift_JIS B1 becomes 8E B1.
                    if (isSjisHalfKana(static_cast<u8>(s))) {
                        *o++ = '\x8E';
                        *o++ = static_cast<char>(s);
                    }
                } else if (const std::uint32_t e = euc ? euc->enc[(s >> 8) - 0x80][s & 0xFF] : 0) {
                    o[0] = static_cast<char>(e >> 16);
                    o[1] = static_cast<char>(e >> 8);
                    o[2] = static_cast<char>(e);
                    o += e >> 24;
                } else if (!euc && hasJisCode(static_cast<u8>(s >> 8))) {
                    char c1, c2;
                    sjisPairToJis(s >> 8, s & 0xFF, 0x7F, c1, c2);
                    *o++ = static_cast<char>(c1 | 0x80);
                    *o++ = static_cast<char>(c2 | 0x80);
                }
                break;
            }
            bytes = std::string_view(buf, static_cast<std::size_t>(o - buf));
        } else if (To == TJapaneseOut::Euc && u != 0xFFFD) {
            bytes = eucOfMissing(u);
        }
        // Put is called once per non-ASCII character; an empty view means the output lacks it.
        Put(bytes, u);
    }
}

// A character the output lacks, as the caller asked: a numeric reference, or "?".
void appendMissing(std::string& out, std::uint32_t u, TSjisMissing How)
{
    // HtmlRef writes a decimal reference, for example U+20B9F as "&#134047;"; any other How gives
    // a single "?".
    if (How == TSjisMissing::HtmlRef) {
        out += "&#";
        out += std::to_string(u);
        out += ';';
    } else {
        out += '?';
    }
}

} // namespace

std::string Utf8ToJapanese(std::string_view Utf8, TJapaneseOut To, TSjisMissing How)
{
    std::string out;
    out.reserve(Utf8.size() + 16);
    walkJapaneseOut(
        Utf8, To,
        [&](std::string_view bytes, std::uint32_t u) {
            if (!bytes.empty()) {
                out.append(bytes);
            } else {
                appendMissing(out, u, How);
            }
        },
        [&](std::size_t from, std::size_t to) { out.append(Utf8.data() + from, to - from); });
    // The buffer holds Shift_JIS bytes plus the Roman escapes; SjisToJisLines turns it into
    // ISO-2022-JP, returns to ASCII with ESC ( B and writes every line end as CR LF.
    if (To == TJapaneseOut::Jis)
        return SjisToJisLines(out, kmKeep);
    return out;
}

std::string Utf8WithHeldOnly(std::string_view Utf8, TJapaneseOut To, TSjisMissing How)
{
    std::string out;
    out.reserve(Utf8.size() + 16);
    walkJapaneseOut(
        Utf8, To,
        [&](std::string_view bytes, std::uint32_t u) {
            if (!bytes.empty()) {
                // A character the output holds is written back as UTF-8 from its code point, so
                // the result stays UTF-8 and only the missing characters are replaced.
                AppendUtf8(out, static_cast<char32_t>(u));
            } else {
                appendMissing(out, u, How);
            }
        },
        [&](std::size_t from, std::size_t to) { out.append(Utf8.data() + from, to - from); });
    return out;
}

TLacking LackingIn(std::string_view Utf8, TJapaneseOut To)
{
    TLacking r;
    walkJapaneseOut(
        Utf8, To,
        [&](std::string_view bytes, std::uint32_t u) {
            if (!bytes.empty())
                return;
            // Count includes every occurrence, but First keeps at most five distinct characters,
            // in the order they are first seen.
            ++r.Count;
            if (r.First.size() < 5 && r.First.find(static_cast<char32_t>(u)) == std::u32string::npos)
                r.First += static_cast<char32_t>(u);
        },
        [](std::size_t, std::size_t) {});
    return r;
}

TLacking SjisLackingIn(std::string_view Sjis, TJapaneseOut To)
{
    TLacking r;
    // Only ISO-2022-JP loses characters a Shift_JIS text holds, so other outputs report nothing.
    if (To != TJapaneseOut::Jis)
        return r;
    const Cp932Tables* t = cp932Tables();
    const JisHeld& held = jisHeld();
    const std::size_t n = Sjis.size();
    const u8* p = reinterpret_cast<const u8*>(Sjis.data());
    for (std::size_t i = 0; i < n;) {
        const u8 b = p[i];
        // Half-width kana are not lacking: sjisToJis writes them full-width.
        if (b < 0x80 || isSjisHalfKana(b)) {
            ++i;
            continue;
        }
        const std::size_t len = sjisUnitLen(p + i, n - i);
        // A lone lead byte counts as lacking, and so does a pair JIS does not hold; the pair is
        // reported by its code page 932 character, or U+FFFD when the table has none.
        if (len == 1 || !jisHolds(held, b, p[i + 1])) {
            ++r.Count;
            std::uint32_t u = 0xFFFD;
            if (t && len == 2 && t->pair[b - 0x80][p[i + 1]] != Cp932Tables::kNone)
                u = t->pair[b - 0x80][p[i + 1]];
            if (r.First.size() < 5 && r.First.find(static_cast<char32_t>(u)) == std::u32string::npos)
                r.First += static_cast<char32_t>(u);
        }
        i += len;
    }
    return r;
}

TLacking FormChangesIn(std::string_view Text, bool TextIsUtf8, TJapaneseOut To)
{
    TLacking r;
    auto count = [&r](char32_t u) {
        ++r.Count;
        if (r.First.size() < 5 && r.First.find(u) == std::u32string::npos)
            r.First += u;
    };
    const std::size_t n = Text.size();
    const u8* p = reinterpret_cast<const u8*>(Text.data());
    if (!TextIsUtf8) {
        // A Shift_JIS text: only its half-width katakana change, and only in ISO-2022-JP.
        if (To != TJapaneseOut::Jis)
            return r;
        for (std::size_t i = 0; i < n;) {
            if (isSjisHalfKana(p[i]))
                count(0xFF61 + (p[i] - 0xA1));
            i += p[i] < 0x80 || isSjisHalfKana(p[i]) ? 1 : sjisUnitLen(p + i, n - i);
        }
        return r;
    }
    // Shift_JIS output keeps every UTF-8 character it holds in the same form, so no change is
    // reported.
    if (To == TJapaneseOut::Sjis)
        return r;
    for (std::size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = utf8UnitLen(p + i, n - i);
        const std::uint32_t u = utf8CodePoint(p + i, len);
        // EUC-JP writes "～" as the code of "〜", as code page 932 does; ISO-2022-JP has no
        // half-width katakana.
        if ((To == TJapaneseOut::Euc && u == 0xFF5E) || (To == TJapaneseOut::Jis && u >= 0xFF61 && u <= 0xFF9F))
            count(static_cast<char32_t>(u));
        i += len;
    }
    return r;
}
