// The parts of a page that the editor's pages cut out and put back: the head, the body, the
// attributes of their start tags, and inline frames put to sleep inside comments so that an
// editor loading the page does not load them. Shift_JIS text in, Shift_JIS text out.
#pragma once

#include <string>

// The attributes of the page's html or body start tag (from "<html" / "<body" up to ">"),
// line breaks removed and runs of blanks made one.
std::string HtmlAttributesText(const std::string& PageSource);
std::string BodyAttributesText(const std::string& PageSource);
// The page's head element, from "<head" through "</head>" (to the end when unclosed); "" when
// it has none.
std::string HeadOfPage(const std::string& Page);
// The page's body element, from "<body" through its last "</body>"; the whole text when it has
// no body tag.
std::string BodyOfPage(const std::string& Page);
// Body with its style and script elements and its comments removed, as the " Body " pane shows
// it. An element written bare ("<script>", "<style>") goes too: only those with attributes did,
// which left a page's inline scripts in the pane as text.
std::string BodyWithoutScriptsStylesComments(const std::string& Body);

// -1 for a frameset page, -2 for inline frames not yet disabled, 0 otherwise.
int CheckFramesetText(const std::string& Text);
// Inline frames put inside comments ("<!-- ==<iframe ...></iframe>== -->") so that an editor
// does not load them; only real iframe tags are marked, never script text.
std::string DisableIframes(const std::string& Text);
// The marks taken off again, only in their exact forms.
std::string EnableIframes(const std::string& Text);
