// A small CSS tokenizer for the reference rewriting: it finds the url(...) and @import
// references of a style sheet while skipping comments and strings, so that a rewrite replaces
// exactly one reference token and never a look-alike inside a comment or a string.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CssRef {
    enum class Kind {
        Url,    // url(...), quoted or not; also the url() of an @import
        Import, // the quoted string of @import "x"
    };
    Kind kind = Kind::Url;
    bool inImport = false;      // the reference is the target of an @import rule
    std::size_t begin = 0;      // the whole token: "url(...)" or the quoted string
    std::size_t end = 0;        // exclusive
    std::size_t valueBegin = 0; // the reference itself, without quotes and blanks
    std::size_t valueEnd = 0;
    char quote = 0;             // '"', '\'' or 0
};

// Every reference of the text, in order. Never fails: an unclosed comment, string or url(
// ends at the end of the text and yields no reference.
std::vector<CssRef> ScanCssRefs(std::string_view css);

// The reference's text.
inline std::string CssRefValue(std::string_view css, const CssRef &r)
{
    return std::string(css.substr(r.valueBegin, r.valueEnd - r.valueBegin));
}

// A reference's text as CSS reads it, the URL a browser then resolves: escapes decoded
// ("\E9 " and "\0000e9" are "é", "\ " a blank, "\)" a parenthesis, an escaped line end in a
// string nothing). A decoded character outside ASCII is written as its UTF-8, percent-encoded,
// as a URL carries it: a name Shift_JIS cannot hold survives a Shift_JIS sheet. Characters
// written raw stay as they are.
std::string CssUnescapeUrl(std::string_view Raw);
inline std::string CssRefUrl(std::string_view css, const CssRef &r) { return CssUnescapeUrl(CssRefValue(css, r)); }

// Rewrites references: Map gets each reference and its URL (CssRefUrl) and returns the new
// reference, or nothing to leave the token as it was; a reference given back unchanged leaves
// the token as written too. A new one is written with the token's own quote kept as a pair (an
// unquoted url() stays unquoted unless the new text needs quotes), escaped as CSS reads it back.
std::string RewriteCssRefs(std::string_view css,
                           const std::function<std::optional<std::string>(const CssRef &, const std::string &)> &Map);

// Every occurrence of From (ASCII letter case ignored) replaced by To, for the tools that
// re-root "url(/" and its kin by text. An occurrence whose From ends in "/" and that goes on
// with another "/" ("url(//host/x)", another host) is left alone. With Sheet, the text is a
// style sheet: an occurrence that begins inside a comment or a string is left alone too, so
// a commented-out reference or a quoted text stays as written. A Shift_JIS text is read by
// its characters.
std::string ReplaceRefText(std::string_view Text, std::string_view From, std::string_view To, bool Sheet);
