// What a real HTML5 parser (gumbo) reads of a page's parts, in the form the WebGUI page's lists
// and panes show them: links, images, background images, style sheets, script files, inline
// script and style blocks, anchors, and the head and body as documents. The lists are the
// expected side of the parts corpus test; they are read from the page file, never from the
// editor.
#pragma once

#include "SavedPageDifferences.h"
#include "support/corpus/HtmlCompare.h"

#include <string>
#include <vector>

namespace corpus {

struct PagePartsExpected {
    std::string base;                        // the first base element's href, as written ("" when none)
    std::vector<std::string> links;          // a and area elements with href, in page order, fragment cut
    std::vector<std::string> images;         // img src, in page order
    std::vector<std::string> backgrounds;    // background="..." values, absolute
    std::vector<std::string> sheets;         // link rel=stylesheet href, in page order
    std::vector<std::string> scriptFiles;    // src of script elements naming a ".js" file
    std::vector<std::string> inlineScripts;  // the text of each script block the script pane shows
    std::vector<std::string> styleBlocks;    // the text of each style block the style pane shows
    std::vector<std::string> anchors;        // name, else id, of each a element having one
};

// Utf8Page is the page as its author meant it (ReadAsXhtmlAuthorMeant); PagePath the file, or
// the page's web address when it was opened from a server.
PagePartsExpected ReadPageParts(const std::string &Utf8Page, const std::string &PagePath);

// What a list entry names, so that two spellings of one target compare equal: a fragment-only
// entry is "#" (on a web page, the page's address and "#"); a reference relative to the page, a
// path and a file URL all become the file's path (with "#" kept when the entry ends in one); a
// web address its normal form.
std::string EntryKey(const std::string &Entry, const std::string &PagePath, const std::string &Base = std::string());

// How a pane shows the page's source: as it stands (" Head "), without comments and without
// the script and style elements written with attributes, blank lines joined (" Body "), or with
// tabs made blanks and blank lines joined (" HTMLｿｰｽ ").
enum class PaneForm { AsIs, Body, Source };

// The differences SubtreeItems lets pass in every source view, besides its pane forms'.
inline constexpr AllowedDifference kSourceViewAllowed[] = {
    {"align-case", "the value of align or valign in small letters",
     "the source views' normalisation writes ALIGN=\"CENTER\" as align=\"center\"; HTML reads the value ignoring "
     "case"},
    {"http-equiv-case", "the value of http-equiv in another letter case (content-type, Content-Type)",
     "the source views write the Content-Type declaration as the program's Shift_JIS normalisation spells it; HTML "
     "reads the value ignoring case"},
};

// Script elements written inside a comment (<!--[if IE]><script src="x.js"></script><![endif]-->):
// the lists and views that read the page's source text find them as the page's own.
inline constexpr AllowedDifference kScriptInComment = {
    "script-in-comment", "a script element a comment holds counted as one of the page's (the script-file list, the script view)",
    "they read the page's source text, where such a conditional comment names a script an old browser loads; the file "
    "is one the page names"};
struct CommentedScript {
    std::string attrs;  // the start tag's attributes as written
    std::string text;   // between the start and the end tag
};
std::vector<CommentedScript> ScriptsInComment(const std::string &Comment);

// The document's items under one element ("html[1]/head[1]", "html[1]/body[1]", "" for all),
// with the allowed differences of Flatten and those of the pane's form normalised away.
std::vector<DocItem> SubtreeItems(const std::string &Utf8Page, const std::string &Under, bool Saved, PaneForm Form);

// "" when equal, else where the two item lists part.
std::string FirstItemDifference(const std::vector<DocItem> &Want, const std::vector<DocItem> &Got);

}  // namespace corpus
