// Real Japanese texts nobody here wrote (every manual page of manpages-ja, edict, kanjidic, the
// text and HTML files of the Japanese manuals, the Japanese message catalogues), each written by
// iconv in seven encodings and read by every road a user walks: the conversion page's read
// ("自動", the encoding named and "Unicode" without a mark), the text converter detecting or
// told the encoding, the WebGUI page's reading of a page, the download's decoder (both ways),
// the raw view of a fetched page and the whois decoder. What each road reads must be iconv's
// reading of the same bytes, written as the program's one Shift_JIS writer writes it (a
// character Shift_JIS lacks as "?" in text, as a numeric reference in a page). The page's save
// in each encoding must be iconv's writing of what was read; the page's own widgets read the
// EUC-JP and Shift_JIS copies and write every save. A second test puts the damage real
// files carry into a few of the texts: only the damaged bytes may be lost.
//
// The differences allowed, each where it is made:
// - text is written as code page 932 writes it, look-alikes included (the wave dash as "～", "¥"
//   as "\"); a downloaded script writes "\uXXXX" for those and for what Shift_JIS lacks
//   instead, as a look-alike could change what it means (expectedOf);
// - JIS X 0208 characters that EUC-JP's and ISO-2022-JP's tables name otherwise than code page
//   932 read as code page 932's (kJisTableTwins), and ISO-2022-JP's JIS X 0201 Roman "¥" and
//   "‾" as "\" and "~" (kJisRomanTwins): Shift_JIS has one code for each pair;
// - an ISO-2022-JP save writes half-width katakana full-width, and the characters of code page
//   932 whose JIS codes iconv's ISO-2022-JP refuses (NEC's row 13, the IBM extensions) as an
//   output's lacking characters: "?" in a text, a numeric reference in a page (saveRoads).
//
// A failure names the file, the encoding, the road and the first line that differs.
// VK_CORPUS_SHARD=i/n takes the i-th of n shards of about equal bytes; VK_CORPUS_ONLY=<part of a
// path> runs the texts whose name holds it; VK_CORPUS_EXTRA=<file or folder>[:...] adds texts by
// hand (each read as UTF-8 when it is, else as EUC-JP, else as Shift_JIS).
#include "netsearch/ResultSource.h"
#include "nettools/CodeConvert.h"
#include "nettools/CodeConvertPage.h"
#include "platform/FormBuilder.h"
#include "support/ConvPageControls.h"
#include "support/WaitUntil.h"
#include "nettools/WhoisRules.h"
#include "download/TextDecode.h"
#include "encoding/JCode.h"
#include "encoding/TextConverter.h"
#include "webgui/WebGuiEditorIo.h"
#include "support/corpus/Packages.h"
#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <functional>
#include <iconv.h>
#include <sys/stat.h>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- iconv, the oracle ---------------------------------------------------------------------

// The length of the UTF-8 sequence that starts with b (1 for a stray byte).
std::size_t utf8Len(unsigned char b)
{
    return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

// In converted by iconv from From to To. A character To lacks (EILSEQ on valid input) is
// written as Missing; bytes the source does not hold as a character are skipped one at a time,
// each leaving Missing. Stateful targets are closed with their reset sequence.
std::string iconvAll(const std::string &in, const char *from, const char *to, const std::string &missing)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv_open ") + from + " " + to);
    std::string out;
    out.resize(in.size() * 4 + 64);
    char *ip = const_cast<char *>(in.data());
    std::size_t il = in.size();
    std::size_t used = 0;
    const bool fromUtf8 = std::string(from) == "UTF-8";
    auto put = [&](const std::string &s) {
        if (out.size() - used < s.size() + 16) out.resize(out.size() * 2 + s.size());
        std::memcpy(out.data() + used, s.data(), s.size());
        used += s.size();
    };
    while (il > 0) {
        char *op = out.data() + used;
        std::size_t ol = out.size() - used;
        const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
        used = static_cast<std::size_t>(op - out.data());
        if (r != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else if (errno == EILSEQ || errno == EINVAL) {
            // The missing mark in the target's own ASCII: reset any shift state first.
            char *rp = out.data() + used;
            std::size_t rl = out.size() - used;
            if (rl < 16) {
                out.resize(out.size() * 2);
                rp = out.data() + used;
                rl = out.size() - used;
            }
            iconv(cd, nullptr, nullptr, &rp, &rl);
            used = static_cast<std::size_t>(rp - out.data());
            const std::size_t skip = fromUtf8 ? std::min(il, utf8Len(static_cast<unsigned char>(*ip))) : 1;
            ip += skip;
            il -= skip;
            put(missing);
        }
    }
    for (;;) {
        char *op = out.data() + used;
        std::size_t ol = out.size() - used;
        if (iconv(cd, nullptr, nullptr, &op, &ol) != static_cast<std::size_t>(-1)) {
            used = static_cast<std::size_t>(op - out.data());
            break;
        }
        out.resize(out.size() * 2 + 16);
    }
    iconv_close(cd);
    out.resize(used);
    return out;
}

// ---- the encodings -------------------------------------------------------------------------

struct Encoding {
    const char *label;    // in a failure message
    const char *iconvName;
    const char *bom;      // written before iconv's bytes
    const char *declName; // what a page in it declares
    TCharset charset;     // what DetectCharset must find
    int pageItem;         // the conversion page's item for it
    int mode;             // the download page's item (TCharCodeMode) for it
};

const Encoding kEncodings[] = {
    {"Shift_JIS", "CP932", "", "Shift_JIS", TCharset::Sjis, cvSjis, ccmSjis},
    {"EUC-JP", "EUC-JP", "", "EUC-JP", TCharset::Euc, cvEuc, ccmEucJp},
    {"ISO-2022-JP", "ISO-2022-JP", "", "ISO-2022-JP", TCharset::Jis, cvJis, ccmJis},
    {"UTF-8", "UTF-8", "", "UTF-8", TCharset::Utf8, cvUtf8, ccmUtf8N},
    {"UTF-8 BOM", "UTF-8", "\xEF\xBB\xBF", "UTF-8", TCharset::Utf8, cvUtf8, ccmUtf8},
    {"UTF-16LE BOM", "UTF-16LE", "\xFF\xFE", "UTF-16", TCharset::Utf16Le, cvUtf16, ccmSjis},
    {"UTF-16BE BOM", "UTF-16BE", "\xFE\xFF", "UTF-16", TCharset::Utf16Be, cvUtf16, ccmSjis},
};

bool isUtf(const Encoding &e) { return e.charset == TCharset::Utf8 || e.charset == TCharset::Utf16Le || e.charset == TCharset::Utf16Be; }

// The file's bytes in the encoding: what iconv writes of the text (a character the encoding
// lacks as "?"), after the byte-order mark.
std::string encode(const std::string &utf8, const Encoding &e)
{
    return std::string(e.bom) + iconvAll(utf8, "UTF-8", e.iconvName, "?");
}

// iconv's reading of the file, as UTF-8.
std::string iconvRead(const std::string &bytes, const Encoding &e)
{
    const std::size_t mark = std::strlen(e.bom);
    return iconvAll(bytes.substr(mark), e.iconvName, "UTF-8", "\xEF\xBF\xBD");
}

// ---- allowed differences -------------------------------------------------------------------

// Characters a JIS X 0208 code stands for in EUC-JP's and ISO-2022-JP's table that code page 932
// gives another code point for. Shift_JIS has one code for both, so a text read from those
// encodings holds the code page's character, not the one iconv's EUC-JP table names.
const std::pair<std::string, std::string> kJisTableTwins[] = {
    {"\u301C", "\uFF5E"}, // WAVE DASH, FULLWIDTH TILDE
    {"\u2016", "\u2225"}, // DOUBLE VERTICAL LINE, PARALLEL TO
    {"\u2212", "\uFF0D"}, // MINUS SIGN, FULLWIDTH HYPHEN-MINUS
    {"\u00A2", "\uFFE0"}, // CENT SIGN, FULLWIDTH CENT SIGN
    {"\u00A3", "\uFFE1"}, // POUND SIGN, FULLWIDTH POUND SIGN
    {"\u00AC", "\uFFE2"}, // NOT SIGN, FULLWIDTH NOT SIGN
    {"\u2014", "\u2015"}, // EM DASH, HORIZONTAL BAR
    {"\u00A6", "\uFFE4"}, // BROKEN BAR: its JIS X 0212 code is the IBM extension's in EUC-JP-MS
};
// JIS X 0201 Roman, which ISO-2022-JP switches to for "¥" and "‾", is what Shift_JIS's single
// bytes 0x5C and 0x7E are.
const std::pair<std::string, std::string> kJisRomanTwins[] = {{"\u00A5", "\\"}, {"\u203E", "~"}};

std::string replaceAll(std::string s, const std::string &from, const std::string &to)
{
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
    return s;
}

std::string jisTableAsCp932(std::string utf8)
{
    for (const auto &[jis, cp932] : kJisTableTwins) utf8 = replaceAll(std::move(utf8), jis, cp932);
    return utf8;
}

std::string crlf(const std::string &t)
{
    std::string s;
    s.reserve(t.size() + t.size() / 16);
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r' || t[i] == '\n') {
            s += "\r\n";
            if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
        } else {
            s += t[i];
        }
    }
    return s;
}

// The head's declarations named Name (a page's copy in another encoding says what it is in).
std::string redeclare(const std::string &page, const std::string &name)
{
    std::string low = page.substr(0, std::min<std::size_t>(page.size(), 65536));
    for (char &c : low) c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t headEnd = std::min(low.find("</head"), page.size());
    static const std::regex charsetWord(R"((charset\s*=\s*["']?)[A-Za-z0-9_-]+)", std::regex::icase);
    static const std::regex xmlEncoding(R"((<\?xml[^>]*?encoding\s*=\s*["'])[A-Za-z0-9_-]+)", std::regex::icase);
    std::string head = page.substr(0, headEnd);
    head = std::regex_replace(head, charsetWord, "$1" + name);
    head = std::regex_replace(head, xmlEncoding, "$1" + name);
    return head + page.substr(headEnd);
}

// The page with its declarations taken out: its bytes alone must tell what it is in.
std::string undeclare(const std::string &page)
{
    std::string low = page.substr(0, std::min<std::size_t>(page.size(), 65536));
    for (char &c : low) c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t headEnd = std::min(low.find("</head"), page.size());
    static const std::regex metaCharset(R"(<meta\b[^>]*charset[^>]*>)", std::regex::icase);
    static const std::regex xmlEncoding(R"((<\?xml[^>]*?)\s+encoding\s*=\s*["'][^"']*["'])", std::regex::icase);
    std::string head = page.substr(0, headEnd);
    head = std::regex_replace(head, metaCharset, "");
    head = std::regex_replace(head, xmlEncoding, "$1");
    return head + page.substr(headEnd);
}

// ---- the corpus ----------------------------------------------------------------------------

struct Source {
    std::string name; // path as installed
    bool html;
    long long bytes;
    bool extra = false; // added by hand (VK_CORPUS_EXTRA), in an encoding of its own
};

std::string commandOutput(const std::string &command)
{
    std::string out;
    if (FILE *p = ::popen(command.c_str(), "r")) {
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

bool endsWith(const std::string &s, const char *tail)
{
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The text as UTF-8: manual pages, manuals and message catalogues are UTF-8, edict and
// kanjidic EUC-JP.
std::string loadUtf8(const Source &s)
{
    std::string raw = endsWith(s.name, ".gz")   ? commandOutput("gzip -dc '" + s.name + "'")
                      : endsWith(s.name, ".mo") ? commandOutput("msgunfmt '" + s.name + "' 2>/dev/null")
                                                : readFile(std::filesystem::path(s.name));
    if (s.name.find("/edict/") != std::string::npos) return iconvAll(raw, "EUC-JP", "UTF-8", "\xEF\xBF\xBD");
    if (s.extra) {
        // A text added by hand is in whichever encoding iconv reads without a fault.
        for (const char *from : {"UTF-8", "EUC-JP", "CP932"}) {
            const std::string out = iconvAll(raw, from, "UTF-8", "\x01");
            if (out.find('\x01') == std::string::npos) return out;
        }
        return iconvAll(raw, "EUC-JP", "UTF-8", "\xEF\xBF\xBD");
    }
    return raw;
}

bool holdsJapanese(const std::string &utf8)
{
    for (unsigned char c : utf8)
        if (c == 0xE3) return true;
    return false;
}

std::vector<Source> corpusSources(std::string &missing)
{
    std::vector<Source> all;
    auto add = [&](const std::string &path, bool html) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) all.push_back({path, html, static_cast<long long>(st.st_size)});
    };
    auto need = [&](const char *pkg) { return corpus::PackageFiles({pkg}, {}, missing, corpus::Links::Skipped); };
    for (const auto &f : need("manpages-ja"))
        if (f.find("/usr/share/man/ja/") == 0 && endsWith(f, ".gz")) add(f, false);
    // The dictionaries, each from its own package's list (kanjidic is a package of its own).
    for (const char *pkg : {"edict", "kanjidic"})
        for (const auto &f : need(pkg))
            if (endsWith(f, "/edict") || endsWith(f, "/kanjidic")) add(f, false);
    for (const std::string &pkg : corpus::JapaneseManuals())
        for (const auto &f : need(pkg.c_str())) {
            if (endsWith(f, ".html") || endsWith(f, ".htm")) add(f, true);
            else if (endsWith(f, ".txt") || endsWith(f, ".ja.txt.gz") || endsWith(f, ".rst.txt")) add(f, false);
        }
    // The Japanese message catalogues, when gettext can unpack them.
    if (::system("command -v msgunfmt >/dev/null 2>&1") == 0)
        for (const std::string &f : corpus::JapaneseCatalogues(missing)) add(f, false);
    else
        missing += std::string(missing.empty() ? "" : ", ") + "gettext";
    if (const char *extra = getenv("VK_CORPUS_EXTRA"))
        for (std::string list = extra; !list.empty();) {
            const std::size_t colon = list.find(':');
            const std::string item = list.substr(0, colon);
            list = colon == std::string::npos ? std::string() : list.substr(colon + 1);
            const auto addOne = [&](const std::string &path) {
                struct stat st {};
                if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                    all.push_back({path, endsWith(path, ".html") || endsWith(path, ".htm"), static_cast<long long>(st.st_size), true});
            };
            if (std::filesystem::is_directory(item)) {
                for (const auto &f : std::filesystem::recursive_directory_iterator(item)) addOne(f.path().string());
            } else {
                addOne(item);
            }
        }
    std::sort(all.begin(), all.end(), [](const Source &a, const Source &b) { return a.name < b.name; });
    all.erase(std::unique(all.begin(), all.end(), [](const Source &a, const Source &b) { return a.name == b.name; }), all.end());
    return all;
}

std::vector<Source> shardSources(const std::vector<Source> &all)
{
    int shard = 0, shards = 1;
    if (const char *s = getenv("VK_CORPUS_SHARD")) std::sscanf(s, "%d/%d", &shard, &shards);
    const char *only = getenv("VK_CORPUS_ONLY");
    std::vector<std::pair<long long, std::size_t>> bySize;
    for (std::size_t i = 0; i < all.size(); ++i) bySize.emplace_back(all[i].bytes * (endsWith(all[i].name, ".gz") ? 3 : 1), i);
    std::sort(bySize.begin(), bySize.end(), [](const auto &a, const auto &b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    std::vector<long long> load(std::size_t(std::max(shards, 1)), 0);
    std::vector<int> shardOf(all.size(), 0);
    for (const auto &[size, i] : bySize) {
        const std::size_t k = std::size_t(std::min_element(load.begin(), load.end()) - load.begin());
        load[k] += size + 4000;
        shardOf[i] = int(k);
    }
    std::vector<Source> mine;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (shardOf[i] == shard && (!only || all[i].name.find(only) != std::string::npos)) mine.push_back(all[i]);
    return mine;
}

// ---- comparing -----------------------------------------------------------------------------

std::string shown(const std::string &sjis)
{
    std::string u = SjisToUtf8(sjis);
    if (u.size() > 240) u = u.substr(0, 240) + "...";
    std::string out;
    for (unsigned char c : u) {
        if (c < 0x20 && c != '\t') {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        } else {
            out += char(c);
        }
    }
    return out;
}

// "" when equal; else the first differing line, both ways, shown as UTF-8 (FromUtf8: the texts
// are UTF-8 already).
std::string firstDifference(const std::string &want, const std::string &got, bool utf8 = false)
{
    if (want == got) return {};
    std::size_t i = 0, line = 1, lineStart = 0;
    while (i < want.size() && i < got.size() && want[i] == got[i]) {
        if (want[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
        ++i;
    }
    // A long line is shown from a little before the difference.
    std::size_t from = i > lineStart + 60 ? i - 60 : lineStart;
    while (from > lineStart && (static_cast<unsigned char>(want[from]) & 0xC0) == 0x80) --from;
    auto lineAt = [&](const std::string &s) {
        const std::size_t e = std::min(s.find('\n', from), s.size());
        const std::string l = s.substr(from, std::min<std::size_t>(e - from + 1, 200));
        return utf8 ? shown(Utf8ToAnsi(l)) : shown(l);
    };
    std::ostringstream m;
    m << "line " << line << " (byte " << i << " of " << want.size() << " expected, " << got.size() << " got)\n"
      << "      expected: " << lineAt(want) << "\n"
      << "      got:      " << lineAt(got);
    return m.str();
}

struct Tally {
    std::map<std::string, std::pair<int, int>> detect; // encoding label: correct, all
    std::vector<std::string> failures;
    std::map<std::string, int> failedByRoad; // "encoding road": how many files
    int roads = 0, failed = 0;
    void fail(const std::string &file, const char *enc, const std::string &road, const std::string &diff)
    {
        ++failed;
        ++failedByRoad[std::string(enc) + " " + road];
        if (failures.size() < 60) failures.push_back(file + " [" + enc + "] " + road + ": " + diff);
        else if (failures.size() == 60) failures.push_back("... more");
    }
};

// What the conversion page and the text converter must read: iconv's reading in the program's
// Shift_JIS, CR LF line ends, a page's declarations naming Shift_JIS.
struct Expected {
    std::string text;    // "?" for a character Shift_JIS lacks
    std::string page;    // a numeric reference for it
    std::string script;  // a script: "\\uXXXX" for what code page 932 lacks or writes as a look-alike
    std::string utf8;    // iconv's reading (whois shows it as it is)
    // iconv's reading by the encoding's own table, look-alikes and JIS X 0201 Roman kept: what
    // the conversion page shows of a JIS-family text it holds as UTF-8 and saves in Unicode.
    std::string own;
};

Expected expectedOf(const std::string &bytes, const Encoding &e, bool html)
{
    Expected x;
    std::string u = iconvRead(bytes, e);
    // JIS X 0212 "¦" stays code page 932's "￤", the form Shift_JIS holds it in.
    x.own = e.charset == TCharset::Euc ? replaceAll(u, "\u00A6", "\uFFE4") : u;
    if (!isUtf(e)) u = jisTableAsCp932(u);
    if (e.charset == TCharset::Jis)
        for (const auto &[roman, ascii] : kJisRomanTwins) u = replaceAll(std::move(u), roman, ascii);
    x.utf8 = u;
    // Text is written as iconv writes code page 932, "?" for what it lacks: a character it
    // writes as a look-alike (the wave dash as the full-width tilde, "¥" as "\\") is that look-alike.
    x.text = crlf(iconvAll(u, "UTF-8", "CP932", "?"));
    x.page = crlf(Utf8ToSjisWith(u, TSjisMissing::HtmlRef));
    x.script = crlf(Utf8ToSjisWith(u, TSjisMissing::JsEscape));
    if (html) {
        x.text = redeclare(x.text, "Shift_JIS");
        x.page = redeclare(x.page, "Shift_JIS");
    }
    return x;
}

// One text in one encoding through every reading road.
void readRoads(const std::string &file, const std::string &bytes, const Encoding &e, bool html, bool declared, Tally &t)
{
    const Expected x = expectedOf(bytes, e, html && declared);
    auto check = [&](const std::string &road, const std::string &want, const std::string &got, bool utf8 = false) {
        ++t.roads;
        const std::string d = firstDifference(want, got, utf8);
        if (!d.empty()) t.fail(file, e.label, road, d);
    };
    const std::string copy = declared ? "" : " (undeclared)";
    const TCharset found = DetectCharset(bytes);
    auto &tally = t.detect[std::string(e.label) + (html ? (declared ? " page" : " page undeclared") : " text")];
    ++tally.second;
    if (found == e.charset) ++tally.first;
    else t.fail(file, e.label, "DetectCharset" + copy, "found " + std::to_string(int(found)) + ", want " + std::to_string(int(e.charset)));

    check("page \"自動\"" + copy, x.text, ReadConvSource(bytes, cvAuto).text());
    check(std::string("page \"") + e.label + "\"" + copy, x.text, ReadConvSource(bytes, e.pageItem).text());
    if (e.charset == TCharset::Utf8 && !*e.bom) check("page \"UTF-8N\"" + copy, x.text, ReadConvSource(bytes, cvUtf8N).text());
    check("ConvertTextToSjis(ccmAuto)" + copy, x.text, ConvertTextToSjis(bytes, ccmAuto));
    // The encoding named on the download page's radio group (a byte-order mark wins over any).
    check("ConvertTextToSjis(mode " + std::to_string(e.mode) + ")" + copy, x.text, ConvertTextToSjis(bytes, e.mode));
    check("download decoder, mode " + std::to_string(e.mode) + copy, html ? x.page : x.script,
          ConvertFetchedToSjis(bytes, "", e.mode, html ? FetchedKind::Html : FetchedKind::Script));
    // The download writes a script or a text without look-alikes: "¥" read as "\\" would
    // change what a script means.
    const std::string &pageWant = html ? x.page : x.script;
    if (html) check("WebGUI open" + copy, x.page, PageTextToSjis(bytes));
    check("download decoder" + copy, pageWant,
          DecodeToSjis(bytes, "", html ? FetchedKind::Html : FetchedKind::Script).Sjis);
    if (html) {
        // The raw view shows the page as the server sent it: declarations and line ends stay.
        const std::string raw = crlf(iconvAll(x.utf8, "UTF-8", "CP932", "?"));
        check("raw view" + copy, declared ? redeclare(raw, e.declName) : raw, crlf(RawPageText(bytes)));
    }
    if (e.charset != TCharset::Utf16Le && e.charset != TCharset::Utf16Be) {
        // The whois record keeps every character UTF-8 holds; read from another encoding it
        // holds what that encoding can say (through Shift_JIS).
        const std::string want = isUtf(e) ? x.utf8 : SjisToUtf8(iconvAll(x.utf8, "UTF-8", "CP932", "?"));
        check("whois" + copy, crlf(want), crlf(WhoisAnswerToUtf8(bytes)), true);
    }
}

// ISO-2022-JP read into code page 932 by the JIS row/cell arithmetic. "?" for a byte out of
// place.
std::string jisToCp932(const std::string &jis)
{
    std::string out;
    enum { Ascii, Kanji, Kana } mode = Ascii;
    for (std::size_t i = 0; i < jis.size();) {
        const unsigned char c = static_cast<unsigned char>(jis[i]);
        if (c == 0x1B && i + 2 < jis.size()) {
            const std::string e = jis.substr(i + 1, 2);
            mode = e == "$B" || e == "$@" ? Kanji : e == "(I" ? Kana : Ascii;
            i += 3;
        } else if (mode == Kanji && c >= 0x21 && c <= 0x7E && i + 1 < jis.size()) {
            unsigned c1 = c, c2 = static_cast<unsigned char>(jis[i + 1]);
            c2 += c1 & 1 ? (c2 < 0x60 ? 0x1F : 0x20) : 0x7E;
            c1 = ((c1 + 1) >> 1) + (c1 < 0x5F ? 0x70 : 0xB0);
            out += char(c1);
            out += char(c2);
            i += 2;
        } else if (mode == Kana && c >= 0x21 && c <= 0x5F) {
            out += char(c + 0x80);
            ++i;
        } else {
            out += c < 0x80 ? char(c) : '?';
            ++i;
        }
    }
    return out;
}

// The character-code page itself on real widgets: a text opened from a file as a user opens it
// (a large one off the window's thread), the right pane read back, and saved by an output item.
struct PageRoad {
    QWidget root;
    QTabWidget *body = new QTabWidget(&root);
    ConvPageControls c;
    std::shared_ptr<const std::string> text;
    std::string name, saveName;
    std::unique_ptr<CodeConvertPage> page;
    QTemporaryDir dir;
    const std::string in = dir.filePath(QStringLiteral("in.txt")).toStdString();
    const std::string out = dir.filePath(QStringLiteral("out.txt")).toStdString();

    PageRoad()
    {
        auto *sheet = new TTabSheet(body);
        sheet->setObjectName(QStringLiteral("PageControlMainBodyTab08Util"));
        body->addTab(sheet, QStringLiteral(" 文字ｺｰﾄﾞ変換 "));
        page = std::make_unique<CodeConvertPage>(sheet, TConvPageContext{&text, &name, &saveName});
        c.find(root);
        // Characters an output lacks are written as the save says once the user agrees.
        page->dialogs.ask = [](QWidget *, const QString &) { return true; };
        root.resize(900, 600);
        root.show();
    }
    bool paneUtf8 = false; // the right pane holds UTF-8: the text has characters Shift_JIS lacks
    // The right pane after the open: its Shift_JIS, or its UTF-8 when it holds that; "<not read>"
    // when the open did not end.
    std::string open(const std::string &bytes, int item)
    {
        std::ofstream(in, std::ios::binary | std::ios::trunc) << bytes;
        c.RadioGroupUtilCharCode->setItemIndex(item);
        page->UtilFileOpen(in, 0);
        if (!waitUntil([&] { return !page->Loading(); }, 120000)) return "<not read>";
        paneUtf8 = c.MemoPageControlMainBodyTab08UtilRight->encoding() == TextBytes::Utf8;
        if (paneUtf8) return crlf(c.MemoPageControlMainBodyTab08UtilRight->content().bytes());
        return *memoSjisShared(c.MemoPageControlMainBodyTab08UtilRight);
    }
    std::string save(int item)
    {
        c.RadioGroupUtilOut->setItemIndex(item);
        std::remove(out.c_str());
        return page->UtilSaveFile(out) ? readFile(out) : std::string("<not saved>");
    }
};

// The text with each character whose JIS code iconv's ISO-2022-JP refuses (NEC's row 13, the
// IBM extensions) as an ISO-2022-JP save writes what it lacks: "?" in a text, its numeric
// reference in a page.
std::string jisHeldOnly(const std::string &sjis, bool html)
{
    static std::map<std::string, std::string> written;
    std::string out;
    for (std::size_t i = 0; i < sjis.size();) {
        const auto b = static_cast<unsigned char>(sjis[i]);
        if (i + 1 < sjis.size() && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))) {
            const std::string c = sjis.substr(i, 2);
            auto it = written.find(c);
            if (it == written.end()) {
                const std::string j = SjisToJisB(c);
                std::string w = c;
                if (j == "?" || iconvAll(j, "ISO-2022-JP", "UTF-8", "\x01").find('\x01') != std::string::npos) {
                    const std::string u = iconvAll(c, "CP932", "UTF-8", "?");
                    const auto *p = reinterpret_cast<const unsigned char *>(u.data());
                    const unsigned cp = u.size() == 3 ? (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu)
                                        : u.size() == 2 ? (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu) : 0xFFFD;
                    w = html ? "&#" + std::to_string(cp) + ";" : "?";
                }
                it = written.emplace(c, w).first;
            }
            out += it->second;
            i += 2;
        } else {
            out += sjis[i++];
        }
    }
    return out;
}

// The page's save of the read text in every output encoding against iconv's writing of it.
void saveRoads(const std::string &file, const std::string &readText, bool html, Tally &t,
               const std::function<std::string(int item)> &saveBy)
{
    struct Out {
        int item;
        const char *label, *iconvName, *bom, *declName;
        bool terminated; // every line ended, the last one too
    };
    static const Out kOuts[] = {
        {cvSjis, "Shift_JIS", nullptr, "", nullptr, false},
        {cvEuc, "EUC-JP", "EUC-JP-MS", "", "EUC-JP", false},
        {cvUtf8, "UTF-8", "UTF-8", "", "UTF-8", true},
        {cvUtf16, "Unicode", "UTF-16LE", "\xFF\xFE", "UTF-16", false},
        {cvUtf8N, "UTF-8N", "UTF-8", "", "UTF-8", true},
        {cvJis, "ISO(JIS)", "ISO-2022-JP", "", "iso-2022-jp", true},
    };
    for (const Out &o : kOuts) {
        ++t.roads;
        std::string text = readText;
        if (o.declName && html) text = redeclare(text, o.declName);
        if (o.terminated && !text.empty() && text.back() != '\n') text += "\r\n";
        const std::string got = saveBy(o.item);
        std::string d;
        if (!o.iconvName) {
            d = firstDifference(text, got);
        } else if (o.item == cvJis) {
            // Where the escapes stand is the writer's choice: compare what iconv reads back.
            // ISO-2022-JP cannot carry half-width katakana: they are written full-width.
            const std::string want = iconvAll(HalfKanaToFullKana(jisHeldOnly(text, html)), "CP932", "UTF-8", "?");
            const std::string back = iconvAll(jisToCp932(got), "CP932", "UTF-8", "?");
            d = firstDifference(want, back, true);
        } else {
            d = firstDifference(std::string(o.bom) + iconvAll(text, "CP932", o.iconvName, "?"), got,
                                o.item == cvUtf8 || o.item == cvUtf8N);
        }
        if (!d.empty()) t.fail(file, "read text", std::string("save \"") + o.label + "\"", d);
    }
}

void report(const Tally &t, std::size_t files, double seconds)
{
    std::printf("Charset corpus: %zu files, %d road checks, %d failed, %.1f s\n", files, t.roads, t.failed, seconds);
    for (const auto &[label, n] : t.detect) std::printf("  detected %-28s %5d of %5d\n", label.c_str(), n.first, n.second);
    for (const auto &[road, n] : t.failedByRoad) std::printf("  failed   %-48s %5d\n", road.c_str(), n);
}

TEST(CharsetCorpus, EveryTextInEveryEncodingReadsAsIconvReadsIt)
{
    std::string missing;
    const auto all = corpusSources(missing);
    ASSERT_TRUE(missing.empty()) << "corpus packages not installed (scripts/install-deps installs them): " << missing;
    const auto mine = shardSources(all);
    std::printf("Charset corpus: %zu files of the named packages, %zu in this shard\n", all.size(), mine.size());
    QElapsedTimer clock;
    clock.start();
    Tally t;
    PageRoad road;
    std::size_t files = 0;
    for (const Source &s : mine) {
        const std::string utf8 = loadUtf8(s);
        // A catalogue kept in another encoding than UTF-8 is no text of this corpus.
        if (!holdsJapanese(utf8) || iconvAll(utf8, "UTF-8", "UTF-8", "\x01") != utf8) continue;
        ++files;
        for (const Encoding &e : kEncodings) {
            const std::string page = s.html ? redeclare(utf8, e.declName) : utf8;
            readRoads(s.name, encode(page, e), e, s.html, true, t);
            if (s.html) {
                // The same page declaring nothing: its bytes (or its byte-order mark) alone must tell.
                readRoads(s.name, encode(undeclare(utf8), e), e, true, false, t);
            }
        }
        {
            // "Unicode" reads UTF-16 without a mark too, as little-endian.
            const Encoding bare{"UTF-16LE", "UTF-16LE", "", "UTF-16", TCharset::Utf16Le, cvUtf16, ccmSjis};
            const std::string bytes = encode(s.html ? redeclare(utf8, bare.declName) : utf8, bare);
            const Expected x = expectedOf(bytes, bare, s.html);
            ++t.roads;
            const std::string d = firstDifference(x.text, ReadConvSource(bytes, cvUtf16).text());
            if (!d.empty()) t.fail(s.name, bare.label, "page \"Unicode\"", d);
        }
        // The page on its widgets: the EUC-JP copy read under "自動", then the Shift_JIS copy
        // read and saved in every encoding.
        const Encoding &euc = kEncodings[1];
        const std::string eucBytes = encode(s.html ? redeclare(utf8, euc.declName) : utf8, euc);
        for (const auto &[label, bytes] : {std::pair<const char *, const std::string *>{"EUC-JP", &eucBytes}}) {
            ++t.roads;
            const std::string got = road.open(*bytes, cvAuto);
            // A text holding JIS X 0212 characters Shift_JIS lacks is shown as UTF-8 with them.
            const Expected x = expectedOf(*bytes, euc, s.html);
            const std::string want = !road.paneUtf8 ? x.text : s.html ? redeclare(crlf(x.own), "Shift_JIS") : crlf(x.own);
            const std::string d = firstDifference(want, got, road.paneUtf8);
            if (!d.empty()) t.fail(s.name, label, "page's right pane, \"自動\"", d);
        }
        const std::string sjis = encode(s.html ? redeclare(utf8, "Shift_JIS") : utf8, kEncodings[0]);
        const std::string readText = ReadConvSource(sjis, cvAuto).text();
        ++t.roads;
        const std::string d = firstDifference(readText, road.open(sjis, cvAuto));
        if (!d.empty()) t.fail(s.name, "Shift_JIS", "page's right pane, \"自動\"", d);
        saveRoads(s.name, readText, s.html, t, [&](int item) { return road.save(item); });
    }
    report(t, files, double(clock.elapsed()) / 1000);
    std::string all_;
    for (const auto &f : t.failures) all_ += f + "\n";
    EXPECT_TRUE(t.failures.empty()) << all_;
}

// The text of characters Shift_JIS lacks that the conversion page's tests share.
std::string beyondSjisFixture()
{
    return std::string(VK_TESTS_DIR) + "/nettools/fixtures/beyond_sjis_utf8.txt";
}

// The conversion page on its widgets keeps what the text holds: every text of edict, kanjidic
// and manpages-ja, and a fixture of characters Shift_JIS lacks (accented letters, "©", no-break
// spaces, JIS X 0212 kanji, look-alikes, other scripts, characters beyond the BMP), written by
// iconv in every encoding, opened with that encoding's item and saved in every Unicode encoding
// ("UTF-8", "UTF-8N", "Unicode"), must be iconv's conversion of the file to that encoding (line
// ends CR LF, UTF-8's last line ended): no character written as "?" or as a reference.
TEST(CharsetCorpus, EveryTextReadInEveryEncodingSavesInEveryUnicodeEncodingAsIconvConvertsIt)
{
    std::string missing;
    std::vector<Source> texts;
    for (const Source &s : corpusSources(missing))
        if (s.name.find("/usr/share/man/ja/") == 0 || s.name.find("/usr/share/edict/") == 0) texts.push_back(s);
    if (!missing.empty() || texts.empty()) GTEST_SKIP() << "not installed: " << missing << " (scripts/install-deps installs them)";
    struct stat st {};
    const std::string fixture = beyondSjisFixture();
    ASSERT_EQ(::stat(fixture.c_str(), &st), 0) << fixture;
    texts.push_back({fixture, false, static_cast<long long>(st.st_size)});
    QElapsedTimer clock;
    clock.start();
    Tally t;
    PageRoad road;
    std::size_t files = 0;
    struct Out {
        int item;
        const char *label, *iconvName, *bom;
    };
    static const Out kOuts[] = {
        {cvUtf8, "UTF-8", "UTF-8", ""}, {cvUtf8N, "UTF-8N", "UTF-8", ""}, {cvUtf16, "Unicode", "UTF-16LE", "\xFF\xFE"}};
    for (const Source &s : shardSources(texts)) {
        const std::string utf8 = s.name == fixture ? readFile(std::filesystem::path(s.name)) : loadUtf8(s);
        if (iconvAll(utf8, "UTF-8", "UTF-8", "\x01") != utf8) continue;
        ++files;
        for (const Encoding &e : kEncodings) {
            const std::string bytes = encode(utf8, e);
            // iconv's reading of the file (a JIS-family text by its own table).
            std::string read = crlf(expectedOf(bytes, e, false).own);
            if (road.open(bytes, e.pageItem) == "<not read>") {
                t.fail(s.name, e.label, "open", "the open did not end");
                continue;
            }
            for (const Out &o : kOuts) {
                ++t.roads;
                const std::string text = o.item != cvUtf16 && !read.empty() && read.back() != '\n' ? read + "\r\n" : read;
                const std::string want = std::string(o.bom) + iconvAll(text, "UTF-8", o.iconvName, "?");
                const std::string got = road.save(o.item);
                std::string d;
                if (got != want) {
                    // UTF-16 is shown as the text it holds.
                    auto shownAs = [&](const std::string &b) {
                        return o.item == cvUtf16 ? iconvAll(b.substr(std::min<std::size_t>(2, b.size())), "UTF-16LE", "UTF-8", "?") : b;
                    };
                    d = firstDifference(shownAs(want), shownAs(got), true);
                    if (d.empty()) d = "the same text in other bytes (a byte-order mark?)";
                }
                if (!d.empty()) t.fail(s.name, e.label, std::string("read by its item, saved \"") + o.label + "\"", d);
            }
        }
    }
    report(t, files, double(clock.elapsed()) / 1000);
    std::string all;
    for (const auto &f : t.failures) all += f + "\n";
    EXPECT_TRUE(t.failures.empty()) << all;
}

// ---- damage ----------------------------------------------------------------------------------

struct Reading {
    std::string road, got;
    std::string Expected::*want; // which writing of the reading the road gives
};

// Every road that reads an undeclared text, on the bytes.
std::vector<Reading> readingsOf(const std::string &bytes, const Encoding &e)
{
    return {
        {"page \"自動\"", ReadConvSource(bytes, cvAuto).text(), &Expected::text},
        {std::string("page \"") + e.label + "\"", ReadConvSource(bytes, e.pageItem).text(), &Expected::text},
        {"ConvertTextToSjis(ccmAuto)", ConvertTextToSjis(bytes, ccmAuto), &Expected::text},
        {"WebGUI open", PageTextToSjis(bytes), &Expected::page},
        {"download decoder", DecodeToSjis(bytes, "", FetchedKind::Script).Sjis, &Expected::script},
        {"raw view", crlf(RawPageText(bytes)), &Expected::text},
    };
}

// The first line of a text that holds Japanese, and the text's lines from there.
std::string japaneseLines(const std::string &utf8, std::size_t maxBytes)
{
    std::size_t from = 0;
    for (std::size_t p = 0; p < utf8.size(); p = utf8.find('\n', p) + 1) {
        const std::size_t e = std::min(utf8.find('\n', p), utf8.size());
        if (utf8.substr(p, e - p).find('\xE3') != std::string::npos) {
            from = p;
            break;
        }
        if (e == utf8.size()) break;
    }
    std::string t = utf8.substr(from, maxBytes);
    return t.substr(0, t.rfind('\n') + 1);
}

// What a damaged character may leave: a byte or two ("?", "・"), or the U+FFFD a browser reads
// there, written as a page or a script writes a character Shift_JIS lacks.
bool isMark(std::string_view m) { return m.size() <= 2 || m == "&#65533;" || m == "\\uFFFD"; }

TEST(CharsetCorpus, DamageLosesOnlyTheDamagedBytesAndMisleadsNoDetection)
{
    // Small and the same in every shard: the first runs it.
    if (const char *shard = getenv("VK_CORPUS_SHARD"); shard && std::atoi(shard) != 0) GTEST_SKIP() << "shard 0 runs it";
    const char *const kTexts[] = {"/usr/share/man/ja/man1/ls.1.gz", "/usr/share/man/ja/man8/apt-get.8.gz",
                                  "/usr/share/edict/kanjidic"};
    std::vector<std::pair<std::string, std::string>> texts; // name, UTF-8 lines
    for (const char *path : kTexts) {
        struct stat st {};
        if (::stat(path, &st) != 0) continue;
        texts.emplace_back(path, japaneseLines(loadUtf8({path, false, 0}), 40000));
    }
    if (texts.empty()) GTEST_SKIP() << "no manual page or dictionary installed (scripts/install-deps installs them)";
    Tally t;
    auto compare = [&](const std::string &name, const Encoding &e, const std::string &damage, const std::string &bytes,
                       const std::function<std::string(const Reading &)> &want) {
        const TCharset found = DetectCharset(bytes);
        if (found != e.charset)
            t.fail(name, e.label, damage + ": DetectCharset", "found " + std::to_string(int(found)) + ", want " + std::to_string(int(e.charset)));
        for (const Reading &r : readingsOf(bytes, e)) {
            ++t.roads;
            const std::string w = want(r);
            const std::string d = firstDifference(w, r.got);
            if (!d.empty()) t.fail(name, e.label, damage + ": " + r.road, d);
        }
    };
    auto whole = [](const std::string &bytes, const Encoding &e) {
        return [x = expectedOf(bytes, e, false)](const Reading &r) { return x.*r.want; };
    };
    for (const auto &[name, utf8] : texts) {
        for (const Encoding &e : kEncodings) {
            const std::string bytes = encode(utf8, e);
            const std::size_t unit = e.charset == TCharset::Utf16Le || e.charset == TCharset::Utf16Be ? 2 : 1;

            // Mixed line ends: every third line ends CR LF, every third a lone CR.
            std::string mixed;
            int line = 0;
            for (const char c : utf8) {
                if (c != '\n') mixed += c;
                else mixed += ++line % 3 == 0 ? "\r\n" : line % 3 == 1 ? "\r" : "\n";
            }
            compare(name, e, "mixed line ends", encode(mixed, e), whole(encode(mixed, e), e));

            // A long ASCII prefix (a manual page's first 9 KB of requests) before the first
            // Japanese character.
            std::string prefix;
            while (prefix.size() < 9000) prefix += ".\\\" This line is all ASCII, as the head of a manual page often is.\n";
            compare(name, e, "9 KB ASCII first", encode(prefix + utf8, e), whole(encode(prefix + utf8, e), e));

            if (unit == 2) continue; // a UTF-16 NUL or cut is a half character, not a byte

            // NUL bytes at a few line starts are kept.
            std::string nuls = utf8;
            for (std::size_t p = nuls.find('\n', nuls.size() / 3); p != std::string::npos && p < nuls.size() * 2 / 3;
                 p = nuls.find('\n', p + 4000))
                nuls.insert(p + 1, 1, '\0');
            compare(name, e, "NUL bytes", encode(nuls, e), whole(encode(nuls, e), e));

            // A character cut off by the end: what comes before it reads whole, the cut
            // character leaves at most one mark.
            const std::size_t lastJa = utf8.rfind('\xE3');
            const std::string before = encode(utf8.substr(0, lastJa), e);
            std::string cut = encode(utf8.substr(0, lastJa + 3), e);
            if (e.charset == TCharset::Jis) cut = cut.substr(0, cut.size() - 3 - 1); // its reset and half of it
            else cut = cut.substr(0, before.size() + 1);
            const Expected bx = expectedOf(before, e, false);
            compare(name, e, "cut character at the end", cut, [&](const Reading &r) {
                const std::string &w = bx.*r.want;
                // The mark the cut character leaves, if any, is the reading's own.
                return r.got.size() > w.size() && r.got.compare(0, w.size(), w) == 0 &&
                               isMark(std::string_view(r.got).substr(w.size()))
                           ? r.got
                           : w;
            });

            // A lone invalid byte at a line start in the middle: only it is lost.
            const std::size_t mid = utf8.find('\n', utf8.size() / 2) + 1;
            const std::string head = encode(utf8.substr(0, mid), e), tail = encode(utf8.substr(mid), e);
            const std::string bad = e.charset == TCharset::Jis ? std::string("\x80") : std::string("\xFF");
            const Expected hx = expectedOf(head, e, false), tx = expectedOf(tail, e, false);
            compare(name, e, "lone invalid byte", head + bad + tail.substr(std::strlen(e.bom)), [&](const Reading &r) {
                const std::string &h = hx.*r.want, &tl = tx.*r.want;
                const std::size_t mark = r.got.size() >= h.size() + tl.size() ? r.got.size() - h.size() - tl.size() : 99;
                if (mark < 99 && isMark(std::string_view(r.got).substr(h.size(), mark)) && r.got.compare(0, h.size(), h) == 0 &&
                    r.got.compare(r.got.size() - tl.size(), tl.size(), tl) == 0)
                    return r.got;
                return h + "<the bad byte's mark>" + tl;
            });
        }
    }

    // A byte-order mark with a declaration that contradicts it: the mark wins.
    if (!texts.empty()) {
        const std::string page = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">"
                                 "</head><body><pre>\n" + texts[0].second + "</pre></body></html>\n";
        for (const Encoding &e : kEncodings) {
            if (!*e.bom) continue;
            const std::string bytes = encode(page, e);
            const Expected x = expectedOf(bytes, e, true);
            compare(texts[0].first, e, "BOM against charset=EUC-JP", bytes, [&](const Reading &r) {
                // The raw view shows the declaration as the page wrote it.
                return r.road == "raw view" ? redeclare(x.text, "EUC-JP") : x.*r.want;
            });
        }
    }

    // Half-width katakana only, and JIS X 0212 characters only in EUC-JP.
    const std::string kana = "\uFF83\uFF9E\uFF70\uFF80\uFF8D\uFF9E\uFF70\uFF7D \uFF8C\uFF67\uFF72\uFF99 "
                             "\uFF76\uFF80\uFF76\uFF85\uFF61\uFF62\uFF7A\uFF70\uFF84\uFF9E\uFF63\uFF64\uFF8A\uFF9F\uFF7D\n";
    std::string kanaText;
    for (int i = 0; i < 200; ++i) kanaText += kana;
    for (const Encoding &e : kEncodings) {
        if (e.charset == TCharset::Jis) continue; // ISO-2022-JP has no half-width katakana
        const std::string bytes = encode(kanaText, e);
        compare("half-width katakana", e, "only half-width katakana", bytes, whole(bytes, e));
    }
    std::string x0212;
    for (unsigned r = 0xA2; r <= 0xED; ++r)
        for (unsigned c = 0xA1; c <= 0xFE; ++c) {
            const std::string three{'\x8F', char(r), char(c)};
            iconv_t cd = iconv_open("UTF-8", "EUC-JP");
            char out[8], *ip = const_cast<char *>(three.data()), *op = out;
            std::size_t il = 3, ol = sizeof out;
            if (iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0) x0212 += three;
            iconv_close(cd);
            if (c % 32 == 0) x0212 += "\n";
        }
    compare("JIS X 0212", kEncodings[1], "only JIS X 0212", x0212, whole(x0212, kEncodings[1]));

    std::printf("Damage: %d road checks, %d failed\n", t.roads, t.failed);
    for (const auto &[road, n] : t.failedByRoad) std::printf("  failed   %-48s %5d\n", road.c_str(), n);
    std::string all;
    for (const auto &f : t.failures) all += f + "\n";
    EXPECT_TRUE(t.failures.empty()) << all;
}

}  // namespace
