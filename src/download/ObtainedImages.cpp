/*
 * Helpers for single-file downloads and for reading the lines of the obtained-file lists. The two
 * download functions each fetch once through the given fetcher, write through a SaveTree rooted at
 * the target folder, and then save its manifest. The checked download also decodes text files to
 * Shift_JIS before writing them. The remaining functions are pure text rules that pull paths, URLs
 * and names out of list lines.
 */
#include "download/ObtainedImages.h"
#include "download/IndividualDownload.h"
#include "download/SaveTree.h"
#include "download/TextDecode.h"
#include "download/UrlMapper.h"
#include "base/FileUtils.h"
#include "base/PathGuard.h"
#include "base/StrUtils.h"
#include "net/UrlMap.h"

namespace {

FetchedKind kindOf(const std::string &Local)
{
    const std::string l = LowerCase(Local);
    // ".css" is tested before ".js" and may appear anywhere in the path; anything else counts as
    // HTML.
    if (l.find(".css") != std::string::npos) return FetchedKind::Css;
    if (l.find(".js") != std::string::npos) return FetchedKind::Script;
    return FetchedKind::Html;
}

bool isTextFile(const std::string &Local)
{
    const std::string l = LowerCase(filePart(Local));
    for (const char *e : {".html", ".htm", ".css", ".js"})
        if (l.ends_with(e)) return true;
    // Besides the four endings on the file name, ".css" or ".js" anywhere in the full path counts,
    // but that test is case-sensitive.
    return Local.find(".css") != std::string::npos || Local.find(".js") != std::string::npos;
}

} // namespace

bool DownloadRawFile(const std::string &Url, const std::string &Local, const FetchCache::Fetcher &Fetch)
{
    const std::string folder = folderPart(Local);
    // The target needs an absolute folder and a file name; an empty body is refused as well.
    if (folder.empty() || folder[0] != '/' || filePart(Local).empty()) return false;
    const HttpResponse r = Fetch(RequestUrl(Url));
    if (!FetchGivesFile(Url, r) || r.Body.empty()) return false;
    SaveTree tree(folder);
    const bool ok = tree.Write(Local, r.Body, Url).ok();
    tree.SaveManifest();
    return ok;
}

CheckedDownload DownloadCheckedFile(const std::string &Url, const std::string &Folder, const FetchCache::Fetcher &Fetch)
{
    CheckedDownload d;
    const HttpResponse r = Fetch(RequestUrl(Url));
    if (!FetchGivesFile(Url, r)) return d;
    // The URL's own name: a lower-cased one would break references on a case-sensitive file
    // system and put "A.png" and "a.png" into one file.
    const std::string name = SanitizeLocalPath(UrlMapper::LocalSegment(UrlToLocalFileName(Url)));
    // A name containing '/' is refused, and so is one that ConfinePathToRoot rejects; either way
    // What becomes Refused.
    d.Local = name.empty() || name.find('/') != std::string::npos ? std::string() : ConfinePathToRoot(Folder, name);
    if (d.Local.empty()) {
        d.What = CheckedDownload::Refused;
        return d;
    }
    d.Text = isTextFile(d.Local);
    std::string bytes = r.Body;
    if (d.Text) {
        // An empty body or an empty decoded result gives Empty, and nothing is written.
        bytes = r.Body.empty() ? std::string() : DecodeToSjis(r.Body, r.ContentType, kindOf(d.Local)).Sjis;
        if (bytes.empty()) {
            d.What = CheckedDownload::Empty;
            return d;
        }
    }
    SaveTree tree(Folder);
    d.What = tree.Write(d.Local, bytes, Url).ok() ? CheckedDownload::Saved : CheckedDownload::Failed;
    tree.SaveManifest();
    return d;
}

std::string AbsExistLinePath(const std::string &Line)
{
    const std::size_t tab = Line.find('\t');
    if (tab != std::string::npos) {
        const std::string name = Line.substr(0, tab);
        const std::string rest = Trim(Line.substr(tab + 1));
        return rest.ends_with("/" + name) ? rest : rest + name;
    }
    const std::size_t slash = Line.find('/');
    if (slash != std::string::npos && slash > 0) return TrimRight(Line.substr(slash)) + TrimRight(Line.substr(0, slash));
    const std::size_t blank = Line.find(' ');
    if (blank == std::string::npos) return Line;
    return Trim(Line.substr(blank + 1)) + Line.substr(0, blank);
}

ObtainedCssPick PickObtainedCssLine(const std::string &Line, const std::string &WebFileBox,
                                    const std::string &BaseWebDir)
{
    ObtainedCssPick p;
    const std::string U = Line.substr(0, Line.find('\t'));
    p.Empty = U.empty();
    const std::size_t blank = U.find(' ');
    if (blank != std::string::npos) {
        p.HasLocal = true;
        // The local file starts two characters after the first blank; when nothing follows, it
        // stays empty.
        p.LocalFile = blank + 2 < U.size() ? U.substr(blank + 2) : std::string();
        p.ClipName = filePart(p.LocalFile);
    }
    const std::size_t s = WebFileBox.rfind('/');
    p.SearchWord = s == std::string::npos ? WebFileBox : WebFileBox.substr(s + 1);
    if (U.find('/') != std::string::npos) {
        p.HasUrl = true;
        p.WebLabel = U;
        const std::string base = ReplaceAll(BaseWebDir, "/", "\\");
        // The base's '/' become '\' before it is removed from the URL, ignoring case.
        p.Url = base.empty() ? U : ReplaceAllIgnoreCase(U, base, "");
    }
    return p;
}

std::string DownloadLineUrl(const std::string &Line) { return Trim(Line.substr(0, Line.find('\t'))); }

// Returns an empty string unless Folder is absolute. A URL with no folder part maps to the root
// itself, and a folder outside the root maps to an empty string.
std::string UrlFolderInside(const std::string &Folder, const std::string &Url)
{
    std::string root = Folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root.empty() || root[0] != '/') return {};
    const std::string rel = UrlFolderToLocalPath(Url);
    if (Trim(rel).empty() || rel == "/") return root + "/";
    const std::string inside = ConfinePathToRoot(root, rel);
    return inside.empty() ? std::string() : inside + "/";
}
