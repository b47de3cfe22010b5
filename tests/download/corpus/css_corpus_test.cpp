// Corpus test: every style sheet of the packages corpus::StyleSheetPackages names (the jQuery UI,
// Bootstrap and Read-the-Docs themes, the manuals' _static folders, source-highlight's styles,
// Qt's documentation templates), and no other; a rooted copy of each sheet with
// references (every relative one written from the site's root, as a downloaded site names
// them); and Shift_JIS, EUC-JP and UTF-8 copies of some, with and without an @charset rule,
// with Japanese comments, url() look-alikes in a comment and a string, root-relative, quoted,
// climbing and other-host references and Japanese file names -- through every road of the
// style-sheet tools:
//
//   folder-replace  " CSS内のurl調整 ": "url(/" by "url(../" over a copy of the sheet's folder,
//                   both passes, then a second run;
//   obtained        a click on an obtained sheet on " ＣＳＳﾌｧｲﾙ一覧 ": converted in place, its
//                   bytes kept as "ZZ" + name, then a second click;
//   remove-roots    the remove button of " 取得したｲﾒｰｼﾞ・ﾌｧｲﾙ ";
//   re-root         " url(/から/を除去 " over a saved sheet two folders below the save folder;
//   inner-list      "ｲﾒｰｼﾞ取得" of "CSSからImage取得 ": the folder read, its url() targets listed;
//   url-list        the reference list of that tab with the URL each is fetched from and its file;
//   download        "個別にﾀﾞｳﾝﾛｰﾄﾞ" against a server on 127.0.0.1 serving /usr/share, twice;
//   individual      " 個別ﾀﾞｳﾝﾛｰﾄﾞ  " of the sheet itself from that server, as the tab starts
//                   ("自動", "除去する"), twice.
//
// Each rewritten sheet is compared with its original token by token (CssTokens.h): it must
// equal it except exactly the url() references the tool is meant to change; comments and
// strings stay, nothing else in the folder changes, nothing is written outside it. The
// differences let pass are the table kAllowed below, each with its reason. A failure names the
// sheet, the road and the first difference.
//
// Shards: VK_CORPUS_SHARD=i/n takes the i-th of n shards of about equal bytes; VK_CORPUS_ONLY
// keeps the sheets whose path holds that text.
#include "download/corpus/CssTokens.h"
#include "support/corpus/Packages.h"

#include "download/CssImageDownload.h"
#include "download/CssTools.h"
#include "download/FolderCssReplace.h"
#include "download/IndividualDownload.h"
#include "download/RepairText.h"
#include "support/TestHttpServer.h"
#include "html/HtmlRewrite.h"
#include "encoding/JCode.h"
#include "base/StrUtils.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using csstok::Token;

namespace {

struct Allowed {
    const char *key, *what, *reason;
};
// The differences between a sheet and what a road wrote that the test lets pass.
constexpr Allowed kAllowed[] = {
    {"line-ends", "CR LF for LF or CR (folder-replace, obtained, re-root, individual)", "every text the program writes has CR LF line ends"},
    {"charset", "the value of a leading @charset rule names Shift_JIS (obtained, re-root, individual)",
     "the converted sheet is Shift_JIS and its rule says so; nothing else that names an encoding is touched"},
    {"encoding", "the sheet compared as text: each side decoded by its own encoding (obtained, re-root, individual)",
     "the conversion changes the bytes of every Japanese character, not the characters"},
    {"re-root-form", "a re-rooted reference (re-root) judged by the URL it names from the sheet's place, not by its text; "
     "its quotes may go",
     "the relative path may be written in more than one way; a browser reading the copy fetches the same file"},
    {"bom", "a byte-order mark at the start dropped (obtained, individual)",
     "it marks UTF-8 bytes, not a character of the sheet; Shift_JIS has none"},
    {"sjis-missing", "a character Shift_JIS cannot hold written as a CSS escape (obtained, individual; in a comment too)",
     "the bytes are Shift_JIS; the escape reads back as the same character (compared with escapes read)"},
};

// --- bytes and encodings -------------------------------------------------------------------

std::optional<std::string> convert(const std::string &in, const char *from, const char *to)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) return std::nullopt;
    std::string out(in.size() * 4 + 16, '\0');
    char *src = const_cast<char *>(in.data());
    std::size_t srcLeft = in.size();
    char *dst = out.data();
    std::size_t dstLeft = out.size();
    const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == std::size_t(-1)) return std::nullopt;
    out.resize(out.size() - dstLeft);
    return out;
}

std::string lf(std::string s)
{
    std::string o;
    o.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            o += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            o += s[i];
        }
    }
    return o;
}

std::string readBytes(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void writeBytes(const fs::path &p, const std::string &b)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << b;
}

// Every file under a folder with its bytes.
std::map<std::string, std::string> snapshot(const fs::path &dir)
{
    std::map<std::string, std::string> m;
    for (const auto &e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) m[fs::relative(e.path(), dir).string()] = readBytes(e.path());
    return m;
}

// What changed between two snapshots, apart from the names in Expected; "" when nothing.
std::string otherChanges(const std::map<std::string, std::string> &Before,
                         const std::map<std::string, std::string> &After, const std::vector<std::string> &Expected)
{
    auto expected = [&](const std::string &n) { return std::find(Expected.begin(), Expected.end(), n) != Expected.end(); };
    for (const auto &[n, b] : After) {
        if (expected(n)) continue;
        const auto it = Before.find(n);
        if (it == Before.end()) return "a file was written that should not be: " + n;
        if (it->second != b) return "a file changed that should not: " + n;
    }
    for (const auto &[n, b] : Before)
        if (!expected(n) && !After.count(n)) return "a file vanished: " + n;
    return {};
}

const std::string kBom = "\xEF\xBB\xBF";
std::string stripBom(const std::string &s) { return s.rfind(kBom, 0) == 0 ? s.substr(3) : s; }

// Escapes of characters beyond ASCII read as the characters they name ("\\A9 " as U+00A9).
std::string readEscapes(const std::string &s)
{
    std::string o;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1]))) {
            std::size_t k = i + 1;
            while (k < s.size() && k < i + 7 && std::isxdigit(static_cast<unsigned char>(s[k]))) ++k;
            const unsigned long cp = std::stoul(s.substr(i + 1, k - i - 1), nullptr, 16);
            if (cp >= 0x80 && cp <= 0x10FFFF) {
                if (k < s.size() && s[k] == ' ') ++k;
                const char32_t c = char32_t(cp);
                o += QString::fromUcs4(&c, 1).toStdString();
                i = k - 1;
                continue;
            }
        }
        o += s[i];
    }
    return o;
}

// --- the corpus ----------------------------------------------------------------------------

struct Sheet {
    std::string label;   // the real path, with the copy's encoding after it
    std::string name;    // its file name
    std::string dirRel;  // the real sheet's folder below /usr/share
    std::string bytes;   // as on disk
    std::string iconvName;
    std::string utf8;    // its text
};

const fs::path kShare = "/usr/share";

bool hasUrl(const std::string &utf8)
{
    for (const Token &t : csstok::tokenize(utf8))
        if (t.kind == Token::Url) return true;
    return false;
}

// The Japanese copies: a leading @charset rule of their own, Japanese comments, look-alikes of
// references inside a comment and a string, and a reference right after a string that ends in a
// character whose second Shift_JIS byte is a backslash ("表").
std::vector<Sheet> japaneseCopies(const Sheet &s)
{
    std::string body = stripBom(s.utf8);
    if (body.rfind("@charset", 0) == 0) {
        const std::size_t e = body.find(';');
        if (e != std::string::npos) body.erase(0, e + 1);
    }
    std::vector<Sheet> out;
    for (const bool declared : {true, false})
    for (const auto &[charset, iconvName] : {std::pair<const char *, const char *>{"Shift_JIS", "CP932"},
                                            {"EUC-JP", "EUC-JP"},
                                            {"UTF-8", "UTF-8"}}) {
        // Undeclared copies are read by what their bytes are valid as.
        const std::string text =
            (declared ? std::string("@charset \"") + charset + "\";\n" : std::string()) +
            "/* 日本語のスタイルシート。旧い背景は url(/img/comment-old.png) でした（ソ・表・能） */\n" + body +
            "\n/* 表示の調整: 見出しの前に「表」 */\n"
            ".vk-jp::before { content: \"表\"; background: url(vk-after-string.png) no-repeat; }\n"
            ".vk-jp::after { content: \"見出し url(/img/in-string.png)\"; font-family: 'ＭＳ ゴシック'; }\n"
            ".vk-jp-root { background: url(/img/jp-root.png), url(\"/img/jp-quoted.png\"), url('../../../../jp-up.png'); }\n"
            ".vk-jp-host { background: url(//cdn.example.jp/jp.png) }\n"
            ".vk-jp-img { background: url(\"画像/背景 1.png\"), url(画像/ソース表.png); }\n";
        const std::optional<std::string> bytes = convert(text, "UTF-8", iconvName);
        if (!bytes) continue; // a character the encoding lacks: no copy in it
        Sheet c = s;
        c.label = s.label + " (" + charset + (declared ? "" : ", undeclared") + " copy)";
        c.name = fs::path(s.name).stem().string() + "-" + charset + (declared ? "" : "-undeclared") + ".css";
        c.bytes = *bytes;
        c.iconvName = iconvName;
        c.utf8 = text;
        out.push_back(c);
    }
    return out;
}

// A rooted copy: every relative reference of the sheet written root-relative, as the site it
// came from would name the same file ("images/x.png" as "/javascript/jquery-ui/themes/base/images/x.png").
Sheet rootedCopy(const Sheet &s)
{
    const QUrl page(QString::fromStdString("http://h.invalid/" + s.dirRel + "/" + s.name));
    std::string out;
    std::size_t at = 0;
    for (const Token &t : csstok::tokenize(s.utf8)) {
        if (t.kind != Token::Url || t.value.empty() || t.value[0] == '/' || t.value[0] == '#' ||
            QUrl(QString::fromStdString(t.value)).isRelative() == false)
            continue;
        const QUrl r = page.resolved(QUrl(QString::fromStdString(t.value)));
        std::string v = r.path(QUrl::FullyEncoded).toStdString();
        if (r.hasQuery()) v += "?" + r.query(QUrl::FullyEncoded).toStdString();
        if (r.hasFragment()) v += "#" + r.fragment(QUrl::FullyEncoded).toStdString();
        const std::size_t vb = t.raw.find(t.value);
        out += s.utf8.substr(at, t.pos - at) + t.raw.substr(0, vb) + v + t.raw.substr(vb + t.value.size());
        at = t.pos + t.raw.size();
    }
    Sheet c = s;
    c.utf8 = out + s.utf8.substr(at);
    c.bytes = c.utf8;
    c.iconvName = "UTF-8";
    c.label = s.label + " (rooted copy)";
    c.name = fs::path(s.name).stem().string() + "-rooted.css";
    return c;
}

// The packages of StyleSheetPackages that are not installed.
std::string &missingPackages()
{
    static std::string missing;
    return missing;
}

const std::vector<Sheet> &allSheets()
{
    static const std::vector<Sheet> sheets = [] {
        std::vector<fs::path> paths;
        for (const std::string &p : corpus::PackageFiles(corpus::StyleSheetPackages(), {".css"}, missingPackages(),
                                                         corpus::Links::Skipped))
            if (p.rfind(kShare.string() + "/", 0) == 0) paths.push_back(p);
        std::vector<Sheet> out;
        std::vector<Sheet> withUrl;
        for (const fs::path &p : paths) {
            Sheet s;
            s.label = p.string();
            s.name = p.filename().string();
            s.dirRel = fs::relative(p.parent_path(), kShare).string();
            s.bytes = readBytes(p);
            s.iconvName = "UTF-8";
            const std::optional<std::string> u = convert(s.bytes, "UTF-8", "UTF-8");
            if (!u) {
                s.iconvName = "ISO-8859-1";
                s.utf8 = *convert(s.bytes, "ISO-8859-1", "UTF-8");
            } else {
                s.utf8 = *u;
            }
            if (hasUrl(s.utf8)) withUrl.push_back(s);
            out.push_back(s);
        }
        // Copies of every fourth sheet that holds references, so each kind of theme has some.
        for (std::size_t i = 0; i < withUrl.size(); i += 4)
            for (const Sheet &c : japaneseCopies(withUrl[i])) out.push_back(c);
        for (const Sheet &w : withUrl)
            if (w.iconvName == "UTF-8") out.push_back(rootedCopy(w));
        return out;
    }();
    return sheets;
}

// The shard's sheets: the largest first to the shard with the fewest bytes so far.
std::vector<const Sheet *> shardSheets()
{
    int shard = 0, shards = 1;
    if (const char *s = getenv("VK_CORPUS_SHARD")) std::sscanf(s, "%d/%d", &shard, &shards);
    shards = std::max(shards, 1);
    const char *only = getenv("VK_CORPUS_ONLY");
    const std::vector<Sheet> &all = allSheets();
    std::vector<std::size_t> order(all.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return all[a].bytes.size() > all[b].bytes.size(); });
    std::vector<std::size_t> load(std::size_t(shards), 0);
    std::vector<const Sheet *> mine;
    for (std::size_t i : order) {
        const std::size_t k = std::size_t(std::min_element(load.begin(), load.end()) - load.begin());
        load[k] += all[i].bytes.size() + 4096;
        if (int(k) == shard && (!only || all[i].label.find(only) != std::string::npos)) mine.push_back(&all[i]);
    }
    return mine;
}

// Failures of a road, the first few in full.
struct Report {
    std::string road;
    int sheets = 0, failed = 0;
    void fail(const Sheet &s, const std::string &what)
    {
        ++failed;
        if (failed <= 25) ADD_FAILURE() << "[" << road << "] " << s.label << ": " << what;
    }
    ~Report()
    {
        std::printf("[%s] %d sheets, %d failed\n", road.c_str(), sheets, failed);
    }
};

// The sheet as the tab's memo hands it on: Shift_JIS made by the program's own conversion.
std::string sjisOf(const Sheet &s) { return Utf8ToAnsi(s.utf8); }
// That text read back, which the roads' results are compared with.
std::string sjisText(const Sheet &s) { return convert(sjisOf(s), "CP932", "UTF-8").value_or(""); }

// Text of a written file decoded by the encoding the road writes in.
std::optional<std::string> utf8Of(const std::string &bytes, const std::string &iconvName)
{
    return convert(bytes, iconvName.c_str(), "UTF-8");
}

bool startsNoCase(const std::string &s, const std::string &p)
{
    if (s.size() < p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(p[i]))) return false;
    return true;
}

// A root-relative reference, not one to another host ("//host/x").
bool rootRelative(const std::string &v) { return v.size() >= 1 && v[0] == '/' && (v.size() < 2 || v[1] != '/'); }

// The references a browser reads: every url() outside comments and strings that names a file
// (a data: URI or a fragment alone names none).
std::vector<std::string> fileRefs(const std::string &utf8)
{
    std::vector<std::string> v;
    for (const Token &t : csstok::tokenize(utf8)) {
        if (t.kind != Token::Url || t.value.empty()) continue;
        if (startsNoCase(t.value, "data:") || t.value[0] == '#') continue;
        v.push_back(t.value);
    }
    return v;
}

} // namespace

TEST(CssCorpus, CorpusIsThere)
{
    const std::vector<Sheet> &all = allSheets();
    std::size_t copies = 0, rooted = 0, refs = 0;
    for (const Sheet &s : all) {
        rooted += s.label.find("(rooted copy)") != std::string::npos;
        copies += s.label.find(" copy)") != std::string::npos;
        refs += fileRefs(s.utf8).size();
    }
    copies -= rooted;
    std::printf("style sheets: %zu (%zu as installed, %zu rooted copies, %zu Japanese copies), %zu file references\n",
                all.size(), all.size() - copies - rooted, rooted, copies, refs);
    for (const Allowed &a : kAllowed) std::printf("  allowed %-10s %s -- %s\n", a.key, a.what, a.reason);
    EXPECT_EQ(missingPackages(), "") << "not installed: run scripts/install-deps test";
    EXPECT_GT(copies, 0u);
}

// " CSS内のurl調整 " with its first texts, over a copy of the sheet's folder.
TEST(CssCorpus, FolderReplace)
{
    Report rep{"folder-replace"};
    for (const Sheet *s : shardSheets()) {
        ++rep.sheets;
        QTemporaryDir tmp;
        const fs::path top = tmp.path().toStdString();
        const fs::path site = top / "site";
        // The sheet's two innermost folders, as named on disk ("policy.html/_static").
        const fs::path dir = fs::path(s->dirRel);
        // The Japanese copies as a Windows site names them: "NAME.CSS".
        const bool upper = s->label.find(" copy)") != std::string::npos && s->label.find("rooted") == std::string::npos;
        const std::string name = upper ? fs::path(s->name).stem().string() + ".CSS" : s->name;
        const fs::path sheet = site / dir.parent_path().filename() / dir.filename() / name;
        writeBytes(sheet, s->bytes);
        writeBytes(site / "img" / "keep.png", "\x89PNG not a sheet");
        writeBytes(site / "notes.txt", "url(/not/a/sheet.png)\n");
        writeBytes(top / "outside.css", "a { background: url(/outside.png) }\n");
        const auto before = snapshot(top);
        auto run = [&] {
            std::vector<std::string> all, files;
            CssReplaceReport r;
            CSSUrlReplace("*", site.string() + "/", "css", "url(/", "url(../", true, all, files, r);
            ZZCSSUrlReplace("*", site.string() + "/", "bss", "url(/", "url(../", true, all, files, r);
            return r;
        };
        const CssReplaceReport r = run();
        if (!r.ok()) {
            rep.fail(*s, "the run reports a failure: " + r.Failed.front());
            continue;
        }
        const auto after = snapshot(top);
        const std::string sheetRel = fs::relative(sheet, top).string();
        const std::string backupRel = (fs::path(sheetRel).parent_path() / ("ZZ" + fs::path(name).stem().string() + ".bss")).string();
        if (const std::string d = otherChanges(before, after, {sheetRel, backupRel}); !d.empty()) {
            rep.fail(*s, d);
            continue;
        }
        if (!after.count(backupRel) || lf(after.at(backupRel)) != lf(s->bytes)) {
            rep.fail(*s, "its backup does not hold its text: " + backupRel);
            continue;
        }
        const std::optional<std::string> out = utf8Of(after.at(sheetRel), s->iconvName);
        if (!out) {
            rep.fail(*s, "the rewritten sheet is no longer " + s->iconvName);
            continue;
        }
        csstok::Expect x;
        x.url = [](const Token &t) -> std::optional<std::string> {
            if (t.quote == 0 && startsNoCase(t.raw, "url(/") && rootRelative(t.value)) return "../" + t.value.substr(1);
            return std::nullopt;
        };
        if (const std::string d = csstok::firstDifference(lf(s->utf8), lf(*out), x); !d.empty()) {
            rep.fail(*s, d);
            continue;
        }
        run();
        const auto again = snapshot(top);
        if (again != after) rep.fail(*s, "a second run changed " + otherChanges(after, again, {}));
    }
    EXPECT_EQ(rep.failed, 0);
}

// A click on an obtained style sheet: converted to Shift_JIS where it lies, its bytes kept.
TEST(CssCorpus, ObtainedConversion)
{
    Report rep{"obtained"};
    for (const Sheet *s : shardSheets()) {
        ++rep.sheets;
        QTemporaryDir tmp;
        const fs::path top = tmp.path().toStdString();
        const fs::path sheet = top / "site" / "css" / s->name;
        writeBytes(sheet, s->bytes);
        writeBytes(top / "site" / "index.html", "<p>x</p>");
        const auto before = snapshot(top);
        const ConvertedView v = ConvertObtainedFileInPlace(sheet.string());
        if (!v.Ok) {
            rep.fail(*s, "not converted: " + v.Error);
            continue;
        }
        const auto after = snapshot(top);
        const std::string rel = "site/css/" + s->name, zz = "site/css/ZZ" + s->name;
        if (const std::string d = otherChanges(before, after, {rel, zz}); !d.empty()) {
            rep.fail(*s, d);
            continue;
        }
        if (!after.count(zz) || after.at(zz) != s->bytes) {
            rep.fail(*s, "the \"ZZ\" copy does not hold its bytes");
            continue;
        }
        const std::optional<std::string> out = utf8Of(after.at(rel), "CP932");
        if (!out) {
            rep.fail(*s, "the converted sheet is not Shift_JIS");
            continue;
        }
        csstok::Expect x;
        x.string = [](const std::vector<Token> &t, std::size_t i) -> std::optional<std::string> {
            if (i == 1 && t[0].kind == Token::Code && t[0].pos == 0 && startsNoCase(t[0].raw, "@charset ")) return "Shift_JIS";
            return std::nullopt;
        };
        if (const std::string d = csstok::firstDifference(readEscapes(lf(stripBom(s->utf8))), readEscapes(lf(*out)), x); !d.empty()) {
            rep.fail(*s, d);
            continue;
        }
        ConvertObtainedFileInPlace(sheet.string());
        const auto again = snapshot(top);
        if (again != after) rep.fail(*s, "a second click changed " + otherChanges(after, again, {}));
    }
    EXPECT_EQ(rep.failed, 0);
}

// The remove button "url( の「 ／ 」と「 ．．／ 」を除去" on the sheet as the memo holds it.
TEST(CssCorpus, RemoveRoots)
{
    Report rep{"remove-roots"};
    for (const Sheet *s : shardSheets()) {
        ++rep.sheets;
        const std::string in = sjisOf(*s);
        const std::string out = RemoveCssUrlRoots(in);
        csstok::Expect x;
        x.url = [](const Token &t) -> std::optional<std::string> {
            std::string v = t.value;
            if (v.rfind("//", 0) == 0) return std::nullopt;
            while (v.rfind("/", 0) == 0 || v.rfind("../", 0) == 0) v.erase(0, v[0] == '/' ? 1 : 3);
            return v == t.value ? std::nullopt : std::optional<std::string>(v);
        };
        const std::optional<std::string> o = utf8Of(out, "CP932");
        if (!o) {
            rep.fail(*s, "the result is not Shift_JIS");
            continue;
        }
        if (const std::string d = csstok::firstDifference(sjisText(*s), *o, x); !d.empty()) rep.fail(*s, d);
        else if (RemoveCssUrlRoots(out) != out) rep.fail(*s, "a second press changed the text");
    }
    EXPECT_EQ(rep.failed, 0);
}

// The reference list of " 取得したｲﾒｰｼﾞ・ﾌｧｲﾙ ": every file reference once, in order, with the
// URL a browser resolves and a file inside the chosen folder.
TEST(CssCorpus, UrlList)
{
    Report rep{"url-list"};
    const std::string folder = "/tmp/vk-css-list/out/";
    for (const Sheet *s : shardSheets()) {
        ++rep.sheets;
        std::string text = sjisOf(*s);
        text = lf(text);
        std::string crlf;
        for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        std::vector<std::string> refs;
        ListCssUrls(crlf, refs);
        std::vector<std::string> got;
        for (const std::string &r : refs) got.push_back(convert(r, "CP932", "UTF-8").value_or("?"));
        const std::vector<std::string> want = fileRefs(sjisText(*s));
        std::string diff;
        for (std::size_t i = 0; i < std::max(got.size(), want.size()) && diff.empty(); ++i) {
            if (i >= got.size()) diff = "not listed: " + want[i];
            else if (i >= want.size()) diff = "listed but no reference: " + got[i];
            else if (got[i] != want[i]) diff = "listed \"" + got[i] + "\" where the sheet's reference " + std::to_string(i) + " is \"" + want[i] + "\"";
        }
        if (!diff.empty()) {
            rep.fail(*s, diff);
            continue;
        }
        const std::string base = "http://127.0.0.1:8080/" + s->dirRel + "/" + s->name;
        const std::vector<std::string> lines = CssImageListLines(refs, base, folder);
        // The same references in the sheet the remove button rewrites.
        const std::vector<std::string> rewritten = fileRefs(convert(RemoveCssUrlRoots(sjisOf(*s)), "CP932", "UTF-8").value_or(""));
        if (rewritten.size() != want.size()) {
            rep.fail(*s, "the rewritten sheet holds " + std::to_string(rewritten.size()) + " references, the sheet " + std::to_string(want.size()));
            continue;
        }
        if (lines.size() != refs.size()) {
            rep.fail(*s, std::to_string(lines.size()) + " list lines for " + std::to_string(refs.size()) + " references");
            continue;
        }
        for (std::size_t i = 0; i < lines.size() && diff.empty(); ++i) {
            const std::string url = lines[i].substr(0, lines[i].find('\t'));
            const std::string local = convert(lines[i].substr(lines[i].find('\t') + 1), "CP932", "UTF-8").value_or("?");
            const QUrl expect = QUrl(QString::fromStdString(base)).resolved(QUrl(QString::fromStdString(want[i])));
            const QUrl listed(QString::fromUtf8(convert(url, "CP932", "UTF-8").value_or("")));
            if (listed.adjusted(QUrl::NormalizePathSegments).toEncoded() != expect.adjusted(QUrl::NormalizePathSegments).toEncoded())
                diff = "\"" + want[i] + "\" listed from " + url + ", a browser fetches " + expect.toEncoded().toStdString();
            else if (local.rfind(folder, 0) != 0 || local.size() == folder.size())
                diff = "\"" + want[i] + "\" goes to " + local + ", outside the folder";
            // Where the sheet the remove button rewrites, saved in the folder, finds it from disk:
            // its path, without the leading "/" and "../", the query and the fragment.
            else if (want[i].find_first_of("%\\") == std::string::npos && !startsNoCase(want[i], "http") &&
                     want[i].rfind("//", 0) != 0) {
                const std::string looks =
                    fs::path(folder + rewritten[i].substr(0, rewritten[i].find_first_of("?#"))).lexically_normal().string();
                if (local != looks) diff = "\"" + want[i] + "\" goes to " + local + ", the rewritten sheet looks for " + looks;
            }
        }
        if (!diff.empty()) rep.fail(*s, diff);
    }
    EXPECT_EQ(rep.failed, 0);
}

// "個別にﾀﾞｳﾝﾛｰﾄﾞ" against /usr/share served on 127.0.0.1: every reference whose file is there is
// saved where the list said, byte for byte; nothing lands outside the folder; a second run
// leaves the folder as it was.
TEST(CssCorpus, Download)
{
    Report rep{"download"};
    // The Japanese copies' images with Japanese names ("画像/背景 1.png"), which no package ships.
    auto japaneseImage = [](const std::string &path) -> std::optional<std::string> {
        if (path.find("/画像/") == std::string::npos) return std::nullopt;
        return "\x89PNG " + path;
    };
    TestHttpServer server;
    server.server().set_mount_point("/", kShare.string());
    server.server().set_tcp_nodelay(true); // headers and body are two writes: no 40 ms wait between them
    server.server().Get(".*", [&](const httplib::Request &q, httplib::Response &r) {
        if (const auto b = japaneseImage(q.path)) r.set_content(*b, "image/png");
        else r.status = 404;
    });
    server.start();
    const std::string host = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    // What the server answers for a URL path (decoded), or nothing.
    auto served = [&](const QUrl &u) -> std::optional<std::string> {
        if (!u.toString().startsWith(QString::fromStdString(host))) return std::nullopt;
        const std::string path = u.path(QUrl::FullyDecoded).toStdString();
        if (const auto b = japaneseImage(path)) return b;
        const fs::path f = kShare / path.substr(1);
        if (path.find("/../") != std::string::npos || !fs::is_regular_file(f)) return std::nullopt;
        return readBytes(f);
    };
    // Only this machine is asked: a reference to another host fails without the network.
    const FetchCache::Fetcher local = [&](const std::string &u) {
        if (u.rfind(host, 0) == 0) return HttpFetch(u);
        HttpResponse r;
        r.EffectiveUrl = u;
        r.Error = "not this machine";
        return r;
    };
    auto u8 = [](const std::string &sjis) { return convert(sjis, "CP932", "UTF-8").value_or("?"); };
    for (const Sheet *s : shardSheets()) {
        const std::string text = sjisOf(*s);
        std::vector<std::string> refs;
        if (!ListCssUrls(text, refs)) continue;
        ++rep.sheets;
        QTemporaryDir tmp;
        const fs::path top = tmp.path().toStdString();
        writeBytes(top / "outside.txt", "x");
        fs::create_directories(top / "out");
        const std::string folder = (top / "out").string() + "/";
        const std::string base = host + s->dirRel + "/" + s->name;
        std::vector<std::string> lines;
        DownloadCssImages(refs, base, folder, [&](const std::string &l) { lines.push_back(l); }, local);
        const auto after = snapshot(top);
        std::string diff;
        std::vector<std::string> saved;
        // Each line: URL, " <", tab, mark, local path; read in UTF-8.
        struct Line {
            std::string url, mark, path;
        };
        std::vector<Line> read;
        for (const std::string &l : lines) {
            const std::string t = u8(l);
            const std::size_t tab = t.find('\t');
            Line x;
            x.url = t.substr(0, t.find(" <"));
            const std::string rest = tab == std::string::npos ? std::string() : t.substr(tab + 1);
            const std::size_t gt = rest.find('>');
            x.mark = gt == std::string::npos ? rest : rest.substr(0, gt + 1);
            x.path = gt == std::string::npos ? std::string() : rest.substr(gt + 1);
            read.push_back(x);
        }
        auto success = [](const std::string &m) { return m == "○>" || m == "△>" || m == "△２>"; };
        for (const Line &l : read) {
            if (!success(l.mark)) continue;
            const std::optional<std::string> want = served(QUrl(QString::fromStdString(l.url)));
            if (l.path.rfind(folder, 0) != 0) diff = "saved outside the folder: " + l.path;
            else if (!want || !fs::exists(l.path) || readBytes(l.path) != *want)
                diff = "the file saved from " + l.url + " is not what the server sent: " + l.path;
            saved.push_back(fs::relative(l.path, top).string());
        }
        // Every reference whose file the server holds is obtained at its first URL.
        std::size_t li = 0;
        for (const std::string &r : refs) {
            if (Trim(r).empty()) continue;
            const QUrl u = QUrl(QString::fromStdString(base)).resolved(QUrl(QString::fromStdString(u8(r))));
            if (li >= read.size()) {
                diff = "no line for " + u8(r);
                break;
            }
            const bool first = read[li].mark == "○>";
            if (served(u) && !first && diff.empty()) diff = "\"" + u8(r) + "\" is on the server but not obtained: " + u8(lines[li]);
            // This reference's lines: one on success, else the second form, else the third.
            ++li;
            if (!first) li += li < read.size() && read[li].mark == "△>" ? 1 : 2;
        }
        for (const auto &[n, b] : after) {
            if (n == "outside.txt" || n == "out/.vornkym-files") continue;
            if (std::find(saved.begin(), saved.end(), n) == saved.end() && diff.empty()) diff = "a file no line names: " + n;
        }
        if (!diff.empty()) {
            rep.fail(*s, diff);
            continue;
        }
        std::vector<std::string> again;
        DownloadCssImages(refs, base, folder, [&](const std::string &l) { again.push_back(l); }, local);
        if (again != lines) rep.fail(*s, "a second run listed other lines");
        else if (snapshot(top) != after) rep.fail(*s, "a second run changed the folder: " + otherChanges(after, snapshot(top), {}));
    }
    EXPECT_EQ(rep.failed, 0);
}

namespace {

// Where a reference from a sheet Depth folders below the save folder climbs above it.
bool climbsAbove(const std::string &v, int Depth)
{
    int level = Depth, held = 0;
    std::size_t i = 0;
    const std::string path = v.substr(0, v.find_first_of("?#"));
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        const std::string seg = path.substr(i, j - i);
        if (seg == "..") {
            if (held > 0) --held;
            else if (level > 0) --level;
            else return true;
        } else if (!seg.empty() && seg != ".") {
            ++held;
        }
        i = j + 1;
    }
    return false;
}

} // namespace

// " url(/から/を除去 ": a root-relative reference becomes the relative path to the same file,
// one climbing above the save folder stops at it; every other reference, comment and string
// stays. Judged as a browser reads the copy: both forms resolve to the same URL.
TEST(CssCorpus, ReRoot)
{
    Report rep{"re-root"};
    for (const Sheet *s : shardSheets()) {
        ++rep.sheets;
        QTemporaryDir tmp;
        const fs::path top = tmp.path().toStdString();
        const fs::path save = top / "save";
        const fs::path sheet = save / "css" / "theme" / s->name;
        const std::string in = sjisOf(*s);
        writeBytes(sheet, in);
        writeBytes(top / "outside.css", "a{b:url(/x.png)}");
        const auto before = snapshot(top);
        std::vector<std::string> rewritten;
        TopImageCSSRemoveFirstSlash({sheet.string()}, save.string(), rewritten);
        const auto after = snapshot(top);
        const std::string rel = "save/css/theme/" + s->name;
        if (const std::string d = otherChanges(before, after, {rel}); !d.empty()) {
            rep.fail(*s, d);
            continue;
        }
        const std::optional<std::string> out = utf8Of(after.at(rel), "CP932");
        if (!out) {
            rep.fail(*s, "the rewritten sheet is not Shift_JIS");
            continue;
        }
        const QUrl page(QStringLiteral("http://site.invalid/css/theme/") + QString::fromStdString(s->name));
        csstok::Expect x;
        x.check = [&](const std::vector<Token> &a, std::size_t i, const Token &u) -> std::string {
            const Token &t = a[i];
            const bool import = t.kind == Token::String && i > 0 && a[i - 1].kind == Token::Code &&
                                [&] {
                                    std::string c = a[i - 1].raw;
                                    while (!c.empty() && csstok::blank(c.back())) c.pop_back();
                                    return c.size() >= 7 && startsNoCase(c.substr(c.size() - 7), "@import");
                                }();
            const bool charset = t.kind == Token::String && i == 1 && startsNoCase(a[0].raw, "@charset");
            if (t.kind == Token::String && !import) {
                if (u.raw == t.raw || (charset && u.kind == Token::String)) return {};
                return "string " + csstok::excerpt(t.raw) + " became " + csstok::excerpt(u.raw);
            }
            const bool meant = rootRelative(t.value) || climbsAbove(t.value, 2);
            if (!meant) return u.raw == t.raw ? std::string() : "\"" + csstok::excerpt(t.raw) + "\" rewritten as \"" + csstok::excerpt(u.raw) + "\"";
            if (u.kind != t.kind) return "\"" + csstok::excerpt(t.raw) + "\" became \"" + csstok::excerpt(u.raw) + "\"";
            if (!u.value.empty() && u.value[0] == '/') return "\"" + t.value + "\" is still rooted: \"" + u.value + "\"";
            const QUrl a1 = page.resolved(QUrl(QString::fromStdString(t.value)));
            const QUrl b1 = page.resolved(QUrl(QString::fromStdString(u.value)));
            if (a1.adjusted(QUrl::NormalizePathSegments) != b1.adjusted(QUrl::NormalizePathSegments))
                return "\"" + t.value + "\" named " + a1.toString().toStdString() + ", \"" + u.value + "\" names " + b1.toString().toStdString();
            return {};
        };
        if (const std::string d = csstok::firstDifference(lf(sjisText(*s)), lf(*out), x); !d.empty()) {
            rep.fail(*s, d);
            continue;
        }
        rewritten.clear();
        TopImageCSSRemoveFirstSlash({sheet.string()}, save.string(), rewritten);
        if (snapshot(top) != after) rep.fail(*s, "a second run changed the sheet");
    }
    EXPECT_EQ(rep.failed, 0);
}

// "ｲﾒｰｼﾞ取得" of "CSSからImage取得 " over a folder holding the sheet as it lies: the targets it
// lists are the sheet's url() references, each once, none from a comment or a string.
TEST(CssCorpus, InnerList)
{
    Report rep{"inner-list"};
    for (const Sheet *s : shardSheets()) {
        ++rep.sheets;
        QTemporaryDir tmp;
        const fs::path dir = fs::path(tmp.path().toStdString()) / "sheets";
        writeBytes(dir / "a.css", s->bytes);
        LocalCssRead r;
        GetHTMLFileList("*", dir.string() + "/", "css", false, r);
        std::vector<std::string> got;
        // The lines are Shift_JIS whatever the sheet's own encoding; so is the joined text.
        // A string continued over lines holds the lines' CR LF.
        for (const std::string &v : CssInnerImages(r.WorkList)) got.push_back(lf(convert(v, "CP932", "UTF-8").value_or("?")));
        std::string joined;
        for (const std::string &l : r.WorkList) joined += l + "\r\n";
        if (!convert(joined, "CP932", "UTF-8")) {
            rep.fail(*s, "the joined text is not Shift_JIS");
            continue;
        }
        std::vector<std::string> want;
        for (const Token &t : csstok::tokenize(lf(s->utf8))) {
            if (t.kind != Token::Url) continue;
            std::string v = t.value;
            v.erase(std::remove_if(v.begin(), v.end(), [](char c) { return c == '"' || c == '\''; }), v.end());
            if (!v.empty()) want.push_back(v);
        }
        for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
            if (i >= got.size()) rep.fail(*s, "not listed: " + want[i]);
            else if (i >= want.size()) rep.fail(*s, "listed but no reference: " + got[i]);
            else if (got[i] != want[i]) rep.fail(*s, "listed \"" + got[i] + "\" where the sheet's reference " + std::to_string(i) + " is \"" + want[i] + "\"");
            else continue;
            break;
        }
    }
    EXPECT_EQ(rep.failed, 0);
}

// " 個別ﾀﾞｳﾝﾛｰﾄﾞ  " of the sheet from 127.0.0.1 with the tab's first choices: the saved file is
// the sheet in Shift_JIS with the prefixes "/", "../" and "../.." taken off its url()
// references (unquoted or double-quoted), and nothing else changed.
TEST(CssCorpus, Individual)
{
    Report rep{"individual"};
    const std::vector<const Sheet *> sheets = shardSheets();
    std::map<std::string, std::string> copies; // URL path -> bytes of the sheets not on disk
    for (const Sheet *s : sheets)
        if (s->label.find(" copy)") != std::string::npos) copies["/" + s->dirRel + "/" + s->name] = s->bytes;
    TestHttpServer server;
    server.server().set_mount_point("/", kShare.string());
    server.server().set_tcp_nodelay(true); // headers and body are two writes: no 40 ms wait between them
    server.server().Get(".*", [&](const httplib::Request &q, httplib::Response &r) {
        const auto it = copies.find(q.path);
        if (it == copies.end()) {
            r.status = 404;
            return;
        }
        r.set_content(it->second, "text/css");
    });
    server.start();
    for (const Sheet *s : sheets) {
        ++rep.sheets;
        QTemporaryDir tmp;
        const fs::path top = tmp.path().toStdString();
        writeBytes(top / "outside.txt", "x");
        fs::create_directories(top / "out");
        IndividualOptions opt;
        opt.Folder = (top / "out").string() + "/";
        const std::string url = server.url("/" + s->dirRel + "/" + s->name);
        const IndividualOutcome o = DownLoadAnsSaveFile(url, opt);
        if (o.What != IndividualOutcome::Saved) {
            rep.fail(*s, "not saved: " + o.Msg);
            continue;
        }
        const auto after = snapshot(top);
        const std::string rel = "out/" + s->dirRel + "/" + s->name;
        if (const std::string d = otherChanges({{"outside.txt", "x"}}, after, {rel, "out/.vornkym-files"}); !d.empty()) {
            rep.fail(*s, d);
            continue;
        }
        if (!after.count(rel)) {
            rep.fail(*s, "saved elsewhere: " + o.Local);
            continue;
        }
        const std::optional<std::string> out = utf8Of(after.at(rel), "CP932");
        if (!out) {
            rep.fail(*s, "the saved sheet is not Shift_JIS");
            continue;
        }
        csstok::Expect x;
        x.url = [](const Token &t) -> std::optional<std::string> {
            if (t.quote == '\'') return std::nullopt;
            const std::string lead = t.quote ? std::string("url(\"") : std::string("url(");
            if (!startsNoCase(t.raw, lead)) return std::nullopt; // a blank after "(" is no match
            std::string v = t.value;
            if (rootRelative(v)) v.erase(0, 1);
            if (v.rfind("../", 0) == 0) v.erase(0, 3);
            if (v.rfind("../..", 0) == 0) v.erase(0, 5);
            return v == t.value ? std::nullopt : std::optional<std::string>(v);
        };
        x.string = [](const std::vector<Token> &t, std::size_t i) -> std::optional<std::string> {
            if (i == 1 && t[0].kind == Token::Code && t[0].pos == 0 && startsNoCase(t[0].raw, "@charset ")) return "Shift_JIS";
            return std::nullopt;
        };
        if (const std::string d = csstok::firstDifference(readEscapes(lf(stripBom(s->utf8))), readEscapes(lf(*out)), x); !d.empty()) {
            rep.fail(*s, d);
            continue;
        }
        DownLoadAnsSaveFile(url, opt);
        if (snapshot(top).at(rel) != after.at(rel)) rep.fail(*s, "a second download saved another text");
    }
    EXPECT_EQ(rep.failed, 0);
}
