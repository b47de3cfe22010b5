#include "download/CssImageDownload.h"
#include "encoding/SjisLiteral.h"
#include "download/SjisPath.h"
#include "download/RepairText.h"
#include "download/SaveTree.h"
#include "download/UrlMapper.h"
#include "net/WebFetch.h"
#include "html/CssScan.h"
#include "encoding/JCode.h"
#include "base/Parsers.h"
#include "base/StrUtils.h"
#include "net/UrlMap.h"

namespace {

bool isAbsolute(const std::string &Ref)
{
    const std::string l = LowerCase(Ref);
    return StartsWithHttpScheme(l) || l.starts_with("//");
}

std::string rootOf(std::string Folder)
{
    ForwardSlashesInPlace(Folder);
    while (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
    return Folder;
}

} // namespace

std::string NoCssImagesLine() { return sj("▼   none 　▲"); }

std::vector<std::string> CssImageRefsOf(const std::vector<std::string> &Lines)
{
    std::vector<std::string> refs;
    for (const std::string &l : Lines)
        if (l != NoCssImagesLine()) refs.push_back(l.substr(0, l.find('\t')));
    return refs;
}

CssImageBase CssImageBaseOf(const std::string &Base)
{
    CssImageBase b;
    const int host = PosAfterHost(Base);
    const int last = LastSlashPos(Base);
    b.Root = host > 0 ? Base.substr(0, static_cast<std::size_t>(host - 1)) : Base;
    b.Folder = last > 0 ? Base.substr(0, static_cast<std::size_t>(last - 1)) : Base;
    if (last == 0) b.Root = Base;
    return b;
}

std::string CssImageUrl(const std::string &Base, const std::string &Ref)
{
    return MakeAbsoluteUrl(ReplaceAll(Trim(Base), "\\", "/"), Trim(Ref));
}

std::string CssImageLocal(const std::string &Folder, const std::string &Base, const std::string &Ref)
{
    const std::string root = rootOf(Trim(Folder));
    if (root.empty() || root[0] != '/') return {};
    std::string r = Trim(Ref);
    if (isAbsolute(r)) {
        // A file of the sheet's own site or of another host: its path under the folder, another
        // host under a folder of its own.
        UrlMapper m(root, ReplaceAll(Trim(Base), "\\", "/"));
        return m.Peek(CssImageUrl(Base, r)).Abs;
    }
    ForwardSlashesInPlace(r);
    for (bool again = true; again;) {
        again = false;
        for (const char *lead : {"/", "./", "../"})
            if (r.rfind(lead, 0) == 0) {
                r.erase(0, std::string(lead).size());
                again = true;
            }
    }
    // The sheet the remove button rewrites keeps "?v=4.7.0" and "#iefix" after the path, and a
    // browser reading it from disk opens the path alone: the file is named by its path.
    r = r.substr(0, r.find_first_of("?#"));
    if (r.empty()) return {};
    // The one mapper makes the name: escapes decoded, nothing outside the folder.
    static const std::string site = "http://sheet.invalid/";
    UrlMapper m(root, site);
    return m.Peek(site + r).Abs;
}

std::vector<std::string> CssImageListLines(const std::vector<std::string> &Refs, const std::string &Base,
                                           const std::string &Folder)
{
    std::vector<std::string> lines;
    for (const std::string &R : Refs) {
        if (Trim(R).empty()) continue;
        lines.push_back(CssImageUrl(Base, R) + "\t" + CssImageLocal(Folder, Base, R));
    }
    return lines;
}

int DownloadCssImages(const std::vector<std::string> &Refs, const std::string &Base, const std::string &Folder,
                      const std::function<void(const std::string &)> &Line, const FetchCache::Fetcher &Fetch)
{
    FetchCache cache(Fetch);
    SaveTree tree(rootOf(Trim(Folder)));
    int saved = 0;
    for (const std::string &R : Refs) {
        if (Trim(R).empty()) continue;
        const std::string Local = CssImageLocal(Folder, Base, R);
        auto fetched = [&](const std::string &Url) {
            if (Local.empty() || Url.empty()) return false;
            const auto r = cache.Get(Url);
            return CheckResource(*r) == FetchVerdict::Ok && tree.Write(Local, r->Body, Url).ok();
        };
        auto say = [&](const std::string &Url, const char *Mark) {
            if (Line) Line(Url + sj(" <\t") + sj(Mark) + Local);
        };
        const std::string url1 = CssImageUrl(Base, R);
        if (fetched(url1)) {
            say(url1, "○>");
            ++saved;
            continue;
        }
        say(url1, "■１>");
        const std::string url2 = CssImageUrl(Base, RepairedUrlForm(R, "../"));
        if (fetched(url2)) {
            say(url2, "△>");
            ++saved;
            continue;
        }
        say(url2, "▼１>");
        const std::string url3 = CssImageUrl(Base, RepairedUrlForm(R, "../../"));
        if (fetched(url3)) {
            say(url3, "△２>");
            ++saved;
            continue;
        }
        say(url3, "▼２>");
    }
    tree.SaveManifest();
    return saved;
}

std::string RemoveCssUrlRoots(const std::string &Text)
{
    // Reference by reference, so that a quoted one ("url('../fonts/x.eot')", as most real sheets
    // write them) loses its prefix as an unquoted one does, and the list's files are where the
    // rewritten sheet looks; comments, strings and other hosts ("//host/x") stay.
    return RewriteCssRefs(Text, [](const CssRef &r, const std::string &v) -> std::optional<std::string> {
        if (r.kind != CssRef::Kind::Url) return std::nullopt;
        if (v.rfind("//", 0) == 0) return std::nullopt;
        // Every leading "/" and "../": the list saves the file there, inside the folder.
        std::string n = v;
        for (bool again = true; again;) {
            again = false;
            for (const char *lead : {"/", "../"})
                if (n.rfind(lead, 0) == 0) {
                    n.erase(0, std::string(lead).size());
                    again = true;
                }
        }
        if (n == v) return std::nullopt;
        return n;
    });
}
