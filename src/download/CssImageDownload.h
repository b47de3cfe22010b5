// The lower tab " 取得したｲﾒｰｼﾞ・ﾌｧｲﾙ ": what a style sheet's url(...) references name, where
// each is fetched from and saved to, and their download with the two fallback forms of a URL.
// The list and the download resolve a reference the same way, against the style sheet's URL
// (RFC 3986: "/img/a.gif" from the site's root, "img/a.gif" from the sheet's folder). Each file
// is saved inside the chosen folder where the sheet's reference points once its leading "/",
// "./" and "../" are dropped, as the remove button rewrites the sheet; its folders are made.
// No window here.
#pragma once
#include "download/FetchCache.h"
#include <functional>
#include <string>
#include <vector>

// The line the list of a sheet's references holds after a download whose sheets name no image:
// a note for the user, no reference.
std::string NoCssImagesLine();
// The references of that list's lines (the text before a tab), without the note.
std::vector<std::string> CssImageRefsOf(const std::vector<std::string> &Lines);

// The root and the folder of the base URL, as the two labels show them.
struct CssImageBase {
    std::string Root;   // up to, not including, the slash after the host
    std::string Folder; // up to, not including, the last "/"
};
CssImageBase CssImageBaseOf(const std::string &Base);

// The absolute URL of a reference (a base with "\" is read with "/").
std::string CssImageUrl(const std::string &Base, const std::string &Ref);
// Its local file inside Folder (absolute, "/" separators); empty when it would leave it. A
// relative reference's query and fragment name no file ("a.eot?#iefix" goes to "a.eot").
std::string CssImageLocal(const std::string &Folder, const std::string &Base, const std::string &Ref);

// The list lines "URL", tab, "Local" of every non-empty reference.
std::vector<std::string> CssImageListLines(const std::vector<std::string> &Refs, const std::string &Base,
                                           const std::string &Folder);

// The download: per reference, the URL; on failure the reference without its first "../", then
// without its first "../../", each resolved as the first. Each attempt is a line: the URL
// tried, " <", a tab, its marker ("○>", "■１>", "△>", "▼１>", "△２>", "▼２>"), the local
// path; Line hears each as it is made. One fetch per URL in a call; an error status, a failed
// transfer or an HTML page is a failure. Returns the number of files saved.
int DownloadCssImages(const std::vector<std::string> &Refs, const std::string &Base, const std::string &Folder,
                      const std::function<void(const std::string &)> &Line,
                      const FetchCache::Fetcher &Fetch = HttpFetch);

// The remove button: every url() reference, quoted or not, loses its leading "/" and "../"
// ("url(/a)" and "url('../../a')" become "url(a)" and "url('a')"), so that the sheet saved in
// the list's folder finds the files where the list puts them; references in comments and
// strings, and "url(//host/x)", stay as written.
std::string RemoveCssUrlRoots(const std::string &Text);
