/*
 * Parses a UTF-8 page with gumbo and gathers what the program's lists and panes should show for
 * it: links, anchors, images, backgrounds, style sheets, script files, inline scripts and style
 * blocks. Walker descends the element tree in document order, writing into one PagePartsExpected,
 * and each URL passes through listedForm, which resolves it against the page and the page's base
 * href. ReadPageParts then orders the script files and picks the blocks a pane shows. EntryKey
 * turns a listed entry into a key that can be compared, SubtreeItems flattens a page and shapes
 * the items as a pane shows them, and FirstItemDifference reports where two item lists first
 * differ.
 */
#include "PageParts.h"
#include "encoding/SjisBytes.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <gumbo.h>

#include <algorithm>
#include <regex>

namespace corpus {
namespace {

std::string trimmed(const std::string &s)
{
    // Bytes are cast to unsigned char, so bytes of 0x80 and above never reach isspace as negative
    // values; a string of nothing but spaces gives "".
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

const char *attr(const GumboElement &e, const char *name)
{
    const GumboAttribute *a = gumbo_get_attribute(&e.attributes, name);
    // A null pointer means the attribute is absent, which callers keep apart from an empty value.
    return a ? a->value : nullptr;
}

std::string textOf(const GumboNode *n)
{
    // Only the element's direct text, whitespace and CDATA children are joined; text inside nested
    // elements is left out.
    std::string t;
    const GumboVector &kids = n->v.element.children;
    for (unsigned i = 0; i < kids.length; ++i) {
        const auto *k = static_cast<const GumboNode *>(kids.data[i]);
        if (k->type == GUMBO_NODE_TEXT || k->type == GUMBO_NODE_WHITESPACE || k->type == GUMBO_NODE_CDATA)
            t += k->v.text.text;
    }
    return t;
}

bool hasRelToken(const char *rel, const std::string &token)
{
    if (!rel) return false;
    // The token counts only as a whole word: rel is padded with spaces and every whitespace byte
    // becomes a space, so "alternate\tstylesheet" holds "stylesheet" while "stylesheets" does not.
    const std::string r = " " + asciiLowerBytes(rel) + " ";
    std::string spaced = r;
    for (char &c : spaced)
        if (std::isspace(static_cast<unsigned char>(c))) c = ' ';
    return spaced.find(" " + token + " ") != std::string::npos;
}

// A URL attribute as the page's lists show it: made absolute against the page, a file of this
// machine written as its path, an anchor of the page itself as its bare fragment.
QUrl pageUrl(const std::string &Page)
{
    const QString p = QString::fromStdString(Page);
    // Only an http or https address is read as a web URL; any other string is read as a path on
    // this machine.
    return p.startsWith(QLatin1String("http://")) || p.startsWith(QLatin1String("https://")) ? QUrl(p) : QUrl::fromLocalFile(p);
}

std::string listedForm(const std::string &Value, const std::string &PagePath, bool LinkOfA, const std::string &Base = std::string())
{
    const QUrl page = pageUrl(PagePath);
    // Read as the document reads it: against its <base href> when it has one.
    const QUrl base = Base.empty() ? page : page.resolved(QUrl(QString::fromStdString(trimmed(Base))));
    const std::string v = trimmed(Value);
    // The lists give a network path ("//host/x") the web's scheme, on a page from disk too.
    const QUrl abs = v.rfind("//", 0) == 0 && base.isLocalFile() ? QUrl(QString::fromStdString("http:" + v))
                                                                 : base.resolved(QUrl(QString::fromStdString(v)));
    // A local result is written as a plain path, with its query and fragment added back in encoded
    // form, since a file URL would otherwise be printed with its scheme.
    if (abs.isLocalFile()) {
        if (LinkOfA && abs.hasFragment() && page.isLocalFile() && abs.toLocalFile() == page.toLocalFile())
            return "#" + abs.fragment(QUrl::FullyEncoded).toStdString();
        std::string p = abs.toLocalFile().toStdString();
        if (abs.hasQuery()) p += "?" + abs.query(QUrl::FullyEncoded).toStdString();
        if (abs.hasFragment()) p += "#" + abs.fragment(QUrl::FullyEncoded).toStdString();
        return p;
    }
    return abs.toString(QUrl::FullyEncoded).toStdString();
}

// Keeps the '#' and drops what follows, so "a.html#sec" becomes "a.html#" and links that differ
// only in their fragment give the same entry.
std::string cutFragment(std::string v)
{
    const std::size_t h = v.find('#');
    if (h != std::string::npos) v.erase(h + 1);
    return v;
}

struct Walker {
    PagePartsExpected out;
    std::string page;
    // script and style elements, bare or with attributes
    struct Block {
        std::string text, startAttrs;
        // Set when a script has src or a style has href, that is, when the block names a file.
        bool excluded;
    };
    std::vector<Block> scripts, styles;
    std::vector<std::pair<bool, std::string>> scriptSrcs;  // (language first, src)

    void element(const GumboNode *n)
    {
        const GumboElement &e = n->v.element;
        const GumboTag t = e.tag;
        // Only the first base element with an href counts; because elements are visited in
        // document order, URLs met before it are still read against the page.
        if (t == GUMBO_TAG_BASE && out.base.empty())
            if (const char *h = attr(e, "href")) out.base = h;
        if ((t == GUMBO_TAG_A || t == GUMBO_TAG_AREA)) {
            if (const char *h = attr(e, "href")) out.links.push_back(cutFragment(listedForm(h, page, true, out.base)));
        }
        if (t == GUMBO_TAG_A) {
            const char *name = attr(e, "name"), *id = attr(e, "id");
            // A non-empty name wins, else the id; a name that is present but empty, with no id, is
            // listed as "".
            if (name || id) out.anchors.push_back(name && *name ? name : id ? id : "");
        }
        // An img with no src is still listed, as what an empty value resolves to against the page
        // or its base.
        if (t == GUMBO_TAG_IMG) out.images.push_back(listedForm(attr(e, "src") ? attr(e, "src") : "", page, false, out.base));
        if (const char *b = attr(e, "background")) out.backgrounds.push_back(listedForm(b, page, false, out.base));
        if (t == GUMBO_TAG_LINK && hasRelToken(attr(e, "rel"), "stylesheet")) {
            const char *h = attr(e, "href");
            if (h && *h) out.sheets.push_back(listedForm(h, page, false, out.base));
        }
        if (t == GUMBO_TAG_SCRIPT || t == GUMBO_TAG_STYLE) {
            const bool script = t == GUMBO_TAG_SCRIPT;
            const char *src = attr(e, script ? "src" : "href");
            (script ? scripts : styles).push_back({textOf(n), "", src != nullptr});
            if (script && src) {
                // This line is reached only when src was found, so the element has at least one
                // attribute; the flag records whether that first attribute is language.
                const auto *first = static_cast<const GumboAttribute *>(e.attributes.data[0]);
                scriptSrcs.emplace_back(asciiLowerBytes(first->name) == "language", src);
            }
        }
        const GumboVector &kids = e.children;
        for (unsigned i = 0; i < kids.length; ++i) {
            const auto *k = static_cast<const GumboNode *>(kids.data[i]);
            if (k->type == GUMBO_NODE_ELEMENT || k->type == GUMBO_NODE_TEMPLATE) element(k);
            // Scripts written inside HTML comments also count as script files when they carry a
            // quoted src.
            if (k->type == GUMBO_NODE_COMMENT)
                for (const CommentedScript &c : ScriptsInComment(k->v.text.text)) {
                    static const std::regex src(R"re(\bsrc="([^"]*)")re", std::regex::icase);
                    std::smatch m;
                    if (!std::regex_search(c.attrs, m, src)) continue;
                    scriptSrcs.emplace_back(asciiLowerBytes(c.attrs).rfind("language", 0) == 0, m[1].str());
                }
        }
    }

    // The pane's blocks: a page's only block whatever it is, else every block not naming a file.
    static std::vector<std::string> shown(const std::vector<Block> &blocks)
    {
        std::vector<std::string> r;
        // For example, a page whose one script has a src still shows that script's text.
        if (blocks.size() == 1) return {blocks[0].text};
        for (const Block &b : blocks)
            if (!b.excluded) r.push_back(b.text);
        return r;
    }
};

void dropBlankLineRuns(std::string &s)
{
    // Collapses each run of line breaks into one, "a\n\n\nb" giving "a\nb"; carriage returns are
    // not touched.
    std::string out;
    for (char c : s)
        if (!(c == '\n' && !out.empty() && out.back() == '\n')) out += c;
    s = out;
}

}  // namespace

std::vector<CommentedScript> ScriptsInComment(const std::string &Comment)
{
    // The lazy body makes each match stop at the first closing tag after it, so two scripts in one
    // comment stay two entries.
    static const std::regex element(R"(<script(\s[^>]*)?>([\s\S]*?)</script\s*>)", std::regex::icase);
    std::vector<CommentedScript> r;
    for (auto it = std::sregex_iterator(Comment.begin(), Comment.end(), element); it != std::sregex_iterator(); ++it) {
        std::string attrs = (*it)[1].str();
        // Leading whitespace is stripped from the attributes, so callers can test whether they
        // begin with language; a tag with no attributes gives "".
        attrs.erase(0, std::min(attrs.size(), attrs.find_first_not_of(" \t\r\n")));
        r.push_back({attrs, (*it)[2].str()});
    }
    return r;
}

PagePartsExpected ReadPageParts(const std::string &Utf8Page, const std::string &PagePath)
{
    GumboOutput *g = gumbo_parse_with_options(&kGumboDefaultOptions, Utf8Page.data(), Utf8Page.size());
    Walker w;
    w.page = PagePath;
    // Only element children of the document are walked, so comments outside the html element are
    // never scanned for scripts.
    const GumboVector &kids = g->document->v.document.children;
    for (unsigned i = 0; i < kids.length; ++i) {
        const auto *k = static_cast<const GumboNode *>(kids.data[i]);
        if (k->type == GUMBO_NODE_ELEMENT) w.element(k);
    }
    // Everything kept from the tree was copied into std::string, so freeing the parse output here
    // leaves the collected values intact.
    gumbo_destroy_output(&kGumboDefaultOptions, g);
    // Script files: tags opening with a language attribute first, then the others.
    for (bool languageFirst : {true, false})
        for (const auto &[lang, src] : w.scriptSrcs) {
            if (lang != languageFirst) continue;
            std::string v = listedForm(src, PagePath, false, w.out.base);
            // Any value holding ".js" anywhere is kept, in whichever of the two passes its flag
            // matches.
            if (v.find(".js") != std::string::npos) w.out.scriptFiles.push_back(v);
        }
    w.out.inlineScripts = Walker::shown(w.scripts);
    w.out.styleBlocks = Walker::shown(w.styles);
    return w.out;
}

std::string EntryKey(const std::string &Entry, const std::string &PagePath, const std::string &Base)
{
    const std::string e = trimmed(Entry);
    // An entry that trims to nothing stays "".
    if (e.empty()) return e;
    // A web page's link into itself names the page's address.
    if (e[0] == '#')
        return pageUrl(PagePath).isLocalFile() ? "#" : pageUrl(PagePath).adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded).toStdString() + "#";
    // A trailing '#' is cut before resolving and added back after it, so "a.html#" and "a.html"
    // resolve to the same base form.
    const bool cut = e.back() == '#';
    std::string k = listedForm(cut ? e.substr(0, e.size() - 1) : e, PagePath, true, Base);
    if (k.rfind("#", 0) == 0) return "#";
    return cut ? k + "#" : k;
}

std::vector<DocItem> SubtreeItems(const std::string &Utf8Page, const std::string &Under, bool Saved, PaneForm Form)
{
    // Only the body pane leaves out scripts, styles and comments; the source pane keeps them.
    const bool DropScripts = Form == PaneForm::Body;
    CompareOptions opt;
    opt.commentEndBlank = true; // the panes show the editor's written source
    opt.httpEquivCase = true;   // and the program's spelling of the Content-Type declaration
    opt.alignCase = true;       // and of align values
    opt.dropComments = Form == PaneForm::Body;
    const std::vector<DocItem> all = Flatten(Utf8Page, opt, Saved);
    std::vector<DocItem> r;
    std::string skipping;  // the path of a script or style element being left out
    for (const DocItem &d : all) {
        // Under is a path prefix: only items whose path begins with it are kept.
        if (d.path.rfind(Under, 0) != 0) continue;
        if (!skipping.empty()) {
            // The contents of a left-out script or style have deeper paths and are skipped as
            // well; skipping ends only at the closing tag with that same path.
            if (d.path == skipping && (d.what == "</script>" || d.what == "</style>")) skipping.clear();
            continue;
        }
        if (DropScripts) {
            if (d.what.rfind("<script", 0) == 0 || d.what.rfind("<style", 0) == 0) {
                skipping = d.path;
                continue;
            }
        }
        DocItem x = d;
        if (Form == PaneForm::Body && x.what.rfind("text: ", 0) == 0 && x.path.find("/pre[") != std::string::npos) {
            dropBlankLineRuns(x.what);
            // A pre whose text begins with a blank line (written "<pre>\n\n"): joined, the one
            // line break left is the one a reader drops after the start tag.
            if (!r.empty() && r.back().what.rfind("<pre", 0) == 0 && x.what.compare(0, 7, "text: \n") == 0)
                x.what.erase(6, 1);
        }
        // In the source pane tabs become spaces before runs of line breaks are collapsed.
        if (Form == PaneForm::Source && x.what.rfind("text: ", 0) == 0) {
            std::replace(x.what.begin(), x.what.end(), '\t', ' ');
            dropBlankLineRuns(x.what);
        }
        r.push_back(x);
    }
    return r;
}

std::string FirstItemDifference(const std::vector<DocItem> &a, const std::vector<DocItem> &b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i].what == b[i].what) ++i;
    if (i == a.size() && i == b.size()) return {};
    auto shortText = [](const std::string &s) { return s.size() <= 100 ? s : s.substr(0, 100) + "..."; };
    // Example: when a has three items and b has two that match, i is 2, the place is a's third
    // path, it is reported as node 3, and the pane side reads "nothing more"; texts longer than
    // 100 characters are cut.
    const std::string where = i < a.size() ? a[i].path : b[i].path;
    return "at " + where + " (node " + std::to_string(i + 1) + "): the page has [" +
           (i < a.size() ? shortText(a[i].what) : std::string("nothing more")) + "], the pane [" +
           (i < b.size() ? shortText(b[i].what) : std::string("nothing more")) + "]";
}

}  // namespace corpus
