// The one Shift_JIS writer: every character either comes out as code page 932 bytes that read
// back as that character, or as the caller's stand-in. Checked against glibc iconv over the
// whole Basic Multilingual Plane.
#include "encoding/JCode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iconv.h>
#include <optional>
#include <string>

namespace {

std::string utf8Of(char32_t u)
{
    std::string s;
    if (u < 0x80) {
        s += static_cast<char>(u);
    } else if (u < 0x800) {
        s += static_cast<char>(0xC0 | u >> 6);
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        s += static_cast<char>(0xE0 | u >> 12);
        s += static_cast<char>(0x80 | (u >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | u >> 18);
        s += static_cast<char>(0x80 | (u >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (u >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    return s;
}

struct Iconv {
    iconv_t cd;
    Iconv(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Iconv() { iconv_close(cd); }
    std::optional<std::string> operator()(const std::string& in) const
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::string out(in.size() * 4 + 8, '\0');
        char* ip = const_cast<char*>(in.data());
        char* op = out.data();
        std::size_t il = in.size(), ol = out.size();
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0)
            return std::nullopt;
        out.resize(out.size() - ol);
        return out;
    }
};

// What the writer must give for one character: the code page bytes when iconv both writes it
// and reads those bytes back as the same character, else nothing.
std::optional<std::string> faithful(char32_t u)
{
    static const Iconv enc("CP932", "UTF-8"), dec("UTF-8", "CP932");
    const std::string c = utf8Of(u);
    const auto s = enc(c);
    if (!s)
        return std::nullopt;
    const auto back = dec(*s);
    if (!back || *back != c)
        return std::nullopt;
    return s;
}

std::string upperHex(char32_t u)
{
    char b[16];
    std::snprintf(b, sizeof b, "%X", static_cast<unsigned>(u));
    return b;
}

TEST(SjisWriter, EveryBmpCharacterAsIconvReadsItBack)
{
    std::string all, wantQ, wantRef, wantCss;
    std::u16string all16; // the same text as a window holds it
    int missing = 0;
    for (char32_t u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        const std::string c = utf8Of(u);
        const auto f = faithful(u);
        const std::string ref = "&#" + std::to_string(static_cast<unsigned>(u)) + ";";
        const std::string css = "\\" + upperHex(u);
        char js[8];
        std::snprintf(js, sizeof js, "\\u%04X", static_cast<unsigned>(u));
        missing += !f;
        ASSERT_EQ(Utf8ToSjisWith(c, TSjisMissing::JsEscape), f ? *f : js) << "U+" << upperHex(u);
        ASSERT_EQ(Utf8ToSjisWith(c, TSjisMissing::Question), f ? *f : "?") << "U+" << upperHex(u);
        ASSERT_EQ(Utf8ToSjisWith(c, TSjisMissing::HtmlRef), f ? *f : ref) << "U+" << upperHex(u);
        ASSERT_EQ(Utf8ToSjisWith(c, TSjisMissing::CssEscape), f ? *f : css) << "U+" << upperHex(u);
        // The same characters in one text, each followed by "z": no blank needed after an escape.
        all += c + "z";
        all16 += static_cast<char16_t>(u);
        all16 += u'z';
        wantQ += (f ? *f : "?") + "z";
        wantRef += (f ? *f : ref) + "z";
        wantCss += (f ? *f : css) + "z";
    }
    EXPECT_EQ(Utf8ToSjisWith(all, TSjisMissing::Question), wantQ);
    EXPECT_EQ(Utf8ToSjisWith(all, TSjisMissing::HtmlRef), wantRef);
    EXPECT_EQ(Utf8ToSjisWith(all, TSjisMissing::CssEscape), wantCss);
    EXPECT_EQ(Utf16ToSjisWith(all16, TSjisMissing::Question), wantQ);
    EXPECT_EQ(Utf16ToSjisWith(all16, TSjisMissing::HtmlRef), wantRef);
    EXPECT_EQ(Utf16ToSjisWith(all16, TSjisMissing::CssEscape), wantCss);
    EXPECT_GT(missing, 50000); // the table was really consulted
}

TEST(SjisWriter, LossyMappingsAndOtherPlanes)
{
    struct Case {
        const char* utf8;
        const char* ref;
        const char* css;
    } cases[] = {
        {"\xc2\xa5" "100", "&#165;100", "\\A5 100"},      // yen sign, not "\"
        {"\xe2\x80\xbe", "&#8254;", "\\203E"},           // overline, not "~"
        {"\xe2\x80\x94", "&#8212;", "\\2014"},           // em dash, not U+2015
        {"\xe2\x88\x92" "1", "&#8722;1", "\\2212 1"},    // minus, not U+FF0D
        {"\xe2\x80\x96", "&#8214;", "\\2016"},           // double vertical line, not U+2225
        {"\xc2\xa9 x", "&#169; x", "\\A9  x"},           // a blank after the escape is kept
        {"\xc3\xa9t\xc3\xa9", "&#233;t&#233;", "\\E9t\\E9"},
        {"\xe2\x82\xac" "\xf0\xa0\xae\xb7", "&#8364;&#134071;", "\\20AC\\20BB7"},
        {"\xe6\x97\xa5\xe6\x9c\xac", "\x93\xfa\x96\x7b", "\x93\xfa\x96\x7b"}, // kept as it is
        {"\xef\xbd\xb1", "\xb1", "\xb1"},                // half-width katakana
        // broken UTF-8: U+FFFD for each broken part, as a browser shows it
        {"a\xffz\xe6\x97", "a&#65533;z&#65533;", "a\\FFFDz\\FFFD"},
        {"Pokorn\xfd\n", "Pokorn&#65533;\n", "Pokorn\\FFFD \n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToSjisWith(c.utf8, TSjisMissing::HtmlRef), c.ref) << c.utf8;
        EXPECT_EQ(Utf8ToSjisWith(c.utf8, TSjisMissing::CssEscape), c.css) << c.utf8;
    }
    EXPECT_EQ(Utf8ToSjisWith("\xc2\xa5\xf0\xa0\xae\xb7", TSjisMissing::Question), "??");
    EXPECT_EQ(Utf8ToSjisWith("a\xffz\xe6\x97", TSjisMissing::Question), "a?z?");
    EXPECT_EQ(Utf8ToSjisWith("a\xffz", TSjisMissing::JsEscape), "a\\uFFFDz");
    // Scripts: a JavaScript escape names the same character, beyond the BMP as a surrogate pair;
    // a character the author had escaped already keeps that backslash as the escape's.
    const struct {
        const char *utf8, *js;
    } scripts[] = {
        {"// a \xe2\x80\x94 b", "// a \\u2014 b"},
        {"s = '\xc2\xa5" "100';", "s = '\\u00A5" "100';"},
        {"'\xf0\x9f\x98\x80'", "'\\uD83D\\uDE00'"},
        {"'\\\xc2\xa9'", "'\\u00A9'"},
        {"'\\\\\xc2\xa9'", "'\\\\\\u00A9'"},
        {"'\xe6\x97\xa5'", "'\x93\xfa'"},
        // a kanji whose second byte is 0x5C ("表") is no backslash before the escape
        {"'\xe8\xa1\xa8\xc2\xa9'", "'\x95\x5c\\u00A9'"},
    };
    for (const auto &c : scripts) {
        EXPECT_EQ(Utf8ToSjisWith(c.utf8, TSjisMissing::JsEscape), c.js) << c.utf8;
        const std::string le = *Iconv("UTF-16LE", "UTF-8")(c.utf8);
        std::u16string w(le.size() / 2, u'\0');
        for (std::size_t k = 0; k < w.size(); ++k)
            w[k] = static_cast<char16_t>(static_cast<unsigned char>(le[2 * k]) | static_cast<unsigned char>(le[2 * k + 1]) << 8);
        EXPECT_EQ(Utf16ToSjisWith(w, TSjisMissing::JsEscape), c.js) << c.utf8;
    }
    EXPECT_EQ(Utf8ToSjisWith(std::string_view("a\0b", 3), TSjisMissing::HtmlRef), std::string("a\0b", 3));
}

// From UTF-16: a character of another plane is one reference, a surrogate without its partner
// is "?", and with CrLfLines every line end comes out as CR LF.
TEST(SjisWriter, FromUtf16)
{
    struct Case {
        std::u16string in;
        bool lines;
        const char* ref;
        const char* css;
    } cases[] = {
        {u"\U00020BB7x", false, "&#134071;x", "\\20BB7x"},
        {u"a\xD800" u"b\xDC00\xD83D", false, "a?b??", "a?b??"},
        {u"\x00A9\r\n", false, "&#169;\r\n", "\\A9 \r\n"},
        {u"\x00A9\n", true, "&#169;\r\n", "\\A9 \r\n"},
        {u"a\rb\nc\r\nd\n\r", true, "a\r\nb\r\nc\r\nd\r\n\r\n", "a\r\nb\r\nc\r\nd\r\n\r\n"},
        {u"\x65E5\x672C\xFF71", true, "\x93\xfa\x96\x7b\xb1", "\x93\xfa\x96\x7b\xb1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf16ToSjisWith(c.in, TSjisMissing::HtmlRef, c.lines), c.ref) << c.ref;
        EXPECT_EQ(Utf16ToSjisWith(c.in, TSjisMissing::CssEscape, c.lines), c.css) << c.css;
    }
    // References past the room of a piece: the text moves under the writer.
    std::u16string many(100000, u'\x00A9');
    std::string want;
    for (int i = 0; i < 100000; ++i)
        want += "&#169;";
    EXPECT_TRUE(Utf16ToSjisWith(many, TSjisMissing::HtmlRef) == want);
}

} // namespace
