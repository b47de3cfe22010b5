// The image step, the page step and the whole-page run of the download engine.
#include "encoding/SjisLiteral.h"
#include "download/DownloadEngine.h"
#include "download/SjisPath.h"
#include "html/CssScan.h"
#include "base/FileUtils.h"
#include "html/HtmlRewrite.h"
#include "html/HtmlScan.h"
#include "encoding/JCode.h"
#include "base/Parsers.h"
#include "base/PathGuard.h"
#include "encoding/SjisBytes.h"
#include "base/StrUtils.h"
#include "encoding/TextConverter.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>

namespace {


std::string slashes(std::string s)
{
    ForwardSlashesInPlace(s);
    return s;
}

// A relative folder path "a/b/" ("" for none), from a box that may use "\" and lead with "/".
std::string relFolder(const std::string &box)
{
    std::string f = slashes(Trim(box));
    while (!f.empty() && f.front() == '/') f.erase(0, 1);
    if (!f.empty() && f.back() != '/') f += '/';
    return f;
}

std::string absRoot(const std::string &folder) { return NormalizeFolderPath(folder); }

// The URL with a first "../../" (or "../") taken out, starting at an embedded absolute URL
// when it holds "/http://": the repaired forms of an image URL that failed.
std::string repaired(std::string u, const char *up)
{
    const std::size_t p = u.find(up);
    if (p != std::string::npos) u.erase(p, std::string(up).size());
    const std::size_t q = asciiLowerBytes(u).find("/http://");
    if (q != std::string::npos) u = u.substr(q + 1);
    return u;
}

bool sameSite(const std::string &a, const std::string &b)
{
    const UrlParts x = SplitUrl(a), y = SplitUrl(b);
    return x.Ok && y.Ok && x.Host == y.Host && x.Port == y.Port && x.Scheme == y.Scheme;
}

// What a local page is named for a link: ".php" and ".cgi" pages become ".html" ones and the
// query joins the name with "_" (the fragment stays a fragment).
std::string localPageRef(const std::string &ref)
{
    std::string frag;
    std::string r = ref;
    if (const std::size_t h = r.find('#'); h != std::string::npos) {
        frag = r.substr(h);
        r = r.substr(0, h);
    }
    const std::size_t q = r.find('?');
    std::string path = q == std::string::npos ? r : r.substr(0, q);
    const std::string query = q == std::string::npos ? std::string() : r.substr(q + 1);
    const std::string lp = asciiLowerBytes(path);
    for (const char *ext : {".php", ".cgi"}) {
        const std::size_t e = lp.rfind(ext);
        if (e != std::string::npos && e + 4 == lp.size()) path.replace(e, 4, ".html");
    }
    if (q != std::string::npos) path += "_" + query;
    return path + frag;
}

// True when one of the single-byte characters occurs (a trail byte of a double-byte
// character is no "[" or "|").
bool hasAnyChar(const std::string &s, const char *chars)
{
    for (const char *c = chars; *c; ++c)
        if (sjisFind(s, std::string_view(c, 1)) != std::string_view::npos) return true;
    return false;
}

// A source a script builds ("'+dir+'/'+name+'", "' + f(x) + '"), found by the scan of the
// page's text between the quotes of its string: no file to fetch. A "+" or a pair of
// parentheses in a file's own name ("preview+split.png", "Mercury_(planet).jpg") is no such mark.
// A script's template text ("${id}.png") is no name either. A fragment names a place in its file
// ("f.svg#icons" is the file "f.svg"), but a "#" that opens the text, or whose tail holds a
// script's quotes, joins or blanks, marks a text a script puts together.
bool scriptMadeSource(const std::string &S)
{
    if (hasAnyChar(S, "[]") || sjisFind(S, "${") != std::string_view::npos) return true;
    const std::size_t hash = sjisFind(S, "#");
    if (hash != std::string_view::npos &&
        (Trim(S.substr(0, hash)).empty() || hasAnyChar(S.substr(hash + 1), "#'\"+ \t()")))
        return true;
    const std::string t = Trim(S.substr(0, hash));
    if (StartsWithNoCase(t, "javascript:")) return true;
    int plus = 0, depth = 0;
    bool blank = false, unpaired = false, parens = false, separator = false;
    for (std::size_t i = 0; i < t.size();) {
        if (sjisCharLen(t, i) == 2) {
            i += 2;
            continue;
        }
        switch (t[i++]) {
        case '+': ++plus; break;
        case ' ':
        case '\t': blank = true; break;
        case ';':
        case ',': separator = true; break;
        case '(': parens = true; ++depth; break;
        case ')':
            parens = true;
            if (depth == 0) unpaired = true;
            else --depth;
            break;
        default: break;
        }
    }
    if (depth != 0) unpaired = true;
    const bool plusMark = plus >= 2 || (plus == 1 && (t.front() == '+' || t.back() == '+' || blank));
    const bool parenMark = parens && (unpaired || blank || separator || plus > 0);
    return plusMark || parenMark;
}

// The first Sub (lower case) in S, ASCII letters of S taken in either case, byte by byte.
std::size_t findNoCase(const std::string &S, std::string_view Sub)
{
    for (std::size_t i = 0; i + Sub.size() <= S.size(); ++i) {
        const void *p = std::memchr(S.data() + i, Sub[0], S.size() - Sub.size() + 1 - i);
        if (!p) break;
        i = static_cast<std::size_t>(static_cast<const char *>(p) - S.data());
        std::size_t k = 1;
        while (k < Sub.size() && asciiLower(S[i + k]) == Sub[k]) ++k;
        if (k == Sub.size()) return i;
    }
    return std::string::npos;
}

// True when the word occurs in the tag, ASCII letters in either case: every attribute of that
// name does.
bool namesNoCase(std::string_view Tag, std::string_view Word) { return sjisFindNoCase(Tag, Word) != std::string_view::npos; }

// True when the tag may hold one of Words (lower-case ASCII) in any case: all looked for in one
// walk over its bytes, not one search for each (a page has thousands of tags). A
// place inside a double-byte character counts too: such a tag is only read attribute by
// attribute, as one that names a word is.
bool mayNameAny(std::string_view Tag, std::initializer_list<std::string_view> Words)
{
    for (std::size_t i = 0; i < Tag.size(); ++i) {
        const char c = static_cast<char>(Tag[i] | 0x20);
        for (const std::string_view w : Words) {
            if (c != w.front() || Tag.size() - i < w.size()) continue;
            std::size_t k = 1;
            while (k < w.size() && static_cast<char>(Tag[i + k] | 0x20) == w[k]) ++k;
            if (k == w.size()) return true;
        }
    }
    return false;
}

bool skippedRef(const std::string &t)
{
    return t.empty() || t.front() == '#' || StartsWithNoCase(t, "javascript:") || StartsWithNoCase(t, "mailto:") ||
           StartsWithNoCase(t, "data:") || StartsWithNoCase(t, "about:") || StartsWithNoCase(t, "tel:");
}

} // namespace

// --- image step --------------------------------------------------------------------------------

int DownloadEngine::MainTopImagedownload(const std::string &Url, const std::string &Folder, const std::string &WebDir,
                                         const std::string &ListName, int)
{
    const Busy busy(*this);
    for (const char *l : {"ListBoxGetWebFileList", "GImageDownloadLog", "GImageRootList", "GImageNameList",
                          "ListBoxWebDomain", "ListBoxWeb2WinFile", "ListBoxWebRawWinFile", "ListBoxWebMaskedWinFile",
                          "ListBoxPageControlMainBodyTab04WebFileListRightTab04CSS",
                          "ListBoxPageControlMainBodyTab04LocalFileListRightTab04CSS", "ListBoxReplaceFileList",
                          "GReplaceFileList"})
        Clear(l);
    ImageCount = 0;
    for (const std::string &src : Opt.BrowserImages) Add("GImageUrlList", src);
    Clear("GImageProbeList");
    const std::string root = absRoot(Folder);
    if (root.empty()) return 0;
    if (PageBaseUrl.empty()) PageBaseUrl = Url;
    UrlMapper &M = Mapper(root);
    SaveTree &tree = Tree(root);

    // The web folder and the masks are prefixes of the mirrored path, removed from its start.
    std::vector<std::string> prefixes;
    if (!Opt.InhibitBaseDir) {
        if (const std::string wd = relFolder(WebDir); !wd.empty()) prefixes.push_back(wd);
        for (const std::string &m : Lines("GDirMaskList")) prefixes.push_back(m);
    }
    prefixes_ = prefixes;
    const std::string inhibit = relFolder(Opt.InhibitBaseDirPath);

    std::set<std::string> missingAsked; // the requests listed as not obtained
    // A name a sheet gives by url() is the file's own, parentheses and all.
    auto cssNamed = [&](const std::string &u) { return cssNamed_.count(FetchKey(u)) > 0; };
    auto probe = [&](const std::string &u) {
        if (!IsHttpUrl(u)) return false;
        return CheckResource(*cache_->Get(u)) == FetchVerdict::Ok;
    };
    auto record = [&](const std::string &A, const std::string &L, const std::string &E) {
        addTop(ListName, A + sj("\t◎  ") + L);
        Add("GImageProbeList", ResolveParentDirs(L));
        Add("GImageNameList", E + "\t" + fileNameOf(L));
        Add("ListBoxReplaceFileList", E + "\t" + fileNameOf(L));
        const std::string ll = asciiLowerBytes(L);
        if (bytesContain(ll, ".css") || bytesContain(ll, ".js")) {
            Add("ListBoxCSSLocalFilename", sj("○４\t") + L);
            Add("GSavedFileList", L);
        }
        Add("ListBoxGetWebFileList", A + sj(" <\t○>") + L);
        if (bytesContain(A, ".css") || bytesContain(A, ".js")) {
            Add("ListBoxPageControlMainBodyTab04WebFileListRightTab04CSS", A);
            Add("ListBoxPageControlMainBodyTab04LocalFileListRightTab04CSS", L);
        }
    };

    const std::vector<std::string> lines = Lines("ListBoxBodyPageCSSImage");
    // The first request of each image, as the loop below makes it, fetched at once over the
    // run's few connections; the loop then finds every answer in the run's cache.
    {
        std::vector<std::string> first;
        for (const std::string &S : lines) {
            const std::string t = Trim(S);
            const std::string ls = asciiLowerBytes(S);
            if (t.empty() || t == Opt.WebRoot || t == "http:" || (scriptMadeSource(S) && !cssNamed(t)) ||
                bytesContain(ls, ".pdf") || skippedRef(t))
                continue;
            std::string A;
            if (!HoldsHttpScheme(ls)) {
                if (t.front() == '/' && (t.size() < 2 || t[1] != '/')) {
                    const int p = HostEndSlashPos(Url);
                    A = (p > 0 ? Url.substr(0, static_cast<std::size_t>(p - 1)) : Url) + t;
                } else {
                    A = MakeAbsoluteUrl(PageBaseUrl, t);
                }
            } else {
                A = t;
                std::size_t p = asciiLowerBytes(A).find("http://", 5);
                if (p == std::string::npos) p = asciiLowerBytes(A).find("https://", 5);
                if (p != std::string::npos) A = A.substr(p);
            }
            if (!Opt.WebRoot.empty() && bytesContain(A, Opt.WebRoot + "../")) continue;
            const std::size_t q = A.find('?');
            const std::size_t sl = A.rfind('/', q == std::string::npos ? std::string::npos : q);
            if (sl != std::string::npos) {
                const std::string seg = A.substr(sl + 1, q == std::string::npos ? std::string::npos : q - sl - 1);
                if ((!Opt.LocalFilename.empty() && seg == Opt.LocalFilename) || seg == "index.html" || seg == "index.htm")
                    continue;
            }
            for (const char *ext : {".png?", ".gif?", ".jpg?", ".jpeg?"}) {
                const std::size_t p = asciiLowerBytes(A).find(ext);
                if (p != std::string::npos) A = A.substr(0, p + std::string(ext).size() - 1);
            }
            A = UrlKey(A).empty() ? A : UrlKey(A);
            if (IsHttpUrl(A) && M.Peek(A, prefixes).ok()) first.push_back(A);
        }
        if (!Stop) cache_->Prefetch(first);
    }
    for (const std::string &S : lines) {
        if (Stop) break;
        const std::string t = Trim(S);
        const std::string ls = asciiLowerBytes(S);
        // A data: URI (the browser lists the images of its document so) holds its image.
        if (t.empty() || t == Opt.WebRoot || t == "http:" || (scriptMadeSource(S) && !cssNamed(t)) ||
            bytesContain(ls, ".pdf") || skippedRef(t))
            continue;
        std::string A;
        if (!HoldsHttpScheme(ls)) {
            if (t.front() == '/' && (t.size() < 2 || t[1] != '/')) {
                const int p = HostEndSlashPos(Url);
                A = (p > 0 ? Url.substr(0, static_cast<std::size_t>(p - 1)) : Url) + t;
                Add("ListBoxDownloadMainBodyObtainImageFile", A + "\t" + t);
            } else {
                A = MakeAbsoluteUrl(PageBaseUrl, t);
            }
        } else {
            A = t;
            std::size_t p = asciiLowerBytes(A).find("http://", 5);
            if (p == std::string::npos) p = asciiLowerBytes(A).find("https://", 5);
            if (p != std::string::npos) {
                A = A.substr(p);
                Add("ListBoxTriedWebFile", A);
            }
        }
        if (!Opt.WebRoot.empty() && bytesContain(A, Opt.WebRoot + "../")) {
            // Above the site's root: named, never fetched.
            Add("GImageExistList", ReplaceFirst(A, Opt.WebRoot, ""));
            continue;
        }
        const std::string asWritten = A;
        // The page's own name and an index page name the folder, not an image.
        {
            const std::size_t q = A.find('?');
            const std::size_t s = A.rfind('/', q == std::string::npos ? std::string::npos : q);
            if (s != std::string::npos) {
                const std::string seg = A.substr(s + 1, q == std::string::npos ? std::string::npos : q - s - 1);
                if ((!Opt.LocalFilename.empty() && seg == Opt.LocalFilename) || seg == "index.html" ||
                    seg == "index.htm")
                    A.erase(s + 1, seg.size());
            }
        }
        for (const char *ext : {".png?", ".gif?", ".jpg?", ".jpeg?"}) {
            const std::size_t p = asciiLowerBytes(A).find(ext);
            if (p != std::string::npos) A = A.substr(0, p + std::string(ext).size() - 1);
        }
        A = UrlKey(A).empty() ? A : UrlKey(A);
        Add("ListBoxWebRawWinFile", A + "\t" + root + "/" + inhibit + UrlToLocalRelPath(A));
        UrlMapper::Result L = M.Peek(A, prefixes);
        if (!L.ok()) {
            addTop(ListName, A + sj("\t▼２  ") + root + "/");
            addNotObtained(fileNameOf(A));
            continue;
        }
        if (bytesContain(L.Rel, "!")) Add("GReplaceFileList", L.Abs);
        for (const char *ext : {".gif", ".jpg", ".jpeg", ".png"}) {
            const std::size_t p = asciiLowerBytes(L.Abs).find(ext);
            if (p != std::string::npos && p + std::string(ext).size() < L.Abs.size()) Add("GReplaceFileList", L.Abs);
        }

        if (!probe(A)) {
            std::string B = repaired(A, "../../");
            addTop(ListName, B + sj("\t▼１ 　 ") + L.Abs);
            Add("ListBoxGetWebFileList", B + sj(" <\t▼１>") + L.Abs);
            bool found = B != A && probe(B);
            if (!found) {
                const std::string B2 = repaired(B, "../../");
                if (B2 != B && B2 != A) found = probe(B2);
                if (found) B = B2;
            }
            if (!found) {
                addTop(ListName, B + sj("\t▼２  ") + L.Abs);
                Add("ListBoxGetWebFileList", B + sj(" <\t▼２>") + L.Abs);
                // By the name the copy gives it: a name written escaped and as it stands is one
                // file, and so is one with an empty query beside it ("x.eot?#iefix"): one request.
                if (missingAsked.insert(FetchKey(A)).second) addNotObtained(fileNameOf(L.Abs));
                continue;
            }
            addTop(ListName, B + sj("\t△２  ") + L.Abs);
            Add("ListBoxGetWebFileList", B + sj(" <\t△２>") + L.Abs);
            A = B;
        }

        Add("ListBoxWebMaskedWinFile", A + "\t" + L.Abs);
        std::string E = "***";
        for (const char *cut : {".css_", ".js_", ".gif_", ".jpg_", ".jpeg_", ".png_"})
            if (bytesContain(asciiLowerBytes(L.Rel), cut)) E = fileNameOf(L.Rel);
        const UrlMapper::Result W = M.Map(asWritten == A ? A : UrlKey(A), prefixes);
        SaveResult written;
        auto save = [&](const std::string &u) {
            const auto r = cache_->Get(u);
            if (!W.ok() || CheckResource(*r) != FetchVerdict::Ok) return false;
            written = tree.Write(W.Abs, r->Body, u);
            return written.ok();
        };
        std::string got = A;
        bool saved = save(A);
        if (!saved && !written.Path.empty()) {
            // Fetched but not written: the reason is the line, and no other form is tried.
            writeFailed(ListName, A, W.Abs, written);
            continue;
        }
        if (!saved) {
            Add("GImageExistList", UrlToImageFileName(A));
            const std::string B = repaired(A, "../");
            addTop(ListName, B + sj("\t■１　") + W.Abs);
            Add("ListBoxGetWebFileList", B + sj(" <\t■１>") + W.Abs);
            if (B != A && save(B)) {
                addTop(ListName, B + sj("\t△１  ") + W.Abs);
                Add("ListBoxGetWebFileList", B + sj(" <\t△１>") + W.Abs);
                saved = true;
                got = B;
            } else {
                const std::string B2 = repaired(A, "../../");
                addTop(ListName, B2 + sj("\t▼１ 　 ") + W.Abs);
                Add("ListBoxGetWebFileList", B2 + sj(" <\t▼１>") + W.Abs);
                if (B2 != A && B2 != B && save(B2)) {
                    addTop(ListName, B2 + sj("\t△２  ") + W.Abs);
                    Add("ListBoxGetWebFileList", B2 + sj(" <\t△２>") + W.Abs);
                    saved = true;
                    got = B2;
                }
            }
            if (!saved) continue;
        } else {
            Add("GWebDirList", ExtractHttpUrlFolder(A));
            record(A, W.Abs, E);
        }
        recordSaved(got, W.Rel);
        recordSaved(asWritten, W.Rel);
        recordSaved(MakeAbsoluteUrl(PageBaseUrl, t), W.Rel);

        // A page whose base lies below its root finds its images without the base folder too:
        // a second copy from the same bytes, never over a file of another URL.
        const std::string bh = Trim(Opt.BaseHref);
        const std::string bf = relFolder(Opt.BaseHrefFolder);
        if (!bh.empty() && bh != "/" && !bf.empty() && W.Rel.compare(0, bf.size(), bf) == 0 && W.Rel.size() > bf.size()) {
            const std::string rel2 = W.Rel.substr(bf.size());
            const std::string owner = M.ClaimedUrl(rel2);
            if (owner.empty() || owner == UrlKey(got)) {
                const auto r = cache_->Get(got);
                if (tree.Write(root + "/" + rel2, r->Body, got).ok()) record(got, root + "/" + rel2, E);
            }
        }

        ++ImageCount;
        LastWebFile = got;
        LastLocalFile = W.Abs;
        if (hears("LabeDLCnt")) sink_({"LabeDLCnt", ListChange::Set, {}, {std::to_string(ImageCount)}});
        if (hears("LabelWebFile")) sink_({"LabelWebFile", ListChange::Set, {}, {got}});
        if (hears("LabelLocalFile")) sink_({"LabelLocalFile", ListChange::Set, {}, {W.Abs}});
        Add("GImageDownloadLog", W.Abs);
        Add("GImageRootList", ExtractUrlRootB(got));
    }
    finishTrees();
    return 0;
}

// --- page step ---------------------------------------------------------------------------------

std::string DownloadEngine::rewritePageHtml(const std::string &Html, const std::vector<HtmlToken> &toks,
                                            const std::string &Url, const std::string &PageRel, const std::string &Root)
{
    const std::string siteRoot = ExtractUrlRootB(Url);
    const std::string baseHref = BaseHrefOf(Html);
    const std::string base = baseHref.empty() ? Url : MakeAbsoluteUrl(Url, baseHref);
    std::string cssRoot = slashes(Opt.CssUrlRoot.empty() ? Root + "/" : Opt.CssUrlRoot);
    if (cssRoot.back() != '/') cssRoot += '/';

    enum class RefKind { Link, Sheet, Source, Frame };
    // Inside "<!--[if IE]>...<![endif]-->" only a reference to a file the run saved changes.
    bool inConditionalComment = false;
    // The new text of one reference, or nothing to keep it as written.
    auto mapRef = [&](RefKind kind, const std::string &written) -> std::optional<std::string> {
        const std::string t = Trim(AttrValueToUrl(written));
        if (kind == RefKind::Link && Opt.WebHreffRoot == 2) return std::nullopt;
        if (kind == RefKind::Sheet && (Opt.RemoveLinkCSSRoot == 1 || Opt.RemoveLinkCSSRoot == 2)) return std::nullopt;
        if (kind == RefKind::Source && Opt.RomoveHTMLSrcRoot == 1) return std::nullopt;
        if (skippedRef(t)) return std::nullopt;
        const std::string abs = MakeAbsoluteUrl(base, t);
        if (!IsHttpUrl(abs)) return std::nullopt;
        std::string frag;
        if (const std::size_t h = t.find('#'); h != std::string::npos) frag = t.substr(h);
        const std::string saved = SavedRel(abs);
        if (saved.empty() && inConditionalComment) return std::nullopt;
        if (!saved.empty()) {
            if (kind == RefKind::Sheet && Opt.RemoveLinkCSSRoot == 3) {
                std::string p;
                std::size_t at = 0;
                while (at <= saved.size()) {
                    std::size_t e = saved.find('/', at);
                    if (e == std::string::npos) e = saved.size();
                    p += (p.empty() ? "" : "/") + UrlMapper::EncodeSegment(saved.substr(at, e - at));
                    at = e + 1;
                }
                return cssRoot + p + frag;
            }
            return UrlMapper::RelativeRef(PageRel, saved) + frag;
        }
        // A framed page is saved on its own (from the frame list): until then the copy names
        // it by its address, never by a file that is not there.
        if (kind == RefKind::Frame) return abs == t ? std::nullopt : std::optional<std::string>(abs);
        if (!sameSite(abs, Url)) return std::nullopt; // other sites stay as they are
        const bool absolute = StartsWithNoCase(t, "http://") || StartsWithNoCase(t, "https://");
        const bool protocolRelative = t.rfind("//", 0) == 0;
        const bool rootRelative = !protocolRelative && t.front() == '/';
        if (kind == RefKind::Link && Opt.WebHreffRoot == 1) {
            std::string rest;
            if (absolute || protocolRelative)
                rest = abs.size() >= siteRoot.size() && abs.compare(0, siteRoot.size(), siteRoot) == 0
                           ? abs.substr(siteRoot.size())
                           : t;
            else if (rootRelative)
                rest = t.substr(1);
            if (absolute || protocolRelative || (rootRelative && Opt.RemoveUrlRelative == 0 && Opt.RemoveHrefRoot == 0))
                return "@@" + localPageRef(rest);
            return localPageRef(absolute || protocolRelative || rootRelative ? rest : t);
        }
        // A page this run did not save is named by its address, so that the copy's link still
        // leads to it. A requisite that was not obtained is named where the run would have put
        // it, which is where the repair tools put it when they find it.
        if (kind == RefKind::Link) return abs;
        const UrlMapper::Result at = Mapper(Root).Peek(abs, prefixes_);
        if (!at.ok()) return abs;
        return UrlMapper::RelativeRef(PageRel, at.Rel) + frag;
    };

    bool baseDone = false;
    // The markup of the page, and of each conditional comment in it.
    std::function<std::string(const std::string &, const std::vector<HtmlToken> &)> rewriteMarkup;
    rewriteMarkup = [&](const std::string &Html, const std::vector<HtmlToken> &toks) {
        std::string out;
        out.reserve(Html.size() + Html.size() / 8);
        std::string lastStart;
        int preDepth = 0;
        for (std::size_t i = 0; i < toks.size(); ++i) {
            const HtmlToken &tk = toks[i];
            // Only what changes is copied out of the page: the rest goes to out as it stands.
            const std::string_view view(Html.data() + tk.begin, tk.end - tk.begin);
            // An old browser reads the markup of "<!--[if IE]>...<![endif]-->" as the page's own, and
            // the run saves the files it names by src: the comment names the saved files too.
            if (tk.kind == HtmlToken::Kind::Comment && view.starts_with("<!--[if")) {
                const std::size_t open = view.find("]>"), close = view.rfind("<![endif]");
                if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
                    const std::string inner(view.substr(open + 2, close - open - 2));
                    out += view.substr(0, open + 2);
                    inConditionalComment = true;
                    out += rewriteMarkup(inner, ScanHtml(inner));
                    inConditionalComment = false;
                    out += view.substr(close);
                    continue;
                }
            }
            if (tk.kind == HtmlToken::Kind::Raw && lastStart != "title") {
                if (lastStart == "style" && Opt.RemoveUrlRoot == 0)
                    out += RewriteCssRefs(std::string(view), [&](const CssRef &, const std::string &v) {
                        return mapRef(RefKind::Source, v);
                    });
                else
                    out += view;
                continue;
            }
            if (tk.kind == HtmlToken::Kind::Text || tk.kind == HtmlToken::Kind::Raw) { // a title's text is text
                if (view.find('&') == std::string_view::npos)
                    out += view;
                else // a no-break space escaped twice, with or without its ";" (never "&nbsp;;")
                    out += ReplaceAllIgnoreCase(ReplaceAllIgnoreCase(std::string(view), "&amp;nbsp;", "&amp;nbsp"),
                                                "&amp;nbsp", "&nbsp;");
                continue;
            }
            if (tk.kind != HtmlToken::Kind::StartTag && tk.kind != HtmlToken::Kind::EndTag) {
                out += view;
                continue;
            }
            if (tk.kind == HtmlToken::Kind::StartTag) lastStart = tk.name;
            if (tk.name == "pre" || tk.name == "listing")
                preDepth += tk.kind == HtmlToken::Kind::StartTag ? 1 : preDepth > 0 ? -1 : 0;
            // A line break before the closing ">" goes behind it, but for a tag inside
            // preformatted text, where a break behind it would be a line of the listing.
            const bool breakBefore = preDepth == 0 && (view.ends_with("\r\n>") || view.ends_with("\r\n/>"));
            // An end tag, or a start tag without an attribute that names a file and without a rule
            // of its own, goes out as it stands (most tags of a large page: the attributes of each
            // were read one by one for nothing).
            if (tk.kind == HtmlToken::Kind::EndTag ||
                (tk.name != "base" && tk.name != "form" && tk.name != "td" &&
                 !mayNameAny(view, {"href", "src", "background", "style"}) &&
                 !(tk.name == "object" && namesNoCase(view, "data")) &&
                 (Opt.EmptyElement != 1 || !mayNameAny(view, {"content", "value"})))) {
                if (!breakBefore) {
                    out += view;
                } else {
                    const std::size_t gt = view.size() - (view.back() == '>' && view[view.size() - 2] == '/' ? 2 : 1);
                    out += view.substr(0, gt - 2);
                    out += view.substr(gt);
                    out += "\r\n";
                }
                continue;
            }
            std::string text(view);
            std::string after;
            if (breakBefore) {
                text.erase(text.size() - (text.back() == '>' && text[text.size() - 2] == '/' ? 4 : 3), 2);
                after = "\r\n";
            }
            {
                if (tk.name == "base" && !baseDone && !inConditionalComment) { // its "-->" would end the comment
                    baseDone = true;
                    const std::string inner = text.substr(5, text.size() - 6); // after "<base", before ">"
                    if (Trim(inner) == "/")
                        out += sj("<!-- ●●<base /> ■■ -->");
                    else
                        out += sj("<!-- ●●<base") + inner + sj("> ■■-->");
                    out += after;
                    continue;
                }
                const std::vector<HtmlAttr> attrs = ParseTagAttrs(text);
                std::string rebuilt;
                std::size_t at = 0;
                bool hasAction = false;
                for (const HtmlAttr &a : attrs) {
                    const std::string name = asciiLowerBytes(text.substr(a.nameBegin, a.nameEnd - a.nameBegin));
                    if (name == "action") hasAction = true;
                    if (!a.hasValue) continue;
                    const std::string v = text.substr(a.valueBegin, a.valueEnd - a.valueBegin);
                    std::optional<std::string> nv;
                    if (name == "href" && (tk.name == "a" || tk.name == "area")) {
                        // An empty link names the page itself, which in the copy is the saved file:
                        // it stays empty (the site's root is another page).
                        if (Trim(v).empty()) {
                            if (Opt.EmptyElement == 1) nv = sj("●●");
                        } else {
                            nv = mapRef(RefKind::Link, v);
                        }
                    } else if (name == "href" && tk.name == "link") {
                        nv = mapRef(IsRequisiteLink(text) ? RefKind::Sheet : RefKind::Link, v);
                    } else if (name == "src" && (tk.name == "iframe" || tk.name == "frame")) {
                        nv = mapRef(RefKind::Frame, v);
                    } else if (name == "src" || name == "background" || (name == "data" && tk.name == "object")) {
                        nv = mapRef(RefKind::Source, v);
                    } else if (name == "srcset" && (tk.name == "img" || tk.name == "source")) {
                        // Each candidate names the file saved for it; descriptors stay as written.
                        std::string set;
                        std::size_t from = 0;
                        for (const auto &[b, e] : SrcsetUrls(v)) {
                            set += v.substr(from, b - from);
                            const std::string cand = v.substr(b, e - b);
                            set += mapRef(RefKind::Source, cand).value_or(cand);
                            from = e;
                        }
                        set += v.substr(from);
                        if (set != v) nv = set;
                    } else if (name == "style" && Opt.RemoveUrlRoot == 0) {
                        const std::string css = RewriteCssRefs(
                            v, [&](const CssRef &, const std::string &u) { return mapRef(RefKind::Source, u); });
                        if (css != v) nv = css;
                    } else if (Opt.EmptyElement == 1 && Trim(v).empty() &&
                               ((name == "content" && tk.name == "meta") || (name == "value" && tk.name == "input"))) {
                        nv = sj("●●");
                    }
                    if (!nv) continue;
                    std::string val = a.quote ? ReplaceAll(*nv, "&", "&amp;") : *nv;
                    if (!a.quote && val.find_first_of(" \t\r\n>\"'") != std::string::npos) {
                        rebuilt += text.substr(at, a.valueBegin - at) + "\"" + val + "\"";
                    } else {
                        rebuilt += text.substr(at, a.valueBegin - at) + val;
                    }
                    at = a.valueEnd;
                }
                rebuilt += text.substr(at);
                text = rebuilt;
                if (tk.name == "form" && Opt.EmptyElement == 1 && !hasAction) {
                    const std::size_t close = text.size() >= 2 && text.compare(text.size() - 2, 2, "/>") == 0
                                                  ? text.size() - 2
                                                  : text.size() - 1;
                    text.insert(close, sj(" action=\"●●\" "));
                }
                out += text + after;
                if (tk.name == "td" && i + 1 < toks.size() && toks[i + 1].kind == HtmlToken::Kind::EndTag &&
                    toks[i + 1].name == "td")
                    out += "&nbsp;";
                continue;
            }
        }
        return out;
    };
    std::string out = rewriteMarkup(Html, toks);

    // The saved-from comment names the page's address before the first line of the page.
    if (Opt.RomoveHTMLSrcRoot == 0) {
        const std::size_t h = findNoCase(out, "<html");
        if (h != std::string::npos) {
            const std::size_t lineStart = out.rfind('\n', h) == std::string::npos ? 0 : out.rfind('\n', h) + 1;
            const std::string from = Opt.PageUrlText.empty() ? Url : Opt.PageUrlText;
            out.insert(lineStart, "<!-- saved from \"" + from + Opt.MadeFromTail + "\r\n");
        }
    }
    if (Opt.CharCodeMode == 1 || Opt.CharCodeMode == 2) {
        const char *enc = Opt.CharCodeMode == 1 ? " encoding=\"euc-jp\"" : " encoding=\"utf-8\"";
        for (std::size_t p; (p = asciiLowerBytes(out).find(enc)) != std::string::npos;) {
            const std::size_t q = out.find("?>", p);
            if (q == std::string::npos) break;
            out.replace(p, std::string(enc).size(), " encoding=\"Shift_JIS\"");
        }
    }
    out = RewriteCharsetDeclsToSjis(std::move(out));
    if (out.rfind("?<", 0) == 0) out.erase(0, 1);
    return out;
}

int DownloadEngine::MainTopPageHTMLdownload(const std::string &Url, const std::string &LocalName,
                                            const std::string &SaveFolder, int SaveFlag)
{
    const Busy busy(*this);
    // The charset the window shows is this page's: a fetch that fails names none.
    PageCharset.clear();
    if (SaveFlag == 1 && Trim(SaveFolder).empty()) return -1;
    const std::string root = absRoot(SaveFolder);
    const std::string BD = Opt.InhibitBaseDir ? relFolder(Opt.BaseWebDir) : std::string();
    std::string name = fileNameOf(slashes(LocalName));
    if (name.empty()) name = "index.html";
    std::string rel = Opt.HTMLNodePosition == 0 ? name : BD + name;
    if (Opt.RemoveRelativeUp == 1) rel = BD + name;
    if (const std::size_t g = rel.find("gif3"); g != std::string::npos) rel.erase(g, 4);

    std::string raw, contentType;
    bool ok = false;
    if (Opt.FromClipboard) {
        raw = Opt.ClipboardHtml;
        ok = !raw.empty();
    } else {
        pageKey_ = pageKeyOf(Url);
        const auto r = cache_->Get(Url);
        ok = r->Ok && r->Status < 400 && !r->Body.empty();
        if (ok) {
            raw = r->Body;
            contentType = r->ContentType;
        } else {
            InfoLabel = FetchFailureText(Url, *r);
            return -1;
        }
    }
    if (!ok) {
        InfoLabel = sj("■■　【 ") + Url + sj("  】がＷｅｂサイトに存在しません");
        return -1;
    }
    if (PageTooLarge(raw.size())) {
        InfoLabel = PageTooLargeText(Url);
        return -1;
    }
    if (root.empty()) return -1; // a relative folder would write into the current directory
    // Each pass over the page below is linear in its size; the stop is looked at between them.
    if (stopNow()) return -1;

    const std::string declared = DeclaredCharsetIn(raw);
    PageCharset = declared == "utf-8" ? "UTF-8" : declared == "euc-jp" ? "EUC-JP" : declared == "iso-2022-jp" ? "JIS" : "Shitf_JIS";

    PageEncoding = Opt.CharCodeMode == 0 ? decodedPage(raw, contentType).Encoding : std::string();
    std::string T = Opt.CharCodeMode == 0 ? decodedPage(raw, contentType).Sjis
                                          : ConvertFetchedToSjis(raw, contentType, Opt.CharCodeMode, FetchedKind::Html);
    InfoLabel = sj("【 ") + Url + sj("  】");
    if (stopNow()) return -1;

    // Background images of the page as the server wrote them.
    Clear("GBackgroundImageList");
    Clear("ListBoxPageControlMainTopOrgBackgroundImage");
    const std::vector<HtmlToken> &tokens = pageTokens(T); // for this scan and the rewrite
    for (const HtmlToken &t : tokens) {
        if (t.kind != HtmlToken::Kind::StartTag) continue;
        if (!namesNoCase(std::string_view(T).substr(t.begin, t.end - t.begin), "background")) continue;
        const std::string tag = T.substr(t.begin, t.end - t.begin);
        for (const HtmlAttr &a : ParseTagAttrs(tag))
            if (a.hasValue && asciiLowerBytes(tag.substr(a.nameBegin, a.nameEnd - a.nameBegin)) == "background") {
                const std::string u = MakeAbsoluteUrl(ExtractUrlFolder(Url), tag.substr(a.valueBegin, a.valueEnd - a.valueBegin));
                Add("GBackgroundImageList", u);
                Add("ListBoxPageControlMainTopOrgBackgroundImage", u);
            }
    }
    Set("ListBoxWebDomain", Lines("GImageRootList"));

    UrlMapper &M = Mapper(root);
    SaveTree &tree = Tree(root);
    // The page names itself where it is saved.
    recordSaved(Url, rel);
    if (const std::string owner = M.ClaimedUrl(rel); !owner.empty() && owner != UrlKey(Url)) {
        // Another URL's file has this name: the page never replaces it.
        rel = folderPart(rel) + UrlMapper::ShortHash(Url) + "_" + fileNameOf(rel);
        savedRel_[UrlKey(Url)] = rel;
    }
    if (stopNow()) return -1;
    T = rewritePageHtml(T, tokens, Url, rel, root);
    if (stopNow()) return -1;
    PageHtml = T;
    const std::string LP = root + "/" + rel;
    if (const SaveResult w = tree.Write(LP, T, Url); !w.ok()) {
        countWriteFailure(w);
        InfoLabel = sj("■■　【 ") + LP + sj(" 】") + SaveFailureText(w);
        Message = InfoLabel + "\r\n" + writeFailureSummary();
        finishTrees();
        return -1;
    }
    GlobalFile = LP;
    // The page as served, from the bytes already fetched.
    if (!Opt.FromClipboard) {
        const std::string zz = folderPart(rel) + "ZZ" + fileNameOf(rel);
        if (M.ClaimedUrl(zz).empty()) tree.Write(root + "/" + zz, raw, Url);
    }
    finishTrees();
    return 0;
}

// --- re-rooting of the saved style sheets ------------------------------------------------------

void DownloadEngine::TopImageCSSRemoveFirstSlash(const std::vector<std::string> &Files)
{
    const Busy busy(*this);
    if (Stop) return;
    Clear("ListBoxRemoveSlashCSS");
    for (const SheetFile &sf : sheetFiles_) {
        if (!sf.Css) continue;
        const std::string root = saveRoot_;
        if (root.empty()) break;
        const std::string abs = root + "/" + sf.Rel;
        if (!Files.empty() && std::find(Files.begin(), Files.end(), abs) == Files.end()) continue;
        SaveTree &tree = Tree(root);
        if (!tree.Exists(abs)) continue;
        const std::string T0 = decoded(sf.Url, FetchedKind::Css).Sjis;
        if (T0.empty()) continue;
        const std::string T = sheetCopy(sf.Url, T0, rewriteSheet(T0, sf.Url, sf.Rel, Mapper(root)));
        if (tree.Write(abs, T, sf.Url).ok()) Add("ListBoxRemoveSlashCSS", abs);
    }
    finishTrees();
}

// --- the whole page ----------------------------------------------------------------------------

int DownloadEngine::PageKind(const std::string &Url, std::vector<std::string> &Frames, std::string &Text)
{
    const Busy busy(*this);
    Frames.clear();
    Text.clear();
    pageKey_ = pageKeyOf(Url);
    const auto r = cache_->Get(Url);
    if (!r->Ok || r->Status >= 400 || r->Body.empty()) {
        // The run ends here: the line under it says why.
        InfoLabel = FetchFailureText(Url, *r);
        return -1;
    }
    // Decoded once for the run this look begins.
    Text = decodedPage(r->Body, r->ContentType).Sjis;
    // The page's tokens are kept for the run that follows this look.
    return GetHTMLType(Text, pageTokens(Text), r->EffectiveUrl.empty() ? Url : r->EffectiveUrl, Frames);
}

int DownloadWholePage(DownloadEngine &E, const std::string &Url, const std::string &LocalName,
                      const std::string &Folder, bool FromClipboard, PageLook &Look,
                      const std::function<void(const PageLook &)> &Seen)
{
    E.BeginRun();
    const int k = E.PageKind(Url, Look.Frames, Look.Text);
    Look.Kind = FromClipboard ? 0 : k;
    if (Look.Kind < 0 || Look.Kind == 1) return Look.Kind;
    const int H = PosAfterHost(Url);
    if (H == 0) return 0;
    // The base of the page's own <base href>, as the steps resolve references with it.
    Look.BaseHref = GetBaseHref(Look.Text);
    const std::string webRoot = Url.substr(0, static_cast<std::size_t>(H));
    E.Opt.BaseHref = Look.BaseHref;
    E.Opt.BaseHrefFolder =
        Look.BaseHref.empty() ? std::string() : ReplaceAll(ReplaceFirst(Look.BaseHref, webRoot, ""), "/", "\\");
    E.Opt.WebRoot = webRoot;
    // A page with frames keeps what earlier runs saved in the folder: its frames come later.
    if (Look.Kind == 2) E.Opt.DoNotEmptyFolder = true;
    if (Seen) Seen(Look);
    Look.Ran = true;
    return E.DownloadAll(Url, LocalName, Folder, false);
}

int DownloadEngine::AdjustCSSDownloadFile(const std::vector<std::string> &Files, int RemoveCSSRootItem)
{
    if (Files.empty()) return -1;
    Clear("GWorkList");
    if (RemoveCSSRootItem != 1 || Opt.CSSJavaChangeChaCode != 1) return 0;
    for (const std::string &F : Files) {
        const std::string l = asciiLowerBytes(F);
        if (!bytesContain(l, ".css") && !bytesContain(l, ".js")) continue;
        bool ok = false;
        const std::string t = LoadTextFile(F, &ok);
        if (!ok || t.empty()) continue;
        // The steps saved these in Shift_JIS already: only the names of the charset change.
        const std::string n = RewriteCharsetNamesToSjis(t);
        if (n == t || saveRoot_.empty() || !IsPathBelowRoot(saveRoot_, F)) continue;
        SaveTree &tree = Tree(saveRoot_);
        const auto it = tree.Entries().find(F.substr(saveRoot_.size() + 1));
        tree.Write(F, n, it == tree.Entries().end() ? std::string() : it->second);
    }
    finishTrees();
    return 0;
}

int DownloadEngine::DownloadAll(const std::string &Url, const std::string &LocalName, const std::string &SaveFolder,
                                bool FreshRun)
{
    const Busy busy(*this);
    Message.clear();
    const bool stopAsked = Stop;
    BeginRun(!FreshRun);
    Stop = stopAsked || closed_;
    // A run stopped before it began leaves the folder as it was.
    if (Stop) return -1;
    const std::string root = absRoot(SaveFolder);
    if (root.empty()) return -1;
    saveRoot_ = root;
    // The folder is emptied of what earlier runs wrote, and of nothing else.
    if (!Opt.DoNotEmptyFolder) Tree(root).EmptyRecorded();
    const int H = PosAfterHost(Url);
    if (H == 0) return -1;
    Opt.WebRoot = Url.substr(0, static_cast<std::size_t>(H));
    PageCharset.clear();
    GlobalFile.clear();
    KeptPageFile.clear();
    WriteFailures = 0;
    writeReasons_.clear();
    std::vector<std::string> names;
    for (const auto &[n, l] : lists_) names.push_back(n);
    for (const std::string &n : names) Clear(n);
    Opt.LocalFilename = LocalName;
    MakeDirMaskList(LocalName);
    Opt.CssUrlRoot = root + "/";
    Opt.CssSaveFolder.clear(); // the collection only looks; the steps below write
    PageBaseUrl.clear();

    // A stop ends the run where it is: the transfer in flight is cut off and nothing more is
    // written, the page included.
    if (Stop) return -1;
    struct WholeRun {
        bool &f;
        explicit WholeRun(bool &x) : f(x) { f = true; }
        ~WholeRun() { f = false; }
    } whole(wholeRun_);
    // The manifest is written once, when the run ends however it ends, not after every step:
    // each write replaces the file.
    struct OneManifest {
        DownloadEngine &e;
        explicit OneManifest(DownloadEngine &x) : e(x) { e.holdManifest_ = true; }
        ~OneManifest()
        {
            e.holdManifest_ = false;
            e.finishTrees();
        }
    } oneManifest(*this);
    status("1 - Make Image and CSS");
    MainTopGetPageImageCSS(Url, 0);
    if (Stop) return -1;
    status("2 - CSS download");
    MainTopCSSdownload(Url, root + "/", Opt.BaseWebDir, 0);
    if (Stop) return -1;
    status("3 - Image download");
    if (MainTopImagedownload(Url, root + "/", ReplaceAll(Opt.BaseWebDir, "/", "\\")) < 0) {
        Message = sj("8) HTMLﾌｧｲﾙを生成できません");
        return -1;
    }
    if (Stop) return -1;
    // The sheets and images go to the disk while the page is rewritten.
    Tree(root).FlushAhead();
    status("4 - HTML download");
    const int pageResult = MainTopPageHTMLdownload(Url, LocalName, root + "/", Opt.SaveLocalFile ? 1 : 0);
    if (pageResult < 0) return -1;
    TopImageCSSRemoveFirstSlash();
    if (Stop) return -1;

    SaveTree &tree = Tree(root);
    UrlMapper &M = Mapper(root);
    if (!Opt.FrameSelected) MainPageFile = GlobalFile;
    {
        const std::string ext = asciiLowerBytes(GlobalFile.substr(GlobalFile.find_last_of("./") == std::string::npos
                                                            ? GlobalFile.size()
                                                            : GlobalFile.find_last_of("./")));
        if (ext != ".html" && ext != ".htm") {
            const std::string html = ChangeFileExtension(GlobalFile, ".html");
            const std::string rel = html.substr(root.size() + 1);
            if (M.ClaimedUrl(rel).empty() && tree.Write(html, PageHtml, Url).ok()) GlobalFile = html;
        }
    }

    // The lists the window shows after a run.
    Set("ListBoxPageControlMainTopRightTab11WebDir", Lines("GWebDirList"));
    MakeRootTreeList(Opt.BaseWebDir, Opt.WebRoot);
    for (const std::string &d : Lines("GRootTreeList")) Add("GWebDirList", d);
    for (const std::string &line : Lines("ListBoxMainTopDownloadList")) {
        const std::size_t p = line.find(sj("○ "));
        if (p == std::string::npos) continue;
        Add("ListBoxPageControlMainBodyTab04GetwebFileListCSS", line);
        const std::string Q = ResolveParentDirs(line.substr(p + sj("○ ").size()));
        Add("GObtainedFileList", Q);
        Add("ListstBoxPageControlMainBodyTab04GetwebFileListListBoxObatained", fileNameOf(Q) + "\t" + Q);
    }
    if (!Lines("GImageProbeList").empty()) {
        std::vector<std::string> exist;
        for (const std::string &p : Lines("GImageProbeList"))
            exist.push_back(ExpandTab(fileNameOf(p) + "\t" + folderPart(slashes(p)), 40));
        Set("GExistFileList", exist);
    }
    Set("ListBoxAbsExistFile", Lines("GExistFileList"));
    if (WriteFailures > 0) {
        InfoLabel = writeFailureSummary() + sj("　") + InfoLabel;
        status(writeFailureSummary());
        Message = writeFailureSummary();
    }
    const std::string listName = sj("画像一覧ﾘｽﾄ.txt");
    if (M.ClaimedUrl(listName).empty()) {
        std::string text;
        for (const std::string &l : Lines("GExistFileList")) text += l + "\r\n";
        if (!text.empty()) tree.Write(root + "/" + listName, text, "");
    }
    finishTrees();
    // The user hears which of their edits now lie beside the fresh copy.
    if (KeptUserFiles > 0) {
        std::string names;
        for (const auto &[file, copy] : tree.KeptFiles())
            names += "\r\n  " + (file.size() > root.size() ? file.substr(root.size() + 1) : file) + " -> " + fileNameOf(copy);
        status(keptSummary());
        Message += (Message.empty() ? "" : "\r\n") + keptSummary() + names;
    }
    return 0;
}
