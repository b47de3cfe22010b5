// A small HTML tag scanner for the rewriting passes: it cuts a text into tags, comments,
// declarations, plain text and the contents of the elements a browser reads as text, so that a
// pass can change markup without touching scripts, style sheets or comments. It never fails:
// every byte of the input belongs to exactly one token, in order, and joining the tokens gives
// the input back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct HtmlToken {
    enum class Kind {
        Text,     // character data between tags
        StartTag, // "<name ...>" (also "<name .../>")
        EndTag,   // "</name ...>"
        Comment,  // "<!-- ... -->"
        Markup,   // "<!DOCTYPE ...>", "<![CDATA[...]]>", "<?xml ...?>"
        Raw,      // contents of an element read as text (see HtmlRawText): left as they are
    };
    Kind kind = Kind::Text;
    std::size_t begin = 0; // 0-based byte offsets, end exclusive
    std::size_t end = 0;
    std::string name; // tag name in lower case (tags only)

    bool isTag() const { return kind == Kind::StartTag || kind == Kind::EndTag; }
    // Tags, comments and declarations: the tokens that end in ">" when complete.
    bool isMarkup() const { return kind != Kind::Text && kind != Kind::Raw; }
};

// Which elements hold text rather than markup.
enum class HtmlRawText {
    // As HTML5 reads a page: script, style, xmp, iframe, noembed, noframes and plaintext (to the
    // text's end), and the escapable text of textarea and title. The markup inside pre is
    // markup: the links and images of a program listing are the page's own.
    Html5,
    // For the passes that lay out lines: script, style, textarea and xmp, and pre as well, whose
    // contents (markup included) such a pass must leave byte for byte.
    KeepPre,
};

std::vector<HtmlToken> ScanHtml(std::string_view html, HtmlRawText raw = HtmlRawText::Html5);
// The same into Out, whose room is kept: a pass that scans one large page after another writes
// the tokens into memory already in use instead of pages fresh from the system.
void ScanHtmlInto(std::string_view html, HtmlRawText raw, std::vector<HtmlToken>& Out);

// A browser writes a document's markup without the line break a reader drops after the start
// tag of pre, listing and textarea, so content that begins with a line break lost it when the
// markup was read again (PostgreSQL's program listings begin with a blank line). One more line
// break is put behind each such start tag that a line break follows.
std::string KeepLeadingLineBreaks(std::string html);

// Where the tag that begins at b ("<name" or "</name") ends, past its ">", as ScanHtml reads it
// (a ">" inside a quoted value does not end it); the text's end for an unfinished tag.
std::size_t HtmlTagEnd(std::string_view html, std::size_t b);

// One attribute of a start tag, as offsets into the tag's own text.
struct HtmlAttr {
    std::size_t nameBegin = 0, nameEnd = 0;
    bool hasValue = false;
    std::size_t valueBegin = 0, valueEnd = 0; // without the quotes
    char quote = 0;                           // '"', '\'' or 0 for an unquoted value
    bool closed = true;                       // false: the opening quote has no partner
};

// The attributes of a start tag text (from "<" to its ">").
std::vector<HtmlAttr> ParseTagAttrs(std::string_view tag);

// True when text begins with prefix, ASCII letters compared without case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
