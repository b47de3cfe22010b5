// Finding a text's encoding: the order of the clues on small cases, then real texts (the
// dictionaries, manual pages and the Debian FAQ) written by iconv into each Japanese encoding
// and judged with no declaration to help.
#include "encoding/TextConverter.h"

#include "support/ByteHex.h"
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// 日本語の辞書です。 in each encoding.
const std::string kSjis = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x8e\xab\x8f\x91\x82\xc5\x82\xb7\x81\x42";
const std::string kEuc = "\xc6\xfc\xcb\xdc\xb8\xec\xa4\xce\xbc\xad\xbd\xf1\xa4\xc7\xa4\xb9\xa1\xa3";
const std::string kUtf8 = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe8\xbe\x9e\xe6\x9b\xb8\xe3\x81\xa7"
                          "\xe3\x81\x99\xe3\x80\x82";
const std::string kJis = "\x1b$BF|K\\8l$N<-=q$G$9!#\x1b(B";

// UTF-16 bytes without a byte-order mark.
std::string utf16(std::u16string_view w, bool bigEndian)
{
    std::string b;
    for (const char16_t c : w) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        b += bigEndian ? hi : lo;
        b += bigEndian ? lo : hi;
    }
    return b;
}

} // namespace

TEST(DetectCharset, CluesInOrder)
{
    struct Case {
        const char* what;
        std::string text;
        TCharset want;
    };
    const Case cases[] = {
        {"a byte-order mark beats the declaration", "\xEF\xBB\xBF<meta charset=euc-jp>" + kEuc, TCharset::Utf8},
        {"UTF-16 by its mark", std::string("\xFF\xFE<\0", 4), TCharset::Utf16Le},
        {"UTF-16LE without a mark, by its zero bytes", utf16(u"<p>日本語の域</p>\r\n", false), TCharset::Utf16Le},
        {"UTF-16BE without a mark", utf16(u"<p>日本語の域</p>\r\n", true), TCharset::Utf16Be},
        {"UTF-16BE of Japanese alone, by its line ends", utf16(u"日本語の文章です。\r\n一　二\r\n", true), TCharset::Utf16Be},
        {"UTF-16LE of Japanese alone", utf16(u"日本語の文章です。\r\n一　二\r\n", false), TCharset::Utf16Le},
        {"a stray NUL in Shift_JIS is no UTF-16", "word " + kSjis + std::string(1, '\0') + "ab\r\n", TCharset::Sjis},
        {"nor in ASCII", std::string("plain text\0\r\nmore text\r\n", 25), TCharset::Sjis},
        {"the declaration beats bytes that read in it", "<meta charset=shift_jis>" + kEuc, TCharset::Sjis},
        {"a declaration the bytes contradict gives way to them", "<meta charset=euc-jp>" + kUtf8, TCharset::Utf8},
        {"... and to the next declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<meta charset=Shift_JIS>" + kSjis,
         TCharset::Sjis},
        {"a declaration holds when the bytes read whole in nothing", "<meta charset=utf-8>" + kUtf8 + "\xFF", TCharset::Utf8},
        {"ISO-2022-JP by its escapes", "From: a\n\n" + kJis + "\n", TCharset::Jis},
        {"UTF-8 without a mark", "line " + kUtf8 + "\n", TCharset::Utf8},
        {"UTF-8 cut off in its last character", kUtf8 + "\xE6\x97", TCharset::Utf8},
        {"EUC-JP by its bytes", "word " + kEuc + "\n", TCharset::Euc},
        {"Shift_JIS by its bytes", "word " + kSjis + "\n", TCharset::Sjis},
        {"EUC-JP kana that also read as Shift_JIS half-width kana", "\xa4\xa2\xa4\xa4\xa4\xa6", TCharset::Euc},
        {"Shift_JIS half-width kana that are no EUC-JP", "\xb1\xb2\xb3 abc", TCharset::Sjis},
        {"UTF-8 with one stray bad byte", kUtf8 + kUtf8 + "\xFF" + kUtf8 + kUtf8 + "\n", TCharset::Utf8},
        {"Shift_JIS with a stray byte is no UTF-8", kSjis + "\xFF" + kSjis, TCharset::Sjis},
        {"EUC-JP half-width katakana alone", "\x8E\xC3\x8E\xDE\x8E\xB0\x8E\xC0 data\n", TCharset::Euc},
        {"the bytes beat the charset words", "about euc-jp: " + kUtf8, TCharset::Utf8},
        {"ASCII: the charset words decide", "see charset=euc-jp\" here", TCharset::Euc},
        {"ASCII naming nothing is Shift_JIS", "plain text\n", TCharset::Sjis},
        {"empty", "", TCharset::Sjis},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(CharsetDisplayName(DetectCharset(c.text)), CharsetDisplayName(c.want)) << c.what;
}

// Bytes valid both as EUC-JP and as Shift_JIS are read as the likelier Japanese text, not as
// whichever is valid first: an undeclared page of 1 KB, mostly ASCII, with a few Greek letters
// and "日本" in EUC-JP reads in Shift_JIS as half-width katakana where katakana words never
// stand ("ΑA" as "ｦ｡A"); katakana words in Shift_JIS stay Shift_JIS.
TEST(DetectCharset, ValidBothWaysReadsAsTheLikelierJapanese)
{
    std::string prose;
    while (prose.size() < 900)
        prose += "The quick brown fox jumps over the lazy dog, again and again. ";
    // ΑA, Β, Γ, δ and ε, 日本 in EUC-JP.
    const std::string greek = "<p>\xA6\xA1" "A, \xA6\xA2, \xA6\xA3, \xA6\xC4 and \xA6\xC5, \xC6\xFC\xCB\xDC</p>\n";
    const std::string page = "<html><head><title>Letters</title></head><body>\n<p>" + prose + "</p>\n" + greek +
                             "</body></html>\n";
    const struct {
        const char* what;
        std::string text;
        TCharset want;
    } rows[] = {
        {"EUC-JP page with Greek letters and 日本", page, TCharset::Euc},
        {"EUC-JP Greek letters alone", "alpha \xA6\xC1, beta \xA6\xC2, \xA6\xA1\xA6\xA2\xA6\xA3\n", TCharset::Euc},
        {"EUC-JP Cyrillic", "\xA7\xA1\xA7\xD1 text\n", TCharset::Euc},
        {"Shift_JIS katakana words ﾃﾞｰﾀ and ﾌｧｲﾙ", "\xC3\xDE\xB0\xC0 \xCC\xA7\xB2\xD9\n", TCharset::Sjis},
    };
    for (const auto& r : rows)
        EXPECT_STREQ(CharsetDisplayName(DetectCharset(r.text)), CharsetDisplayName(r.want)) << r.what;
    // "自動" writes the letters back as themselves.
    EXPECT_EQ(hex(ConvertTextToSjis(greek, ccmAuto)),
              hex(std::string("<p>\x83\x9F" "A, \x83\xA0, \x83\xA1, \x83\xC2 and \x83\xC3, \x93\xFA\x96\x7B</p>\r\n")));
}

// "自動" reads the undeclared texts as what they are, declarations named Shift_JIS.
TEST(DetectCharset, AutoConvertsByIt)
{
    EXPECT_EQ(hex(ConvertTextToSjis(kEuc + "\n", ccmAuto)), hex(kSjis + "\r\n"));
    EXPECT_EQ(hex(ConvertTextToSjis(kUtf8 + "\n", ccmAuto)), hex(kSjis + "\r\n"));
    EXPECT_EQ(hex(ConvertTextToSjis(kJis + "\n", ccmAuto)), hex(kSjis + "\r\n"));
    EXPECT_EQ(hex(ConvertTextToSjis(kSjis + "\n", ccmAuto)), hex(kSjis + "\r\n"));
    // UTF-16 without a mark is decoded before any line end is looked at.
    for (const bool be : {false, true})
        EXPECT_EQ(hex(ConvertTextToSjis(utf16(u"日本語の辞書です。\r\na\r\n", be), ccmAuto)), hex(kSjis + "\r\na\r\n"));
}

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The command's output for the input bytes, "" when it fails.
std::string run(const std::string& command, const std::string& input)
{
    static QTemporaryDir dir;
    const std::string in = dir.filePath(QStringLiteral("in")).toStdString();
    const std::string out = dir.filePath(QStringLiteral("out")).toStdString();
    std::ofstream(in, std::ios::binary).write(input.data(), std::streamsize(input.size()));
    std::remove(out.c_str());
    std::system((command + " <'" + in + "' >'" + out + "' 2>/dev/null").c_str());
    return readAll(out);
}

struct Text {
    std::string what, utf8;
};

// The real texts as UTF-8: the two dictionaries (EUC-JP as shipped), the FAQ, and manual pages.
std::vector<Text> corpus()
{
    std::vector<Text> texts;
    for (const char* dic : {"/usr/share/edict/edict", "/usr/share/edict/kanjidic"})
        texts.push_back({dic, run("iconv -c -f EUC-JP -t UTF-8", readAll(dic))});
    texts.push_back({"debian-faq.ja.txt", run("gzip -dc", readAll("/usr/share/doc/debian/FAQ/debian-faq.ja.txt.gz"))});
    const char* pages[] = {"man1/ls.1",    "man1/cp.1",   "man1/find.1",  "man1/grep.1",   "man1/sed.1",
                           "man1/tar.1",   "man1/ps.1",   "man1/chmod.1", "man1/gzip.1",   "man1/diff.1",
                           "man1/make.1",  "man1/man.1",  "man8/mount.8", "man1/less.1",   "man7/signal.7",
                           "man5/crontab.5", "man1/date.1"};
    for (const char* p : pages)
        texts.push_back({p, run("gzip -dc", readAll(std::string("/usr/share/man/ja/") + p + ".gz"))});
    return texts;
}

} // namespace

// Every real text in every encoding is detected as that encoding, and "自動" converts it as
// the forced mode of that encoding does. The figures per encoding are printed.
TEST(DetectCharset, RealTextsInEveryEncoding)
{
    const std::vector<Text> texts = corpus();
    struct Enc {
        const char* iconvName;
        TCharset want;
        int mode;
    };
    const Enc encs[] = {{"EUC-JP", TCharset::Euc, ccmEucJp},
                        {"ISO-2022-JP", TCharset::Jis, ccmJis},
                        {"UTF-8", TCharset::Utf8, ccmUtf8N},
                        {"CP932", TCharset::Sjis, ccmSjis}};
    for (const Text& t : texts)
        ASSERT_GT(t.utf8.size(), 1000u) << t.what << " is missing (scripts/install-deps installs it)";
    for (const Enc& e : encs) {
        int right = 0, total = 0;
        for (const Text& t : texts) {
            const std::string bytes = e.want == TCharset::Utf8 ? t.utf8
                                                               : run(std::string("iconv -c -f UTF-8 -t ") + e.iconvName, t.utf8);
            ++total;
            const TCharset got = DetectCharset(bytes);
            EXPECT_STREQ(CharsetDisplayName(got), CharsetDisplayName(e.want)) << t.what << " in " << e.iconvName;
            if (got != e.want)
                continue;
            ++right;
            // ISO-2022-JP by hand is family A, "自動" family B; they agree on what iconv writes.
            if (ConvertTextToSjis(bytes, ccmAuto) != ConvertTextToSjis(bytes, e.mode))
                ADD_FAILURE() << t.what << " in " << e.iconvName << ": 自動 converts otherwise than the forced mode";
        }
        std::printf("%-12s correct %d of %d real texts\n", e.iconvName, right, total);
    }
}

// The bytes a text holds that do not read in its charset, counted one by one; a character cut
// off by the end is no such byte.
TEST(DetectCharset, UnreadableBytesAreCounted)
{
    const struct {
        const char* what;
        std::string text;
        TCharset charset;
        std::size_t unread;
    } rows[] = {
        {"UTF-8 whole", kUtf8, TCharset::Utf8, 0},
        {"a Latin-1 \"é\" in UTF-8", "caf\xE9 " + kUtf8, TCharset::Utf8, 1},
        {"a UTF-8 character without its last byte", "\xE6\x97<p>" + kUtf8, TCharset::Utf8, 2},
        {"an overlong form and a surrogate", "\xC0\xAF \xED\xA0\x80", TCharset::Utf8, 5},
        {"a character cut off by the end", kUtf8 + "\xE6\x97", TCharset::Utf8, 0},
        {"behind a byte-order mark", "\xEF\xBB\xBF" "a\xFF", TCharset::Utf8, 1},
        {"Shift_JIS whole", kSjis, TCharset::Sjis, 0},
        {"FF FD in Shift_JIS", kSjis + "\xFF\xFD" + kSjis, TCharset::Sjis, 2},
        {"a lead byte before a line end", "\x82\n" + kSjis, TCharset::Sjis, 1},
        {"EUC-JP whole", kEuc, TCharset::Euc, 0},
        {"bytes no EUC-JP unit begins with", kEuc + "\x80\xA0" + kEuc, TCharset::Euc, 2},
        {"eight-bit bytes in ISO-2022-JP", kJis + "\xE9", TCharset::Jis, 1},
        {"UTF-16 is not looked into", "\xFF\xFE\x00\xD8", TCharset::Utf16Le, 0},
    };
    for (const auto& r : rows) EXPECT_EQ(UnreadableBytes(r.text, r.charset), r.unread) << r.what;
}
