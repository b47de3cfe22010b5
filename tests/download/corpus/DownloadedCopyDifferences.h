// The differences between a served page (and its requisites) and what the whole-page download
// saved of it that the download corpus test lets pass, each with its reason. The document
// comparison (support/corpus/HtmlCompare) applies the rows marked there by key; the test applies
// the others where it says so. Any other difference fails the test.
#pragma once
#include "support/corpus/AllowedDifference.h"

namespace dlcorpus {

using corpus::AllowedDifference;

// Each row reads as a short key, the difference it lets pass, and the reason that difference is
// harmless. Several rows rest on the same rule: every text the program writes is Shift_JIS with CR
// LF line ends. Those rows are charset, undeclared, sjis-missing, raw-line-ends and
// css-charset-rule. Others follow from the copy working offline: local-reference, base-commented,
// not-obtained and side-files. A new kind of difference passes only once a row with its reason is
// added here.
inline constexpr AllowedDifference kAllowedDifferences[] = {
    {"charset",
     "the encoding a declaration names (meta charset, charset= of a Content-Type meta, the XML declaration's encoding)",
     "every saved text is Shift_JIS and its declaration names it; each page is read by its own declaration"},
    {"undeclared",
     "a page that declares no encoding is saved without a declaration and read as Shift_JIS, as are the scripts and "
     "style sheets it names that have no label of their own",
     "Shift_JIS is the encoding of every text the program writes; no declaration is invented"},
    {"sjis-missing",
     "a character Shift_JIS cannot hold written as &#N; in the page, as a CSS escape in a style sheet, as \\uXXXX in a "
     "script",
     "the bytes are Shift_JIS; the reference or escape reads back as the same character"},
    {"layout-blanks",
     "white space between tags and runs of white space in text outside pre, textarea, script and style",
     "the page step moves line breaks that stand before a tag's \">\" behind it; a browser shows such white space as "
     "one blank or none"},
    {"raw-line-ends", "CR LF for LF or CR in every text (pre, script, style, sheets, scripts)",
     "every text the program writes has CR LF line ends"},
    {"attribute-order", "attributes compared by name, not by their order in the tag",
     "HTML gives the order no meaning"},
    {"boolean-spelling", "a boolean attribute written bare or as name=\"name\"",
     "both spellings mean the same (the comparer shared with the WebGUI corpus reads them alike)"},
    {"file-url-as-path", "a file URL (file:///usr/share/doc/x/, or file:/usr/share/doc/x/) compared as its path",
     "the comparer shared with the WebGUI corpus reads them alike; from a page on disk both name the same file"},
    {"xhtml-empty",
     "in an XHTML page an element HTML has no empty form for, written self-closed (<a id=\"x\"/>), read as ended where "
     "it stands, in the page and in its copy alike",
     "the copy keeps the page's markup; read so, both are the document the author meant"},
    {"nbsp-in-empty", "an empty table cell holding one no-break space",
     "the page step writes <td></td> as <td>&nbsp;</td> so that the cell keeps its borders"},
    {"saved-from", "the comment <!-- saved from \"URL\" by VORN-KYMBrowser --> before <html>",
     "the page step names the page it was saved from"},
    {"local-reference",
     "a reference (href, src, srcset, poster, data, background, url() in style text or a sheet, @import) that the "
     "original resolved to a file the run saved, pointing at that saved file instead",
     "the copy works offline: its references name the files beside it; compared by the URL each saved file came from "
     "(the save folder's own record of it)"},
    {"conditional-comment",
     "the scripts and images a conditional comment names by src (<!--[if IE]><script src=\"ie.js\"></script>"
     "<![endif]-->) saved, and the comment's references pointing at the saved files",
     "an old browser loads them with the page; the download reads every src of the page's source text"},
    {"unlabelled-requisite",
     "a style sheet or script with no charset of its own (no byte-order mark, none in the Content-Type, no @charset), "
     "named by a page in another encoding: read as the page's encoding, or as what its bytes are when they are UTF-8",
     "a browser reads such a file in the page's encoding; the download reads the bytes for what they are where the "
     "page's encoding cannot read them; each reading is the file's text"},
    {"not-obtained",
     "a requisite the tree does not have (a 404, or another site's, which the test never reaches) named where the "
     "run would have put it, or by its address",
     "the repair tools put the file there when they find it; either name leads to nothing the run could save"},
    {"base-commented",
     "the page's first <base> element written inside the comment <!-- ●●<base ...> ■■-->",
     "the copy's references are resolved against it as they are saved (a saved file's name, else its whole address); "
     "left in force it would send them back to the site, or past the save folder (LibreOffice's help writes "
     "<base href=\"../../../../\">)"},
    {"css-charset-rule", "a sheet's @charset rule naming Shift_JIS or left out",
     "the sheet's bytes are Shift_JIS; the rule may only name what the bytes are"},
    {"side-files",
     "files in the save folder no reference names: \"ZZ\" + name (a page, sheet or script as fetched), \"XYU2JIS\" / "
     "\"XXU2JIS\" + name (a sheet or script converted), \"画像一覧ﾘｽﾄ.txt\", and the folder's record of what the "
     "program wrote",
     "the download keeps these beside the copy for the repair tools and for the next run"},
};

}  // namespace dlcorpus
