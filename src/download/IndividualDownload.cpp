/*
 * Downloads a single URL into a folder and gives the texts the individual-download tab shows.
 * DownLoadAnsSaveFile first works out the local path, then fetches once, checks the answer with
 * CheckResource and writes it through a SaveTree whose manifest is saved on every path after the
 * tree is made. A text is written first as decoded from its own bytes, then once more when the
 * chosen character mode and url adjustment change it. FetchConvertedText and FetchRawText fetch
 * for the view buttons without saving, and ListImportedSheets lists a sheet's @import targets.
 */
#include "download/IndividualDownload.h"
#include "encoding/SjisLiteral.h"
#include "download/SjisPath.h"
#include "download/SaveTree.h"
#include "download/TextDecode.h"
#include "download/UrlMapper.h"
#include "html/CssScan.h"
#include "base/FileUtils.h"
#include "html/HtmlRewrite.h"
#include "encoding/JCode.h"
#include "base/PathGuard.h"
#include "base/StrUtils.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"

namespace {

FetchedKind kindOf(const std::string &Url)
{
    // A substring test on the whole lowered URL, style sheet first: "x.css?v=a.js" is Css, and
    // "data.json" is Script because it holds ".js".
    const std::string u = LowerCase(Url);
    if (u.find(".css") != std::string::npos) return FetchedKind::Css;
    if (u.find(".js") != std::string::npos) return FetchedKind::Script;
    return FetchedKind::Html;
}

// A page is what a page URL is expected to bring; anything else must not be one.
bool expectsPage(const std::string &Url)
{
    std::string path = Url.substr(0, Url.find_first_of("?#"));
    const std::string name = LowerCase(path.substr(path.rfind('/') + 1));
    return name.empty() || name.ends_with(".html") || name.ends_with(".htm") || name.ends_with(".php") ||
           name.find('.') == std::string::npos;
}

} // namespace

bool FetchGivesFile(const std::string &Url, const HttpResponse &R)
{
    const FetchVerdict v = CheckResource(R);
    // The same acceptance as DownLoadAnsSaveFile: a page is accepted only for a URL that names a
    // page.
    return v == FetchVerdict::Ok || (v == FetchVerdict::HtmlPage && expectsPage(Url));
}

bool IsIndividualTextFile(const std::string &Url)
{
    const std::string s = StripUrlPrefix(Url);
    const std::string path = s.substr(0, s.find_first_of("?#"));
    for (const char *e : {".html", ".htm", ".css", ".js", ".php"})
        if (path.ends_with(e)) return true;
    return Url.find(".css") != std::string::npos || Url.find(".js") != std::string::npos;
}

std::string IndividualLocalPath(const std::string &Url, const std::string &Folder, const std::string &LocalName,
                                bool WebFileOnly)
{
    // A relative or empty folder gives no path, and the caller then refuses the download.
    if (Folder.empty() || Folder[0] != '/') return {};
    std::string rel;
    if (!Trim(LocalName).empty()) {
        std::string n = Trim(LocalName);
        // Backslashes become slashes so that filePart finds "y.css" in "d:\x\y.css"; any folders
        // in LocalName are dropped.
        ForwardSlashesInPlace(n);
        rel = SanitizeLocalPath(filePart(n));
    } else {
        UrlMapper m(Folder, Url);
        rel = m.Peek(Url).Rel;
        if (rel.empty()) return {};
        // Commas in the mapped path become underscores, e.g. "a,b.css" becomes "a_b.css".
        rel = ReplaceAll(rel, ",", "_");
        if (WebFileOnly) rel = filePart(rel);
    }
    // "." and ".." would name the folder or its parent, not a file, and are refused.
    if (rel.empty() || rel == "." || rel == "..") return {};
    return ConfinePathToRoot(Folder, rel);
}

std::string ConvertIndividualText(const std::string &Raw, const std::string &ContentType, int Mode,
                                  const std::string &Url)
{
    const FetchedKind kind = kindOf(Url);
    switch (Mode) {
    // Modes 1 to 3 pass a made-up content type so DecodeToSjis uses that charset instead of the
    // answer's own type.
    case 1: return DecodeToSjis(Raw, "text/plain; charset=euc-jp", kind).Sjis;
    case 2: return DecodeToSjis(Raw, "text/plain; charset=utf-8", kind).Sjis;
    case 3: return DecodeToSjis(Raw, "text/plain; charset=iso-2022-jp", kind).Sjis;
    case 4:
    case 5: return Raw;
    default: return DecodeToSjis(Raw, ContentType, kind).Sjis;
    }
}

std::string AdjustIndividualUrlRoots(const std::string &Text, int Mode, bool StyleSheet)
{
    std::string t = Text;
    auto replace = [&](const std::string &From, const std::string &To) { t = ReplaceRefText(t, From, To, StyleSheet); };
    if (Mode == 0) {
        // Both the bare and the double-quoted form are handled, e.g. "url(/img/a.png)" gives
        // "url(img/a.png)" and "url(\"../a.png\")" gives "url(\"a.png\")".
        for (const char *q : {"", "\""}) {
            const std::string u = std::string("url(") + q;
            replace(u + "/", u);
            replace(u + "../", u);
            replace(u + "../..", u);
        }
    } else if (Mode == 2) {
        // "url(/img/a.png)" gives "url(../img/a.png)", pointing one folder up instead of at the
        // site root.
        replace("url(/", "url(../");
        replace("url(\"/", "url(\"../");
    }
    return t;
}

IndividualOutcome DownLoadAnsSaveFile(const std::string &Url, const IndividualOptions &Opt,
                                      const FetchCache::Fetcher &Fetch)
{
    IndividualOutcome o;
    if (Trim(Opt.Folder).empty()) {
        o.What = IndividualOutcome::NoFolder;
        return o;
    }
    o.Text = IsIndividualTextFile(Url);
    o.Local = IndividualLocalPath(Url, Opt.Folder, Opt.LocalName, Opt.WebFileOnly);
    // The path is worked out before fetching, so a refused path costs no request.
    if (o.Local.empty()) {
        o.What = IndividualOutcome::Refused;
        o.Msg = sj("取得できませんでした");
        return o;
    }
    const HttpResponse r = Fetch(RequestUrl(Url));
    const FetchVerdict v = CheckResource(r);
    const bool pageOk = v == FetchVerdict::HtmlPage && expectsPage(Url);
    // Anything but Ok, or a page where the URL names a page, stops here; an Empty verdict counts
    // as Failed.
    if (v != FetchVerdict::Ok && !pageOk) {
        // An error page or a page where a file was expected: the probe's "●" only.
        o.What = v == FetchVerdict::HtmlPage ? IndividualOutcome::NotAFile : IndividualOutcome::Failed;
        if (o.What == IndividualOutcome::Failed) o.Msg = sj("取得できませんでした");
        return o;
    }
    SaveTree tree(Opt.Folder);
    if (o.Text) {
        // FirstText is always the encoding detected from the bytes, whatever CharMode says; the
        // mode only shapes Shown.
        o.FirstText = DecodeToSjis(r.Body, r.ContentType, kindOf(Url)).Sjis;
        // On a failed write What stays at its default Failed; the manifest is still saved before
        // returning.
        if (!tree.Write(o.Local, o.FirstText, Url).ok()) {
            o.Msg = sj("取得できませんでした");
            tree.SaveManifest();
            return o;
        }
        o.Shown = AdjustIndividualUrlRoots(ConvertIndividualText(r.Body, r.ContentType, Opt.CharMode, Url), Opt.UrlAdjust,
                                           kindOf(Url) == FetchedKind::Css);
        // The second write replaces the first only when the mode or url adjustment changed the
        // text: with modes 4 and 5 the saved file ends up holding the fetched bytes with their
        // urls adjusted.
        if (!o.Shown.empty() && o.Shown != o.FirstText) tree.Write(o.Local, o.Shown, Url);
    } else if (!tree.Write(o.Local, r.Body, Url).ok()) {
        o.Msg = sj("取得できませんでした");
        tree.SaveManifest();
        return o;
    }
    tree.SaveManifest();
    o.What = IndividualOutcome::Saved;
    return o;
}

FetchedText FetchConvertedText(const std::string &Url, int Mode, const FetchCache::Fetcher &Fetch)
{
    FetchedText t;
    const HttpResponse r = Fetch(RequestUrl(Url));
    // Only Ok and a non-empty body are checked here; unlike DownLoadAnsSaveFile, no verdict is
    // taken.
    if (!r.Ok || r.Body.empty()) return t;
    t.Text = ConvertIndividualText(r.Body, r.ContentType, Mode, Url);
    t.Ok = true;
    return t;
}

FetchedText FetchRawText(const std::string &Url, const FetchCache::Fetcher &Fetch)
{
    FetchedText t;
    const HttpResponse r = Fetch(RequestUrl(Url));
    if (!r.Ok || r.Body.empty()) return t;
    t.Text = r.Body;
    t.Ok = true;
    return t;
}

int ListImportedSheets(const std::string &Url, const std::string &CssText, std::vector<std::string> &Urls)
{
    if (CssText.empty()) return -1;
    Urls.clear();
    // Case-insensitive, so "@IMPORT\"a.css\";" becomes "@import \"a.css\";" and is matched by the
    // "@import " prefix below.
    const std::string text = ReplaceAllIgnoreCase(CssText, "@import\"", "@import \"");
    std::vector<std::string> found;
    ListCssRefUrls(text, "@import ", ";", ExtractUrlFolder(Url), found, 0);
    // Empty values are dropped, so Urls holds only the sheets actually named.
    for (const std::string &u : found)
        if (!u.empty()) Urls.push_back(u);
    return 0;
}
