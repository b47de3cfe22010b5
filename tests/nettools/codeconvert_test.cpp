// The character-code page's reading, left-to-right conversion and saving, over byte strings,
// against the iconv and nkf commands run on the same bytes.
#include "nettools/CodeConvert.h"
#include "base/FileUtils.h"
#include "base/SystemErrors.h"
#include "support/ByteHex.h"
#include "support/TestFiles.h"
#include "ConvOracle.h"
#include "html/HtmlNormalize.h"
#include "encoding/JCode.h"
#include "base/LineEnds.h"
#include "encoding/SjisBytes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cerrno>
#include <functional>
#include <iconv.h>
#include <map>
#include <random>

using namespace conv_oracle;

namespace {

struct Master {
    const char *name;
    std::string sjis;
};

std::vector<Master> masters()
{
    std::vector<Master> m{{"fixture", fixtureMaster()}};
    std::string why;
    std::string corpus = catalogueCorpus(why);
    if (corpus.empty()) std::printf("catalogue corpus skipped: %s\n", why.c_str());
    else m.push_back({"catalogues", corpus});
    return m;
}

std::string utf16(const std::string &sjis, const char *to) { return must(std::string("iconv -f CP932 -t ") + to, sjis); }

void expectBytes(const std::string &got, const std::string &want, const std::string &what)
{
    if (got == want) return;
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    const size_t from = at > 16 ? at - 16 : 0;
    ADD_FAILURE() << what << ": first difference at byte " << at << " of " << got.size() << "/" << want.size()
                  << "\n got: " << hex(got.substr(from, 40)) << "\nwant: " << hex(want.substr(from, 40));
}

// The text with each character that ISO-2022-JP's readers refuse (code page 932's NEC row 13
// and IBM extensions, whose JIS codes iconv -f ISO-2022-JP rejects) made "?": what an
// ISO-2022-JP save of a plain text writes for them.
std::string jisHeldOnly(const std::string &sjis)
{
    static std::map<std::string, bool> refused;
    iconv_t cd = iconv_open("UTF-8", "ISO-2022-JP");
    std::string out;
    for (size_t i = 0; i < sjis.size();) {
        const auto b = static_cast<unsigned char>(sjis[i]);
        if (i + 1 < sjis.size() && isSjisLead(b) && isSjisTrail(static_cast<unsigned char>(sjis[i + 1]))) {
            const std::string c = sjis.substr(i, 2);
            auto it = refused.find(c);
            if (it == refused.end()) {
                std::string j = SjisToJisB(c);
                char buf[16];
                char *ip = j.data(), *op = buf;
                size_t il = j.size(), ol = sizeof buf;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                it = refused.emplace(c, j == "?" || iconv(cd, &ip, &il, &op, &ol) == size_t(-1)).first;
            }
            out += it->second ? std::string("?") : c;
            i += 2;
        } else {
            out += sjis[i++];
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

// One row per encoding item (and per byte-order form): the file the oracle makes from the
// master reads back into the master, with CR LF line ends and "UTF-8" named Shift_JIS.
TEST(CodeConvertRead, EveryEncodingReadsBackIntoTheMaster)
{
    ASSERT_TRUE(haveCommand("nkf")) << "nkf is needed (scripts/install-deps installs it)";
    for (const Master &m : masters()) {
        const std::string text = asReadText(m.sjis);
        struct Row {
            const char *what;
            int code;
            std::function<std::string()> file;
            std::string want;
        };
        const std::vector<Row> rows{
            {"Shift_JIS", cvSjis, [&] { return m.sjis; }, text},
            {"EUC-JP", cvEuc, [&] { return must("iconv -f CP932 -t EUC-JP-MS", m.sjis); }, text},
            {"UTF-8", cvUtf8, [&] { return must("iconv -f CP932 -t UTF-8", m.sjis); }, text},
            {"UTF-8 with mark", cvUtf8, [&] { return "\xEF\xBB\xBF" + must("iconv -f CP932 -t UTF-8", m.sjis); }, text},
            {"UTF-8N", cvUtf8N, [&] { return must("iconv -f CP932 -t UTF-8", m.sjis); }, text},
            {"UTF-8N with mark", cvUtf8N, [&] { return "\xEF\xBB\xBF" + must("iconv -f CP932 -t UTF-8", m.sjis); }, text},
            {"UTF-16 FF FE", cvUtf16, [&] { return "\xFF\xFE" + utf16(m.sjis, "UTF-16LE"); }, text},
            {"UTF-16 FE FF", cvUtf16, [&] { return "\xFE\xFF" + utf16(m.sjis, "UTF-16BE"); }, text},
            {"UTF-16 no mark", cvUtf16, [&] { return utf16(m.sjis, "UTF-16LE"); }, text},
            // ISO-2022-JP has no half-width katakana: nkf makes them full-width both ways.
            {"ISO-2022-JP", cvJis, [&] { return must("nkf -S -j", m.sjis); },
             asReadText(must("nkf -S -s", m.sjis))},
            {"UTF-16 FF FE by auto", cvAuto, [&] { return "\xFF\xFE" + utf16(m.sjis, "UTF-16LE"); }, text},
            {"UTF-16 FE FF by auto", cvAuto, [&] { return "\xFE\xFF" + utf16(m.sjis, "UTF-16BE"); }, text},
        };
        for (const Row &r : rows) {
            SCOPED_TRACE(std::string(m.name) + " " + r.what);
            const TConvRead got = ReadConvSource(r.file(), r.code);
            expectBytes(got.text(), r.want, "right pane");
            if (std::string(r.what).find("UTF-16") != std::string::npos) expectBytes(got.Source, crlf(m.sjis), "decoded source");
        }
    }
}

TEST(CodeConvertRead, AutoFollowsTheDeclarationAndNamesShiftJis)
{
    const std::string master = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">\r\n"
                               "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\r\n"; // 日本語の文章
    const TConvRead r = ReadConvSource(must("iconv -f CP932 -t EUC-JP-MS", master), cvAuto);
    EXPECT_NE(r.text().find("charset=Shift_JIS"), std::string::npos) << r.text();
    EXPECT_NE(r.text().find("\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\r\n"), std::string::npos) << hex(r.text());
}

// The left pane keeps the file as read; converting it by the output item gives the text once,
// not the converted text decoded a second time.
TEST(CodeConvertLeftToRight, ConvertsTheSourceAsReadWithDeclarationsNamedShiftJis)
{
    const std::string master = fixtureMaster();
    struct Row {
        const char *what;
        int read, out;
        std::string file;
        bool renames; // whether the declarations become Shift_JIS
    };
    const std::vector<Row> rows{
        {"EUC-JP", cvEuc, cvEuc, must("iconv -f CP932 -t EUC-JP-MS", master), true},
        {"UTF-8", cvUtf8, cvUtf8, "\xEF\xBB\xBF" + must("iconv -f CP932 -t UTF-8", master), false},
        {"UTF-8N", cvUtf8N, cvUtf8N, must("iconv -f CP932 -t UTF-8", master), false},
        {"ISO-2022-JP", cvJis, cvJis, must("nkf -S -j", master), true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const TConvRead read = ReadConvSource(r.file, r.read);
        // Only the declarations change; "UTF-8" in prose stays.
        const std::string text = r.read == cvJis ? must("nkf -S -s", master) : master;
        expectBytes(ConvertLeftToRight(read.Source, r.out), r.renames ? asReadText(text) : crlf(text), "right pane");
    }
    // The unchanged items give the source back.
    for (int out : {cvAuto, cvSjis, cvUtf16}) EXPECT_EQ(ConvertLeftToRight("\x82\xa0\r\n", out), "\x82\xa0\r\n");
}

// One row per output item: the saved bytes are the oracle's conversion of the pane's text
// with its declarations rewritten, every line ended for the line-list writes.
std::string joinPieces(const std::function<bool(std::string_view &)> &next)
{
    std::string all;
    for (std::string_view p; next(p);) all += p;
    return all;
}

TEST(CodeConvertSave, EveryOutputItemWritesTheOraclesBytes)
{
    ASSERT_TRUE(haveCommand("nkf")) << "nkf is needed (scripts/install-deps installs it)";
    // The pane's declarations (meta tags, all naming Shift_JIS after the read) name the output.
    auto rewrite = [](std::string t, const char *name) {
        t = ReplaceAll(t, "charset=Shift_JIS\"", std::string("charset=") + name + "\"");
        return ReplaceAll(t, "charset=\"Shift_JIS\"", std::string("charset=\"") + name + "\"");
    };
    for (const Master &m : masters()) {
        // The pane's text: the master as read (no lone line ends, no last line end).
        std::string pane = asReadText(m.sjis);
        while (pane.size() >= 2 && pane.compare(pane.size() - 2, 2, "\r\n") == 0) pane.resize(pane.size() - 2);
        const std::string ended = pane + "\r\n";
        struct Row {
            int out;
            std::string want;
        };
        const std::vector<Row> rows{
            {cvAuto, pane},
            {cvSjis, pane},
            {cvEuc, must("iconv -f CP932 -t EUC-JP-MS", rewrite(pane, "EUC-JP"))},
            {cvUtf8, must("iconv -f CP932 -t UTF-8", rewrite(ended, "UTF-8"))},
            {cvUtf16, "\xFF\xFE" + utf16(rewrite(pane, "UTF-16"), "UTF-16LE")},
            {cvUtf8N, must("iconv -f CP932 -t UTF-8", rewrite(ended, "UTF-8"))},
            {cvJis, must("nkf -S -j", jisHeldOnly(rewrite(ended, "iso-2022-jp")))},
        };
        for (const Row &r : rows) {
            SCOPED_TRACE(std::string(m.name) + " output " + std::to_string(r.out));
            expectBytes(BuildSaveBytes(pane, r.out, 0), r.want, "saved bytes");
            expectBytes(joinPieces(SaveBytesPieces(pane, r.out, 0, 16)), r.want, "saved in pieces");
        }
    }
}

// A large text saved a piece at a time gives the bytes of a save at once, by every output item
// and letter case: a real dictionary, with a page's declarations at its start and in a style
// element far into it, so that they lie in different pieces.
TEST(CodeConvertSave, PiecesGiveTheWholeSavesBytes)
{
    std::string dict = readFile(QStringLiteral("/usr/share/edict/kanjidic"));
    ASSERT_GT(dict.size(), 300000u) << "kanjidic is missing (scripts/install-deps installs it)";
    dict = NormalizeLineBreaks(EucToSjisB(dict.substr(0, dict.find('\n', 300000) + 1)));
    const std::string page = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<html><head>\r\n"
                             "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">\r\n"
                             "</head><body><pre>\r\n" + dict +
                             "</pre><style>@charset \"Shift_JIS\";</style>\r\n</body></html>";
    for (const std::string *t : {static_cast<const std::string *>(&dict), &page})
        for (int out = cvAuto; out <= cvJis; ++out)
            for (int letterCase : {0, 1}) {
                SCOPED_TRACE("output " + std::to_string(out) + " letter case " + std::to_string(letterCase));
                const std::string whole = BuildSaveBytes(*t, out, letterCase);
                const std::string pieces = joinPieces(SaveBytesPieces(*t, out, letterCase, 65536));
                ASSERT_EQ(pieces.size(), whole.size());
                ASSERT_TRUE(pieces == whole);
            }
}

TEST(CodeConvertSave, DeclarationsOfAllThreeFormsAndLetterCase)
{
    const std::string t = "<?xml version=\"1.0\" encoding=\"shift_jis\"?>\r\n"
                          "<META http-equiv=\"Content-Type\" content=\"text/html; CHARSET=Shift_JIS\">\r\n"
                          "<meta charset=\"SHIFT_JIS\"><BODY>\x82\xa0</BODY>";
    const std::string jis = BuildSaveBytes(t, cvJis, 0);
    EXPECT_NE(jis.find(" encoding=\"iso-2022-jp\"?>"), std::string::npos) << jis;
    EXPECT_NE(jis.find("CHARSET=iso-2022-jp\">"), std::string::npos) << jis;
    EXPECT_NE(jis.find("<meta charset=\"iso-2022-jp\">"), std::string::npos) << jis;
    EXPECT_EQ(jis.find("Shift_JIS"), std::string::npos) << jis;
    EXPECT_EQ(jis.substr(jis.size() - 2), "\r\n");
    // Letter case 1 lower-cases the tags before the conversion.
    const std::string lower = BuildSaveBytes(t, cvEuc, 1);
    EXPECT_NE(lower.find("<body>"), std::string::npos) << lower;
    EXPECT_EQ(lower.find("<BODY>"), std::string::npos) << lower;
    EXPECT_NE(lower.find("\xA4\xA2"), std::string::npos) << hex(lower); // あ in EUC-JP
    // UTF-8 carries no byte-order mark.
    EXPECT_EQ(BuildSaveBytes("\x82\xa0", cvUtf8, 0), "\xE3\x81\x82\r\n");
}

// An XHTML page saved with "Unicode" declares UTF-16, so an XML parser takes it; read back with
// "自動" its byte-order mark decides, no line-end pass touches the UTF-16 bytes (《不》 hold the
// bytes of LF and CR), and saved with "そのまま" it is the page again.
TEST(CodeConvertUtf16, UnicodeSaveDeclaresUtf16AndReadsBack)
{
    ASSERT_TRUE(haveCommand("xmllint")) << "xmllint is needed (scripts/install-deps installs libxml2-utils)";
    const std::string page = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n"
                             "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>\r\n"
                             "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\" />\r\n"
                             "<title>\x81\x73\x95\x73\x81\x74</title></head>\r\n"
                             "<body><p>\x93\xfa\x96\x7b\x8c\xea LANG=ja_JP.UTF-8</p></body></html>";
    const std::string saved = BuildSaveBytes(page, cvUtf16, 0);
    EXPECT_EQ(hex(saved), hex("\xFF\xFE" + utf16(ReplaceAll(page, "Shift_JIS", "UTF-16"), "UTF-16LE")));
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("page.xhtml")).toStdString();
    writeBytes(file, saved);
    EXPECT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0);

    const TConvRead read = ReadConvSource(saved, cvAuto);
    EXPECT_EQ(hex(read.text()), hex(page));
    EXPECT_EQ(hex(BuildSaveBytes(read.text(), cvAuto, 0)), hex(page));
}

TEST(CodeConvertUtf16, MarksOrderAndOddBytes)
{
    const std::string a = "\x82\xa0"; // あ U+3042
    struct Row {
        std::string bytes, want;
    } rows[] = {
        {"\xFF\xFE\x42\x30", a},
        {"\xFE\xFF\x30\x42", a},
        {"\x42\x30", a},
        {std::string("\x42\x30\x0A\x00\x41\x00", 6), a + "\nA"},
        {"\xFF\xFE\x42\x30\x41", a},  // an odd last byte is no character
        {"\xFF\xFE\x3D\xD8\x00\xDE", "?"}, // what Shift_JIS lacks
        {"", ""},
    };
    for (const Row &r : rows) EXPECT_EQ(Utf16BytesToSjis(r.bytes), r.want) << hex(r.bytes);
    EXPECT_EQ(SjisToUtf16LeBytes(a + "\r\n"), std::string("\xFF\xFE\x42\x30\x0D\x00\x0A\x00", 8));

    // Long texts in both byte orders, a surrogate pair every third unit: however a long text
    // is taken in pieces, no pair is cut into two "?" and nothing is lost.
    std::string le = "\xFF\xFE", be = "\xFE\xFF", want;
    for (int k = 0; k < 400000; ++k) {
        le += std::string("a\0\x3D\xD8\x00\xDE", 6);
        be += std::string("\0a\xD8\x3D\xDE\x00", 6);
        want += "a?";
    }
    EXPECT_EQ(Utf16BytesToSjis(le), want);
    EXPECT_EQ(Utf16BytesToSjis(be), want);
}

// A reading that changes no byte leaves one copy of the text, which both panes show; a
// declaration to rename gives the right pane bytes of its own.
TEST(CodeConvertRead, UnchangedTextIsNotCopied)
{
    const std::string plain = "\x93\xfa\x96\x7b\x8c\xea\r\nEUC-JP in prose\r\n"; // 日本語
    const std::string utf16("\xFF\xFE\xE5\x65\x2C\x67\x9E\x8A\r\0\n\0", 12);
    const std::string declared = "<meta charset=\"euc-jp\">\r\n" + plain;
    struct Row {
        std::string bytes;
        int code;
        bool shared;
        std::string text;
    } rows[] = {
        {plain, cvSjis, true, plain},
        {plain, cvAuto, true, plain},
        {utf16, cvUtf16, true, "\x93\xfa\x96\x7b\x8c\xea\r\n"},
        {utf16, cvAuto, true, "\x93\xfa\x96\x7b\x8c\xea\r\n"},
        {"a\nb", cvSjis, true, "a\r\nb"},
        {declared, cvSjis, false, "<meta charset=\"Shift_JIS\">\r\n" + plain},
        {"\xC6\xFC\xCB\xDC", cvAuto, false, "\x93\xfa\x96\x7b"},
    };
    for (const Row &r : rows) {
        const TConvRead read = ReadConvSource(r.bytes, r.code);
        EXPECT_EQ(read.TextIsSource, r.shared) << hex(r.bytes) << " " << r.code;
        EXPECT_EQ(hex(read.text()), hex(r.text)) << hex(r.bytes) << " " << r.code;
        if (read.TextIsSource) { EXPECT_TRUE(read.OwnText.empty()); }
    }
}

// Names of encodings in the user's prose and commands are text, not declarations: no read
// and no save renames them, while the declaration beside them follows the encoding.
TEST(CodeConvertNames, ProseKeepsItsNames)
{
    const std::string prose = "LANG=fr_FR.UTF-8 C.UTF-8 ja_JP.UTF-8 \"UTF-8\" EUC-JP Shift_JIS\r\n";
    const std::string page = "<html><head><meta charset=\"utf-8\"></head><body>\r\n" + prose + "</body>";
    const std::string read = "<html><head><meta charset=\"Shift_JIS\"></head><body>\r\n" + prose + "</body>";
    for (const int code : {cvAuto, cvSjis, cvUtf8, cvUtf8N}) EXPECT_EQ(ReadConvSource(page, code).text(), read) << code;
    EXPECT_EQ(FinishConvText(page), read);
    struct Row {
        int out;
        const char *name;
    } rows[] = {{cvEuc, "EUC-JP"}, {cvUtf8, "UTF-8"}, {cvUtf8N, "UTF-8"}, {cvJis, "iso-2022-jp"}};
    for (const Row &r : rows) {
        const std::string saved = BuildSaveBytes(read, r.out, 0);
        EXPECT_NE(saved.find(std::string("<meta charset=\"") + r.name + "\">"), std::string::npos) << saved;
        EXPECT_NE(saved.find(prose), std::string::npos) << r.out << " " << saved;
    }
}

TEST(CodeConvertLines, LineEndsUnifiedAndTerminated)
{
    const std::pair<std::string, std::string> unify[] = {
        {"a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd"}, {"a\r\r\nb", "a\r\n\r\nb"}, {"a\n\rb", "a\r\n\r\nb"}, {"", ""}};
    for (const auto &[in, want] : unify) EXPECT_EQ(NormalizeLineBreaks(in), want) << hex(in);
    EXPECT_EQ(TerminateLines("a\nb"), "a\r\nb\r\n");
    EXPECT_EQ(TerminateLines("a\r\n"), "a\r\n");
    EXPECT_EQ(TerminateLines(""), "");
}

namespace {

// Plain readings of the two rules, a character at a time, for the randomized comparison below.
std::string plainUnify(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\r' && s[i] != '\n') {
            out += s[i];
            continue;
        }
        out += "\r\n";
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    }
    return out;
}

} // namespace

// Random texts thick with declarations in every spelling, their fragments, trail bytes that
// look like their first letters and line ends of every kind, long enough to cross the
// sixteen-byte steps of the line-end check: the fast walks give what the plain rules give,
// a file read with its line ends made on the way in reads as its bytes made so afterwards,
// and the saves that end their lines while converting write what ending them first gives.
TEST(CodeConvertLines, FastWalksAgreeWithThePlainRules)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = (dir.path() + QStringLiteral("/t.txt")).toStdString();
    const char *const pieces[] = {"charset=Shift_JIS", "CHARSET=shift_jis", " encoding=\"Shift_JIS\"?>",
                                  "\"SHIFT_JIS\"", "Shift_J", "_", "charset=EUC-JP", " encoding=\"euc-jp\"?>",
                                  "\"Euc-Jp\"", "\"iso-2022-JP\"", "UTF-8", "utf-8", "UTF-", "-", "\x83\x5F",
                                  "\x83", "\x82\xA0", "\xB1", "a", " ", "\r", "\n", "\r\n", "\n\r"};
    std::mt19937 rng(110);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 300; ++round) {
        std::string t;
        const int n = 1 + round % 60;
        for (int k = 0; k < n; ++k) t += pieces[pick(rng)];
        SCOPED_TRACE(hex(t));
        ASSERT_EQ(hex(NormalizeLineBreaks(t)), hex(plainUnify(t)));
        std::string roomy; // a buffer with room is rewritten in place
        roomy.reserve(2 * t.size() + 16);
        roomy = t;
        ASSERT_EQ(hex(NormalizeLineBreaks(std::move(roomy))), hex(plainUnify(t)));
        // Names outside any tag are no declarations.
        ASSERT_EQ(hex(ReadConvSource(t, cvSjis).text()), hex(plainUnify(t)));
        writeFile(QString::fromStdString(file), t);
        for (int code : {cvAuto, cvSjis, cvEuc, cvUtf8, cvUtf16, cvJis}) {
            std::string bytes;
            TConvBytes form;
            ASSERT_TRUE(ReadConvFile(file, code, bytes, form));
            const TConvRead fused = ReadConvSource(bytes, code, form), after = ReadConvSource(t, code);
            ASSERT_EQ(hex(fused.Source), hex(after.Source)) << code;
            ASSERT_EQ(hex(fused.text()), hex(after.text())) << code;
        }
        ASSERT_EQ(hex(SjisToUtf8Lines(t)), hex(SjisToUtf8(TerminateLines(t))));
        for (int kana : {kmKeep, kmFullWidthMerge, kmFullWidth})
            ASSERT_EQ(hex(SjisToJisLines(t, kana)), hex(SjisToJis(TerminateLines(t), kana))) << kana;
    }
    // Long texts, a line end at each place around the 64 KB pieces the copy is made in.
    for (size_t at = 65530; at < 65540; ++at)
        for (const char *ends : {"\r\n\n", "\r\r", "\n\r\n"}) {
            const std::string t = std::string(at, 'a') + ends + std::string(70000, 'b') + "\n";
            ASSERT_EQ(NormalizeLineBreaks(t), plainUnify(t)) << at << " " << hex(ends);
            std::string roomy;
            roomy.reserve(t.size() + 16);
            roomy = t;
            ASSERT_EQ(NormalizeLineBreaks(std::move(roomy)), plainUnify(t)) << at << " " << hex(ends);
        }
    // A file read in pieces of 64 KB (the fourth ends at 256 KB): a CR that ends a piece and the
    // LF that begins the next are one line end.
    for (size_t at = (256 << 10) - 3; at < (256 << 10) + 2; ++at)
        for (const char *ends : {"\r\n", "\r\r\n", "\r", "\n\n"}) {
            const std::string t = std::string(at, 'a') + ends + std::string(300000, 'b') + "\r";
            writeFile(QString::fromStdString(file), t);
            std::string bytes;
            TConvBytes form;
            ASSERT_TRUE(ReadConvFile(file, cvSjis, bytes, form));
            ASSERT_TRUE(bytes == plainUnify(t)) << at << " " << hex(ends);
        }
    // UTF-16 is decoded piece by piece: a CR LF, a surrogate pair or a unit cut by a piece's
    // end, in either byte order and with an odd last byte, reads as the whole file decoded.
    for (const bool bigEndian : {false, true})
        for (size_t at = (256 << 10) - 5; at < (256 << 10) + 3; ++at)
            for (const std::u16string tail : {u"\r\n", u"\U0001F600x", u"\rx", u"\x3042\r"}) {
                std::u16string w(at / 2, u'a');
                w += tail + std::u16string(200000, u'\x6F22') + u"\n";
                std::string t = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
                for (const char16_t u : w) {
                    const char lo = char(u & 0xFF), hi = char(u >> 8);
                    t += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
                }
                if (at % 2) t += 'A';
                writeFile(QString::fromStdString(file), t);
                for (int code : {cvAuto, cvUtf16}) {
                    std::string bytes;
                    TConvBytes form;
                    ASSERT_TRUE(ReadConvFile(file, code, bytes, form));
                    ASSERT_TRUE(ReadConvSource(bytes, code, form).text() == ReadConvSource(t, code).text())
                        << bigEndian << " " << at << " " << code;
                }
            }
}

// The read that converts each piece of whole lines as it comes gives, field for field, what the
// whole text read and converted at once gives: for the corpus in every encoding it streams, and
// for texts whose telling bytes fall around the 64 KB pieces (a character cut by a piece, a CR
// ending one, a byte-order mark, damaged bytes, an EUC-JP "〜" or JIS X 0212 character and a
// UTF-8 "©" that Shift_JIS would not keep, met only in a late piece).
TEST(CodeConvertRead, StreamedReadGivesTheWholeReadsText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = (dir.path() + QStringLiteral("/t.txt")).toStdString();
    std::vector<std::pair<std::string, std::string>> cases; // what, file bytes
    for (const Master &m : masters()) {
        const std::string lf = ReplaceAll(m.sjis, "\r\n", "\n");
        cases.push_back({std::string(m.name) + " EUC-JP", must("iconv -c -f CP932 -t EUC-JP-MS", lf)});
        cases.push_back({std::string(m.name) + " UTF-8", must("iconv -c -f CP932 -t UTF-8", lf)});
        cases.push_back({std::string(m.name) + " UTF-8 with a mark", "\xEF\xBB\xBF" + must("iconv -c -f CP932 -t UTF-8", m.sjis)});
    }
    const std::string piece = std::string(1 << 16, 'a');
    const char *const late[] = {
        "\xE3\x81\x82\xE3\x81\x84",   // UTF-8 kana
        "\xC2\xA9",                     // UTF-8 "©": Shift_JIS would not keep it
        "\xE3\x81",                     // a UTF-8 character cut off
        "\xA4\xA2\xA4\xA4",             // EUC-JP kana
        "\xA1\xC1",                     // EUC-JP "〜" by its own table
        "\x8F\xAB\xA1",                 // EUC-JP JIS X 0212 "ǎ"
        "\x80\x8E\x8F\xA4",             // damaged EUC-JP
        "\r",                            // a CR whose LF may begin the next piece
        "<meta charset=UTF-8>",           // a declaration
    };
    for (size_t at : {size_t(100), (size_t(1) << 16) - 3, (size_t(1) << 16) - 1, size_t(1) << 16, (size_t(2) << 16) + 1})
        for (const char *l : late)
            for (const char *end : {"\n", "\r\n", "\r", ""}) {
                std::string t = piece.substr(0, at % 7) + "\n" + std::string(at, 'x').substr(0, at - at % 7) + l + end;
                t += std::string(200000, 'b') + "\n" + l + "\xA4\xA2\n";
                cases.push_back({"late " + hex(l) + " at " + std::to_string(at) + " then " + hex(end), t});
            }
    for (const auto &[what, bytes] : cases) {
        writeBytes(file, bytes);
        for (int code : {cvEuc, cvUtf8, cvUtf8N, cvSjis, cvAuto}) {
            SCOPED_TRACE(what + ", item " + std::to_string(code));
            TConvRead streamed;
            ASSERT_TRUE(ReadConvFileSource(file, code, streamed));
            const TConvRead whole = ReadConvSource(bytes, code);
            expectBytes(streamed.Source, whole.Source, "the source");
            expectBytes(streamed.Utf8, whole.Utf8, "the UTF-8 pane");
            expectBytes(streamed.text(), whole.text(), "the Shift_JIS pane");
            EXPECT_EQ(streamed.Read, whole.Read);
            EXPECT_EQ(streamed.Utf8Mark, whole.Utf8Mark);
        }
    }
}

// Damaged EUC-JP and ISO-2022-JP files (a log with colour sequences, a cut download): the damaged
// bytes alone give way, in the read and in the left-to-right conversion.
TEST(CodeConvertRead, DamagedBytesGiveWayAlone)
{
    struct Row {
        int code;
        std::string file, text;
    } rows[] = {
        // SS2 without its kana, a stray 0x80: one "・" each, not a kanji made with the next byte.
        {cvEuc, "\xA4\xA2\x8E" "Copy\n\x80" "b", "\x82\xa0\x81\x45" "Copy\r\n\x81\x45" "b"},
        {cvJis, "\x1b$B$\"\x1b(B \x1b[1mbold\x1b[0m\n", "\x82\xa0 \x1b[1mbold\x1b[0m\r\n"},
        {cvJis, "a\x1b$ b\nc\x1b$", "a\x1b$ b\r\nc"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(hex(r.file));
        expectBytes(ReadConvSource(r.file, r.code).text(), r.text, "read");
    }
    expectBytes(ConvertLeftToRight("\x1b[1mbold\x1b[0m\r\n\x1b$B$\"\x1b(B\r\n", cvJis), "\x1b[1mbold\x1b[0m\r\n\x82\xa0\r\n",
                "left to right");
}

// Every source keeps for the pane what Shift_JIS lacks, as the UTF-8 road does: a text holding
// such characters, read from UTF-8, UTF-16 in either order and EUC-JP (JIS X 0212 through
// 8F xx xx), by the encoding's item and by "自動", straight and through the file reader (a text
// long enough to be read in many pieces), gives the pane iconv's reading as UTF-8, line ends
// CR LF and the declaration named Shift_JIS, while the Shift_JIS text still has "?" for it.
// Saved in a Unicode encoding, the pane writes the characters themselves: read and saved in the
// same one, the file comes back byte for byte.
TEST(CodeConvertRead, EverySourceKeepsWhatShiftJisLacksAndUnicodeSavesWriteIt)
{
    const std::string fixture = readBytes(fixturePath("beyond_sjis_utf8.txt"));
    ASSERT_FALSE(fixture.empty());
    std::string lines;
    while (lines.size() < 300000) lines += fixture;
    // The page declares the encoding it is in; LF line ends in the source.
    auto page = [](const std::string &text, const char *name) {
        return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + std::string(name) +
               "\"></head><body><pre>\n" + text + "</pre></body></html>\n";
    };
    struct Row {
        const char *what;
        int item;
        const char *iconvName, *bom, *declName;
        int saveItem; // the same Unicode encoding, for the round trip; -1 for none
    } rows[] = {
        {"UTF-8", cvUtf8, "UTF-8", "", "UTF-8", cvUtf8},
        {"UTF-8N", cvUtf8N, "UTF-8", "", "UTF-8", cvUtf8N},
        {"UTF-8 with a mark", cvUtf8, "UTF-8", "\xEF\xBB\xBF", "UTF-8", -1},
        {"UTF-16LE", cvUtf16, "UTF-16LE", "\xFF\xFE", "UTF-16", cvUtf16},
        {"UTF-16BE", cvUtf16, "UTF-16BE", "\xFE\xFF", "UTF-16", -1},
        {"UTF-16LE without a mark", cvUtf16, "UTF-16LE", "", "UTF-16", -1},
        {"EUC-JP", cvEuc, "EUC-JP-MS", "", "EUC-JP", -1},
    };
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("in.html")).toStdString();
    for (const Row &row : rows) {
        for (const std::string *text : {&fixture, static_cast<const std::string *>(&lines)}) {
            const std::string utf8 = crlf(page(*text, row.declName));
            // What the encoding can hold of the text (EUC-JP lacks some of it: "?").
            const std::string bytes = row.bom + must(std::string("iconv -c -f UTF-8 -t ") + row.iconvName, utf8);
            // EUC-JP is read by its own table where it has one.
            const std::string read = row.item == cvEuc ? eucJpRead(bytes)
                                                       : must(std::string("iconv -f ") + row.iconvName + " -t UTF-8",
                                                              bytes.substr(strlen(row.bom)));
            const std::string want = ReplaceAll(read, std::string("charset=") + row.declName, "charset=Shift_JIS");
            writeBytes(file, bytes);
            for (int item : {row.item, int(cvAuto)}) {
                if (item == cvAuto && !*row.bom && row.item == cvUtf16) continue; // "自動" needs the mark
                const std::string what = std::string(row.what) + (item == cvAuto ? " by \"自動\"" : "") +
                                         (text == &lines ? ", long" : "");
                const TConvRead direct = ReadConvSource(bytes, item);
                expectBytes(direct.Utf8, want, what + ": the pane");
                EXPECT_EQ(direct.text(), Utf8ToAnsi(want)) << what;
                std::string b, u;
                TConvBytes form;
                ASSERT_TRUE(ReadConvFile(file, item, b, form, nullptr, nullptr, &u));
                expectBytes(ReadConvSource(std::move(b), item, form, std::move(u)).Utf8, want, what + ": the file reader");

                for (int out : {int(cvUtf8), int(cvUtf8N), int(cvUtf16)}) {
                    const std::string saved = BuildUtf8PaneSaveBytes(direct.Utf8, out, 0);
                    const char *name = out == cvUtf16 ? "UTF-16" : "UTF-8";
                    const std::string declared = ReplaceAll(want, "charset=Shift_JIS", std::string("charset=") + name);
                    expectBytes(saved, out == cvUtf16 ? "\xFF\xFE" + must("iconv -f UTF-8 -t UTF-16LE", declared) : declared,
                                what + ": saved by item " + std::to_string(out));
                    if (out == row.saveItem) expectBytes(saved, bytes, what + ": read and saved in the same encoding");
                }
            }
        }
    }
    // A text that Shift_JIS holds whole leaves no UTF-8 pane: its Shift_JIS save is the same.
    EXPECT_TRUE(ReadConvSource("\xEF\xBB\xBF\xE3\x81\x82\n", cvAuto).Utf8.empty());
    EXPECT_TRUE(ReadConvSource("\xA4\xA2\x8F\xF3\xF3\n", cvEuc).Utf8.empty()); // an IBM kanji of code page 932
    EXPECT_TRUE(ReadConvSource(std::string("\xFF\xFE\x42\x30", 4), cvAuto).Utf8.empty());
}

// The letter-case normalisation of a UTF-8 pane keeps its characters and what it does not read
// (a broken byte), and lower-cases the tags as for a Shift_JIS pane.
TEST(CodeConvertSave, LetterCaseKeepsAUtf8PanesCharacters)
{
    // "@k@" stands for the k-th character in a pane that Shift_JIS holds whole.
    const std::string chars[] = {"\xC2\xA9", "\xE6\x97\xA5", "\xEE\x80\x80", "\xFF", "\xF0\x9F\x98\x80"};
    const std::string plain = "<HTML><HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\"></HEAD>"
                              "<BODY>\r\n<P CLASS=\"x\">@0@ @1@ @2@ @3@ <A HREF=\"a.html\">@4@</A></P></BODY></HTML>";
    std::string pane = plain, want = BuildSaveBytes(plain, cvUtf8, 1);
    for (int k = 0; k < 5; ++k) {
        const std::string at = "@" + std::to_string(k) + "@";
        pane = ReplaceAll(pane, at, chars[k]);
        want = ReplaceAll(want, at, chars[k]);
    }
    ASSERT_NE(want.find("<a href="), std::string::npos) << want;
    expectBytes(BuildUtf8PaneSaveBytes(pane, cvUtf8, 1), want, "UTF-8");
}

// A failed save names the system's reason in the words every page uses: a full disk is one
// thing, however the save came to it.
TEST(CodeConvertSave, AFailedSaveNamesTheSystemsReasonAsEveryPageDoes)
{
    for (const int error : {ENOSPC, EDQUOT, EACCES, EROFS, EIO, ENOENT, EHOSTDOWN})
        EXPECT_EQ(SaveFailureCause(int(SaveStatus::WriteFailed), error), AnsiToUtf8(SystemErrorText(error))) << error;
    EXPECT_EQ(SaveFailureCause(int(SaveStatus::WriteFailed), ENOSPC), "ﾃﾞｨｽｸに空きがありません");
    EXPECT_FALSE(SaveFailureCause(int(SaveStatus::WriteFailed), 0).empty());
}
