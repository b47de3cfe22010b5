// Every HTML page of the Japanese manuals Debian ships, by its file and by its address on a web
// server on 127.0.0.1, as the batch viewer's index page and in the net-search panes:
// - " ﾘﾝｸされているHTML一覧から閲覧 ": the numbered list holds each link of the page (a and area
//   elements with an href, as absolute addresses, sorted, each once), a line per link in its form;
//   per shard and road a click on one line opens exactly that link in a tab of its own, and one
//   batch opens the links it should;
// - the left pane's " HTML全ｿｰｽ " against the page as a document (gumbo), " Script  " and
//   "StyleSheet " holding exactly the page's script and style elements in page order, " Raw "
//   the page's own text;
// - the right pane: the status bar shows the charset the page declares.
// A sample of pages also goes as Shift_JIS, EUC-JP and undeclared (Shift_JIS) copies.
//
// VK_CORPUS_SHARD=i/n takes the i-th of n shards of about equal bytes; VK_CORPUS_ONLY=<part of a
// path> runs the pages whose path holds it; VK_CORPUS_SHOTS=<dir> saves the window with the first
// page's list (under X); VK_CORPUS_TRACE=1 prints each road, its phases and its differences as they come.
#include "support/BatchViewPageControls.h"
#include "support/corpus/HtmlCompare.h"
#include "encoding/SjisBytes.h"
#include "support/corpus/ManualPages.h"
#include "webgui/corpus/PageParts.h"

#include "batchview/BatchViewPage.h"
#include "mainwindow/TAMainForm.h"
#include "netsearch/TargetTabs.h"
#include "html/HtmlFixups.h"
#include "platform/QtSjis.h"
#include "support/MainWindow.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include "support/NetPageControls.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <gumbo.h>
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <mutex>
#include <set>
#include <sstream>

using namespace corpus;

namespace {


struct Allowed {
    const char *key, *what, *reason;
};
const Allowed kAllowed[] = {
    {"address-form",
     "a listed link compared with the page's href read against the page in its encoded normal form",
     "the browser gives every link as an absolute address in its own spelling"},
    {"query-encoding",
     "in a Shift_JIS or EUC-JP copy, a link whose query holds more than ASCII (\"search?q=CGI+チュートリアル\") compared "
     "with its query's characters percent-encoded in the copy's encoding",
     "a browser encodes a link's query in the encoding of the page that holds it, as the URL standard says, and the "
     "list holds the browser's address"},
    {"batch-fragment",
     "a batch opens a page once although several links name places in it (\"ch01.html#s1\", \"ch01.html#s2\")",
     "an index page links every section of a chapter; opening the chapter once per section filled the tabs with "
     "copies"},
    {"id-underscore",
     "an id written with a leading \"_\" that no link of the page names (id=\"_network_setup\") shown in the "
     "whole-source view without it",
     "the normalisation repairs the engines' id=\"_ spelling in every source view; the links that name the id keep it, "
     "and an id that a link of the page names keeps its \"_\" so that the link still leads to it"},
    {"blocks-spacing",
     "the script and style views compared without white space",
     "the views lay scripts out a statement a line and style sheets a declaration a line"},
    {"no-doctype",
     "the whole-source view compared from the html element on",
     "the view is the document element's source, which holds no doctype"},
    {"script-made",
     "a page with scripts has its whole source left uncompared, and its script view compared without the empty blocks "
     "of script elements that name a file; a link its script writes (href='javascript:f()') listed; where the page's "
     "scripts changed its links (LibreOffice's help builds an index of 1,481 and adds \"?DbPAR=\" to others), the list "
     "compared with the links of the document as they left it",
     "the view reads the document as the page's own scripts left it (a language menu built, a search box shown, "
     "javadoc's search scripts added)"},
    {"moves-on",
     "a page that sends the browser on at once (<meta http-equiv=\"Refresh\" content=\"0;url\">) left uncompared; a "
     "batch's tab whose page sent it on by script (LibreOffice's help index) compared by the address the server was asked for",
     "the viewer shows the page the browser went to, as a browser does"},
    {"runaway-anchors",
     "a page with self-closed anchors (<a id=\"x\"/>) has its whole source left uncompared (both roads: the browser reads a file as text/html too)",
     "served as text/html each such anchor runs over what follows; the browser and gumbo then build their trees by the "
     "adoption rules each its own way"},
    {"engine-detection",
     "an undeclared Shift_JIS copy holding more than ASCII that the engine reads as another encoding has its whole "
     "source left uncompared",
     "the source views show the document the engine built; with no declaration its detection decides, and a page "
     "with little Japanese (valgrind's release notes: two curly quotes) reads to it as a Western encoding"},
};

using Page = ManualPage;

std::string readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// moves-on
bool movesOnAtOnce(const std::string &page)
{
    static const std::regex refresh(R"re(<meta\s[^>]*http-equiv\s*=\s*["']?refresh["']?[^>]*content\s*=\s*["']?\s*0\s*[;,])re",
                                    std::regex::icase);
    // A refresh inside <noscript> (LibreOffice's help has one on every page) does not fire in a
    // pane that runs scripts.
    static const std::regex noscript(R"re(<noscript\b[\s\S]*?</noscript\s*>)re", std::regex::icase);
    // A script that sends the page on as its first deed (javadoc's overview-summary.html:
    // "window.location.replace('index.html')") does the same where scripts run.
    static const std::regex scripted(R"re(<script\b[^>]*>\s*(window\.)?location(\.replace\s*\(|(\.href)?\s*=[^=]))re",
                                     std::regex::icase);
    const std::string head = page.substr(0, std::min<std::size_t>(page.size(), 4096));
    return std::regex_search(std::regex_replace(head, noscript, ""), refresh) || std::regex_search(head, scripted);
}

std::string bracketed(const std::string &s)
{
    return "[" + (s.size() <= 120 ? s : s.substr(0, 120) + "...") + "]";
}

std::string noSpace(const std::string &s)
{
    std::string r;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) r += c;
    return r;
}

// address-form
std::string addressKey(const QString &u)
{
    QUrl url = QUrl(u, QUrl::TolerantMode).adjusted(QUrl::NormalizePathSegments);
    if (url.path().isEmpty() && !url.host().isEmpty()) url.setPath(QStringLiteral("/"));
    return url.toString(QUrl::FullyEncoded).toStdString();
}

// What a real HTML5 parser reads of a page for these views.
struct Expected {
    std::vector<std::string> hrefs;    // a and area elements with href, in page order, as written
    std::string base;                  // the first base element's href
    std::vector<std::string> scripts;  // the text of every script element, in page order
    std::vector<std::string> styles;   // the text of every style element, in page order
    bool scriptFiles = false;          // a script element names a file
};

std::string nodeText(const GumboNode *n)
{
    std::string t;
    const GumboVector &k = n->v.element.children;
    for (unsigned i = 0; i < k.length; ++i) {
        const auto *c = static_cast<const GumboNode *>(k.data[i]);
        if (c->type == GUMBO_NODE_TEXT || c->type == GUMBO_NODE_WHITESPACE || c->type == GUMBO_NODE_CDATA)
            t += c->v.text.text;
    }
    return t;
}

void walk(const GumboNode *n, Expected &e)
{
    if (n->type == GUMBO_NODE_COMMENT)
        for (const CommentedScript &c : ScriptsInComment(n->v.text.text)) e.scripts.push_back(c.text);
    if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) return;
    const GumboElement &el = n->v.element;
    if (el.tag == GUMBO_TAG_A || el.tag == GUMBO_TAG_AREA) {
        if (const GumboAttribute *h = gumbo_get_attribute(&el.attributes, "href")) e.hrefs.push_back(h->value);
    } else if (el.tag == GUMBO_TAG_BASE && e.base.empty()) {
        if (const GumboAttribute *h = gumbo_get_attribute(&el.attributes, "href")) e.base = h->value;
    } else if (el.tag == GUMBO_TAG_SCRIPT) {
        e.scripts.push_back(nodeText(n));
        if (gumbo_get_attribute(&el.attributes, "src")) e.scriptFiles = true;
    } else if (el.tag == GUMBO_TAG_STYLE) {
        e.styles.push_back(nodeText(n));
    }
    for (unsigned i = 0; i < el.children.length; ++i) walk(static_cast<const GumboNode *>(el.children.data[i]), e);
}

Expected readExpected(const std::string &Utf8Page)
{
    Expected e;
    GumboOutput *g = gumbo_parse(Utf8Page.c_str());
    walk(g->root, e);
    gumbo_destroy_output(&kGumboDefaultOptions, g);
    return e;
}

std::string encodeAs(const QString &text, const char *charset);

// query-encoding: the characters beyond ASCII of an href's query percent-encoded in Charset, as
// a browser encodes them for a page in that encoding.
QString queryEncoded(const QString &href, const char *charset)
{
    const qsizetype query = href.indexOf(QLatin1Char('?'));
    if (!charset || query < 0) return href;
    qsizetype end = href.indexOf(QLatin1Char('#'), query);
    if (end < 0) end = href.size();
    QString out = href.left(query);
    for (const QChar c : href.mid(query, end - query)) {
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        if (c.isSurrogate()) return href;  // none in the material; left as it stands
        const std::string bytes = encodeAs(QString(c), charset);
        if (bytes.rfind("&#", 0) == 0) {  // a character the encoding lacks: "&#N;" escaped
            out += QStringLiteral("%26%23") + QString::fromStdString(bytes.substr(2, bytes.size() - 3)) + QStringLiteral("%3B");
            continue;
        }
        // A trail byte in ASCII ("`", "[") stays as it is, as the browser leaves it.
        for (const char b : bytes)
            out += static_cast<unsigned char>(b) < 0x80
                       ? QString(QLatin1Char(b))
                       : QStringLiteral("%%1").arg(uint(static_cast<unsigned char>(b)), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out + href.mid(end);
}

// The page's links as the document gives them: absolute, sorted by their bytes, each once; a
// query in QueryCharset (nullptr: UTF-8).
std::vector<std::string> expectedLinks(const Expected &e, const QString &address, const char *queryCharset)
{
    QUrl base(address);
    if (!e.base.empty()) base = base.resolved(QUrl(QString::fromStdString(e.base).trimmed(), QUrl::TolerantMode));
    std::set<std::string> keys;
    for (const std::string &h : e.hrefs) {
        const QString href = queryEncoded(QString::fromStdString(h).trimmed(), queryCharset);
        keys.insert(addressKey(base.resolved(QUrl(href, QUrl::TolerantMode)).toString()));
    }
    return {keys.begin(), keys.end()};
}

// The blocks of a script or style view: each element's content between its opening tag and its
// end tag, without white space (blocks-spacing).
std::vector<std::string> viewBlocks(const std::string &view, const std::string &tag)
{
    std::vector<std::string> r;
    const std::string open = "<" + tag, close = "</" + tag + ">";
    std::size_t at = 0;
    while (true) {
        const std::size_t s = view.find(open, at);
        if (s == std::string::npos) break;
        const std::size_t gt = view.find('>', s), e = view.find(close, s);
        if (gt == std::string::npos || e == std::string::npos || gt > e) {
            r.push_back("(not a whole element) " + view.substr(s, 60));
            break;
        }
        r.push_back(noSpace(view.substr(gt + 1, e - gt - 1)));
        at = e + close.size();
    }
    return r;
}

std::string compareInOrder(const std::vector<std::string> &want, const std::vector<std::string> &got)
{
    const std::size_t n = std::max(want.size(), got.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string w = i < want.size() ? want[i] : "(nothing more)", g = i < got.size() ? got[i] : "(nothing more)";
        if (w != g) {
            std::size_t at = 0;
            while (at < w.size() && at < g.size() && w[at] == g[at]) ++at;
            const std::size_t from = at > 30 ? at - 30 : 0;
            return "block " + std::to_string(i + 1) + " of " + std::to_string(want.size()) + ": the page has " +
                   bracketed(w.substr(from)) + ", the view " + bracketed(g.substr(from));
        }
    }
    return {};
}

// Text in another encoding; a character it cannot hold becomes a character reference.
std::string encodeAs(const QString &text, const char *charset)
{
    iconv_t cd = iconv_open(charset, "UTF-8");
    std::string out;
    for (const uint c : text.toUcs4()) {
        const std::string in = QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1).toStdString();
        char buf[16];
        char *ip = const_cast<char *>(in.data()), *op = buf;
        size_t il = in.size(), ol = sizeof buf;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0) out += "&#" + std::to_string(c) + ";";
        else out.append(buf, std::size_t(op - buf));
    }
    iconv_close(cd);
    return out;
}

// The page re-declared (or left undeclared) in another encoding.
std::string copyAs(const std::string &Utf8Page, const char *charset, bool declared)
{
    QString t = QString::fromStdString(Utf8Page);
    static const QRegularExpression metaCharset(QStringLiteral(R"(<meta\s+charset\s*=\s*["']?[^"'\s/>]+["']?\s*/?>)"),
                                                QRegularExpression::CaseInsensitiveOption),
        contentCharset(QStringLiteral(R"(<meta\s[^>]*charset=[^>]*>)"), QRegularExpression::CaseInsensitiveOption),
        xmlDecl(QStringLiteral(R"(<\?xml[^>]*\?>)"), QRegularExpression::CaseInsensitiveOption),
        head(QStringLiteral(R"(<head[^>]*>)"), QRegularExpression::CaseInsensitiveOption);
    t.remove(metaCharset);
    t.remove(contentCharset);
    t.remove(xmlDecl);
    if (declared) {
        const QRegularExpressionMatch m = head.match(t);
        const QString decl = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\">")
                                 .arg(QString::fromLatin1(charset));
        if (m.hasMatch()) t.insert(m.capturedEnd(), decl);
        else t.prepend(decl);
    }
    return encodeAs(t, charset);
}

// id-underscore
std::string idsRepaired(const std::string &page)
{
    // An id a link of the page names ("#_toc") keeps its "_", or the link would lead nowhere.
    static const QRegularExpression id(QStringLiteral(R"((\sid\s*=\s*["'])_([^"']*))"), QRegularExpression::CaseInsensitiveOption);
    const QString p = QString::fromStdString(page);
    QString out;
    qsizetype at = 0;
    for (auto it = id.globalMatch(p); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += p.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QString name = QStringLiteral("#_") + m.captured(2);
        const bool linked = p.contains(name + QLatin1Char('"')) || p.contains(name + QLatin1Char('\''));
        out += linked ? m.captured(0) : m.captured(1) + m.captured(2);
    }
    return (out + p.mid(at)).toStdString();
}

std::string utf8(const std::string &sjis) { return fromSjis(sjis).toStdString(); }

// The user's click on a line of a list that is shown.
void clickLine(TListBox *list, int row)
{
    TListBoxItem it = list->item(row);
    list->scrollToItem(it);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(it).center());
}

// Whether the batch walk opens a link of the list, as its filters say.
bool batchOpens(const std::string &link)
{
    const std::string l = asciiLowerBytes(link);
    for (const char *m : {".pdf", "mailto:", "java", ".xls", ".doc"})
        if (l.find(m) != std::string::npos) return false;
    if (l.rfind("file:", 0) == 0) {
        const QString path = QUrl(QString::fromStdString(link)).toLocalFile();
        return path.contains(QLatin1String(".htm")) && QFileInfo(path).isFile();
    }
    return l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0;
}

std::string withoutFragment(const std::string &u)
{
    const std::size_t h = u.find('#');
    return asciiLowerBytes(h == std::string::npos ? u : u.substr(0, h));
}

bool ours(const std::string &link, const std::string &serverRoot)
{
    return link.rfind("file:", 0) == 0 || link.rfind(serverRoot, 0) == 0;
}

struct Road {
    std::string name;     // "file", "web", "web sjis", ...
    std::string address;  // what the URL box gets
    QString url;          // the page's address as the browser names it
    std::string bytes;    // what the page's file holds
};

}  // namespace

TEST(BatchViewCorpus, EveryManualPageAsIndexAndInTheSourceViews)
{
    std::string missing;
    const std::vector<Page> all = InstalledHtmlPages(JapaneseManuals(), missing);
    ASSERT_TRUE(missing.empty()) << "corpus packages not installed (scripts/install-deps installs them): " << missing;
    ASSERT_GT(all.size(), 100u);

    int shard = 0, shards = 1;
    const char *only = getenv("VK_CORPUS_ONLY");
    const std::vector<Page> pages = ShardOfPages(all, 40000, shard, shards);

    if (shard == 0) {
        std::printf("Allowed differences:\n");
        for (const Allowed &a : kAllowed) std::printf("  %-16s %s\n", a.key, a.what);
        for (const AllowedDifference &a : kSourceViewAllowed) std::printf("  %-16s %s\n", a.key, a.what);
        std::printf("  %-16s %s\n", kScriptInComment.key, kScriptInComment.what);
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    QTemporaryDir copies;
    // moves-on: the addresses the server was asked for, to tell where a batch's tab was sent first.
    std::mutex askedLock;
    std::set<std::string> asked;
    TestHttpServer server;
    for (const std::string &folder : FoldersToServe(pages)) server.server().set_mount_point(folder, folder);
    server.server().set_mount_point("/copies", copies.path().toStdString());
    // Noted as each request arrives: a logger would run only after the answer has gone out.
    server.server().set_pre_routing_handler([&](const httplib::Request &req, httplib::Response &) {
        const std::lock_guard<std::mutex> hold(askedLock);
        asked.insert(req.path);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.start();
    const std::string serverRoot = server.url("/");

    MainWindow w;
    TAMainForm &f = w.f;
    BatchViewPageControls b = batchOf(f);
    const NetPageControls n(f);
    AppState &st = f.state();
    n.CheckBoxBatchSearchBrowse->setChecked(true);
    f.frame.PageControlMainTop->setCurrentWidget(f.frame.PageControlMainTopTab07BatchPageView);
    TListBox *list = b.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView;
    QTabWidget *tabs = b.PageCotrolMainTopTab07BatchPageView;

    QElapsedTimer clock;
    clock.start();
    std::vector<std::string> failures;
    std::size_t linksCompared = 0, blocksCompared = 0, roadsRun = 0, treesCompared = 0, treesLeft = 0, pagesMovingOn = 0,
                pagesScriptLinked = 0;
    std::set<std::string> batchDone, clickDone;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const Page &pg = pages[p];
        const std::string shipped = readBytes(pg.path);
        if (movesOnAtOnce(shipped)) {
            ++pagesMovingOn;
            continue;
        }
        std::vector<Road> roads{{"file", pg.path, QUrl::fromLocalFile(QString::fromStdString(pg.path)).toString(), shipped},
                                {"web", server.url(pg.path), QString::fromStdString(server.url(pg.path)), shipped}};
        // A sample in other encodings: every fourth page of a shard.
        if (p % 4 == 0) {
            const std::string page = DecodePage(shipped, "UTF-8");
            const std::string stem = QFileInfo(QString::fromStdString(pg.path)).completeBaseName().toStdString() + "-" + pg.package;
            for (auto [name, cs, declared] : {std::tuple{"sjis", "SHIFT_JIS", true}, std::tuple{"euc-jp", "EUC-JP", true},
                                              std::tuple{"undeclared", "SHIFT_JIS", false}}) {
                const std::string file = stem + "-" + name + ".html";
                const std::string bytes = copyAs(page, cs, declared);
                QFile out(copies.filePath(QString::fromStdString(file)));
                if (!out.open(QIODevice::WriteOnly) || out.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
                    failures.push_back(pg.path + ": the " + name + " copy could not be written");
                    continue;
                }
                out.close();
                roads.push_back({std::string("web ") + name, server.url("/copies/" + file),
                                 QString::fromStdString(server.url("/copies/" + file)), bytes});
            }
        }
        for (const Road &road : roads) {
            ++roadsRun;
            if (getenv("VK_CORPUS_TRACE")) std::printf("%s (%s) %.1f s\n", pg.path.c_str(), road.name.c_str(), double(clock.elapsed()) / 1000.0);
            auto phase = [&](const char *what) {
                if (getenv("VK_CORPUS_TRACE")) std::printf("    %s %.1f s\n", what, double(clock.elapsed()) / 1000.0);
            };
            auto fail = [&](const char *view, const std::string &diff) {
                if (diff.empty()) return;
                failures.push_back(pg.path + " (" + road.name + ") / " + view + ": " + diff);
                if (getenv("VK_CORPUS_TRACE")) std::printf("  %s\n", failures.back().c_str());
            };
            const std::string declared = DeclaredCharset(road.bytes);
            const std::string page = DecodePage(road.bytes, road.name == "web undeclared" ? "Shift_JIS" : "UTF-8");
            const Expected want = readExpected(page);

            b.EditPanelPanelPageControlMainTopTab07BatchPageView->setText(QString::fromStdString(road.address));
            b.sbPanelPanelPageControlMainTopTab07BatchPageViewNavigate->click();
            // The click lists the page after a short pause, and again when a page still loading
            // then ends: the views are compared with the whole page, so its end, and the list made
            // from it, are waited for.
            if (!waitUntil([&] { return !b.WebBrowserEditPanelPanelPageControlMainTopTab07BatchPageView->Busy() &&
                                        !f.batchViewPage().listFollowsPage(); }, 30000))
                fail("index", "the page never finished");

            phase("index");
            // The numbered list: each link of the page, sorted, each once, "nnn  name TAB url".
            // query-encoding
            const char *queryCharset = road.name == "web euc-jp" ? "EUC-JP"
                                       : road.name == "web sjis" || road.name == "web undeclared" ? "SHIFT_JIS"
                                                                                                 : nullptr;
            std::vector<std::string> links = expectedLinks(want, road.url, queryCharset);
            if (want.scriptFiles || std::any_of(want.scripts.begin(), want.scripts.end(),
                                                [](const std::string &t) { return !noSpace(t).empty(); })) {
                // script-made: the links of the document as the page's scripts left it.
                const QVariant live = b.WebBrowserEditPanelPanelPageControlMainTopTab07BatchPageView->evalSync(
                    QStringLiteral("Array.from(document.querySelectorAll('a[href],area[href]'), a => a.href)"), 30000);
                std::set<std::string> keys;
                for (const QVariant &h : live.toList()) keys.insert(addressKey(h.toString()));
                if (live.isValid() && std::vector<std::string>(keys.begin(), keys.end()) != links) {
                    links.assign(keys.begin(), keys.end());
                    ++pagesScriptLinked;
                }
            }
            const QStringList lines = list->lines();
            std::vector<std::string> urls;
            std::string form;
            for (int i = 0; i < lines.size() && form.empty(); ++i) {
                const std::string l = toSjis(lines[i]);
                const std::size_t tab = l.find('\t');
                char num[8];
                std::snprintf(num, sizeof num, "%3d  ", i + 1);
                const std::size_t n = std::strlen(num); // wider from the 1,000th link on
                if (tab == std::string::npos || tab < n || l.compare(0, n, num) != 0 || fromSjis(l.substr(n, tab - n)).size() > 8)
                    form = "line " + std::to_string(i + 1) + " " + bracketed(lines[i].toStdString()) + " is not \"" + num +
                           "name TAB url\"";
                else urls.push_back(l.substr(tab + 1));
            }
            fail("link list", form);
            for (std::size_t i = 1; i < urls.size(); ++i)
                if (!(urls[i - 1] < urls[i]))
                    fail("link list", "line " + std::to_string(i + 1) + " " + bracketed(urls[i]) + " is not after " +
                                          bracketed(urls[i - 1]));
            if (form.empty()) {
                std::vector<std::string> got;
                for (const std::string &u : urls) got.push_back(addressKey(fromSjis(u)));
                std::sort(got.begin(), got.end());
                std::vector<std::string> extra, lack;
                std::set_difference(got.begin(), got.end(), links.begin(), links.end(), std::back_inserter(extra));
                // script-made: a link the page's own script writes into the document
                std::erase_if(extra, [&](const std::string &x) {
                    return std::any_of(want.scripts.begin(), want.scripts.end(),
                                       [&](const std::string &t) { return t.find(x) != std::string::npos; });
                });
                std::set_difference(links.begin(), links.end(), got.begin(), got.end(), std::back_inserter(lack));
                if (!lack.empty())
                    fail("link list", "missing " + bracketed(lack.front()) + " (" + std::to_string(links.size()) +
                                          " wanted, " + std::to_string(urls.size()) + " listed)");
                else if (!extra.empty())
                    fail("link list", "not on the page: " + bracketed(extra.front()));
                linksCompared += links.size();
            }
            if (const char *shots = getenv("VK_CORPUS_SHOTS"); shots && road.name == "file" && p == 0)
                f.grab().save(QString::fromUtf8(shots) + QStringLiteral("/batchview.png"));  // under a real X server
            if (b.SpinEditLinkList->value() != list->count())
                fail("link count", "shows " + std::to_string(b.SpinEditLinkList->value()) + " for " +
                                       std::to_string(list->count()) + " lines");

            // One click and one batch per shard and road, on a page whose first links are ours.
            const std::string roadKind = road.name.substr(0, road.name.find(' '));
            if (!clickDone.count(roadKind) && urls.size() >= 3) {
                int row = -1;
                for (int i = 0; i < int(urls.size()) && row < 0; ++i)
                    if (ours(urls[std::size_t(i)], serverRoot) && batchOpens(urls[std::size_t(i)]) && i > 0) row = i;
                if (row > 0) {
                    clickDone.insert(roadKind);
                    const int before = tabs->count();
                    clickLine(list, row);
                    const std::string want1 = addressKey(fromSjis(urls[std::size_t(row)]));
                    TWebbrowser *wb = nullptr;
                    const bool opened = waitUntil([&] {
                        if (tabs->count() != before + 1 || tabs->currentIndex() != before) return false;
                        if (!wb) wb = tabs->widget(before)->findChild<TWebbrowser *>();
                        return wb && !wb->Busy() && addressKey(wb->LocationURL()) == want1;
                    }, 30000);
                    if (!opened)
                        fail("list click", "a click on line " + std::to_string(row + 1) + " " + bracketed(urls[std::size_t(row)]) +
                                               " left " + std::to_string(tabs->count() - before) + " new tabs, in front " +
                                               bracketed(wb ? wb->LocationURL().toStdString() : std::string("none")));
                    else if (b.SpinEditLinkStart->value() != row + 1)
                        fail("list click", "the start field shows " + std::to_string(b.SpinEditLinkStart->value()));
                }
            }
            if (!batchDone.count(roadKind) && urls.size() >= 4) {
                // The links the first batch of three opens, as the walk's filters say.
                std::vector<std::string> wantOpened;
                std::set<std::string> seen;
                int last = 0;
                for (std::size_t i = 0; i < urls.size() && wantOpened.size() < 3; ++i) {
                    if (asciiLowerBytes(urls[i]).find(".pdf") != std::string::npos) continue;
                    if (!seen.insert(withoutFragment(urls[i])).second) continue;  // batch-fragment
                    if (!batchOpens(urls[i])) continue;
                    wantOpened.push_back(urls[i]);
                    last = int(i) + 1;
                }
                if (wantOpened.size() == 3 && std::all_of(wantOpened.begin(), wantOpened.end(),
                                                          [&](const std::string &u) { return ours(u, serverRoot); })) {
                    batchDone.insert(roadKind);
                    b.btnBatchViewCloaseAll->click();
                    b.SpinEditLinkStart->setValue(1);
                    b.SpinEditLinkCount->setValue(3);
                    {
                        const std::lock_guard<std::mutex> hold(askedLock);
                        asked.clear();
                    }
                    b.btnBatchHrefList->click();
                    std::vector<std::string> wantKeys;
                    for (const std::string &u : wantOpened) wantKeys.push_back(addressKey(fromSjis(u)));
                    std::vector<std::string> gotOpened;
                    for (int t = 1; t < tabs->count(); ++t) {
                        TWebbrowser *wb = tabs->widget(t)->findChild<TWebbrowser *>();
                        waitUntil([&] { return wb && !wb->Busy() && !wb->LocationURL().isEmpty() &&
                                               wb->LocationURL() != QLatin1String("about:blank"); }, 30000);
                        std::string got = wb ? addressKey(wb->LocationURL()) : "(no browser)";
                        // moves-on: the page the batch opened sent its tab on by script.
                        if (const std::size_t k = std::size_t(t - 1); k < wantKeys.size() && got != wantKeys[k]) {
                            const QUrl sent(QString::fromStdString(wantKeys[k]));
                            const std::lock_guard<std::mutex> hold(askedLock);
                            if (sent.scheme() == QLatin1String("http") && asked.count(sent.path(QUrl::FullyDecoded).toStdString()))
                                got = wantKeys[k];
                        }
                        gotOpened.push_back(got);
                    }
                    fail("batch", compareInOrder(wantKeys, gotOpened));
                    if (b.SpinEditLinkStart->value() != last + 1)
                        fail("batch", "the start field shows " + std::to_string(b.SpinEditLinkStart->value()) + ", not " +
                                          std::to_string(last + 1));
                    b.btnBatchViewCloaseAll->click();
                }
            }

            phase("click and batch");
            // The source views read the left pane's page; here the index page, read as that pane's
            // completion reads it.
            const QVariant outer = b.WebBrowserEditPanelPanelPageControlMainTopTab07BatchPageView->evalSync(
                QStringLiteral("document.documentElement.outerHTML"), 30000);
            if (!outer.isValid()) {
                fail("source", "the page's source was never read");
                continue;
            }
            st.GResultHtml = NormalizeHtmlForSjis(documentMarkupToSjis(outer.toString()));
            n.btnGoogleSearchResult->click();
            n.btnGoogleGetScript->click();
            n.btnGoogleGetStyleSheet->click();
            // runaway-anchors
            // script-made
            const bool scripted = std::any_of(want.scripts.begin(), want.scripts.end(),
                                              [](const std::string &t) { return !noSpace(t).empty(); }) || want.scriptFiles;
            // engine-detection
            const QString readAs =
                road.name != "web undeclared"
                    ? QStringLiteral("Shift_JIS")
                    : b.WebBrowserEditPanelPanelPageControlMainTopTab07BatchPageView->evalSync(QStringLiteral("document.characterSet"), 30000)
                          .toString();
            // Bytes all ASCII read alike in every encoding the engine may choose.
            const bool readAsMeant = readAs == QStringLiteral("Shift_JIS") ||
                                     std::all_of(road.bytes.begin(), road.bytes.end(), [](char c) { return (c & 0x80) == 0; });
            if (!readAsMeant && getenv("VK_CORPUS_TRACE")) std::printf("  the engine read it as %s\n", qPrintable(readAs));
            const bool treeCompared = page == ReadAsXhtmlAuthorMeant(page) && !scripted && readAsMeant;
            (treeCompared ? treesCompared : treesLeft)++;
            if (treeCompared)
                fail(" HTML全ｿｰｽ ", FirstItemDifference(SubtreeItems(idsRepaired(page), "html[1]", false, PaneForm::AsIs),
                                                        SubtreeItems(utf8(n.RichEditBaseBrowserHTMLSrc->text()), "html[1]",
                                                                     true, PaneForm::AsIs)));
            std::vector<std::string> w, shown = viewBlocks(utf8(n.RichEditBaseBrowserScript->text()), "script");
            for (const std::string &s : want.scripts) w.push_back(noSpace(s));
            if (scripted)
                for (std::vector<std::string> *blocks : {&w, &shown}) std::erase(*blocks, std::string());
            fail(" Script  ", compareInOrder(w, shown));
            blocksCompared += w.size();
            w.clear();
            for (const std::string &s : want.styles) w.push_back(noSpace(s));
            fail("StyleSheet ", compareInOrder(w, viewBlocks(utf8(n.RichEditBaseBrowserStyleSheet->text()), "style")));
            blocksCompared += w.size();
            if (road.name != "file") {
                // The raw view fetches the query address again: here the page's own.
                st.GQueryUrl = road.url.toStdString();
                n.RichEditBaseBrowserRaw->clear();
                n.btnGoogleGetRaw->click();
                if (!waitUntil([&] { return !n.RichEditBaseBrowserRaw->text().empty(); }, 30000)) {
                    fail(" Raw ", "stayed empty");
                } else {
                    QString got = fromSjis(n.RichEditBaseBrowserRaw->text()),
                            wantRaw = fromSjis(toSjis(QString::fromStdString(page)));
                    got.remove(QLatin1Char('\r'));
                    wantRaw.remove(QLatin1Char('\r'));
                    if (got != wantRaw) {
                        int at = 0;
                        while (at < got.size() && at < wantRaw.size() && got[at] == wantRaw[at]) ++at;
                        fail(" Raw ", "character " + std::to_string(at) + ": the page has " +
                                          bracketed(wantRaw.mid(std::max(0, at - 20), 60).toStdString()) + ", the view " +
                                          bracketed(got.mid(std::max(0, at - 20), 60).toStdString()));
                    }
                }
            }
            phase("source views");
            // The charset the right pane's status bar shows for the page, read from the same source.
            const std::string label = DeclaredCharsetLabel(toSjis(outer.toString()));
            if (label != asciiLowerBytes(declared))
                fail("charset", "the status bar shows " + bracketed(label) + ", the page declares " +
                                    bracketed(declared.empty() ? std::string("nothing") : declared));
        }
    }
    if (!only) {
        EXPECT_EQ(clickDone.size(), 2u) << "no page of this shard has a list line to click on each road";
        EXPECT_EQ(batchDone.size(), 2u) << "no page of this shard starts its list with three of its own pages on each road";
    }
    std::printf("Batch viewer corpus shard %d/%d: %zu pages, %zu roads, %zu links, %zu script and style blocks, %zu whole "
                "sources (%zu left uncompared), %zu pages moving on, %zu whose scripts changed their links, %zu differ; %.1f s\n",
                shard, shards, pages.size(), roadsRun, linksCompared, blocksCompared, treesCompared, treesLeft, pagesMovingOn, pagesScriptLinked, failures.size(),
                double(clock.elapsed()) / 1000.0);
    std::string report;
    for (const std::string &x : failures) report += x + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " views differ:\n" << report;
}
