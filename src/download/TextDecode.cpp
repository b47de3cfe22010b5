#include "download/TextDecode.h"
#include "encoding/DamagedBytes.h"
#include "html/HtmlRewrite.h"
#include "encoding/JCode.h"
#include "base/StrUtils.h"
#include "encoding/SjisBytes.h"
#include "encoding/Utf8Bytes.h"
#include "encoding/TextConverter.h"
#include "net/WebFetch.h"
#include <cstdint>
#include <cstring>
#include <cerrno>
#include <iconv.h>
#include <vector>

namespace {

std::string trimQuotes(std::string v)
{
    while (!v.empty() && (v.front() == '"' || v.front() == '\'' || v.front() == ' ')) v.erase(0, 1);
    std::size_t e = 0;
    while (e < v.size() && v[e] != '"' && v[e] != '\'' && v[e] != ' ' && v[e] != ';' && v[e] != '>' && v[e] != '/' &&
           v[e] != '\r' && v[e] != '\n' && v[e] != '\t')
        ++e;
    return v.substr(0, e);
}

// The name canonical() gives for what the text converter finds.
std::string encodingName(TCharset c)
{
    switch (c) {
    case TCharset::Sjis: return "shift_jis";
    case TCharset::Euc: return "euc-jp";
    case TCharset::Utf8: return "utf-8";
    case TCharset::Jis: return "iso-2022-jp";
    default: return {};
    }
}

// One of our encoding names, or "" for a name we do not convert from.
std::string canonical(const std::string &name)
{
    const std::string n = asciiLowerBytes(name);
    if (n == "utf-8" || n == "utf8") return "utf-8";
    if (n == "euc-jp" || n == "x-euc-jp" || n == "eucjp" || n == "euc_jp") return "euc-jp";
    if (n == "shift_jis" || n == "shift-jis" || n == "sjis" || n == "x-sjis" || n == "windows-31j" || n == "cp932" ||
        n == "ms932" || n == "ms_kanji")
        return "shift_jis";
    if (n == "iso-2022-jp" || n == "jis") return "iso-2022-jp";
    return {};
}

// Walks UTF-8 bytes, handing each code point to Each; false on any malformed sequence (Each
// may then have seen the code points before it).
template <class F>
bool walkUtf8(const std::string &s, F &&Each)
{
    const std::size_t n = s.size();
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s.data());
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            // Markup is mostly ASCII: eight bytes at a time while it lasts.
            std::size_t j = i + 1;
            while (j + 8 <= n) {
                std::uint64_t w;
                std::memcpy(&w, p + j, 8);
                if (w & 0x8080808080808080ULL) break;
                j += 8;
            }
            while (j < n && p[j] < 0x80) ++j;
            Each(i, j, char32_t(0));
            i = j;
            continue;
        }
        char32_t cp;
        int k;
        if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            k = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            k = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            k = 3;
        } else {
            return false;
        }
        if (i + static_cast<std::size_t>(k) >= n) return false;
        for (int m = 1; m <= k; ++m) {
            const unsigned char t = p[i + m];
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        if ((k == 2 && cp < 0x800) || (k == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        Each(i, i + k + 1, cp);
        i += k + 1;
    }
    return true;
}

bool decodeUtf8(const std::string &s) { return walkUtf8(s, [](std::size_t, std::size_t, char32_t) {}); }

std::vector<char32_t> decodeUtf16(const std::string &s, bool le)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        const unsigned char a = s[i], b = s[i + 1];
        char32_t u = le ? (a | (b << 8)) : ((a << 8) | b);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < s.size()) {
            const unsigned char c = s[i + 2], d = s[i + 3];
            const char32_t lo = le ? (c | (d << 8)) : ((c << 8) | d);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            } else {
                u = 0xFFFD;
            }
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        out.push_back(u);
    }
    return out;
}

TSjisMissing missingAs(FetchedKind kind)
{
    switch (kind) {
    case FetchedKind::Html: return TSjisMissing::HtmlRef;
    case FetchedKind::Css: return TSjisMissing::CssEscape;
    default: return TSjisMissing::JsEscape;
    }
}

// Code points to Shift_JIS through the one writer, as the kind says what it lacks.
std::string encodeSjis(const std::vector<char32_t> &cps, FetchedKind kind)
{
    std::string utf8;
    utf8.reserve(cps.size() * 3);
    for (char32_t cp : cps) AppendUtf8(utf8, cp);
    return Utf8ToSjisWith(utf8, missingAs(kind));
}

// The text's own declaration: a style sheet's leading @charset, a page's first charset=.
std::string declaredCharset(const std::string &bytes, FetchedKind kind)
{
    if (kind == FetchedKind::Css) {
        const std::string head = asciiLowerBytes(bytes.substr(0, 256));
        std::size_t i = head.rfind("\xef\xbb\xbf", 0) == 0 ? 3 : 0;
        if (head.compare(i, 8, "@charset") == 0) return trimQuotes(head.substr(i + 8));
        return {};
    }
    // A page's declaration is in its head, read as every other road reads it: "charset=UTF-8"
    // in the prose of an undeclared Shift_JIS page had decoded the page as UTF-8. Whether the
    // bytes bear a declaration out is judged on the whole page, as the editor judges it: a head
    // of ASCII style seems to bear out any declaration.
    if (kind == FetchedKind::Html) return encodingName(DeclaredCharset(bytes));
    return {};
}

// A single-byte encoding of Western or other non-Japanese text, which a browser reads such a
// page in: the page is not converted but kept as its declaration names it.
bool isSingleByteWestern(const std::string &name)
{
    for (const char *prefix : {"iso-8859-", "iso8859-", "iso_8859-", "windows-125", "cp125", "x-cp125", "koi8"})
        if (name.rfind(prefix, 0) == 0) return true;
    for (const char *n : {"latin1", "l1", "us-ascii", "ascii", "cp819", "ibm819", "iso-ir-100", "macintosh", "x-mac-roman"})
        if (name == n) return true;
    return false;
}

// A style sheet's @charset rule names Shift_JIS after the conversion.
std::string renameCssCharset(std::string css)
{
    const std::string head = asciiLowerBytes(css.substr(0, 9));
    if (head.rfind("@charset", 0) != 0) return css;
    const std::size_t q1 = css.find_first_of("\"'", 8);
    if (q1 == std::string::npos) return css;
    const std::size_t q2 = css.find(css[q1], q1 + 1);
    if (q2 == std::string::npos || css.find('\n', q1) < q2) return css;
    return css.substr(0, q1 + 1) + "Shift_JIS" + css.substr(q2);
}

bool validSjis(const std::string &b)
{
    for (std::size_t i = 0; i < b.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(b[i]);
        if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) continue;
        if (isSjisLead(c) && i + 1 == b.size()) return true; // a character cut off by the end
        if (!isSjisLead(c) || !isSjisTrail(static_cast<unsigned char>(b[i + 1]))) return false;
        ++i;
    }
    return true;
}

// A file cut off in its last character (a transfer that ended early) is still what it was.
bool validUtf8CutOff(const std::string &b)
{
    if (IsValidUtf8(b)) return true;
    for (std::size_t k = 1; k <= 3 && k <= b.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(b[b.size() - k]);
        if (c >= 0xC0) {
            const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            return len > k && IsValidUtf8(b.substr(0, b.size() - k));
        }
        if (c < 0x80) return false;
    }
    return false;
}

bool validEuc(const std::string &b)
{
    for (std::size_t i = 0; i < b.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(b[i]);
        if (c < 0x80) continue;
        auto in = [&](std::size_t k) {
            return k < b.size() && static_cast<unsigned char>(b[k]) >= 0xA1 && static_cast<unsigned char>(b[k]) <= 0xFE;
        };
        // A character cut off by the end of the text is forgiven.
        if (c == 0x8E) {
            if (i + 1 >= b.size()) return true;
            if (static_cast<unsigned char>(b[i + 1]) < 0xA1 || static_cast<unsigned char>(b[i + 1]) > 0xDF) return false;
            ++i;
        } else if (c == 0x8F) {
            if (i + 2 >= b.size() && (i + 1 >= b.size() || in(i + 1))) return true;
            if (!in(i + 1) || !in(i + 2)) return false;
            i += 2;
        } else if (c >= 0xA1 && c <= 0xFE) {
            if (i + 1 >= b.size()) return true;
            if (!in(i + 1)) return false;
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

bool isJis(const std::string &b)
{
    for (unsigned char c : b)
        if (c >= 0x80) return false;
    return b.find("\x1b$B") != std::string::npos || b.find("\x1b$@") != std::string::npos;
}

bool validAs(const std::string &b, const std::string &enc)
{
    if (enc == "utf-8") return validUtf8CutOff(b);
    if (enc == "shift_jis") return validSjis(b);
    if (enc == "euc-jp") return validEuc(b);
    if (enc == "iso-2022-jp") {
        for (unsigned char c : b)
            if (c >= 0x80) return false;
        return true;
    }
    return false;
}

// What the bytes are valid as: UTF-8 first; of Shift_JIS and EUC-JP, the one that holds them
// (both may: EUC-JP's kana read as Shift_JIS half-width kana, which Japanese text seldom
// uses, so a Shift_JIS reading with such kana is taken as EUC-JP); else what DetectCharset finds.
std::string encodingByValidity(const std::string &b)
{
    bool ascii = true;
    for (unsigned char c : b) ascii = ascii && c < 0x80;
    if (ascii) return isJis(b) ? "iso-2022-jp" : "shift_jis";
    if (validUtf8CutOff(b)) return "utf-8";
    const bool sj = validSjis(b), eu = validEuc(b);
    if (sj && eu) {
        // Every Shift_JIS pair led by 0x8E with a kana byte after it: EUC-JP's half-width katakana.
        bool pairs = false, onlyKana = true;
        for (std::size_t i = 0; i < b.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(b[i]);
            if (c >= 0xA1 && c <= 0xDF) return "euc-jp";
            if (isSjisLead(c)) {
                pairs = true;
                const unsigned char t = i + 1 < b.size() ? static_cast<unsigned char>(b[i + 1]) : 0;
                onlyKana = onlyKana && c == 0x8E && t >= 0xA1 && t <= 0xDF;
                ++i;
            }
        }
        return pairs && onlyKana ? "euc-jp" : "shift_jis";
    }
    if (eu) return "euc-jp";
    if (sj) return "shift_jis";
    // Valid as nothing (a stray bad byte, a character cut off at the end): read as the
    // conversion page reads it, which one bad byte does not mislead.
    const std::string read = encodingName(DetectCharset(b));
    return read.empty() ? "shift_jis" : read;
}

} // namespace

bool IsValidUtf8(const std::string &Bytes) { return decodeUtf8(Bytes); }

std::string CharsetOfContentType(const std::string &ContentType)
{
    const std::string l = asciiLowerBytes(ContentType);
    const std::size_t p = l.find("charset=");
    if (p == std::string::npos) return {};
    return trimQuotes(l.substr(p + 8));
}

DecodedText DecodeToSjis(const std::string &Bytes, const std::string &ContentType, FetchedKind Kind,
                         const std::string &ReferrerEncoding)
{
    DecodedText r;
    // The bytes as they came unless a byte-order mark leads them: a fetched script of hundreds
    // of kilobytes is not copied only to be read.
    std::string bomless;
    const std::string *bodyp = &Bytes;
    std::string enc;
    std::vector<char32_t> cps;
    bool haveCps = false;
    if (Bytes.rfind("\xef\xbb\xbf", 0) == 0) {
        bomless = Bytes.substr(3);
        bodyp = &bomless;
        enc = "utf-8";
    } else if (Bytes.rfind("\xff\xfe", 0) == 0) {
        cps = decodeUtf16(Bytes.substr(2), true);
        haveCps = true;
        enc = "utf-16le";
    } else if (Bytes.rfind("\xfe\xff", 0) == 0) {
        cps = decodeUtf16(Bytes.substr(2), false);
        haveCps = true;
        enc = "utf-16be";
    }
    const std::string &body = *bodyp;
    const std::string served = CharsetOfContentType(ContentType);
    // A page that declares a Western encoding (and whose server names none or one too) reads in
    // it as the site shows it, whatever its bytes would read as otherwise: its bytes are kept as
    // they are, so that its declaration names them.
    if (Kind == FetchedKind::Html && enc.empty() && (served.empty() || isSingleByteWestern(served))) {
        if (const std::string first = FirstDeclaredCharsetName(body); isSingleByteWestern(first)) {
            r.Encoding = first;
            r.Sjis = NormalizeLineBreaks(std::string(body));
            return r;
        }
    }
    if (enc.empty()) enc = canonical(served);
    if (enc.empty()) enc = canonical(declaredCharset(body, Kind));
    // A sheet or script is never judged by the words it holds (a comment naming "euc-jp", a
    // string writing a <meta>): the referring page's encoding, else what its bytes are valid as.
    if (enc.empty() && Kind != FetchedKind::Html) {
        enc = canonical(ReferrerEncoding);
        if (enc == "utf-16le" || enc == "utf-16be") enc.clear();
        if (enc.empty() || !validAs(body, enc)) enc = encodingByValidity(body);
    }
    // An undeclared page is read by its bytes as the conversion page reads it, so that what
    // Shift_JIS lacks in an EUC-JP page is kept as the kind can say it.
    if (enc.empty() && Kind == FetchedKind::Html) enc = encodingName(DetectCharset(body));
    if (enc.empty()) {
        bool ascii = true;
        for (unsigned char c : body)
            if (c >= 0x80) {
                ascii = false;
                break;
            }
        if (!ascii && IsValidUtf8(body)) enc = "utf-8";
    }
    std::string sjis;
    if (haveCps) {
        sjis = encodeSjis(cps, Kind);
    } else if (enc == "utf-8") {
        sjis = Utf8ToSjisWith(body, missingAs(Kind)); // broken bytes (a server naming UTF-8 wrongly) as U+FFFD, as a browser shows them
    } else if (enc == "euc-jp") {
        sjis = EucToSjisWith(MarkStrayEucBytes(body), missingAs(Kind)); // "é" of JIS X 0212 as the kind can say it
    } else if (enc == "iso-2022-jp") {
        sjis = JisToSjisByDesignations(body);
    } else if (enc == "shift_jis") {
        sjis = body;
    } else {
        r.Encoding = "auto";
        r.Sjis = ConvertTextToSjis(body, ccmAuto);
        if (Kind == FetchedKind::Css) r.Sjis = renameCssCharset(r.Sjis);
        return r;
    }
    r.Encoding = enc;
    sjis = NormalizeLineBreaks(std::move(sjis));
    if (Kind == FetchedKind::Html) {
        sjis = RewriteCharsetDeclsToSjis(std::move(sjis));
        // A page read from UTF-16 said so in its head; saved as Shift_JIS it must not. Nor may a
        // declaration of another encoding (an ISO-8859-1 meta under a server's UTF-8) stand over
        // the Shift_JIS bytes.
        if (haveCps) sjis = RenameCharsetDecls(std::move(sjis), "Shift_JIS");
        sjis = RenameOtherCharsetDecls(std::move(sjis), "Shift_JIS");
    }
    if (Kind == FetchedKind::Css) sjis = renameCssCharset(std::move(sjis));
    r.Sjis = std::move(sjis);
    return r;
}

std::string ShownAsSjis(const DecodedText &Text)
{
    if (!isSingleByteWestern(Text.Encoding)) return Text.Sjis;
    const std::string &e = Text.Encoding;
    const bool latin1 = e.find("8859-1") != std::string::npos || e.find("8859_1") != std::string::npos ||
                        e == "latin1" || e == "l1" || e == "us-ascii" || e == "ascii" || e == "cp819" ||
                        e == "ibm819" || e == "iso-ir-100";
    const iconv_t cd = iconv_open("UTF-8", latin1 ? "WINDOWS-1252" : e.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return Text.Sjis;
    std::string utf8;
    const std::string &in = Text.Sjis;
    char *ip = const_cast<char *>(in.data());
    std::size_t il = in.size();
    char buf[4096];
    while (il > 0) {
        char *op = buf;
        std::size_t ol = sizeof buf;
        const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
        utf8.append(buf, static_cast<std::size_t>(op - buf));
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            AppendUtf8(utf8, 0xFFFD); // a byte the encoding leaves undefined
            ++ip;
            --il;
        }
    }
    iconv_close(cd);
    return Utf8ToSjisWith(utf8, TSjisMissing::HtmlRef);
}

std::string ConvertFetchedToSjis(const std::string &Bytes, const std::string &ContentType, int Mode, FetchedKind Kind)
{
    if (Mode == ccmAuto) return DecodeToSjis(Bytes, ContentType, Kind).Sjis;
    const bool bom = Bytes.rfind("\xef\xbb\xbf", 0) == 0 || Bytes.rfind("\xff\xfe", 0) == 0 || Bytes.rfind("\xfe\xff", 0) == 0;
    if (bom || Mode == ccmUtf8 || Mode == ccmUtf8N || DeclaredCharset(Bytes) == TCharset::Utf8)
        return DecodeToSjis(Bytes, "text/plain; charset=utf-8", Kind).Sjis;
    // EUC-JP named by the user keeps its JIS X 0212 characters as "自動" keeps them.
    if (Mode == ccmEucJp) return DecodeToSjis(Bytes, "text/plain; charset=euc-jp", Kind).Sjis;
    return ConvertTextToSjis(Bytes, Mode);
}
