// Generated input fed to the download's text routines: how a fetched sheet or script is
#include "encoding/SjisLiteral.h"
// decoded, and how URLs become keys, requests and local names.
#include "download/TextDecode.h"
#include "download/UrlMapper.h"
#include "html/CssScan.h"
#include "base/FileUtils.h"
#include "encoding/JCode.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iconv.h>
#include <set>

namespace {

std::string euc(const char *utf8) { return SjisToEuc(sj(utf8), 0); }

// One character of code page 932 as UTF-8, "" when the pair is no character.
std::string cp932Char(unsigned char lead, unsigned char trail)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    char out[8];
    char *ip = in, *op = out;
    size_t il = 2, ol = sizeof out;
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0;
    iconv_close(cd);
    return ok ? std::string(out, op - out) : std::string();
}

} // namespace

TEST(TextDecode, SheetsAndScriptsAreNeverJudgedByTheWordsTheyHold)
{
    const std::string jp = sj("'日本語'");
    const struct {
        const char *name;
        std::string bytes, contentType;
        FetchedKind kind;
        std::string referrer, want;
    } cases[] = {
        {"script writing an euc-jp meta", sj("document.write(\"<meta charset=\\\"euc-jp\\\">\"); var s = '日本語';"), "",
         FetchedKind::Script, "", jp},
        {"sheet naming euc-jp in a comment", sj("/* euc-jp */ .a:after { content: '日本語' }"), "text/css",
         FetchedKind::Css, "", jp},
        {"script naming iso-2022-jp", sj("var c = 'charset=iso-2022-jp'; var s = '日本語';"), "", FetchedKind::Script, "",
         "charset=iso-2022-jp"},
        {"EUC-JP sheet of an EUC-JP page", euc(".a:after { content: 'にほんご日本語' }"), "", FetchedKind::Css, "euc-jp",
         sj("'にほんご日本語'")},
        {"EUC-JP sheet by its bytes", euc(".a:after { content: 'にほんご日本語' }"), "", FetchedKind::Css, "",
         sj("'にほんご日本語'")},
        {"UTF-8 script by its bytes", "var s = '日本語';", "", FetchedKind::Script, "shift_jis", jp},
        {"the server's charset first", euc("var s = '日本語';"), "application/javascript; charset=EUC-JP",
         FetchedKind::Script, "utf-8", jp},
        {"@charset at the sheet's start", "@charset \"UTF-8\";\n.a:after { content: '日本語' }", "", FetchedKind::Css,
         "shift_jis", jp},
        {"a byte-order mark", "\xEF\xBB\xBFvar s = '日本語';", "text/plain; charset=shift_jis", FetchedKind::Script, "",
         jp},
    };
    for (const auto &c : cases) {
        const DecodedText d = DecodeToSjis(c.bytes, c.contentType, c.kind, c.referrer);
        EXPECT_NE(d.Sjis.find(c.want), std::string::npos) << c.name << ": " << SjisToUtf8(d.Sjis);
        // A converted file converted again changes nothing.
        EXPECT_EQ(DecodeToSjis(d.Sjis, "", c.kind, c.referrer).Sjis, d.Sjis) << c.name;
        EXPECT_EQ(DecodeToSjis(d.Sjis, "", c.kind).Sjis, d.Sjis) << c.name;
    }
}

TEST(TextDecode, Utf8PagesBecomeTheShiftJisIconvWritesAndKeepWhatItLacks)
{
    // Every character of code page 932 in a UTF-8 page comes back as iconv writes it.
    std::string utf8 = "<p>", sjis = "<p>";
    iconv_t cd = iconv_open("CP932", "UTF-8");
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            std::string ch = cp932Char(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
            if (ch.empty()) continue;
            char out[8];
            char *ip = ch.data(), *op = out;
            size_t il = ch.size(), ol = sizeof out;
            ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1));
            utf8 += ch;
            sjis.append(out, op - out);
        }
    iconv_close(cd);
    const DecodedText page = DecodeToSjis(utf8, "text/html; charset=utf-8", FetchedKind::Html);
    EXPECT_EQ(page.Encoding, "utf-8");
    EXPECT_EQ(page.Sjis, sjis);

    // What Shift_JIS lacks (e acute, an emoji, the euro sign) or maps to another character (the
    // yen sign to "\\", the em dash to U+2015), as each kind writes it.
    const std::string lacking = "\xE6\x97\xA5 a\xC3\xA9" "b\xF0\x9F\x98\x80" "c\xE2\x82\xAC" "\xC2\xA5\xE2\x80\x94";
    const struct {
        FetchedKind kind;
        std::string want;
    } cases[] = {
        {FetchedKind::Html, sj("日 ") + "a&#233;b&#128512;c&#8364;&#165;&#8212;"},
        {FetchedKind::Css, sj("日 ") + "a\\E9 b\\1F600 c\\20AC\\A5\\2014"}, // a blank where a hex digit follows
        {FetchedKind::Script, sj("日 ") + "a\\u00E9b\\uD83D\\uDE00c\\u20AC\\u00A5\\u2014"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeToSjis(lacking, "text/plain; charset=utf-8", c.kind).Sjis, c.want) << int(c.kind);
    // Broken UTF-8 under a UTF-8 label is kept as far as it goes, the broken part as the U+FFFD a
    // browser reads there.
    EXPECT_EQ(DecodeToSjis("ab\xE6\x97", "text/plain; charset=utf-8", FetchedKind::Script).Sjis, "ab\\uFFFD");
    EXPECT_EQ(DecodeToSjis("<p>Pokorn\xFD</p>", "text/html; charset=utf-8", FetchedKind::Html).Sjis, "<p>Pokorn&#65533;</p>");
}

// A page is read as the conversion page reads it: its head's declaration, else its bytes; a
// UTF-16 page says Shift_JIS once read; what Shift_JIS lacks is kept from every encoding.
TEST(TextDecode, PagesReadAsEveryRoadReadsThem)
{
    std::u16string u16 = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<meta charset=\"UTF-16\">\u3042\u00A0";
    const std::string eAcute = "\x8F\xAB\xB1"; // JIS X 0212 in EUC-JP
    const struct {
        const char *what;
        std::string bytes;
        FetchedKind kind;
        std::string want;
    } cases[] = {
        {"UTF-16 page", std::string(reinterpret_cast<const char *>(u16.data()), u16.size() * 2), FetchedKind::Html,
         "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<meta charset=\"Shift_JIS\">" + sj("あ") + "&#160;"},
        {"Shift_JIS page naming UTF-8 in its prose", "<p>" + sj("日本") + " charset=UTF-8</p>", FetchedKind::Html,
         "<p>" + sj("日本") + " charset=UTF-8</p>"},
        {"declared EUC-JP page", "<meta charset=euc-jp>" + euc("日") + eAcute, FetchedKind::Html,
         "<meta charset=Shift_JIS>" + sj("日") + "&#233;"},
        {"undeclared EUC-JP page", "<p>" + euc("日本語") + eAcute + "</p>", FetchedKind::Html,
         "<p>" + sj("日本語") + "&#233;</p>"},
        {"EUC-JP sheet", "a{content:\"" + euc("日本語") + eAcute + "a\"}", FetchedKind::Css,
         "a{content:\"" + sj("日本語") + "\\E9 a\"}"},
        {"EUC-JP script", "s='" + euc("日本語") + eAcute + "';", FetchedKind::Script, "s='" + sj("日本語") + "\\u00E9';"},
        // An XML declaration of UTF-8 that the Shift_JIS bytes contradict gives way to the meta
        // tag they bear out: nothing becomes a replacement character.
        {"Shift_JIS page under an XML declaration of UTF-8",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<meta charset=Shift_JIS>" + sj("日本語 ①"), FetchedKind::Html,
         "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<meta charset=Shift_JIS>" + sj("日本語 ①")},
    };
    for (const auto &c : cases) EXPECT_EQ(DecodeToSjis(c.bytes, "", c.kind).Sjis, c.want) << c.what;
    // EUC-JP named on the download page keeps them too.
    EXPECT_EQ(ConvertFetchedToSjis("<p>" + euc("日本語") + eAcute + "</p>", "", 1, FetchedKind::Html),
              "<p>" + sj("日本語") + "&#233;</p>");
}

// A script valid in no encoding (one stray byte, a character cut off) is read as the conversion
// page reads it, losing only the bad bytes (a stray byte in UTF-8 is the U+FFFD a browser reads);
// EUC-JP half-width katakana are no Shift_JIS kanji.
TEST(TextDecode, DamagedScriptsLoseOnlyTheirBadBytes)
{
    std::string utf8Line, sjisLine;
    for (int i = 0; i < 8; ++i) {
        utf8Line += "日本語の文章です。";
        sjisLine += sj("日本語の文章です。");
    }
    const struct {
        const char *what;
        std::string bytes, want;
    } cases[] = {
        {"UTF-8, a stray byte", "s='" + utf8Line + "\xFF" + utf8Line + "';", "s='" + sjisLine + "\\uFFFD" + sjisLine + "';"},
        {"EUC-JP, cut off", "s='" + SjisToEuc(sjisLine, 0) + "';" + euc("日").substr(0, 1), "s='" + sjisLine + "';"},
        {"ISO-2022-JP, a stray byte", "s='" + SjisToJis(sjisLine, 0) + "\x80';", "s='" + sjisLine + "\x80';"},
        {"EUC-JP half-width katakana", "s='" + SjisToEuc(sj("ﾃﾞｰﾀﾍﾞｰｽ"), 0) + "';", "s='" + sj("ﾃﾞｰﾀﾍﾞｰｽ") + "';"},
    };
    for (const auto &c : cases) {
        const std::string got = DecodeToSjis(c.bytes, "", FetchedKind::Script).Sjis;
        // The cut character leaves at most its own mark.
        EXPECT_EQ(got.substr(0, c.want.size()), c.want) << c.what;
        EXPECT_LE(got.size(), c.want.size() + 2) << c.what;
    }
}

TEST(UrlMapper, NamesWhoseSecondByteIsABarKeepEveryCharacter)
{
    // Every character of code page 932 whose second byte is "|", raw and percent-encoded as
    // UTF-8, keeps its name (ポスター is no ミスター).
    QTemporaryDir dir;
    UrlMapper m(dir.path().toStdString(), "http://h/");
    int n = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        const std::string utf8 = cp932Char(static_cast<unsigned char>(lead), 0x7C);
        if (utf8.empty()) continue;
        ++n;
        const std::string sjis{static_cast<char>(lead), '\x7C'};
        if (Utf8ToAnsi(utf8) != sjis) continue; // a duplicate code whose character has its own
        std::string escaped;
        for (unsigned char b : utf8) {
            static const char hex[] = "0123456789ABCDEF";
            escaped += '%';
            escaped += hex[b >> 4];
            escaped += hex[b & 15];
        }
        EXPECT_EQ(m.Peek("http://h/" + sjis + ".html").Rel, sjis + ".html") << utf8;
        EXPECT_EQ(m.Peek("http://h/" + escaped + ".html").Rel, sjis + ".html") << utf8;
        EXPECT_EQ(UrlKey("http://h/" + sjis + ".html"), "http://h/" + escaped + ".html") << utf8;
    }
    EXPECT_GT(n, 30);
    EXPECT_EQ(m.Peek("http://h/a|b.html").Rel, "a~b.html");
}

TEST(UrlMapper, OneUrlOneKeyAndDistinctUrlsDistinctFiles)
{
    const struct {
        std::string a, b;
    } same[] = {
        {"http://h/d/a b.png", "http://h/d/a%20b.png"},
        {"http://h/" + sj("日本.png"), "http://h/%E6%97%A5%E6%9C%AC.png"},
        {"http://h/x/../a.png#f", "http://H/a.png"},
    };
    for (const auto &s : same) EXPECT_EQ(UrlKey(s.a), UrlKey(s.b)) << s.a;

    // Bytes that are no Shift_JIS character stay apart, on disk too.
    QTemporaryDir dir;
    UrlMapper m(dir.path().toStdString(), "http://h/");
    std::set<std::string> names;
    for (const char *u : {"http://h/a\x80.png", "http://h/a\xA0.png", "http://h/a%FD.png", "http://h/a%FE.png"}) {
        const UrlMapper::Result r = m.Map(u);
        ASSERT_TRUE(r.ok()) << u;
        EXPECT_TRUE(names.insert(ToSystemPath(r.Abs)).second) << u << " -> " << r.Rel;
    }
}

TEST(UrlMapper, RequestsAsABrowserSendsThem)
{
    const std::string key = UrlKey("http://h/" + sj("画像/写真 1.png") + "?q=" + sj("日本"));
    EXPECT_EQ(WireUrl(key, "utf-8"), "http://h/%E7%94%BB%E5%83%8F/%E5%86%99%E7%9C%9F%201.png?q=%E6%97%A5%E6%9C%AC");
    EXPECT_EQ(WireUrl(key, "shift_jis"), "http://h/%E7%94%BB%E5%83%8F/%E5%86%99%E7%9C%9F%201.png?q=%93%FA%96%7B");
    EXPECT_EQ(WireUrl(key, "euc-jp"), "http://h/%E7%94%BB%E5%83%8F/%E5%86%99%E7%9C%9F%201.png?q=%C6%FC%CB%DC");
    // The page's own encoding, tried once after a 404, for the path.
    EXPECT_EQ(LegacyWireUrl("http://h/%E6%97%A5.png", "shift_jis"), "http://h/%93%FA.png");
    EXPECT_EQ(LegacyWireUrl("http://h/%E6%97%A5.png", "euc-jp"), "http://h/%C6%FC.png");
    EXPECT_EQ(LegacyWireUrl("http://h/%E6%97%A5.png", "utf-8"), "");
    EXPECT_EQ(LegacyWireUrl("http://h/a%20b.png", "shift_jis"), "");
}

// A path segment keeps RFC 3986's unreserved bytes and the sub-delimiters a file name may hold;
// every other ASCII byte is escaped.
TEST(UrlMapper, SegmentsKeepTheUnreservedBytesAndTheirOwnFew)
{
    const std::string_view listed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~" "!$&+,;=@";
    for (int b = 1; b < 0x80; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string got = UrlMapper::EncodeSegment(one);
        if (listed.find(one[0]) != std::string_view::npos) EXPECT_EQ(got, one) << b;
        else EXPECT_EQ(got.size(), 3u) << b << ": " << got;
    }
}

TEST(CssRewrite, ValuesKeepTheirQuoteAndStayValidCss)
{
    // Each reference rewritten to a value with both quote kinds: the token keeps its quote,
    // escapes what would end it, and the sheet still yields the same references after it.
    const std::string css = "a{background:url('x.png')} b{background:url(\"y.png\")} c{background:url(z.png)} d{color:red}";
    const std::string value = "../a\"b'c.png";
    const std::string out = RewriteCssRefs(css, [&](const CssRef &, const std::string &) { return value; });
    const std::vector<CssRef> refs = ScanCssRefs(out);
    ASSERT_EQ(refs.size(), 3u) << out;
    EXPECT_EQ(refs[0].quote, '\'');
    EXPECT_EQ(refs[1].quote, '"');
    EXPECT_NE(out.find("d{color:red}"), std::string::npos) << out;
    EXPECT_NE(out.find("url('../a\"b\\'c.png')"), std::string::npos) << out;
    EXPECT_NE(out.find("url(\"../a\\\"b'c.png\")"), std::string::npos) << out;
    // An escape already in a value stays one escape.
    const std::string esc = "e{background:url('x\\ y.png')}";
    EXPECT_EQ(RewriteCssRefs(esc, [](const CssRef &, const std::string &v) { return v; }), esc);
}
