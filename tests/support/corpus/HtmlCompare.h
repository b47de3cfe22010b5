// Two HTML pages compared as documents: each decoded by its own declaration, parsed by a real
// HTML5 parser (gumbo), then node by node. The differences the program makes on purpose are
// listed in each corpus test's table of allowed differences (SavedPageDifferences.h,
// DownloadedCopyDifferences.h); every other one is reported with the node where it starts.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace corpus {

// The encoding a page's bytes declare: a byte-order mark, then a meta charset declaration
// (either form), then the XML declaration's encoding; "" when none.
std::string DeclaredCharset(const std::string &Bytes);
// The bytes as UTF-8, read as Charset says (any spelling of UTF-8, Shift_JIS, EUC-JP,
// ISO-2022-JP, UTF-16); a byte that cannot be read becomes U+FFFD.
std::string DecodeToUtf8(const std::string &Bytes, const std::string &Charset);
// A page read by its own declaration, else as Fallback.
std::string DecodePage(const std::string &Bytes, const std::string &Fallback);

// One node of a document laid out flat, in document order.
struct DocItem {
    std::string path;  // where it is: "html/body/div[2]/pre[1]"
    std::string what;  // "<p class="x">", "</p>", "text: ...", "comment: ...", "doctype: ..."
};

// Which allowances of those tables a comparison uses; a page saved by a road that
// writes a mark gets that mark allowed, and so on.
struct CompareOptions {
    bool headInAnyOrder = false;     // the overwrite rebuilds the head's order
    // The head's children in the page's order but for its title, which the overwrite writes after
    // the page's meta lines (and writes empty for a page without one).
    bool titleMovesInHead = false;
    // Each child of the head stands in the source where the document has it: inside the head's
    // start and end tags, after its elder siblings. An HTML5 parser puts a title written after
    // "</head>" back into the head, so the documents alone do not show it.
    bool headSourceOrder = false;
    bool madeFromMark = false;       // the marked save writes its "made from" comment
    bool savedFromMark = false;      // the download writes its "saved from" comment
    bool commentEndBlank = false;    // the editor's writer ends a comment with a blank before "-->"
    bool commentBlankLines = false;  // the re-indented saves drop the blank lines of comments too
    bool httpEquivCase = false;      // the saves spell the Content-Type declaration their own way
    bool alignCase = false;          // the marked save writes align and valign values in small letters
    bool scriptLeadingBreak = false; // the re-indented save puts a JavaScript start tag on a line of its own
    bool scriptMarker = false;       // the re-indented save gives a bare <script> its type and marks it
    bool ampNbsp = false;            // the marked and re-indented saves write a written-out "&amp;nbsp;" as "&nbsp;"
    bool dropComments = false;       // a view without comments: each left out, the text around it read as one
    // The original page's encoding: given, each script with a src and each style-sheet link is
    // compared by the encoding its file reads in (its charset attribute, else its page's: this
    // for the original, Shift_JIS for the save), written or not.
    std::string pageCharset;
    // A reference (href, src, each srcset candidate, poster, data, background, and each url()
    // of style text) as the comparison sees it: a download points a reference at its local
    // copy, which this names by what it stands for. Saved tells which document it is from,
    // Where what holds it ("img src", "link[stylesheet] href", "a style url()", "style url()").
    std::function<std::string(const std::string &Value, bool Saved, const std::string &Where)> reference;
};

// A style text with each CSS escape of a non-ASCII character read as the character.
std::string ReadCssEscapes(const std::string &Css);
// True for an attribute whose value is one reference (href, src, poster, data, background).
bool IsReferenceAttribute(const std::string &Name);
// Each url() of a style text (a style element, a style attribute, a style sheet) passed
// through Map; the rest kept.
std::string MapCssUrls(const std::string &Css, const std::function<std::string(const std::string &)> &Map);
// The same, Map told whether the url() stands inside a comment.
std::string MapCssUrls(const std::string &Css, const std::function<std::string(const std::string &, bool)> &Map);
// Each candidate URL of a srcset value passed through Map; descriptors and separators kept.
std::string MapSrcset(const std::string &Srcset, const std::function<std::string(const std::string &)> &Map);

// The document laid out with the allowed differences normalised away.
std::vector<DocItem> Flatten(const std::string &Utf8Page, const CompareOptions &Options, bool Saved);

// An XHTML page read as its author meant it: an element HTML has no empty form for, written
// self-closed ("<a id="x"/>"), ended where it stands.
std::string ReadAsXhtmlAuthorMeant(const std::string &Page);

// "" when the saved page is the original as a document; otherwise the first differing node:
// its path, what the original has there and what the save has.
std::string FirstDifference(const std::string &OriginalUtf8, const std::string &SavedUtf8,
                            const CompareOptions &Options);

}  // namespace corpus
