// The small HTML fix-ups of the editing pages: a page as the editor hands it back made ready
// to save as Shift_JIS, the warning about this machine's files named in a page, and one line
// of HTML in the XHTML style.
#pragma once
#include <string>

// The editor marks a comment that it keeps inside one line with these texts; they are chosen
// so that no script or style sheet holds them by chance ("--}" alone is valid script).
inline constexpr const char *kCommentOpenPlaceholder = "{!--@vk@";
inline constexpr const char *kCommentClosePlaceholder = "@vk@--}";

// In tags only (never the page's text, scripts or preformatted blocks): charset names made
// "charset=Shift_JIS", upper-case META/SCRIPT/HTML/TITLE tags and
// HTTP-EQUIV/NAME attributes lower-cased, "&amp;nbsp;" made "&nbsp;", and the editor's
// placeholders turned back into tags and comments.
std::string NormalizeHtmlForSjis(const std::string &Html);
// A Japanese warning when the HTML refers to this machine's own files: a drive form "c:/" ..
// "h:/", a "file:" URL, or an absolute path into a folder where users keep files ("/home/",
// "/root/", "/tmp/", "/mnt/", "/media/") as an attribute value or a CSS url(). The message
// names the last kind found; empty when there is none. A site's root-relative link
// ("/img/a.gif") is no local folder.
std::string CheckLocalFolderInTags(const std::string &Html);
// True for a text that names a file of this machine: an absolute path, a "file:" URL or a
// drive form (":" and a backslash).
bool IsLocalPathText(const std::string &S);
// One line of HTML in the XHTML style.
std::string ToXhtml(const std::string &Line);
