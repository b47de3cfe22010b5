/*
 * Turns an original page and the program's saved copy of it into flat lists of items and reports
 * where the two lists first differ. DeclaredCharset, DecodeToUtf8 and DecodePage turn the bytes
 * into UTF-8 using a byte-order mark, a meta charset or an XML declaration, with iconv doing the
 * conversion. Flatten parses with gumbo, and Flattener walks the tree into DocItems of path and
 * text: start tags with normalised, sorted attributes, collapsed text runs, comments and end tags.
 * Each CompareOptions flag turns on one allowed difference, and its reference callback maps URLs
 * knowing which side it is on. FirstDifference flattens both sides, first reading the original as
 * XHTML where it is one, and then walks the two lists in step.
 */
#include "support/corpus/HtmlCompare.h"
#include "encoding/SjisBytes.h"

#include <gumbo.h>
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <regex>

namespace corpus {
namespace {

// The declaration as the writer wrote it: the head (or the first 64 KB when there is none).
std::string headPart(const std::string &b)
{
    // The search runs on a lowered copy so that "</HEAD>" is found too, and the offset found is
    // applied to the original bytes. Only the first 65536 bytes are searched, so a head ending
    // later yields the whole first 64 KB.
    const std::string l = asciiLowerBytes(b.substr(0, 1 << 16));
    const std::size_t e = l.find("</head");
    return e == std::string::npos ? b.substr(0, 1 << 16) : b.substr(0, e);
}

// One byte below 0x80, two below 0x800, three below 0x10000, four otherwise. For example, U+00A9
// gives 0xC2 0xA9.
void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Matches the declared name without regard to case and returns the name handed to iconv_open. An
// unknown or empty name reads as UTF-8. For example, "Shift_JIS" is lowered to "shift_jis" and
// returns "CP932".
std::string iconvName(const std::string &charset)
{
    const std::string c = asciiLowerBytes(charset);
    if (c == "utf-8" || c == "utf8") return "UTF-8";
    if (c == "shift_jis" || c == "shift-jis" || c == "sjis" || c == "x-sjis" || c == "windows-31j" || c == "cp932" ||
        c == "ms_kanji" || c == "csshiftjis")
        return "CP932";  // what browsers read for every name of Shift_JIS
    if (c == "euc-jp" || c == "x-euc-jp" || c == "eucjp" || c == "cseucpkdfmtjapanese") return "EUC-JP-MS";
    if (c == "iso-2022-jp" || c == "csiso2022jp") return "ISO-2022-JP-3";
    // "utf-16" with no byte order named is read little-endian. DecodeToUtf8 drops a mark of either
    // order but still decodes in the order returned here.
    if (c == "utf-16" || c == "utf-16le") return "UTF-16LE";
    if (c == "utf-16be") return "UTF-16BE";
    // What browsers read for the Western names.
    if (c == "iso-8859-1" || c == "latin1" || c == "us-ascii" || c == "windows-1252") return "WINDOWS-1252";
    return "UTF-8";
}

// ---- flattening ------------------------------------------------------------------------

bool isRawParent(GumboTag t)
{
    // Text under these parents goes through rawText, which keeps it as written apart from line
    // ends, instead of through collapse.
    return t == GUMBO_TAG_PRE || t == GUMBO_TAG_TEXTAREA || t == GUMBO_TAG_SCRIPT || t == GUMBO_TAG_STYLE ||
           t == GUMBO_TAG_XMP || t == GUMBO_TAG_LISTING || t == GUMBO_TAG_PLAINTEXT;
}

// The value of each of these attributes is replaced by the attribute's own name. Thus checked,
// checked="" and checked="CHECKED" all flatten to checked="checked".
bool isBoolean(const std::string &n)
{
    static const char *const names[] = {"checked", "selected", "disabled", "readonly", "multiple", "noshade", "nowrap",
                                        "ismap",   "compact",  "declare",  "defer",    "nohref",   "noresize"};
    return std::any_of(std::begin(names), std::end(names), [&](const char *x) { return n == x; });
}

std::string tagName(const GumboElement &e)
{
    // Known tags take gumbo's normalised name. Unknown ones take the source's own tag text, with
    // the brackets stripped by gumbo_tag_from_original_text and then lowered, so "<MyTag>" reads
    // as "mytag".
    if (e.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(e.tag);
    GumboStringPiece p = e.original_tag;
    gumbo_tag_from_original_text(&p);
    return asciiLowerBytes(std::string(p.data, p.length));
}

// Runs of white space made one blank, none at the edges.
std::string collapse(const std::string &s)
{
    std::string out;
    bool blank = false;
    // A blank is written only before a later non-white character, and only once something has been
    // written. For example, "  a \n b  " becomes "a b".
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// amp-nbsp: the text "&nbsp;" (written "&amp;nbsp;") read as the no-break space it names.
std::string nbspText(const std::string &s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The six bytes are matched without regard to case, so "&NBSP;" counts too. The i += 5
        // plus the loop's ++i steps past the whole entity, so "a&nbsp;b" becomes "a", U+00A0, "b".
        if (s[i] == '&' && i + 6 <= s.size() && asciiLowerBytes(s.substr(i, 6)) == "&nbsp;") {
            out += "\xC2\xA0";
            i += 5;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string rawText(std::string s)
{
    // raw-line-ends
    std::string out;
    // Both CR LF and a lone CR become LF, so "a\r\nb\rc" becomes "a\nb\nc".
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

}  // namespace

// sjis-missing: a CSS escape of a character ("\A9 " or "\0000A9") read as the character.
std::string ReadCssEscapes(const std::string &s)
{
    // Reads up to six hex digits after the backslash, then takes one following space as the
    // escape's end. For example, "\A9 x" gives c = 0xA9, the space is dropped, and the result is
    // 0xC2 0xA9 then "x". Setting i = j - 1 resumes the loop after the consumed space.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1]))) {
            out += s[i];
            continue;
        }
        std::size_t j = i + 1;
        char32_t c = 0;
        while (j < s.size() && j < i + 7 && std::isxdigit(static_cast<unsigned char>(s[j])))
            c = c * 16 + char32_t(std::stoi(std::string(1, s[j++]), nullptr, 16));
        if (j < s.size() && s[j] == ' ') ++j;
        // Only what Shift_JIS lacks is written so; an author's own escape of ASCII stays.
        if (c < 0x80) {
            out += s[i];
            continue;
        }
        appendUtf8(out, c);
        i = j - 1;
    }
    return out;
}

namespace {

std::string quoteShort(const std::string &s)
{
    // At most 80 bytes, cut on a character boundary.
    if (s.size() <= 80) return s;
    // The size is above 80, so s[80] exists. If that byte continues a character, the cut steps
    // back to the character's first byte, so no character is split in half.
    std::size_t n = 80;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n) + "...";
}

// opt carries the switches and the reference callback. saved tells whether this tree is the
// program's copy; the callback receives it, and it gates the marker comments and the charset
// assumed for imports. out collects the items in document order.
struct Flattener {
    const CompareOptions &opt;
    bool saved;
    std::vector<DocItem> out;

    // Writes the start tag item, then the children, then one end item for every element, void ones
    // included. The head's grouping of its children into whole subtrees depends on that end item.
    void element(const GumboNode *n, const std::string &path)
    {
        const GumboElement &e = n->v.element;
        const std::string name = tagName(e);
        std::vector<std::pair<std::string, std::string>> attrs;
        for (unsigned i = 0; i < e.attributes.length; ++i) {
            const auto *a = static_cast<const GumboAttribute *>(e.attributes.data[i]);
            // Attribute names are lowered; values stay as written until an option changes them.
            std::string an = asciiLowerBytes(a->name), av = a->value;
            if (isBoolean(an)) av = an;  // boolean-spelling
            if (opt.httpEquivCase && an == "http-equiv") av = asciiLowerBytes(av);  // http-equiv-case
            if (opt.alignCase && (an == "align" || an == "valign")) av = asciiLowerBytes(av);  // align-case
            if (opt.ampNbsp) av = nbspText(av);  // amp-nbsp
            // script-marker: a script's type or language naming JavaScript, which a script without one is
            if (opt.scriptMarker && name == "script" &&
                ((an == "type" && asciiLowerBytes(av) == "text/javascript") || (an == "language" && asciiLowerBytes(av) == "javascript")))
                continue;
            // file-url-as-path
            if ((an == "href" || an == "src") && av.rfind("file:///", 0) == 0) av.erase(0, 7);
            else if ((an == "href" || an == "src") && av.rfind("file:/", 0) == 0) av.erase(0, 5);
            // local-reference
            if (opt.reference) {
                // where: the tag, a link's rel, the attribute
                std::string where = name;
                // The callback's "where" text: for <link rel="Stylesheet" href=...> it is
                // "link[stylesheet] href", and for a style attribute on a div it is "div style
                // url()".
                if (name == "link")
                    if (const GumboAttribute *rel = gumbo_get_attribute(&e.attributes, "rel"))
                        where += "[" + asciiLowerBytes(rel->value) + "]";
                where += " " + (an == "style" ? std::string("style url()") : an);
                const auto map = [&](const std::string &v) { return opt.reference(v, saved, where); };
                // Reference attributes are mapped whole, srcset is mapped one candidate at a time,
                // and a style attribute is mapped once for each url().
                if (IsReferenceAttribute(an))
                    av = map(av);
                else if (an == "srcset")
                    av = MapSrcset(av, map);
                else if (an == "style")
                    av = MapCssUrls(av, map);
            }
            attrs.emplace_back(an, av);
        }
        // charset
        if (name == "meta") {
            // Applied on both sides, so the declared charset itself never counts as a difference.
            // For example, content="text/html; charset=Shift_JIS" becomes
            // "text/html;charset=(charset)", because collapse drops the blank before "charset=".
            for (auto &[an, av] : attrs) {
                if (an == "charset") av = "(charset)";
                if (an == "content") {
                    const std::string l = asciiLowerBytes(av);
                    const std::size_t p = l.find("charset=");
                    if (p != std::string::npos) av = collapse(av.substr(0, p)) + "charset=(charset)";
                }
            }
        }
        // imports-charset: what a page's own script or sheet reads in, said or left to its page
        if (!opt.pageCharset.empty()) {
            // Returns the first attribute with that name, or attrs.end().
            const auto has = [&](const char *n) {
                return std::find_if(attrs.begin(), attrs.end(), [&](const auto &a) { return a.first == n; });
            };
            const auto rel = has("rel");
            // The rel value is padded with blanks so that "stylesheet" is matched as a whole word,
            // for example inside "alternate stylesheet".
            const bool sheet = name == "link" && rel != attrs.end() &&
                               (" " + asciiLowerBytes(rel->second) + " ").find(" stylesheet ") != std::string::npos;
            if ((name == "script" && has("src") != attrs.end()) || sheet) {
                auto cs = has("charset");
                // Uses the element's own charset if it has one; otherwise Shift_JIS on the saved
                // side and opt.pageCharset on the original. The result passes through iconvName,
                // so spellings agree: an original with no charset and pageCharset "shift_jis" and
                // a save with charset="Shift_JIS" both give "CP932".
                const std::string reads = iconvName(cs != attrs.end() ? cs->second : saved ? std::string("Shift_JIS") : opt.pageCharset);
                if (cs == attrs.end()) attrs.emplace_back("charset", reads);
                else cs->second = reads;
            }
        }
        // Pairs sort by name and then value, so the written order of attributes never counts.
        std::sort(attrs.begin(), attrs.end());  // attribute-order
        std::string tag = "<" + name;
        for (const auto &[an, av] : attrs) tag += " " + an + "=\"" + av + "\"";
        tag += ">";
        out.push_back({path, tag});
        // Any out-of-order notes come straight after the head's start tag and before its children.
        if (name == "head" && opt.headSourceOrder) headSourceOrder(n, path);
        if (name == "head" && (opt.headInAnyOrder || opt.titleMovesInHead)) {
            // head-order: each child as one item, in sorted order
            std::vector<DocItem> kids;
            // A separate flattener fills its own list. Depth counting then cuts that list into
            // whole child subtrees, and text or comment items at depth 0 each form a group of
            // their own.
            Flattener sub{opt, saved, {}};
            sub.children(n, path);
            std::vector<std::string> whole;
            std::string cur;
            int depth = 0;
            for (const DocItem &k : sub.out) {
                cur += k.what + "\n";
                // A start item is "<" followed by anything but "/". Text and comment items start
                // with "text:" or "comment:", so they never change the depth.
                if (k.what.size() > 1 && k.what[0] == '<' && k.what[1] != '/') {
                    ++depth;  // every element has its end item, a void one too
                } else if (k.what.rfind("</", 0) == 0) {
                    --depth;
                }
                if (depth == 0) {
                    whole.push_back(cur);
                    cur.clear();
                }
            }
            if (!cur.empty()) whole.push_back(cur);
            // empty-title: the rebuilt prolog writes a title line for a page that has none.
            std::erase(whole, std::string("<title>\n</title>\n"));
            // headInAnyOrder sorts the groups as strings. Otherwise stable_partition moves each
            // title group to the end and keeps the rest in source order.
            if (opt.headInAnyOrder)
                std::sort(whole.begin(), whole.end());
            else  // title-moves: the title compared last, the rest in order
                std::stable_partition(whole.begin(), whole.end(), [](const std::string &w) { return w.rfind("<title", 0) != 0; });
            // Every group shares one path, so the path gives no order to compare.
            for (const std::string &w : whole) out.push_back({path + "/(head child)", w});
        } else {
            children(n, path);
        }
        out.push_back({path, "</" + name + ">"});
    }

    // A child the source has after the head's end tag, or before an elder sibling, is named
    // where the head starts (in either document, so that a page's own stays a match).
    void headSourceOrder(const GumboNode *head, const std::string &path)
    {
        // Walks the head's children in tree order and compares their source offsets. last starts
        // at the head tag's own offset, or 0 when the parser implied the head. A child is flagged
        // when it starts after the head's end tag or before the furthest offset seen so far. For
        // example, children at 120 and then 90 flag the second one.
        const GumboElement &h = head->v.element;
        const bool ended = h.original_end_tag.length > 0;
        std::size_t last = h.original_tag.length > 0 ? h.start_pos.offset : 0;
        for (unsigned i = 0; i < h.children.length; ++i) {
            const auto *k = static_cast<const GumboNode *>(h.children.data[i]);
            std::size_t at;
            std::string what;
            if (k->type == GUMBO_NODE_ELEMENT && k->v.element.original_tag.length > 0) {
                at = k->v.element.start_pos.offset;
                what = "<" + tagName(k->v.element) + ">";
            } else if (k->type == GUMBO_NODE_COMMENT) {
                at = k->v.text.start_pos.offset;
                what = "comment";
            } else {
                continue;  // white space, or an element the parser implied
            }
            if ((ended && at > h.end_pos.offset) || at < last)
                out.push_back({path + "/(head child)", "out of the head's source order: " + what});
            last = std::max(last, at);
        }
    }

    void children(const GumboNode *n, const std::string &path)
    {
        const GumboVector &kids = n->type == GUMBO_NODE_DOCUMENT ? n->v.document.children : n->v.element.children;
        const bool raw = n->type == GUMBO_NODE_ELEMENT && isRawParent(n->v.element.tag);
        // nbsp-in-empty: an element whose whole content is one no-break space counts as empty; a
        // preformatted block too (the one character, nothing around it)
        const bool preformatted = n->type == GUMBO_NODE_ELEMENT && (n->v.element.tag == GUMBO_TAG_PRE ||
                                                                     n->v.element.tag == GUMBO_TAG_LISTING ||
                                                                     n->v.element.tag == GUMBO_TAG_XMP);
        // Text outside pre, listing and xmp is collapsed first, and collapse keeps U+00A0, so "
        // &nbsp; " still counts. Inside those three blocks only the bare character counts.
        // Returning here gives the element only its start and end items.
        if (n->type == GUMBO_NODE_ELEMENT && (!raw || preformatted) && kids.length == 1) {
            const auto *only = static_cast<const GumboNode *>(kids.data[0]);
            if (only->type == GUMBO_NODE_TEXT && (raw ? std::string(only->v.text.text) : collapse(only->v.text.text)) == "\xC2\xA0")
                return;
        }
        // nbsp-in-empty: a script that names its file, given "&nbsp;" (a browser runs the file and
        // never reads the element's text)
        if (n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == GUMBO_TAG_SCRIPT && kids.length == 1 &&
            gumbo_get_attribute(&n->v.element.attributes, "src")) {
            const auto *only = static_cast<const GumboNode *>(kids.data[0]);
            // Gumbo leaves a script's content unparsed, so this compares against the literal six
            // characters and not the no-break space.
            if (only->type == GUMBO_NODE_TEXT && std::string(only->v.text.text) == "&nbsp;") return;
        }
        const bool style = n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == GUMBO_TAG_STYLE;
        const bool script = n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == GUMBO_TAG_SCRIPT;
        // One counter per tag value, so the path numbers same-tag siblings from 1, as in
        // "body[1]/p[2]". All unknown tags share one counter.
        std::vector<int> counts(GUMBO_TAG_LAST + 2, 0);
        std::string text;
        // Adjacent text, white-space and CDATA nodes are gathered and flushed as one item before
        // each comment or element and at the end, so text split across nodes still compares as
        // one. Text that collapses to nothing makes no item, so white space between elements
        // vanishes.
        auto flushText = [&] {
            if (text.empty()) return;
            std::string t = raw ? rawText(style ? ReadCssEscapes(text) : text) : collapse(opt.ampNbsp ? nbspText(text) : text);
            // script-leading-break: one line break that starts a script's text, in either document
            if (script && opt.scriptLeadingBreak && !t.empty() && t.front() == '\n') t.erase(0, 1);
            if (style && opt.reference)
                t = MapCssUrls(t, [&](const std::string &v) { return opt.reference(v, saved, "style url()"); });
            // The parser reads a C1 control written as itself as U+FFFD, and written as a numeric
            // reference ("&#129;", as a Shift_JIS view writes it) as itself; a browser keeps both.
            for (std::size_t c = t.find('\xC2'); c != std::string::npos; c = t.find('\xC2', c + 1))
                if (c + 1 < t.size() && (unsigned char)t[c + 1] >= 0x80 && (unsigned char)t[c + 1] <= 0x9F)
                    t.replace(c, 2, "\xEF\xBF\xBD");
            if (!t.empty()) out.push_back({path + "/#text", "text: " + t});
            text.clear();
        };
        for (unsigned i = 0; i < kids.length; ++i) {
            const auto *k = static_cast<const GumboNode *>(kids.data[i]);
            switch (k->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA:
                text += k->v.text.text;
                break;
            case GUMBO_NODE_COMMENT: {
                // The comment is skipped without flushing, so the text on both sides of it joins
                // into one item.
                if (opt.dropComments) break;
                flushText();
                std::string c = k->v.text.text;
                // made-from
                if (saved && opt.madeFromMark && c.rfind(" made from \"", 0) == 0 &&
                    c.find("\" by VORN-KYMBrowser") != std::string::npos)
                    break;
                // saved-from
                if (saved && opt.savedFromMark && c.rfind(" saved from \"", 0) == 0 &&
                    c.find("\" by VORN-KYMBrowser") != std::string::npos)
                    break;
                // script-marker: the comment that marks where a bare <script> stood
                if (saved && opt.scriptMarker && c == " \xE2\x96\xBC\xE2\x96\xBC <script> \xE2\x96\xB2\xE2\x96\xB2 ")
                    break;
                // comment-end-blank: one blank before the comment's end, in either document
                if (opt.commentEndBlank && !c.empty() && c.back() == ' ') c.pop_back();
                // comment-blank-lines: a comment's lines of nothing but blanks left out, in either document
                if (opt.commentBlankLines) c = std::regex_replace(c, std::regex("\\n[ \\t\\r]*(?=\\n)"), "");
                // conditional-comment: the references of the markup an old browser reads in it
                if (opt.reference && c.rfind("[if", 0) == 0) {
                    // Captures the tag start up to the blank before the attribute, the tag name,
                    // src or href, and a value in double quotes. Each match is rebuilt with the
                    // value passed through reference and a where text such as "img src".
                    static const std::regex ref(R"re((<([A-Za-z]+)\b[^>]*?\s)(src|href)="([^"]*)")re");
                    std::string mapped;
                    auto at = c.cbegin();
                    for (auto it = std::sregex_iterator(c.begin(), c.end(), ref); it != std::sregex_iterator(); ++it) {
                        const std::smatch &m = *it;
                        mapped.append(at, m[0].first);
                        mapped += m[1].str() + m[3].str() + "=\"" +
                                  opt.reference(m[4].str(), saved, asciiLowerBytes(m[2].str()) + " " + m[3].str()) + "\"";
                        at = m[0].second;
                    }
                    c = mapped.append(at, c.cend());
                }
                // charset: the XML declaration, a bogus comment to an HTML parser
                if (c.rfind("?xml", 0) == 0) c = std::regex_replace(c, std::regex("\\s+encoding=[\"'][^\"']*[\"']"), "");
                out.push_back({path + "/#comment", "comment: " + c});
                break;
            }
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                flushText();
                const int t = int(k->v.element.tag);
                const std::string name = tagName(k->v.element);
                // A top-level path has no leading slash. Deeper paths add "/name[n]".
                element(k, (path.empty() ? "" : path + "/") + name + "[" + std::to_string(++counts[t]) + "]");
                break;
            }
            default: break;
            }
        }
        flushText();
    }
};

}  // namespace

bool IsReferenceAttribute(const std::string &Name)
{
    // These values are mapped whole. srcset and style hold several URLs and go through MapSrcset
    // and MapCssUrls.
    return Name == "href" || Name == "src" || Name == "poster" || Name == "data" || Name == "background";
}

std::string MapCssUrls(const std::string &Css, const std::function<std::string(const std::string &)> &Map)
{
    // Adapter for callers that do not need the in-comment flag.
    return MapCssUrls(Css, [&](const std::string &v, bool) { return Map(v); });
}

std::string MapCssUrls(const std::string &Css, const std::function<std::string(const std::string &, bool)> &Map)
{
    // Where the comments are, strings stepped over.
    std::vector<std::pair<std::size_t, std::size_t>> comments;
    for (std::size_t k = 0; k < Css.size(); ++k) {
        if (Css[k] == '"' || Css[k] == '\'') {
            const char q = Css[k];
            for (++k; k < Css.size() && Css[k] != q && Css[k] != '\n'; ++k)
                if (Css[k] == '\\') ++k;
        } else if (Css.compare(k, 2, "/*") == 0) {
            const std::size_t end = Css.find("*/", k + 2);
            comments.emplace_back(k, end == std::string::npos ? Css.size() : end + 2);
            k = comments.back().second - 1;
        }
    }
    auto inComment = [&](std::size_t at) {
        for (const auto &[b, e] : comments)
            if (at >= b && at < e) return true;
        return false;
    };
    std::string out;
    std::size_t i = 0;
    const std::string l = asciiLowerBytes(Css);
    // Second pass: finds "url(" without regard to case, comments included, and tells Map whether
    // the match lies in a comment. Everything else is copied unchanged. For "URL( 'x.png' )", Map
    // receives "x.png" and the text "' )" is copied after the new value.
    while (true) {
        const std::size_t u = l.find("url(", i);
        if (u == std::string::npos) break;
        std::size_t b = u + 4;
        while (b < Css.size() && std::isspace(static_cast<unsigned char>(Css[b]))) ++b;
        char q = 0;
        if (b < Css.size() && (Css[b] == '"' || Css[b] == '\'')) q = Css[b++];
        const std::size_t e = q ? Css.find(q, b) : Css.find(')', b);
        // A url( with no closing quote or parenthesis ends the mapping, and the rest is copied as
        // it stands.
        if (e == std::string::npos) break;
        std::string v = Css.substr(b, e - b);
        if (!q)
            while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.pop_back();
        out += Css.substr(i, b - i);
        out += Map(v, inComment(u));
        // Resuming at the closing quote, or just after the trimmed value, keeps the quote, the
        // blanks and the ")" in the output.
        i = q ? e : b + v.size();
    }
    return out + Css.substr(i);
}

// Example: "a.png 1x, b,c.png 2x" maps "a.png" with " 1x" kept, then "b,c.png" whole, because a
// comma inside a URL stays part of it. In "a.png, b.png" the first candidate ends with a comma,
// which is dropped from the URL and copied as a separator.
std::string MapSrcset(const std::string &Srcset, const std::function<std::string(const std::string &)> &Map)
{
    std::string out;
    std::size_t i = 0;
    while (i < Srcset.size()) {
        std::size_t b = i;
        while (b < Srcset.size() && (std::isspace(static_cast<unsigned char>(Srcset[b])) || Srcset[b] == ',')) ++b;
        out += Srcset.substr(i, b - i);
        std::size_t e = b;
        while (e < Srcset.size() && !std::isspace(static_cast<unsigned char>(Srcset[e]))) ++e;
        // A URL may hold commas; a candidate without descriptor ends at its trailing comma.
        std::size_t urlEnd = e;
        if (urlEnd > b && Srcset[urlEnd - 1] == ',') --urlEnd;
        if (urlEnd > b) out += Map(Srcset.substr(b, urlEnd - b));
        i = urlEnd;
        // the descriptor, up to the next comma
        const std::size_t c = Srcset.find(',', i);
        const std::size_t d = c == std::string::npos ? Srcset.size() : c;
        out += Srcset.substr(i, d - i);
        i = d;
    }
    return out;
}

// Checks a byte-order mark first, then the first meta tag in the head part whose text holds
// charset=, which covers both meta charset and http-equiv content. After that comes an XML
// declaration in the first 200 bytes. Returns the name as written, for example "Shift_JIS", or an
// empty string when none is found.
std::string DeclaredCharset(const std::string &b)
{
    if (b.rfind("\xEF\xBB\xBF", 0) == 0) return "UTF-8";
    if (b.rfind("\xFF\xFE", 0) == 0) return "UTF-16LE";
    if (b.rfind("\xFE\xFF", 0) == 0) return "UTF-16BE";
    const std::string h = headPart(b);
    static const std::regex meta(R"(<meta\b[^>]*>)", std::regex::icase);
    static const std::regex cs(R"(charset\s*=\s*["']?\s*([A-Za-z0-9_.:-]+))", std::regex::icase);
    for (auto it = std::sregex_iterator(h.begin(), h.end(), meta); it != std::sregex_iterator(); ++it) {
        std::smatch m;
        const std::string tag = it->str();
        if (std::regex_search(tag, m, cs)) return m[1].str();
    }
    static const std::regex xml(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']([^"']+)["'])", std::regex::icase);
    std::smatch m;
    const std::string start = b.substr(0, 200);
    if (std::regex_search(start, m, xml)) return m[1].str();
    return {};
}

std::string DecodeToUtf8(const std::string &Bytes, const std::string &Charset)
{
    std::string in = Bytes;
    const std::string name = iconvName(Charset);
    // A byte-order mark is dropped only when it matches the named encoding family.
    if (name == "UTF-8" && in.rfind("\xEF\xBB\xBF", 0) == 0) in.erase(0, 3);
    if (name.rfind("UTF-16", 0) == 0 && in.size() >= 2 &&
        (in.rfind("\xFF\xFE", 0) == 0 || in.rfind("\xFE\xFF", 0) == 0))
        in.erase(0, 2);
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    // A name iconv cannot open gives back the bytes unchanged.
    if (cd == iconv_t(-1)) return Bytes;
    std::string out;
    out.reserve(in.size() * 3 / 2);
    char *src = in.data();
    std::size_t left = in.size();
    char buf[8192];
    while (left > 0) {
        char *dst = buf;
        std::size_t room = sizeof buf;
        // The output is appended before the error is checked, so on E2BIG the full buffer is
        // already kept and the loop only goes round again.
        const std::size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, std::size_t(dst - buf));
        if (r == std::size_t(-1)) {
            if (errno == E2BIG) continue;
            // Any other failure, including a sequence cut short at the end, writes U+FFFD, skips
            // one byte and resets the converter's state before going on.
            out += "\xEF\xBF\xBD";  // a byte that cannot be read
            ++src;
            --left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

std::string DecodePage(const std::string &Bytes, const std::string &Fallback)
{
    const std::string cs = DeclaredCharset(Bytes);
    // The fallback is used only when the page declares nothing. For example, Fallback "Shift_JIS"
    // decodes through CP932.
    return DecodeToUtf8(Bytes, cs.empty() ? Fallback : cs);
}

std::vector<DocItem> Flatten(const std::string &Utf8Page, const CompareOptions &Options, bool Saved)
{
    GumboOutput *g = gumbo_parse_with_options(&kGumboDefaultOptions, Utf8Page.data(), Utf8Page.size());
    Flattener f{Options, Saved, {}};
    const GumboDocument &d = g->document->v.document;
    // The doctype item comes first, with an empty path, a lowered name and the identifiers as
    // parsed.
    if (d.has_doctype)
        f.out.push_back({"", "doctype: " + asciiLowerBytes(d.name) + " public=\"" + d.public_identifier + "\" system=\"" +
                                 d.system_identifier + "\""});
    f.children(g->document, "");
    gumbo_destroy_output(&kGumboDefaultOptions, g);
    return std::move(f.out);
}

// Rewrites "<div/>" as "<div></div>", which an HTML parser would otherwise read as a tag left
// open. Void elements such as <br/> are left alone, and the attributes are kept verbatim, so <a
// name="x"/> becomes <a name="x"></a>. FirstDifference applies this only to the original.
std::string ReadAsXhtmlAuthorMeant(const std::string &Page)
{
    // xhtml-empty: only an XHTML page (one that names XHTML, or an XML document: gtk-doc's pages
    // begin with an XML declaration and name nothing else), and only elements HTML has no empty
    // form for
    const std::string start = asciiLowerBytes(Page.substr(0, 4096));
    const std::size_t first = start.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    // The set holds the BOM's three bytes separately, so a leading byte-order mark is skipped
    // before "<?xml" is looked for.
    const bool xmlDocument = first != std::string::npos && start.compare(first, 5, "<?xml") == 0;
    if (start.find("xhtml") == std::string::npos && !xmlDocument) return Page;
    static const std::regex selfClosed(R"(<([A-Za-z][A-Za-z0-9]*)((?:\s[^<>]*?)?)\s*/>)");
    static const char *const voids[] = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link",
                                        "meta", "param", "source", "track", "wbr", "basefont", "frame", "isindex"};
    std::string out;
    auto last = Page.cbegin();
    for (auto it = std::sregex_iterator(Page.begin(), Page.end(), selfClosed); it != std::sregex_iterator(); ++it) {
        const std::string name = asciiLowerBytes((*it)[1].str());
        if (std::any_of(std::begin(voids), std::end(voids), [&](const char *v) { return name == v; })) continue;
        out.append(last, (*it)[0].first);
        out += "<" + (*it)[1].str() + (*it)[2].str() + "></" + (*it)[1].str() + ">";
        last = (*it)[0].second;
    }
    out.append(last, Page.cend());
    return out;
}

// Items are compared by their text alone, not by path. An empty result means the two pages match.
std::string FirstDifference(const std::string &OriginalUtf8, const std::string &SavedUtf8, const CompareOptions &Options)
{
    const std::vector<DocItem> a = Flatten(ReadAsXhtmlAuthorMeant(OriginalUtf8), Options, false),
                               b = Flatten(SavedUtf8, Options, true);
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i].what == b[i].what) ++i;
    if (i == a.size() && i == b.size()) return {};
    // The path comes from the original while it still has items, otherwise from the save.
    const std::string where = i < a.size() ? a[i].path : b[i].path;
    if (i < a.size() && i < b.size() && a[i].what.size() > 80 && b[i].what.size() > 80 &&
        a[i].what.rfind("<", 0) == 0 && b[i].what.rfind("<", 0) == 0) {
        // Two long tags: shown from a little before where they part.
        std::size_t at = 0;
        while (at < a[i].what.size() && at < b[i].what.size() && a[i].what[at] == b[i].what[at]) ++at;
        // Shows the tag from 40 bytes before the first differing byte, stepped back to the start
        // of a character. For example, a difference at byte 100 is shown from byte 60. Only items
        // starting with "<" take this branch.
        std::size_t from = at > 40 ? at - 40 : 0;
        while (from > 0 && (static_cast<unsigned char>(a[i].what[from]) & 0xC0) == 0x80) --from;
        return "at " + where + " (node " + std::to_string(i + 1) + "), tag byte " + std::to_string(at) +
               ": the page has [..." + quoteShort(a[i].what.substr(from)) + "], the save [..." +
               quoteShort(b[i].what.substr(from)) + "]";
    }
    if (i < a.size() && i < b.size() && a[i].what.rfind("text: ", 0) == 0 && b[i].what.rfind("text: ", 0) == 0) {
        // Two texts: shown from a little before where they part.
        std::size_t at = 0;
        while (at < a[i].what.size() && at < b[i].what.size() && a[i].what[at] == b[i].what[at]) ++at;
        // Byte positions count the six-byte "text: " prefix, so the report subtracts 6 and never
        // starts before it. A difference at byte 20 is shown from 6, the whole text; one at 50 is
        // shown from 20.
        std::size_t from = at > 30 ? at - 30 : 6;
        while (from > 6 && (static_cast<unsigned char>(a[i].what[from]) & 0xC0) == 0x80) --from;
        return "at " + where + " (node " + std::to_string(i + 1) + "), text byte " + std::to_string(at - 6) +
               ": the page has [..." + quoteShort(a[i].what.substr(from)) + "], the save [..." +
               quoteShort(b[i].what.substr(from)) + "]";
    }
    // "nothing more" marks the end of the shorter list, and an empty path, which is the doctype's,
    // reads "(document)".
    return "at " + (where.empty() ? std::string("(document)") : where) + " (node " + std::to_string(i + 1) +
           "): the page has [" + (i < a.size() ? quoteShort(a[i].what) : std::string("nothing more")) +
           "], the save [" + (i < b.size() ? quoteShort(b[i].what) : std::string("nothing more")) + "]";
}

}  // namespace corpus
