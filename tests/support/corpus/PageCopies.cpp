#include "support/corpus/PageCopies.h"

#include "support/corpus/HtmlCompare.h"
#include "encoding/JCode.h"

#include <algorithm>
#include <iconv.h>
#include <cctype>
#include <regex>

namespace corpus {

// The charset a declaration names replaced by Name in the head's meta tags and the XML
// declaration; an empty Name takes the declarations out.
std::string redeclare(const std::string &page, const std::string &name)
{
    std::string l = page;
    for (char &c : l) c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t headEnd = std::min(l.find("</head"), page.size());
    std::string head = page.substr(0, headEnd), rest = page.substr(headEnd);
    static const std::regex metaCharset(R"(<meta\s+charset\s*=\s*["']?[A-Za-z0-9_-]+["']?\s*/?>)", std::regex::icase);
    static const std::regex metaContent(R"(<meta\b[^>]*charset=[A-Za-z0-9_-]+[^>]*>)", std::regex::icase);
    static const std::regex charsetWord(R"(charset=[A-Za-z0-9_-]+)", std::regex::icase);
    static const std::regex xmlEncoding(R"((<\?xml[^>]*?)\s+encoding=["'][^"']*["'])", std::regex::icase);
    if (name.empty()) {
        head = std::regex_replace(head, metaCharset, "");
        head = std::regex_replace(head, metaContent, "");
        head = std::regex_replace(head, xmlEncoding, "$1");
    } else {
        std::string out;
        auto last = head.cbegin();
        static const std::regex metaTag(R"(<meta\b[^>]*>)", std::regex::icase);
        for (auto it = std::sregex_iterator(head.begin(), head.end(), metaTag);
             it != std::sregex_iterator(); ++it) {
            out.append(last, (*it)[0].first);
            std::string tag = it->str();
            tag = std::regex_replace(tag, charsetWord, "charset=" + name);
            tag = std::regex_replace(tag, std::regex(R"(charset\s*=\s*(["'])[A-Za-z0-9_-]+(["']))", std::regex::icase),
                                     "charset=$1" + name + "$2");
            out += tag;
            last = (*it)[0].second;
        }
        out.append(last, head.cend());
        head = std::regex_replace(out, std::regex(R"((<\?xml[^>]*?encoding=["'])[^"']*(["']))", std::regex::icase),
                                  "$1" + name + "$2");
    }
    return head + rest;
}

std::string toSjisCopy(const std::string &page)
{
    // A page shipped in Shift_JIS or EUC-JP is read by its declaration first.
    return redeclare(Utf8ToSjisWith(DecodePage(page, "UTF-8"), TSjisMissing::HtmlRef), "Shift_JIS");
}

// EUC-JP from the Shift_JIS copy: the double-byte characters of JIS X 0208 (NEC's row 13
// included) moved arithmetically, half-width katakana after 0x8E; the IBM extensions, which
// EUC-JP lacks, as numeric references.
std::string toEucCopy(const std::string &sjisCopy)
{
    std::string out;
    const std::string &s = sjisCopy;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += char(c);
        } else if (c >= 0xA1 && c <= 0xDF) {
            out += '\x8E';
            out += char(c);
        } else if (i + 1 < s.size()) {
            unsigned char t = static_cast<unsigned char>(s[i + 1]);
            ++i;
            if (c >= 0xED) {
                const std::string u = DecodeToUtf8(std::string{char(c), char(t)}, "Shift_JIS");
                // one code point back out of its UTF-8
                char32_t cp = 0;
                const unsigned char b0 = static_cast<unsigned char>(u[0]);
                if (b0 >= 0xE0 && u.size() >= 3)
                    cp = ((b0 & 0x0F) << 12) | ((static_cast<unsigned char>(u[1]) & 0x3F) << 6) |
                         (static_cast<unsigned char>(u[2]) & 0x3F);
                out += "&#" + std::to_string(unsigned(cp)) + ";";
                continue;
            }
            unsigned hi = c, lo = t;
            hi = (hi <= 0x9F ? hi - 0x71 : hi - 0xB1) * 2 + 1;
            if (lo > 0x7F) --lo;
            if (lo >= 0x9E) {
                lo -= 0x7D;
                ++hi;
            } else {
                lo -= 0x1F;
            }
            out += char(hi | 0x80);
            out += char(lo | 0x80);
        }
    }
    return redeclare(out, "EUC-JP");
}

std::string toJisCopy(const std::string &sjisCopy)
{
    // Character by character, so that one ISO-2022-JP lacks (NEC's and IBM's extensions)
    // becomes a numeric reference; the escapes are written by iconv's state across calls.
    const std::string utf8 = DecodeToUtf8(sjisCopy, "Shift_JIS");
    iconv_t cd = iconv_open("ISO-2022-JP", "UTF-8");
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::string ch = utf8.substr(i, n);
        i += n;
        char buf[16];
        char *src = ch.data(), *dst = buf;
        std::size_t left = ch.size(), room = sizeof buf;
        if (iconv(cd, &src, &left, &dst, &room) == std::size_t(-1)) {
            // back to ASCII, then the reference
            dst = buf;
            room = sizeof buf;
            iconv(cd, nullptr, nullptr, &dst, &room);
            out.append(buf, std::size_t(dst - buf));
            char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
            for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(ch[k]) & 0x3F);
            out += "&#" + std::to_string(unsigned(cp)) + ";";
            continue;
        }
        out.append(buf, std::size_t(dst - buf));
    }
    char buf[16];
    char *dst = buf;
    std::size_t room = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buf, std::size_t(dst - buf));
    iconv_close(cd);
    return redeclare(out, "ISO-2022-JP");
}

}  // namespace corpus
