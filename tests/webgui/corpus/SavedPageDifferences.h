// The differences between a page and its save that the corpus test lets pass, each with its
// reason. HtmlCompare.cpp applies exactly these (each place marked with the row's key); any
// other difference fails the test. The test prints this table with its count.
#pragma once
#include "support/corpus/AllowedDifference.h"

namespace corpus {

inline constexpr AllowedDifference kAllowedDifferences[] = {
    {"charset",
     "the encoding a declaration names (meta charset, charset= of a Content-Type meta, the XML declaration's encoding)",
     "every save writes Shift_JIS bytes and its declaration names them; each page is read by its own declaration"},
    {"undeclared",
     "a page without any declaration is saved without one and read as Shift_JIS",
     "Shift_JIS is the encoding of every text the program writes; no declaration is invented"},
    {"xhtml-empty",
     "in an XHTML page (or one that begins with an XML declaration) an element HTML has no empty form for, written "
     "self-closed (<a id=\"x\"/>), is compared as "
     "ended where it stands (<a id=\"x\"></a>)",
     "the program opens such a page as its author meant it (an HTML parser would let the element run over the rest of "
     "the page) and saves it so"},
    {"layout-blanks",
     "white space outside pre, textarea, script, style, xmp, listing and plaintext: runs compared as one blank, none at a "
     "text's edges, white-space-only text left out",
     "the saves and the re-indenter lay lines out anew (one element a line, indents); a browser shows such white space "
     "as one blank or none"},
    {"raw-line-ends",
     "line ends inside pre, textarea, script and style: CR LF for LF or CR",
     "every text the program writes has CR LF line ends"},
    {"attribute-order",
     "attributes compared by name, not by their order in the tag",
     "the source writer writes attributes in the document model's order; HTML gives the order no meaning"},
    {"boolean-spelling",
     "a boolean attribute written bare or as name=\"name\" (checked, selected, disabled, readonly, multiple, noshade, "
     "nowrap, ismap, compact, declare, defer, nohref, noresize)",
     "the editor's source options write boolean attributes unminimised; both spellings mean the same"},
    {"nbsp-in-empty",
     "an element the page left empty (a table cell, a paragraph, a preformatted block, a script naming its file) holding "
     "one no-break space",
     "the editor's source writer gives an element without content \"&nbsp;\" (its AddNbsp option), so that an "
     "empty cell keeps its borders"},
    {"file-url-as-path",
     "a file URL the page wrote (href=\"file:///usr/share/doc/x/\", or \"file:/usr/share/doc/x/\") written as its path "
     "(href=\"/usr/share/doc/x/\")",
     "the editor's source writer writes local references as paths (its ExcludeFileProtocol option); from a page on "
     "disk both name the same file"},
    {"head-order",
     "the head's children in another order (the re-indented save only); the title alone elsewhere in the head (the "
     "overwrite and \"名前を付けて保存\")",
     "the overwrite rebuilds the prolog and writes the title after the page's meta lines, the head's other children "
     "staying in the page's order; the re-indentation writes the title after the head's meta elements (Sphinx pages put "
     "a viewport meta after it)"},
    {"empty-title",
     "an empty title element in the head, or none (the overwrite and \"名前を付けて保存\" only)",
     "the overwrite rebuilds the prolog with a title line after the page's meta lines, an empty one for a page without "
     "a title (LibreOffice's noscript.html); a browser names the page by its address either way"},
    {"comment-end-blank",
     "a comment that ends without a blank (<!--lint disable-->) written with one before its end (<!--lint disable -->)",
     "the editor's source writer completes every comment's end to \" -->\" (its TerminateComments option)"},
    {"comment-blank-lines",
     "a comment's lines that hold nothing but blanks left out (the re-indented saves only)",
     "the re-indented saves drop every blank line of the page they lay out anew; a comment's other lines stay as "
     "written and it shows nothing"},
    {"script-leading-break",
     "a line break that starts a script's text (<script type=\"text/javascript\"><!-- written with \"<!--\" on the next "
     "line; the re-indented save only)",
     "the re-indentation puts every JavaScript start tag on a line of its own; a blank at a script's start means "
     "nothing to JavaScript, whose \"<!--\" comment also opens the next line"},
    {"script-marker",
     "a bare <script> in the body written as the comment <!-- ▼▼ <script> ▲▲ --> and <script type=\"text/javascript\"> "
     "(the re-indented save only), and <script language=\"JavaScript\"> as <script type=\"text/javascript\">",
     "the re-indentation writes every JavaScript start in the type form, which means what a script without one or with "
     "the old language attribute means, and marks where it gave a bare one its type; the comment shows nothing"},
    {"amp-nbsp",
     "the text \"&nbsp;\", written \"&amp;nbsp;\", saved as a no-break space (\"&nbsp;\"; the marked and the "
     "re-indented saves)",
     "their normalisation repairs a no-break space escaped twice, as an editor writes one typed into it; javadoc's "
     "titles (\"All&amp;nbsp;Classes\") meant the space too"},
    {"http-equiv-case",
     "the value of http-equiv in another letter case (content-type, Content-Type)",
     "the saves write the Content-Type declaration as the program's Shift_JIS normalisation spells it; HTML reads the "
     "value ignoring case"},
    {"align-case",
     "the value of align or valign in small letters (the marked save only)",
     "the marked save's normalisation writes ALIGN=\"CENTER\" as align=\"center\"; HTML reads the value ignoring case"},
    {"made-from",
     "the comment <!-- made from \"...\" by VORN-KYMBrowser --> (the marked save only)",
     "the marked save names the page it was made from"},
    {"sjis-missing",
     "a character Shift_JIS cannot hold written as &#N; in text and attribute values, or as a CSS escape in a style "
     "sheet",
     "the bytes are Shift_JIS; the reference or escape reads back as the same character (text and values compare "
     "equal after parsing; style text is compared with its escapes read)"},
};

}  // namespace corpus
