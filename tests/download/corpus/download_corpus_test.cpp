// Every HTML page of the Japanese manuals Debian ships, and every page of three folders of the
// Python manual, the Debian Edu manual (SVG logos, versioned style sheets, many scripts and
// images), libxslt's API reference (links in program listings) and Expat's manual (data: URIs), served from 127.0.0.1 and downloaded by the whole-page download as its button runs
// it. Each saved copy is compared with what was served (DownloadedCopyDifferences.h lists what may
// differ, and why):
// - the saved page against the served one as documents, each reference compared by the URL it
//   names (a saved file by the URL it came from);
// - every requisite the served page names that is a file of the tree (style sheet, script,
//   image, icon, url() of style text) points at a file of the save folder; an image there is
//   the served bytes, a sheet or script the served text; a sheet's own url()s likewise;
// - nothing is written outside the save folder, and nothing in it that no reference names
//   besides the download's side files.
//
// The pages go out in several forms, each a road: as shipped with a charset in the
// Content-Type, as shipped with none and every answer gzip-compressed, and (Japanese pages)
// without any declaration, as a Shift_JIS copy and as an EUC-JP copy; an index.html page also
// by its folder's URL.
//
// VK_CORPUS_SHARD=i/n takes the i-th of n shards of about equal work; VK_CORPUS_ONLY=<part of a
// path> runs the pages whose path holds it; VK_CORPUS_KEEP=<dir> keeps every save folder there;
// VK_CORPUS_EXTRA=<folder>[:<folder>...] adds every page under those folders of /usr/share, with
// VK_CORPUS_EXTRA_JAPANESE=1 in the Japanese pages' forms too.
#include "DownloadedCopyDifferences.h"
#include "encoding/SjisBytes.h"
#include "download/DownloadEngine.h"
#include "download/PageNames.h"
#include "download/TextDecode.h"
#include "support/TestHttpServer.h"
#include "support/corpus/HtmlCompare.h"
#include "support/corpus/PageCopies.h"
#include "support/corpus/Packages.h"
#include "base/FileUtils.h"
#include "encoding/JCode.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <gumbo.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <utility>

using namespace corpus;

namespace {

const char *const kServedRoot = "/usr/share";

bool endsWith(const std::string &s, const std::string &e)
{
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

std::string readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

bool isFile(const std::string &path) { return QFileInfo(QString::fromStdString(path)).isFile(); }

std::string extOf(const std::string &path)
{
    const std::size_t s = path.find_last_of('/');
    const std::size_t d = path.find_last_of('.');
    return d == std::string::npos || (s != std::string::npos && d < s) ? std::string() : asciiLowerBytes(path.substr(d));
}

bool isHtml(const std::string &p) { return endsWith(asciiLowerBytes(p), ".html") || endsWith(asciiLowerBytes(p), ".htm"); }

// ---- the corpus --------------------------------------------------------------------------------

struct Page {
    std::string package, path;
    bool japanese;
};

// Of the large English trees, a fixed part: every page of three folders of the Python manual
// (those with images beside the logo; their sheets in a folder of their own), the Debian Edu
// manual's one page (83 images), and two API manuals. Folder is where the page is served from,
// beside the links the manual's pages go through.
struct EnglishPart {
    const char *package, *folder, *onlyFile;
};
const EnglishPart kEnglish[] = {
    {"python3.11-doc", "/usr/share/doc/python3/html/tutorial", nullptr},
    {"python3.11-doc", "/usr/share/doc/python3/html/howto", nullptr},
    {"python3.11-doc", "/usr/share/doc/python3/html/using", nullptr},
    {"debian-edu-doc-en", "/usr/share/doc/debian-edu-doc-en", "debian-edu-bookworm-manual.html"},
    // libxslt's API reference: links and images inside its program listings (<pre>).
    {"libxslt1-dev", "/usr/share/doc/libxslt1-dev/html/html", nullptr},
    // Expat's manual: a style sheet of data: URIs beside its own.
    {"libexpat1-dev", "/usr/share/doc/libexpat1-dev/expat.html", nullptr},
};

std::vector<Page> corpusPages(std::string &missing)
{
    std::vector<Page> pages;
    for (const std::string &pkg : JapaneseManuals())
        for (const std::string &line : PackagePaths(pkg, missing))
            if (isHtml(line) && line.rfind(kServedRoot, 0) == 0 && isFile(line)) pages.push_back({pkg, line, true});
    // The package's own pages of each folder, named by the folder they are served from.
    for (const EnglishPart &e : kEnglish) {
        const std::string real = QFileInfo(QString::fromUtf8(e.folder)).canonicalFilePath().toStdString();
        for (const std::string &line : PackagePaths(e.package, missing)) {
            const std::size_t slash = line.rfind('/');
            const std::string name = line.substr(slash + 1);
            if (line.compare(0, slash, real) != 0 || slash != real.size() || !endsWith(name, ".html") || !isFile(line)) continue;
            if (!e.onlyFile || name == e.onlyFile) pages.push_back({e.package, std::string(e.folder) + "/" + name, false});
        }
    }
    // More trees to look at by hand: every page under the folders given.
    if (const char *extra = getenv("VK_CORPUS_EXTRA")) {
        const bool japanese = getenv("VK_CORPUS_EXTRA_JAPANESE") != nullptr;
        for (const QString &folder : QString::fromUtf8(extra).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            QDirIterator it(folder, {QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) pages.push_back({"extra", it.next().toStdString(), japanese});
        }
    }
    std::sort(pages.begin(), pages.end(), [](const Page &a, const Page &b) { return a.path < b.path; });
    return pages;
}

// ---- the server ----------------------------------------------------------------------------------

// How a page goes out: the URL's first folder names the form; everything else under it is the
// file of the tree as it is.
struct Form {
    const char *name;
    enum Bytes { Shipped, Undeclared, Sjis, Euc, Jis } bytes;
    bool headerCharset;   // the Content-Type names a charset
    bool japaneseOnly;    // only Japanese pages go out so
    bool gzip = false;    // every answer compressed when the client accepts it
};
const Form kForms[] = {
    {"utf8", Form::Shipped, true, false},  {"bare", Form::Shipped, false, false, true},
    {"undecl", Form::Undeclared, false, true}, {"sjis", Form::Sjis, true, true},
    {"euc", Form::Euc, false, true},       {"jis", Form::Jis, false, true},
};

const Form *formNamed(const std::string &n)
{
    for (const Form &f : kForms)
        if (n == f.name) return &f;
    return nullptr;
}

std::string mimeOf(const std::string &path)
{
    static const std::map<std::string, std::string> types = {
        {".html", "text/html"},        {".htm", "text/html"},       {".css", "text/css"},
        {".js", "text/javascript"},    {".json", "application/json"}, {".png", "image/png"},
        {".gif", "image/gif"},         {".jpg", "image/jpeg"},      {".jpeg", "image/jpeg"},
        {".svg", "image/svg+xml"},     {".ico", "image/x-icon"},    {".woff", "font/woff"},
        {".woff2", "font/woff2"},      {".ttf", "font/ttf"},        {".txt", "text/plain"},
        {".xml", "application/xml"},   {".pdf", "application/pdf"},
    };
    const auto it = types.find(extOf(path));
    return it == types.end() ? "application/octet-stream" : it->second;
}

class TreeServer {
public:
    TreeServer()
    {
        // Bytes as they are, but in one form gzip as a real server sends them (brotli, which the
        // client also accepts, would cost the run more than the download).
        srv_.server().set_pre_routing_handler([](const httplib::Request &req, httplib::Response &) {
            auto &headers = const_cast<httplib::Request &>(req).headers;
            const std::size_t s = req.path.find('/', 1);
            const Form *form = s == std::string::npos ? nullptr : formNamed(req.path.substr(1, s - 1));
            const bool gzip = form && form->gzip && req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
            headers.erase("Accept-Encoding");
            if (gzip) headers.emplace("Accept-Encoding", "gzip");
            return httplib::Server::HandlerResponse::Unhandled;
        });
        srv_.server().Get(R"(/.*)", [this](const httplib::Request &req, httplib::Response &res) {
            {
                // counted before the answer goes out, so that it belongs to the run that asked
                std::lock_guard<std::mutex> lock(m_);
                ++asked_[req.target];
            }
            const std::size_t s = req.path.find('/', 1);
            const Form *form = s == std::string::npos ? nullptr : formNamed(req.path.substr(1, s - 1));
            const std::string rest = s == std::string::npos ? std::string() : req.path.substr(s);
            // A folder answers with its index.html, as a web server does.
            const std::string file = kServedRoot + rest + (!rest.empty() && rest.back() == '/' ? "index.html" : "");
            if (!form || rest.find("/..") != std::string::npos || !isFile(file)) {
                res.status = 404;
                res.set_content("<html><body>not found</body></html>", "text/html");
                return;
            }
            std::string charset;
            const std::string body = served(*form, file, &charset);
            std::string type = mimeOf(file);
            if (form->headerCharset && (type.rfind("text/", 0) == 0 || type == "application/json"))
                type += "; charset=" + (charset.empty() ? std::string("utf-8") : charset);
            res.set_content(body, type);
        });
        srv_.server().set_logger([this](const httplib::Request &, const httplib::Response &res) {
            if (res.get_header_value("Content-Encoding") == "gzip") ++gzipped_;
        });
        srv_.start();
    }
    // Answers sent compressed so far.
    int gzipped() const { return gzipped_; }
    // The targets asked for since the last call, with how often.
    std::map<std::string, int> takeAsked()
    {
        std::lock_guard<std::mutex> lock(m_);
        return std::exchange(asked_, {});
    }

    std::string url(const Form &f, const std::string &file) const
    {
        return srv_.url("/" + std::string(f.name) + file.substr(std::strlen(kServedRoot)));
    }
    // The file of the tree a URL of this server names, "" when it names none.
    std::string fileOf(const QUrl &u) const
    {
        if (u.host() != QStringLiteral("127.0.0.1") || u.port() != srv_.port()) return {};
        const std::string path = u.path(QUrl::FullyDecoded).toStdString();
        const std::size_t s = path.find('/', 1);
        if (s == std::string::npos || !formNamed(path.substr(1, s - 1))) return {};
        const std::string file = kServedRoot + path.substr(s) + (path.back() == '/' ? "index.html" : "");
        return file.find("/..") == std::string::npos && isFile(file) ? file : std::string();
    }

    // The bytes a file goes out as in a form, once made; Charset: the encoding they are in.
    std::string served(const Form &form, const std::string &file, std::string *Charset = nullptr)
    {
        const std::string key = std::string(form.name) + file;
        std::lock_guard<std::mutex> lock(m_);
        auto it = cache_.find(key);
        if (it == cache_.end()) {
            std::string b = readBytes(file), cs;
            if (isHtml(file)) {
                cs = DeclaredCharset(b);
                switch (form.bytes) {
                case Form::Shipped: break;
                case Form::Undeclared: b = redeclare(b, ""); break;
                case Form::Sjis: b = toSjisCopy(b), cs = "Shift_JIS"; break;
                case Form::Euc: b = toEucCopy(toSjisCopy(b)), cs = "EUC-JP"; break;
                case Form::Jis: b = toJisCopy(toSjisCopy(b)), cs = "ISO-2022-JP"; break;
                }
            }
            it = cache_.emplace(key, std::make_pair(b, cs)).first;
        }
        if (Charset) *Charset = it->second.second;
        return it->second.first;
    }

private:
    std::atomic<int> gzipped_{0};
    std::mutex m_;
    std::map<std::string, std::pair<std::string, std::string>> cache_;
    std::map<std::string, int> asked_;
    TestHttpServer srv_;  // last: stopped before the state its answers use goes
};

// ---- references ----------------------------------------------------------------------------------

std::string trimmed(const std::string &s)
{
    const std::size_t b = s.find_first_not_of(" \t\r\n\f");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n\f") - b + 1);
}

QUrl resolved(const QUrl &base, const std::string &ref) { return base.resolved(QUrl(QString::fromStdString(trimmed(ref)))); }

std::string urlText(const QUrl &u) { return u.toString(QUrl::FullyEncoded).toStdString(); }

// True for what holds a reference a browser loads with the page (as HtmlCompare names it).
bool isRequisite(const std::string &where)
{
    static const std::regex requisite(
        R"(^(link\[[^\]]*\b(stylesheet|icon)\b[^\]]*\] href|(script|img|source|input|iframe|frame|embed|audio|video|track) src|(img|source) srcset|video poster|object data|\w+ background|(\w+ )?style url\(\))$)");
    return std::regex_match(where, requisite);
}

bool isServers(const QUrl &u) { return u.host() == QStringLiteral("127.0.0.1") && u.scheme() == QStringLiteral("http"); }

// One reference a page or sheet makes that a browser loads with it.
struct Requisite {
    std::string what;  // "img src", "url()" ...
    std::string value;
};

void cssRequisites(const std::string &css, const std::string &what, std::vector<Requisite> &out)
{
    // A commented-out url() is nothing a browser loads.
    MapCssUrls(css, [&](const std::string &v, bool comment) {
        if (!comment) out.push_back({what, v});
        return v;
    });
    static const std::regex importString(R"(@import\s+(["'])([^"']*)\1)", std::regex::icase);
    for (auto it = std::sregex_iterator(css.begin(), css.end(), importString); it != std::sregex_iterator(); ++it)
        out.push_back({what + " @import", (*it)[2].str()});
}

const char *attr(const GumboElement &e, const char *name)
{
    const GumboAttribute *a = gumbo_get_attribute(&e.attributes, name);
    return a ? a->value : nullptr;
}

std::vector<Requisite> pageRequisites(const std::string &utf8);

void pageRequisites(const GumboNode *n, std::vector<Requisite> &out)
{
    // conditional-comment: what an old browser loads from <!--[if IE]>...<![endif]-->
    if (n->type == GUMBO_NODE_COMMENT) {
        const std::string c = n->v.text.text;
        const std::size_t open = c.find("]>");
        if (c.rfind("[if", 0) == 0 && open != std::string::npos)
            for (Requisite &r : pageRequisites(c.substr(open + 2, c.rfind("<![endif]") - open - 2)))
                if (r.what.size() > 4 && r.what.compare(r.what.size() - 4, 4, " src") == 0) out.push_back(r);
        return;
    }
    if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_DOCUMENT && n->type != GUMBO_NODE_TEMPLATE) return;
    const GumboVector *kids = n->type == GUMBO_NODE_DOCUMENT ? &n->v.document.children : &n->v.element.children;
    if (n->type != GUMBO_NODE_DOCUMENT) {
        const GumboElement &e = n->v.element;
        const std::string tag = gumbo_normalized_tagname(e.tag);
        auto take = [&](const char *name) {
            if (const char *v = attr(e, name)) out.push_back({tag + " " + name, v});
        };
        auto takeSrcset = [&](const char *name) {
            if (const char *v = attr(e, name))
                MapSrcset(v, [&](const std::string &u) {
                    out.push_back({tag + " " + name, u});
                    return u;
                });
        };
        switch (e.tag) {
        case GUMBO_TAG_LINK: {
            const std::string rel = " " + asciiLowerBytes(attr(e, "rel") ? attr(e, "rel") : "") + " ";
            if (rel.find(" stylesheet ") != std::string::npos || rel.find(" icon ") != std::string::npos) take("href");
            break;
        }
        case GUMBO_TAG_SCRIPT: case GUMBO_TAG_IFRAME: case GUMBO_TAG_FRAME: case GUMBO_TAG_EMBED:
        case GUMBO_TAG_AUDIO: case GUMBO_TAG_TRACK:
            take("src");
            break;
        case GUMBO_TAG_IMG: case GUMBO_TAG_SOURCE:
            take("src");
            takeSrcset("srcset");
            break;
        case GUMBO_TAG_VIDEO:
            take("src");
            take("poster");
            break;
        case GUMBO_TAG_INPUT:
            if (asciiLowerBytes(attr(e, "type") ? attr(e, "type") : "") == "image") take("src");
            break;
        case GUMBO_TAG_OBJECT: take("data"); break;
        case GUMBO_TAG_BODY: case GUMBO_TAG_TABLE: case GUMBO_TAG_TD: case GUMBO_TAG_TH: take("background"); break;
        case GUMBO_TAG_STYLE:
            for (unsigned i = 0; i < kids->length; ++i) {
                const auto *k = static_cast<const GumboNode *>(kids->data[i]);
                if (k->type == GUMBO_NODE_TEXT || k->type == GUMBO_NODE_WHITESPACE || k->type == GUMBO_NODE_CDATA)
                    cssRequisites(k->v.text.text, "style url()", out);
            }
            break;
        default: break;
        }
        if (const char *st = attr(e, "style")) cssRequisites(st, tag + " style url()", out);
    }
    for (unsigned i = 0; i < kids->length; ++i) pageRequisites(static_cast<const GumboNode *>(kids->data[i]), out);
}

std::vector<Requisite> pageRequisites(const std::string &utf8)
{
    GumboOutput *g = gumbo_parse_with_options(&kGumboDefaultOptions, utf8.data(), utf8.size());
    std::vector<Requisite> out;
    pageRequisites(g->document, out);
    gumbo_destroy_output(&kGumboDefaultOptions, g);
    return out;
}

// The page's own <base href>, as written ("" when none).
std::string baseHrefOf(const std::string &utf8)
{
    static const std::regex base(R"(<base\s[^>]*href\s*=\s*["']([^"']*)["'])", std::regex::icase);
    std::smatch m;
    const std::string head = utf8.substr(0, std::min<std::size_t>(utf8.size(), 1 << 16));
    return std::regex_search(head, m, base) ? m[1].str() : std::string();
}

// base-commented: the page as the page step writes its first <base> element, inside a comment.
std::string withBaseCommented(const std::string &utf8)
{
    static const std::regex base(R"(<base(\s[^>]*)?>)", std::regex::icase);
    std::smatch m;
    if (!std::regex_search(utf8, m, base)) return utf8;
    const std::string inner = m[1].str();
    const std::string note = trimmed(inner) == "/" ? "<!-- \u25CF\u25CF<base /> \u25A0\u25A0 -->"
                                                   : "<!-- \u25CF\u25CF<base" + inner + "> \u25A0\u25A0-->";
    return m.prefix().str() + note + m.suffix().str();
}

// ---- one download ---------------------------------------------------------------------------------

std::string firstLineDifference(const std::string &a, const std::string &b)
{
    std::size_t line = 1, i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        if (a[i++] == '\n') ++line;
    auto lineAt = [](const std::string &s, std::size_t at) {
        const std::size_t from = at == 0 ? std::string::npos : s.rfind('\n', at - 1);
        const std::size_t b = from == std::string::npos ? 0 : from + 1;
        const std::size_t e = s.find('\n', b);
        std::string l = s.substr(b, std::min<std::size_t>((e == std::string::npos ? s.size() : e) - b, 120));
        return l;
    };
    return "line " + std::to_string(line) + ": served [" + lineAt(a, i) + "], saved [" + lineAt(b, i) + "]";
}

std::string unifyLineEnds(const std::string &s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string withoutCharsetRule(const std::string &css)
{
    static const std::regex rule(R"(^\s*@charset\s+["'][^"']*["']\s*;[ \t]*\n?)", std::regex::icase);
    return std::regex_replace(css, rule, "", std::regex_constants::format_first_only);
}

// The first line where a served script and its saved copy part, "" when none: a "\\uXXXX" of
// the copy that stands where the served text has the character it names counts as that
// character (sjis-missing); an author's own escape is met by the same escape.
std::string scriptDifference(const std::string &a, const std::string &b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) {
            ++i, ++j;
            continue;
        }
        if (b[j] == '\\' && j + 5 < b.size() && b[j + 1] == 'u') {
            const std::string hex = b.substr(j + 2, 4);
            if (std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
                char16_t units[2] = {char16_t(std::stoul(hex, nullptr, 16)), 0};
                std::size_t len = 6, n = 1;
                if (units[0] >= 0xD800 && units[0] < 0xDC00 && j + 11 < b.size() && b[j + 6] == '\\' && b[j + 7] == 'u') {
                    units[1] = char16_t(std::stoul(b.substr(j + 8, 4), nullptr, 16));
                    len = 12, n = 2;
                }
                const std::string ch = QString::fromUtf16(units, qsizetype(n)).toStdString();
                if (a.compare(i, ch.size(), ch) == 0) {
                    i += ch.size(), j += len;
                    continue;
                }
            }
        }
        break;
    }
    if (i == a.size() && j == b.size()) return {};
    return firstLineDifference(a, a.substr(0, i) + b.substr(j));
}

struct Download {
    TreeServer &server;
    const Form &form;
    std::string pageFile;  // the file of the tree
    std::string url;
    std::string root;      // the save folder
    std::map<std::string, std::string> urlOfLocal{};  // absolute local path -> URL it came from
    std::set<std::string> referenced{};            // local files a reference of the copy names
    std::set<std::string> checked{};
    std::vector<std::string> faults{};
    int sheets = 0, scripts = 0, files = 0;  // saved requisites compared with the served ones

    void fault(const std::string &f) { faults.push_back(f); }
    // The encoding the served page is in.
    std::string pageCharset() const
    {
        return form.bytes == Form::Sjis  ? "Shift_JIS"
               : form.bytes == Form::Euc ? "EUC-JP"
               : form.bytes == Form::Jis ? "ISO-2022-JP"
                                         : "UTF-8";
    }

    // A reference of a saved file (at LocalFile, which came from FromUrl) as the URL it names.
    std::string savedRefUrl(const std::string &value, const std::string &localFile, const QUrl &fromUrl) const
    {
        const std::string v = trimmed(value);
        const QUrl u(QString::fromStdString(v));
        // Resolved as the served page's references are ("jarsci:./a.png" names "jarsci:a.png").
        if (!u.scheme().isEmpty() && u.scheme() != QStringLiteral("file")) return urlText(fromUrl.resolved(u));
        const QUrl local = QUrl::fromLocalFile(QString::fromStdString(localFile)).resolved(u);
        const std::string path = QDir::cleanPath(local.toLocalFile()).toStdString();
        const auto it = urlOfLocal.find(path);
        if (it == urlOfLocal.end()) return urlText(fromUrl.resolved(u));
        QUrl r(QString::fromStdString(it->second));
        if (local.hasFragment()) r.setFragment(local.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
        return urlText(r);
    }

    std::string localOf(const std::string &value, const std::string &localFile) const
    {
        const QUrl u(QString::fromStdString(trimmed(value)));
        if (!u.scheme().isEmpty() && u.scheme() != QStringLiteral("file")) return {};
        const QUrl local = QUrl::fromLocalFile(QString::fromStdString(localFile)).resolved(u);
        return QDir::cleanPath(local.toLocalFile()).toStdString();
    }

    // not-obtained: a requisite the tree lacks is named where the run or the repair tools would
    // put it, or by its address. Saved: the copy that names it (null for the served text).
    std::string orNotObtained(const std::string &canon, const std::string *saved, const std::string &value) const
    {
        const QUrl u(QString::fromStdString(canon));
        if (isServers(u) && server.fileOf(u).empty()) return "(not obtained)";
        // Another site's: the test reaches no other host, so the run obtains none of its files.
        if (!isServers(u) && (u.scheme() == QStringLiteral("http") || u.scheme() == QStringLiteral("https")))
            return "(not obtained)";
        if (saved) {
            const std::string local = localOf(value, *saved);
            if (!local.empty() && local.rfind(root + "/", 0) == 0 && !isFile(local)) return "(not obtained)";
        }
        return canon;
    }

    // The served requisites against what the copy names for them, pair by pair.
    void requisitesPoint(const std::vector<Requisite> &served, const std::vector<Requisite> &saved, const QUrl &base,
                         const std::string &localFile, const std::string &where)
    {
        if (served.size() != saved.size()) {
            fault(where + ": " + std::to_string(served.size()) + " requisites served, " + std::to_string(saved.size()) +
                  " in the copy");
            return;
        }
        for (std::size_t i = 0; i < served.size(); ++i) {
            const QUrl target = resolved(base, served[i].value);
            const std::string file = server.fileOf(target);
            if (file.empty()) continue;  // not a file of the tree: nothing to save
            const std::string local = localOf(saved[i].value, localFile);
            if (local.empty() || local.rfind(root + "/", 0) != 0 || !isFile(local)) {
                fault(where + ": " + served[i].what + " \"" + served[i].value + "\" names a file of the tree; the copy has \"" +
                      saved[i].value + "\", " + (local.empty() ? "a web address" : "no file of the save folder"));
                continue;
            }
            referenced.insert(local);
            savedFile(local, file, target);
        }
    }

    // A saved requisite against the file of the tree it came from.
    void savedFile(const std::string &local, const std::string &file, const QUrl &fromUrl)
    {
        if (!checked.insert(local).second) return;
        const std::string rel = local.substr(root.size() + 1);
        const std::string ext = extOf(file);
        const std::string got = readBytes(local);
        const std::string sent = server.served(form, file);
        // Read as a browser reads it: by its byte-order mark, the Content-Type's charset, its
        // @charset rule, else in the encoding of the page that names it.
        std::string cs = sent.rfind("\xEF\xBB\xBF", 0) == 0 ? "UTF-8" : form.headerCharset ? "UTF-8" : "";
        static const std::regex charsetRule(R"re(^@charset\s+"([^"]+)"\s*;)re");
        std::smatch m;
        const std::string head = sent.substr(0, 200);
        if (cs.empty() && ext == ".css" && std::regex_search(head, m, charsetRule)) cs = m[1].str();
        // unlabelled-requisite: without a label of its own a file may also be read as what its
        // bytes are.
        std::vector<std::string> readings;
        if (cs.empty()) {
            readings.push_back(pageCharset());
            if (pageCharset() != "UTF-8" && IsValidUtf8(sent)) readings.push_back("UTF-8");
            // undeclared: the program reads such a page as Shift_JIS, and what the page names
            // without a label of its own as the page, its bytes kept (jQuery UI writes a U+FFFD as itself).
            if (form.bytes == Form::Undeclared) readings.push_back("Shift_JIS");
        } else {
            readings.push_back(cs);
        }
        (ext == ".css" ? sheets : ext == ".js" || ext == ".json" ? scripts : files) += 1;
        if (ext == ".css") {
            const std::string b = withoutCharsetRule(unifyLineEnds(ReadCssEscapes(DecodeToUtf8(got, "Shift_JIS"))));
            // A commented-out url() names a file the run rightly left behind.
            const auto canonB = MapCssUrls(b, [&](const std::string &v, bool comment) {
                return orNotObtained(savedRefUrl(v, local, fromUrl), comment ? nullptr : &local, v);
            });
            std::string diff, a;
            for (const std::string &r : readings) {
                // sjis-missing: an escape of a non-ASCII character the sheet wrote itself reads as the one
                // the copy writes for a character Shift_JIS lacks.
                a = withoutCharsetRule(unifyLineEnds(ReadCssEscapes(DecodeToUtf8(sent, r))));
                const auto canonA =
                    MapCssUrls(a, [&](const std::string &v) { return orNotObtained(urlText(resolved(fromUrl, v)), nullptr, v); });
                diff = canonA == canonB ? std::string() : firstLineDifference(canonA, canonB);
                if (diff.empty()) break;
            }
            if (!diff.empty()) {
                fault("sheet " + rel + ": " + diff);
                return;
            }
            std::vector<Requisite> ra, rb;
            cssRequisites(a, "url()", ra);
            cssRequisites(b, "url()", rb);
            requisitesPoint(ra, rb, fromUrl, local, "sheet " + rel);
        } else if (ext == ".js" || ext == ".json") {
            const std::string b = unifyLineEnds(DecodeToUtf8(got, "Shift_JIS"));
            std::string diff;
            for (const std::string &r : readings)
                if ((diff = scriptDifference(unifyLineEnds(DecodeToUtf8(sent, r)), b)).empty()) break;
            if (!diff.empty()) fault("script " + rel + ": " + diff);
        } else if (isHtml(file)) {
            // an inline frame's page: its own copy, compared as the page is
        } else if (got != sent) {
            fault("file " + rel + ": " + std::to_string(got.size()) + " bytes saved, " + std::to_string(sent.size()) +
                  " served" + (got.size() == sent.size() ? " (same size, other bytes)" : ""));
        }
    }

    bool together = false;  // every page of a tree into this one folder, the folder kept
    struct SavedPage {
        std::string pageFile, url, saved;
    };
    std::vector<SavedPage> savedPages{};

    void run(DownloadEngine &e)
    {
        std::string saved;
        if (fetch(e, saved)) compare(saved);
    }

    // Every page downloaded first, then each checked against the folder as the last run left it.
    void runTogether(DownloadEngine &e, const std::vector<std::string> &pageFiles)
    {
        together = true;
        for (const std::string &p : pageFiles) {
            pageFile = p;
            url = server.url(form, p);
            std::string saved;
            if (fetch(e, saved)) savedPages.push_back({p, url, saved});
        }
        for (const auto &[rel, u] : e.Tree(root + "/").Entries())
            urlOfLocal[QDir::cleanPath(QString::fromStdString(root + "/" + ToSystemPath(rel))).toStdString()] = u;
        for (const SavedPage &sp : savedPages) urlOfLocal[sp.saved] = sp.url;
        for (const SavedPage &sp : savedPages) {
            pageFile = sp.pageFile;
            url = sp.url;
            const std::size_t before = faults.size();
            compare(sp.saved);
            for (std::size_t k = before; k < faults.size(); ++k)
                faults[k] = sp.pageFile.substr(sp.pageFile.rfind('/') + 1) + ": " + faults[k];
        }
    }

    // The download of the page into the folder; Saved: the page file it wrote.
    bool fetch(DownloadEngine &e, std::string &saved)
    {
        server.takeAsked();
        const MainBaseDirNames names = MainBaseDirNamesOf(url, "");
        std::string name = names.LocalName.value_or("index.html");
        e.Opt = DownloadOptions();
        e.Opt.BaseWebDir = names.BaseWebDir.value_or("");
        e.Opt.RemoveRelativeUp = names.RelativeUpToOne ? 1 : 0;
        e.Opt.PageUrlText = url;
        e.Opt.SaveFolderBox = root + "/";
        e.Opt.LocalFilename = name;
        e.Opt.DoNotEmptyFolder = together;
        PageLook look;
        const int r = DownloadWholePage(e, url, name, root + "/", false, look);
        if (r != 0 || !look.Ran) {
            fault("the download gave " + std::to_string(r) + " (kind " + std::to_string(look.Kind) + ") " +
                  SjisToUtf8(e.Message + " " + e.InfoLabel));
            return false;
        }
        // What the window does at the end of a run: the charset pass over the saved sheets.
        e.AdjustCSSDownloadFile(e.Lines("ListBoxDownloadedCSSFile"), e.Opt.RemoveCSSRoot);
        if (!e.Message.empty()) fault("the download said " + SjisToUtf8(e.Message));
        // One run asks for each URL once.
        for (const auto &[target, n] : server.takeAsked())
            if (n > 1) fault("asked " + std::to_string(n) + " times for " + target);
        // A data: URI holds its data: no list names it as a file tried or not obtained.
        for (const char *list : {"ListBoxPageControlMainTopRightTab11WebNotFoundFile", "ListBoxBodyImageDownloaded",
                                 "ListBoxPageControlMainBodyTab09CantObtainedRightTab03CSSWebfile", "GImageExistList"})
            for (const std::string &line : e.Lines(list))
                if (asciiLowerBytes(line).find("data:") != std::string::npos || line.find("base64") != std::string::npos)
                    fault(std::string("a data: URI in ") + list + ": " + SjisToUtf8(line.substr(0, 80)));
        // Listed as not obtained: only a fault for a file the tree has.
        for (const std::string &line : e.Lines("ListBoxPageControlMainTopRightTab11WebNotFoundFile"))
            if (!server.fileOf(QUrl(QString::fromStdString(SjisToUtf8(line.substr(0, line.find('\t')))))).empty())
                fault("listed as not obtained: " + SjisToUtf8(line));
        saved = ToSystemPath(e.GlobalFile);
        for (const auto &[rel, u] : e.Tree(root + "/").Entries())
            urlOfLocal[QDir::cleanPath(QString::fromStdString(root + "/" + ToSystemPath(rel))).toStdString()] = u;
        if (readBytes(saved).empty()) {
            fault("no page written (" + saved + ")");
            return false;
        }
        referenced.insert(saved);
        urlOfLocal[saved] = url;
        return true;
    }

    // The saved page against the served one, and what it names against what was served.
    void compare(const std::string &saved)
    {
        const QUrl pageUrl(QString::fromStdString(url));
        const std::string savedBytes = readBytes(saved);
        // The page as a document.
        // An undeclared copy is read in the encoding its page declared (javadoc's Shift_JIS pages
        // as Shift_JIS, as the program reads a page that names none), else as UTF-8.
        std::string declared;
        const std::string sent = server.served(form, pageFile, &declared);
        const std::string original = DecodePage(sent, declared.empty() ? "UTF-8" : declared);
        // The copy keeps the page's markup: an XHTML page's self-closed elements are read as the
        // original's are.
        const std::string copy = ReadAsXhtmlAuthorMeant(DecodePage(savedBytes, "Shift_JIS"));
        const std::string base = baseHrefOf(original);
        const QUrl refBase = base.empty() ? pageUrl : pageUrl.resolved(QUrl(QString::fromStdString(base)));
        CompareOptions opt;
        opt.savedFromMark = true;
        opt.reference = [&](const std::string &v, bool isSaved, const std::string &where) {
            const std::string canon = isSaved ? savedRefUrl(v, saved, pageUrl) : urlText(resolved(refBase, v));
            if (isRequisite(where)) return orNotObtained(canon, isSaved ? &saved : nullptr, v);
            // A link of the copy (in a program listing too) that names a file beside it names one
            // that is there: a page the run did not save is named by its address. (A path from
            // the root is a file: URL as the comparer reads it, a file of the reader's machine.)
            if (isSaved && !trimmed(v).empty() && trimmed(v)[0] != '#' && trimmed(v)[0] != '/') {
                const std::string local = localOf(v, saved);
                if (!local.empty() && !isFile(local)) return "(names no file of the copy: " + v + ")";
            }
            return canon;
        };
        const std::string diff = FirstDifference(withBaseCommented(original), copy, opt);
        if (!diff.empty()) {
            fault("the page: " + diff);
            return;
        }
        requisitesPoint(pageRequisites(ReadAsXhtmlAuthorMeant(original)), pageRequisites(copy), refBase, saved, "the page");
    }

    // Every file the run left: in the save folder, and named by a reference or a side file.
    void filesLeft(const std::string &parent)
    {
        for (const QString &n : QDir(QString::fromStdString(parent)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            if (n != QStringLiteral("save")) fault("written outside the save folder: " + n.toStdString());
        QDirIterator it(QString::fromStdString(root), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        const std::string list = ToSystemPath(Utf8ToAnsi("画像一覧ﾘｽﾄ.txt"));
        while (it.hasNext()) {
            const std::string f = QDir::cleanPath(it.next()).toStdString();
            if (referenced.count(f)) continue;
            const std::string name = f.substr(f.rfind('/') + 1), folder = f.substr(0, f.rfind('/') + 1);
            if (f == root + "/" + kManifestName || f == root + "/" + list) continue;
            // A side file stands beside the text file it was made from: the fetched copy ("ZZ")
            // of the page, a sheet or a script, the converted copy of a sheet ("XYU2JIS") or a
            // script ("XXU2JIS"). An image, a font or an icon has none.
            bool side = false;
            for (const auto &[prefix, exts] : std::initializer_list<std::pair<const char *, std::vector<std::string>>>{
                     {"ZZ", {".html", ".htm", ".css", ".js"}}, {"XYU2JIS", {".css"}}, {"XXU2JIS", {".js"}}})
                if (name.rfind(prefix, 0) == 0 && name.size() > std::strlen(prefix)) {
                    const std::string of = folder + name.substr(std::strlen(prefix));
                    const std::string ext = extOf(of);
                    side = side || (isFile(of) && std::find(exts.begin(), exts.end(), ext) != exts.end());
                }
            if (!side) {
                fault("a file no reference names: " + f.substr(root.size() + 1));
                continue;
            }
            // The fetched copy is the served bytes.
            if (name.rfind("ZZ", 0) == 0) {
                const auto it = urlOfLocal.find(folder + name.substr(2));
                const std::string file = it == urlOfLocal.end() ? std::string() : server.fileOf(QUrl(QString::fromStdString(it->second)));
                if (!file.empty() && readBytes(f) != server.served(form, file))
                    fault("the fetched copy " + f.substr(root.size() + 1) + " is not the served bytes");
            }
        }
    }
};

}  // namespace

TEST(DownloadCorpus, EveryManualPageSavedOfflineAsServed)
{
    std::string missing;
    const std::vector<Page> all = corpusPages(missing);
    ASSERT_TRUE(missing.empty()) << "corpus packages not installed (scripts/install-deps installs them): " << missing;
    ASSERT_GT(all.size(), 150u);
    std::printf("Download corpus: %zu pages of the named packages\n", all.size());

    // A unit is one page in one form into a fresh folder, or every page of one folder of a tree
    // (as shipped, with its charset named) into one save folder one after the other, the folder
    // kept: the way a reader saves a manual chapter by chapter. The later runs must leave the
    // earlier pages whole. (Pages of two folders share names such as "index.html", and a page is
    // saved under its name at the top of the save folder: the later one would take its place.)
    struct Unit {
        std::vector<const Page *> pages;
        const Form *form;
        qint64 cost;
        std::string name;
        bool folderUrl = false; // the page asked for by its folder's URL ("…/tutorial/")
    };
    std::vector<Unit> units;
    std::map<std::string, Unit> packages; // by folder
    for (const Page &p : all) {
        const qint64 cost = QFileInfo(QString::fromStdString(p.path)).size() + 40000;
        for (const Form &f : kForms)
            if (p.japanese || !f.japaneseOnly) units.push_back({{&p}, &f, cost, p.path});
        if (endsWith(p.path, "/index.html")) units.push_back({{&p}, &kForms[0], cost, p.path + " (by its folder's URL)", true});
        const std::string folder = p.path.substr(0, p.path.rfind('/') + 1);
        Unit &t = packages[folder];
        t.pages.push_back(&p);
        t.form = &kForms[0];
        t.cost += cost;
        t.name = folder + " (every page into one folder)";
    }
    for (auto &[pkg, t] : packages)
        if (t.pages.size() > 1) units.push_back(t);

    int shard = 0, shards = 1;
    if (const char *s = getenv("VK_CORPUS_SHARD")) std::sscanf(s, "%d/%d", &shard, &shards);
    const char *only = getenv("VK_CORPUS_ONLY");
    const char *keep = getenv("VK_CORPUS_KEEP");
    // Shards of even work: the costliest unit first to the shard with the least work so far.
    std::vector<std::size_t> order(units.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return units[a].cost > units[b].cost; });
    std::vector<qint64> load(std::size_t(std::max(shards, 1)), 0);
    std::vector<int> shardOf(units.size(), 0);
    for (const std::size_t i : order) {
        const std::size_t k = std::size_t(std::min_element(load.begin(), load.end()) - load.begin());
        load[k] += units[i].cost;
        shardOf[i] = int(k);
    }
    if (shard == 0) {
        std::printf("Allowed differences (tests/download/corpus/DownloadedCopyDifferences.h):\n");
        for (const dlcorpus::AllowedDifference &d : dlcorpus::kAllowedDifferences) std::printf("  %-17s %s\n", d.key, d.what);
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    TreeServer server;
    DownloadEngine engine;
    QElapsedTimer clock;
    clock.start();
    std::vector<std::string> failures;
    std::set<std::string> pages;
    int roads = 0, whole = 0, sheets = 0, scripts = 0, files = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Unit &u = units[i];
        if (shardOf[i] != shard) continue;
        std::vector<std::string> paths;
        for (const Page *p : u.pages)
            if (!only || p->path.find(only) != std::string::npos) paths.push_back(p->path);
        if (paths.empty()) continue;
        roads += int(paths.size());
        pages.insert(paths.begin(), paths.end());
        QTemporaryDir parent;
        ASSERT_TRUE(parent.isValid());
        const std::string root = parent.path().toStdString() + "/save";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root)));
        std::string url = server.url(*u.form, paths[0]);
        if (u.folderUrl) url.erase(url.size() - std::strlen("index.html"));
        Download d{server, *u.form, paths[0], url, root};
        if (u.pages.size() == 1)
            d.run(engine);
        else
            d.runTogether(engine, paths);
        if (d.faults.empty()) d.filesLeft(parent.path().toStdString());
        sheets += d.sheets, scripts += d.scripts, files += d.files;
        if (d.faults.empty()) {
            whole += int(paths.size());
        } else {
            std::string f = u.name + " [" + u.form->name + "]: " + d.faults.front();
            if (d.faults.size() > 1) f += " (and " + std::to_string(d.faults.size() - 1) + " more)";
            if (getenv("VK_CORPUS_ALL"))
                for (std::size_t k = 1; k < d.faults.size(); ++k) f += "\n    " + d.faults[k];
            failures.push_back(f);
        }
        if (keep) {
            const QString to = QString::fromUtf8(keep) + QLatin1Char('/') + QString::number(i) + QLatin1Char('-') +
                               QString::fromUtf8(u.form->name) + QLatin1Char('-') +
                               QFileInfo(QString::fromStdString(u.pages.size() == 1 ? paths[0] : u.name.substr(0, u.name.find(' ')))).completeBaseName();
            QDir().mkpath(QString::fromUtf8(keep));
            QDir().rename(QString::fromStdString(root), to);
        }
    }
    std::printf("Download corpus shard %d/%d: %zu pages, %d page-roads, %d whole, %zu not; saved requisites compared: "
                "%d style sheets, %d scripts, %d images and other files; %d answers gzip-compressed; %.1f s\n",
                shard, shards, pages.size(), roads, whole, failures.size(), sheets, scripts, files, server.gzipped(),
                double(clock.elapsed()) / 1000.0);
    std::string report;
    for (const std::string &x : failures) report += x + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " page-roads differ:\n" << report;
}
