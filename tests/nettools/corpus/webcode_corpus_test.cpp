// The web code page's encodings over real lines nobody here wrote: every line of edict and
// kanjidic that holds Japanese (every 8th of the others), of the Japanese manual pages and of the
// Japanese manuals Debian ships, and lines made by rule of what Shift_JIS texts carry and these do
// not (half-width katakana, the NEC specials of row 13, the IBM extensions and their NEC-selected
// twins, the user-defined area, "~" and "\", NUL and control bytes, bytes no character begins
// with, a long line, blocks of lines with CR LF, lone LF and CR).
//
// For every item of the page every line is encoded and decoded by the matching item and must
// come back byte for byte, bar what the form cannot hold (expectedBack says what it gives then):
//   - a character with two codes (an NEC special JIS X 0208 holds too, an NEC-selected IBM
//     extension) comes back by the code the code page prefers, through EUC-JP, UTF-16 and UTF-8,
//     which hold it once;
//   - ISO-2022-JP has no half-width katakana (full-width, voiced marks merged), no IBM extension
//     and no user-defined area ("?"), and reads a designation the text spells out as one;
//   - a byte no character begins with is "?" through EUC-JP and ISO-2022-JP, "・" through UTF-16
//     and UTF-8;
//   - "16進EUC" joins the lines by LF and reads them back as CR LF, the EUC forms make a lone LF CR LF.
// Each form is checked against a reference of its own: glibc's iconv for EUC-JP-MS, UTF-8 and
// ISO-2022-JP (read back; kJisTableDifferences lists where its table names a JIS code by another
// code point), a plain percent decoder and an RFC 4648 Base64 encoder here; and what iconv writes
// is decoded as the line. The right side's upper-cased copy decodes to the same text.
//
// The decoders meet damaged forms made from the same lines (a cut escape, "%zz", bad or doubled
// padding, a form cut inside its last character or escape, stray bytes and ESC sequences between
// two characters) and must lose nothing but the damaged bytes. Last, some of the lines are typed
// into the page's memos and go through its buttons; lines with characters Shift_JIS lacks come
// back with each as its numeric reference.
//
// A failure names the road, how many lines failed on it, and the first: its source and line, its
// bytes, and the first differing byte. VK_CORPUS_SHARD=i/n takes every n-th line from the i-th
// (the lines made by rule in every shard).
#include "nettools/WebCode.h"
#include "nettools/WebCodePage.h"
#include "platform/FormBuilder.h"
#include "platform/QtSjis.h"
#include "support/ByteHex.h"
#include "support/ConvPageControls.h"
#include "support/corpus/Packages.h"
#include "encoding/JCode.h"
#include "base/StrUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iconv.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const char *const kItemNames[] = {"EUC", "Unicode", "UFT-8", "Web16", "Base64", "JIS", "16EUC", "16UTF-8"};

// --- references ---------------------------------------------------------------------------------

// glibc's converter, whole or not at all.
std::optional<std::string> iconvAll(const char *from, const char *to, const std::string &in)
{
    struct Cd {
        iconv_t cd;
        ~Cd() { iconv_close(cd); }
    };
    static std::map<std::pair<const char *, const char *>, std::unique_ptr<Cd>> cache;  // literals only
    auto &slot = cache[{from, to}];
    if (!slot) slot.reset(new Cd{iconv_open(to, from)});
    iconv_t cd = slot->cd;
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 4 + 16, '\0');
    char *ip = const_cast<char *>(in.data()), *op = out.data();
    size_t il = in.size(), ol = out.size();
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return std::nullopt;
    if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return std::nullopt;
    out.resize(out.size() - ol);
    return out;
}

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A percent form as RFC 3986 reads it (and "+" as a blank, as forms write it); a malformed
// escape is kept as it stands.
std::string plainPercentDecode(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
        } else {
            out += s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

bool lowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Whether a percent form is well formed: only unreserved characters, "+" and escapes with
// lower-case hex digits, plus the characters Extra lets stand.
std::optional<size_t> badPercentChar(const std::string &s, const std::string &extra = "")
{
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (unreserved(c) || c == '+' || extra.find(char(c)) != std::string::npos) continue;
        if (c == '%' && i + 2 < s.size() && lowerHex(s[i + 1]) && lowerHex(s[i + 2])) {
            i += 2;
            continue;
        }
        return i;
    }
    return std::nullopt;
}

// RFC 4648 Base64, standard alphabet, padded.
std::string plainBase64(const std::string &s)
{
    static const char *a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < s.size(); i += 3) {
        const unsigned v = (unsigned char)s[i] << 16 | (unsigned char)s[i + 1] << 8 | (unsigned char)s[i + 2];
        out += {a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], a[v & 63]};
    }
    if (s.size() - i == 1) {
        const unsigned v = (unsigned char)s[i] << 16;
        out += {a[v >> 18], a[(v >> 12) & 63], '=', '='};
    } else if (s.size() - i == 2) {
        const unsigned v = (unsigned char)s[i] << 16 | (unsigned char)s[i + 1] << 8;
        out += {a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], '='};
    }
    return out;
}

// Where glibc's ISO-2022-JP table and code page 932 name the same JIS X 0208 code by different
// code points; the reader's character is replaced by the code page's before comparing.
const struct {
    const char *jisTable, *codePage;
} kJisTableDifferences[] = {
    {"\u2212", "\uFF0D"},  // MINUS SIGN / FULLWIDTH HYPHEN-MINUS (row 1 cell 61)
    {"\u301C", "\uFF5E"},  // WAVE DASH / FULLWIDTH TILDE (1-33)
    {"\u2016", "\u2225"},  // DOUBLE VERTICAL LINE / PARALLEL TO (1-34)
    {"\u2014", "\u2015"},  // EM DASH / HORIZONTAL BAR (1-29)
    {"\u00A2", "\uFFE0"},  // CENT SIGN (1-81)
    {"\u00A3", "\uFFE1"},  // POUND SIGN (1-82)
    {"\u00AC", "\uFFE2"},  // NOT SIGN (2-44)
};

// Every From in S made To, over bytes (UTF-8 here, where a Shift_JIS-aware replace would
// misread the lead bytes).
std::string replaceBytes(std::string s, const std::string &from, const std::string &to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

std::string asCodePage(std::string utf8)
{
    for (const auto &d : kJisTableDifferences) utf8 = replaceBytes(utf8, d.jisTable, d.codePage);
    return utf8;
}

// --- Shift_JIS by rule --------------------------------------------------------------------------

bool isLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool isHalfKana(unsigned char c) { return c >= 0xA1 && c <= 0xDF; }
bool isTrail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// The characters of a Shift_JIS text, one string each; a byte no character begins with, or a
// lead byte without its trail byte, stands alone.
std::vector<std::string> sjisChars(const std::string &s)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        const size_t n = isLead((unsigned char)s[i]) && i + 1 < s.size() && isTrail((unsigned char)s[i + 1]) ? 2 : 1;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// Whether a double-byte character has a row of its own in the ISO-2022-JP form: JIS X 0208's
// rows, the NEC specials of row 13 and the NEC-selected IBM extensions of rows 89-92 (as
// Windows writes them); not the user-defined area nor the IBM extensions at 0xFA-0xFC.
bool hasJisRow(const std::string &ch)
{
    const auto b = (unsigned char)ch[0];
    return ch.size() == 2 && b <= 0xEE;
}

// Whether a glibc reader of ISO-2022-JP knows the character's row (not 13, not 89-92).
bool glibcJisRow(const std::string &ch)
{
    const auto b = (unsigned char)ch[0];
    return ch.size() != 2 || (b != 0x87 && b <= 0xEA);
}

// The character a code page 932 character reads back as through Unicode: the NEC-selected
// IBM extensions and the NEC specials that JIS X 0208 also holds have two codes, and every
// converter writes the one the code page prefers.
// Per double-byte code: the code it reads back as, or kNoChar when code page 932 has no
// character there. Filled as codes are met.
constexpr int kNoChar = -2;
int cp932Reading(const std::string &ch)
{
    static std::vector<int> known(65536, -1);
    int &k = known[(unsigned char)ch[0] << 8 | (unsigned char)ch[1]];
    if (k == -1) {
        k = kNoChar;
        if (auto u = iconvAll("CP932", "UTF-8", ch)) {
            const auto back = iconvAll("UTF-8", "CP932", *u);
            k = back && back->size() == 2 ? (unsigned char)(*back)[0] << 8 | (unsigned char)(*back)[1]
                                          : (unsigned char)ch[0] << 8 | (unsigned char)ch[1];
        }
    }
    return k;
}

std::string cp932Canonical(const std::string &ch)
{
    const int k = cp932Reading(ch);
    return k == kNoChar ? ch : std::string{char(k >> 8), char(k & 0xFF)};
}

// Every line end (CR LF, a lone CR, a lone LF) made CR LF, as a memo gives its text.
std::string crlfOnly(const std::string &t)
{
    std::string s;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r' || t[i] == '\n') {
            s += "\r\n";
            if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
        } else {
            s += t[i];
        }
    }
    return s;
}

// A text as a memo shows it: every line end one LF.
QString linesOf(QString t)
{
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

// --- the corpus ---------------------------------------------------------------------------------

struct Line {
    std::string source;  // file or rule
    size_t number;       // 1-based line in the source
    std::string sjis;
};

// Every 20th real line that holds a character code page 932 lacks, as UTF-8.
std::vector<Line> &foreignLines()
{
    static std::vector<Line> lines;
    return lines;
}

std::string commandOutput(const std::string &cmd)
{
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[65536];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The lines of Text in encoding From that convert to code page 932, every Step-th line that
// holds a byte above 0x7F (and every ASCII line whose number is a multiple of Step * 8).
void addLines(std::vector<Line> &lines, const std::string &source, const std::string &text, const char *from,
              size_t step, size_t &skipped)
{
    size_t number = 0, japanese = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        bool high = false;
        for (unsigned char c : line) high |= c >= 0x80;
        if (high ? japanese++ % step != 0 : number % (step * 8) != 0) continue;
        auto sj = iconvAll(from, "CP932", line);
        if (!sj) {
            if (skipped++ % 20 == 0)
                if (auto u = iconvAll(from, "UTF-8", line)) foreignLines().push_back({source, number, *u});
            continue;
        }
        lines.push_back({source, number, *sj});
    }
}

// Lines made by rule of what Shift_JIS texts carry and the dictionaries do not.
void addRuleLines(std::vector<Line> &lines, const std::vector<Line> &real)
{
    auto add = [&](const std::string &rule, const std::string &s) {
        lines.push_back({"rule:" + rule, lines.size() + 1, s});
    };
    std::string kana;
    for (int c = 0xA1; c <= 0xDF; ++c) kana += char(c);
    add("half-width katakana", kana);
    add("half-width voiced", "\xb6\xde\xb7\xde\xca\xdf\xcb\xdf\xb3\xde \xde\xdf \xb1\xdf\xde");
    std::string row13, ibm, necIbm, user;
    for (int t = 0x40; t <= 0x9C; ++t)
        if (t != 0x7F && iconvAll("CP932", "UTF-8", std::string{'\x87', char(t)})) row13 += {'\x87', char(t)};
    for (int l = 0xFA; l <= 0xFC; ++l)
        for (int t = 0x40; t <= 0xFC && !(l == 0xFC && t > 0x4B); ++t)
            if (t != 0x7F) ibm += {char(l), char(t)};
    for (int l = 0xED; l <= 0xEE; ++l)
        for (int t = 0x40; t <= 0xFC; ++t)
            if (t != 0x7F && iconvAll("CP932", "UTF-8", std::string{char(l), char(t)})) necIbm += {char(l), char(t)};
    for (int l = 0xF0; l <= 0xF9; ++l)
        for (int t : {0x40, 0x7E, 0x80, 0x9E, 0x9F, 0xFC}) user += {char(l), char(t)};
    add("NEC row 13", row13);
    add("IBM extensions", ibm);
    add("NEC-selected IBM extensions", necIbm);
    add("user-defined area", user);
    add("tilde and backslash", "~user C:\\dir\\\x95\x5c \x83\x5c~\x8a\xbf\\ \x81\x60 \x81\x5f ~");
    std::string controls;
    for (int c = 0; c < 0x20; ++c)
        if (c != '\n' && c != '\r') controls += {char(c), 'a', '\x82', '\xa0'};
    controls += "\x7f\x1b$B\x1b(B\x1b(J";
    add("NUL and control bytes", controls);
    add("NUL inside kanji", std::string("\x8a\xbf\0\x8e\x9a\0", 6) + "%00%41+%2B%%zz=");
    add("reserved characters", "!\"#$%&'()*+,/:;<=>?@[]^`{|}  a+b%20c%2a");
    std::string longLine;
    for (size_t i = 0; i < real.size() && longLine.size() < 100000; i += 7) longLine += real[i].sjis + " ";
    add("long line", longLine);
    add("empty line", "");
    add("bytes no character begins with", "a\x80" "b\xa0" "c\xfd\xfe\xff" "d\x81\x7f" "e\x82\x20" "g\x85\x40" "h\xeb\x40" "f\x82");
    // Blocks of lines as the memos hold them (CR LF), and one with LF and CR alone.
    for (size_t from = 0; from + 40 < real.size() && from < 40 * 20; from += 40) {
        std::string block;
        for (size_t i = from; i < from + 40; ++i) block += real[i * 37 % real.size()].sjis + "\r\n";
        add("lines with CR LF", block);
    }
    add("lone LF and CR", real[0].sjis + "\n" + real[1].sjis + "\r" + real[2].sjis + "\r\n\n\r\r\n");
}

// --- the roads and what they give back ----------------------------------------------------------

// What decoding the encoded line gives: the line, bar what the item's form cannot hold.
std::string expectedBack(const std::string &s, int item)
{
    std::string out;
    const auto chars = sjisChars(s);
    for (size_t k = 0; k < chars.size(); ++k) {
        const std::string &ch = chars[k];
        const auto b = (unsigned char)ch[0];
        const bool dbcs = ch.size() == 2;
        switch (item) {
        case wcEuc:
        case wcHexEuc:
        case wcUnicode:
        case wcUtf8:
        case wcHexUtf8:
            if (dbcs) {
                // A character with two codes (an NEC special JIS X 0208 also holds, an NEC-selected
                // IBM extension) comes back as the one the code page prefers: EUC-JP, UTF-16 and
                // UTF-8 hold it once. The user-defined area goes through EUC-JP's rows 85-94.
                if (cp932Reading(ch) != kNoChar) out += cp932Canonical(ch);
                else out += item == wcEuc || item == wcHexEuc ? "?" : "\x81\x45";  // a code with no character
            } else if (b >= 0x80 && !isHalfKana(b)) {
                // A byte that is no character: what a Shift_JIS reader marks it with.
                out += item == wcEuc || item == wcHexEuc ? "?" : "\x81\x45";
            } else {
                out += ch;
            }
            break;
        case wcJis:
            if (isHalfKana(b)) {
                // ISO-2022-JP holds no half-width katakana: full-width, a voiced mark merged.
                std::string run;
                while (k < chars.size() && chars[k].size() == 1 && isHalfKana((unsigned char)chars[k][0])) run += chars[k++];
                --k;
                out += HalfKanaToFullKana(run);
            } else if (dbcs) {
                // By the character's own code where it has a row; else no ISO-2022-JP form.
                out += hasJisRow(ch) ? ch : "?";
            } else if (b >= 0x80) {
                out += '?';
            } else {
                out += ch;
            }
            break;
        default: out += ch;
        }
    }
    // A designation the text spells out is read as one: ISO-2022-JP cannot carry it as text.
    if (item == wcJis)
        for (const char *d : {"\x1b$B", "\x1b$@", "\x1b(B", "\x1b(J"}) out = replaceBytes(out, d, "");
    return out;
}

std::string firstDifference(const std::string &want, const std::string &got)
{
    size_t i = 0;
    while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
    const size_t from = i < 8 ? 0 : i - 8;
    return "first difference at byte " + std::to_string(i) + " of " + std::to_string(want.size()) + "/" +
           std::to_string(got.size()) + ": want " + hex(want.substr(from, 24)) + "| got " + hex(got.substr(from, 24));
}

struct Tally {
    std::map<std::string, size_t> failures;  // by road and check
    std::map<std::string, std::string> first;
    size_t checks = 0;
    void fail(const std::string &road, const Line &l, const std::string &what)
    {
        if (failures[road]++ == 0)
            first[road] = l.source + ":" + std::to_string(l.number) + " [" + hex(l.sjis.substr(0, 40)) + "] " + what;
    }
    void report()
    {
        for (const auto &[road, n] : failures)
            ADD_FAILURE() << road << ": " << n << " lines, the first " << first[road];
    }
};

std::vector<Line> corpus(size_t &skipped)
{
    std::vector<Line> lines;
    auto file = [](const char *path) { return commandOutput(std::string("cat '") + path + "' 2>/dev/null"); };
    addLines(lines, "/usr/share/edict/edict", file("/usr/share/edict/edict"), "EUC-JP", 1, skipped);
    addLines(lines, "/usr/share/edict/kanjidic", file("/usr/share/edict/kanjidic"), "EUC-JP", 1, skipped);
    // The packages' own files only: another package's manual pages or another language's manual
    // beside these would change the lines.
    std::string missing;
    auto zcatAll = [](const std::vector<std::string> &files) {
        std::string cmd = "zcat -f";
        for (const std::string &f : files) cmd += " '" + f + "'";
        return files.empty() ? std::string() : commandOutput(cmd + " 2>/dev/null");
    };
    std::vector<std::string> manPages;
    for (std::string &f : corpus::PackageFiles({"manpages-ja"}, {".gz"}, missing))
        if (f.rfind("/usr/share/man/ja/man", 0) == 0) manPages.push_back(std::move(f));
    addLines(lines, "/usr/share/man/ja", zcatAll(manPages), "UTF-8", 1, skipped);
    std::vector<std::string> manuals;
    for (std::string &f : corpus::PackageFiles({"debian-reference-ja", "maint-guide-ja", "developers-reference-ja", "debian-faq-ja"},
                                               {}, missing))
        if (f.find(".html") != std::string::npos) manuals.push_back(std::move(f));
    addLines(lines, "/usr/share/doc (ja manuals)", zcatAll(manuals), "UTF-8", 1, skipped);
    for (const char *pkg : {"edict", "kanjidic"}) corpus::PackagePaths(pkg, missing);
    EXPECT_EQ(missing, "") << "corpus packages not installed (scripts/install-deps installs them)";
    const std::vector<Line> real = lines;
    std::printf("corpus: %zu real lines of the named packages\n", real.size());
    addRuleLines(lines, real);
    int shard = 0, shards = 1;
    if (const char *s = getenv("VK_CORPUS_SHARD")) std::sscanf(s, "%d/%d", &shard, &shards);
    if (shards <= 1) return lines;
    std::vector<Line> mine;
    for (size_t i = size_t(shard); i < lines.size(); i += size_t(shards)) mine.push_back(lines[i]);
    // The rule lines are few and hold the rarest characters: every shard takes them.
    for (const Line &l : lines)
        if (l.source.rfind("rule:", 0) == 0 && (&l - lines.data()) % shards != shard) mine.push_back(l);
    return mine;
}

const std::vector<Line> &theCorpus()
{
    static size_t skipped = 0;
    static const std::vector<Line> lines = [] {
        auto l = corpus(skipped);
        std::printf("corpus: %zu lines (%zu real lines skipped: no code page 932 form)\n", l.size(), skipped);
        return l;
    }();
    return lines;
}

}  // namespace

// Encode then the matching decode gives the line back, and each form is what its reference makes.
TEST(WebCodeCorpus, EveryLineRoundTripsThroughEveryItem)
{
    const auto &lines = theCorpus();
    ASSERT_GT(lines.size(), 1000u) << "the corpus packages are missing (scripts/install-deps installs them)";
    Tally t;
    for (const Line &l : lines) {
        const std::string &s = l.sjis;
        for (int item = wcEuc; item <= wcHexUtf8; ++item) {
            const std::string road = kItemNames[item];
            const std::string enc = WebEncode(s, item, wlKeep);
            const std::string back = WebDecode(enc, item);
            std::string want = expectedBack(s, item);
            // "16進EUC" joins the lines by LF, and its decode reads every lone LF back as CR LF
            // (a lone CR before a line end then reads as that line end's); the EUC forms make
            // every lone LF CR LF, both ways.
            if (item == wcHexEuc) want = LoneLfToCrLf(ReplaceAll(want, "\r\n", "\n"));
            if (item == wcEuc) want = LoneLfToCrLf(want);
            ++t.checks;
            if (back != want) t.fail(road + " round trip", l, firstDifference(want, back));
            // The right side's copy decodes to the same text.
            if (WebEncodeHasRightCopy(item)) {
                if (const std::string copy = WebDecode(WebRightCopy(enc, item), item); copy != back)
                    t.fail(road + " right-hand copy", l, firstDifference(back, copy));
            }
            // The byte forms against their references, on what the reference can carry.
            switch (item) {
            case wcEuc: {
                if (auto ref = iconvAll("CP932", "EUC-JP-MS", want); ref && enc != *ref)
                    t.fail(road + " against iconv EUC-JP-MS", l, firstDifference(*ref, enc));
                break;
            }
            case wcUtf8: {
                if (auto ref = iconvAll("CP932", "UTF-8", s); ref && enc != *ref)
                    t.fail(road + " against iconv UTF-8", l, firstDifference(*ref, enc));
                break;
            }
            case wcJis: {
                bool glibcRows = true;
                for (const std::string &ch : sjisChars(want)) glibcRows &= glibcJisRow(ch);
                if (!glibcRows) break;
                auto got = iconvAll("ISO-2022-JP", "UTF-8", enc);
                if (got) got = asCodePage(*got);
                auto ref = iconvAll("CP932", "UTF-8", want);
                if (!got) t.fail(road + " read by iconv ISO-2022-JP", l, "iconv refuses " + hex(enc.substr(0, 40)));
                else if (ref && *got != *ref) t.fail(road + " read by iconv ISO-2022-JP", l, firstDifference(*ref, *got));
                break;
            }
            case wcWebHex:
            case wcHexUtf8:
            case wcHexEuc: {
                // The bytes the form carries: Shift_JIS, UTF-8 or EUC-JP (line ends LF) of the line.
                std::string bytes = s;
                if (item == wcHexUtf8) bytes = SjisToUtf8(s);
                if (item == wcHexEuc) bytes = SjisToEucB(ReplaceAll(s, "\r\n", "\n"));
                if (auto bad = badPercentChar(enc, item == wcHexEuc ? "*&" : ""))
                    t.fail(road + " percent form", l, "stray byte at " + std::to_string(*bad) + ": " + hex(enc.substr(*bad, 8)));
                else if (plainPercentDecode(enc) != bytes)
                    t.fail(road + " read by a plain percent decoder", l, firstDifference(bytes, plainPercentDecode(enc)));
                break;
            }
            case wcBase64:
                if (enc != plainBase64(s)) t.fail(road + " against RFC 4648", l, firstDifference(plainBase64(s), enc));
                break;
            default: break;
            }
        }
        // What other programs write is read as the line: glibc's EUC-JP-MS, ISO-2022-JP (where
        // it holds the line) and UTF-8.
        const struct {
            int item;
            const char *charset;
        } others[] = {{wcEuc, "EUC-JP-MS"}, {wcJis, "ISO-2022-JP"}, {wcUtf8, "UTF-8"}};
        for (const auto &o : others) {
            auto form = iconvAll("CP932", o.charset, s);
            if (!form) continue;
            std::string want = expectedBack(s, wcUnicode);  // each character by its preferred code
            if (o.item == wcEuc) want = LoneLfToCrLf(want);
            // A designation the line spells out is read as one (the round trip's difference too).
            if (o.item == wcJis)
                for (const char *d : {"\x1b$B", "\x1b$@", "\x1b(B", "\x1b(J"}) want = replaceBytes(want, d, "");
            if (const std::string got = WebDecode(*form, o.item); got != want)
                t.fail(std::string(kItemNames[o.item]) + " reading iconv's " + o.charset, l, firstDifference(want, got));
        }
    }
    std::printf("%zu lines, %zu encode/decode pairs\n", lines.size(), t.checks);
    t.report();
}

// The page itself: a line typed into the left top memo, encoded there, decoded from the right
// top memo, shows in the left bottom memo as the round trip above gives it (the memos keep the
// bytes of a form their Shift_JIS view cannot show).
TEST(WebCodeCorpus, ThePageGivesBackWhatWasTyped)
{
    QWidget root;
    auto *body = new QTabWidget(&root);
    auto *sheet = new TTabSheet(body);
    sheet->setObjectName(QStringLiteral("PageControlMainBodyTab09WebCode"));
    body->addTab(sheet, QStringLiteral(" Ｗｅｂ ｺｰﾄﾞ変換 "));
    WebCodePage page(sheet);
    const ConvPageControls c(root);
    root.show();
    const auto &lines = theCorpus();
    Tally t;
    size_t typed = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        const Line &l = lines[n];
        // Every 193rd real line, and the lines made by rule.
        if (n % 193 != 0 && l.source.rfind("rule:", 0) != 0) continue;
        // What a user can type: no NUL or other control characters.
        bool control = false;
        for (unsigned char ch : l.sjis) control |= ch < 0x20 && ch != '\r' && ch != '\n' && ch != '\t';
        if (control || l.sjis.empty()) continue;
        ++typed;
        const QString shown = fromSjis(l.sjis);
        for (int item = wcEuc; item <= wcHexUtf8; ++item) {
            const std::string road = std::string(kItemNames[item]) + " on the page";
            c.MemolPageControlMainBodyTab09WebCodeOrgSrc->setPlainText(shown);
            c.RadioGroupWebLeftEncode->setItemIndex(item);
            c.btnWebCodeLeftEncode->click();
            c.RadioGroupWebRightDecode->setItemIndex(item);
            c.btnWebCodeRightDecode->click();
            // The memo reads the typed text as Shift_JIS with CR LF line ends, each character
            // by the code the code page prefers.
            const std::string read = page.bytes(WebCodePage::Memo::OrgSrc);
            const std::string wantRead = expectedBack(crlfOnly(l.sjis), wcUnicode);
            if (read != wantRead) {
                t.fail(road + " (the typed text)", l, firstDifference(wantRead, read));
                continue;
            }
            std::string want = expectedBack(read, item);
            if (item == wcHexEuc) want = LoneLfToCrLf(ReplaceAll(want, "\r\n", "\n"));
            if (item == wcEuc) want = LoneLfToCrLf(want);
            if (page.bytes(WebCodePage::Memo::LeftResult) != want) t.fail(road, l, firstDifference(want, page.bytes(WebCodePage::Memo::LeftResult)));
            else if (QString got = c.MemolPageControlMainBodyTab09WebCodeLeftResult->toPlainText(); got != linesOf(fromSjis(want)))
                t.fail(road + " (shown)", l, firstDifference(linesOf(fromSjis(want)).toStdString(), got.toStdString()));
        }
    }
    // Lines with characters Shift_JIS lacks: the page works in Shift_JIS, and carries each of
    // them as its numeric reference, which comes back as it went.
    size_t foreign = 0;
    int shard = 0, shards = 1;
    if (const char *e = getenv("VK_CORPUS_SHARD")) std::sscanf(e, "%d/%d", &shard, &shards);
    for (size_t n = size_t(shard); n < foreignLines().size(); n += size_t(std::max(shards, 1))) {
        const Line &l = foreignLines()[n];
        const QString line = QString::fromUtf8(l.sjis.data(), qsizetype(l.sjis.size()));
        QString want;
        for (const uint cp : line.toUcs4()) {
            const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
            const QByteArray u = ch.toUtf8();
            auto sj = iconvAll("UTF-8", "CP932", u.toStdString());
            auto back = sj ? iconvAll("CP932", "UTF-8", *sj) : std::nullopt;
            want += back && *back == u.toStdString() ? ch : QStringLiteral("&#%1;").arg(cp);
        }
        ++foreign;
        for (int item = wcEuc; item <= wcHexUtf8; ++item) {
            c.MemolPageControlMainBodyTab09WebCodeOrgSrc->setPlainText(line);
            c.RadioGroupWebLeftEncode->setItemIndex(item);
            c.btnWebCodeLeftEncode->click();
            c.RadioGroupWebRightDecode->setItemIndex(item);
            c.btnWebCodeRightDecode->click();
            // Compared where the item holds every character of the line as it stands.
            if (item == wcJis && expectedBack(page.bytes(WebCodePage::Memo::OrgSrc), wcJis) != page.bytes(WebCodePage::Memo::OrgSrc)) continue;
            if (const QString got = c.MemolPageControlMainBodyTab09WebCodeLeftResult->toPlainText(); got != want)
                t.fail(std::string(kItemNames[item]) + " on the page, foreign letters", {l.source, l.number, page.bytes(WebCodePage::Memo::OrgSrc)},
                       firstDifference(want.toStdString(), got.toStdString()));
        }
    }
    std::printf("%zu lines typed into the page, and %zu with characters Shift_JIS lacks\n", typed, foreign);
    t.report();
}

// The decoders on damaged forms of the same lines: no crash, nothing lost but the damaged bytes.
TEST(WebCodeCorpus, DecodersLoseOnlyTheDamagedBytes)
{
    const auto &lines = theCorpus();
    Tally t;
    for (size_t n = 0; n < lines.size(); n += 3) {
        const Line &l = lines[n];
        const std::string &s = l.sjis;
        if (s.empty()) continue;
        // Percent forms: a cut escape, "%zz", an odd hex length read as RFC 3986 readers do.
        for (int item : {wcWebHex, wcHexUtf8, wcHexEuc}) {
            const std::string enc = WebEncode(s, item, wlKeep);
            const std::string road = std::string(kItemNames[item]) + " damaged";
            for (const std::string &damaged :
                 {enc.substr(0, enc.size() - 1), enc + "%8", enc + "%", "%zz" + enc, enc.substr(0, enc.size() / 2) + "%g0" +
                  enc.substr(enc.size() / 2)}) {
                const std::string got = UrlDecode(damaged);
                if (got != plainPercentDecode(damaged))
                    t.fail(road, l, "[" + damaged.substr(0, 40) + "] " + firstDifference(plainPercentDecode(damaged), got));
            }
        }
        // Base64: bad padding, stray characters, a cut group.
        {
            const std::string enc = WebEncode(s, wcBase64, wlKeep);
            const std::string road = "Base64 damaged";
            const std::string stripped = ReplaceAll(enc, "=", "");
            struct Case {
                std::string text, want;
            } cases[] = {
                {stripped, s},                                   // padding left off
                {enc + "==", s},                                 // padding doubled
                {enc.substr(0, 4) + "\r\n" + enc.substr(4), s},  // a line break inside
                {enc.substr(0, enc.size() / 4 * 4) + "Q", Base64Decode(enc.substr(0, enc.size() / 4 * 4))},
            };
            for (const Case &c : cases)
                if (const std::string got = WebDecode(c.text, wcBase64); got != c.want)
                    t.fail(road, l, "[" + c.text.substr(0, 40) + "] " + firstDifference(c.want, got));
        }
        // EUC-JP, ISO-2022-JP and UTF-8 cut inside their last character or escape: what came
        // before the cut comes through, and at most one mark stands for the cut character.
        for (int item : {wcEuc, wcJis, wcUtf8}) {
            const std::string enc = WebEncode(s, item, wlKeep);
            const std::string full = WebDecode(enc, item);
            for (size_t cut = 1; cut <= 3 && cut < enc.size(); ++cut) {
                std::string got = WebDecode(enc.substr(0, enc.size() - cut), item);
                if (got.size() >= 2 && got.compare(got.size() - 2, 2, "\x81\x45") == 0) got.resize(got.size() - 2);
                else if (!got.empty() && got.back() == '?') got.pop_back();
                // Without its mark, what came through is what the whole form gives, cut short by
                // no more than the cut bytes held (one character, or an escape that holds none).
                const bool lost = full.compare(0, got.size(), got) != 0 || got.size() + 4 < full.size();
                if (lost)
                    t.fail(std::string(kItemNames[item]) + " cut", l,
                           "cut " + std::to_string(cut) + " byte(s): " + firstDifference(full, got));
            }
        }
        // Stray bytes and sequences put between two characters of the form: they, and they
        // alone, give way to what the table says.
        struct Splice {
            int item;
            std::string bad, want;
        } splices[] = {
            {wcEuc, "\x8e", "\x81\x45"},  // SS2 without its kana
            {wcEuc, "\x8f\xa2", "\x81\x45"},  // SS3 cut short
            {wcEuc, "\x80", "\x81\x45"},
            {wcEuc, "\xa0", "\x81\x45"},
            {wcEuc, "\xff", "\x81\x45"},
            {wcEuc, "\xa4", "\x81\x45"},  // half a character
            {wcUtf8, "\x80", "?"},
            {wcUtf8, "\xe3\x81", "?"},  // one mark for the cut character
            {wcUtf8, "\xff", "?"},
            {wcJis, "\x1b[31m", "\x1b[31m"},  // a terminal's colour sequence is no designation
            {wcJis, "\x1b", "\x1b"},
            {wcJis, "\x1b(", "\x1b("},
            {wcJis, "\x1b$", "\x1b$"},
        };
        for (const Splice &sp : splices) {
            const std::string enc = WebEncode(s, sp.item, wlKeep);
            // Between two characters: before an ASCII byte in EUC-JP and UTF-8, after the
            // return to ASCII in ISO-2022-JP.
            size_t at = enc.size();
            if (sp.item == wcJis) {
                size_t r = enc.find("\x1b(B", enc.size() / 2);
                if (r == std::string::npos) r = enc.find("\x1b(B");
                at = r == std::string::npos || r + 3 == enc.size() ? 0 : r + 3;
            } else {
                for (size_t k = enc.size() / 2; k < enc.size(); ++k)
                    if ((unsigned char)enc[k] < 0x80) {
                        at = k;
                        break;
                    }
            }
            const std::string a = enc.substr(0, at), b = enc.substr(at);
            // Not where the text after would complete the designation.
            if (sp.item == wcJis && (b.empty() || std::string("$(B@J").find(b[0]) != std::string::npos)) continue;
            const std::string want = WebDecode(a, sp.item) + sp.want + WebDecode(b, sp.item);
            if (const std::string got = WebDecode(a + sp.bad + b, sp.item); got != want)
                t.fail(std::string(kItemNames[sp.item]) + " with " + hex(sp.bad) + "inside", l, firstDifference(want, got));
        }
    }
    t.report();
}
