/*
 * Fetches files that a saved page refers to but that are missing locally, and saves each hit into
 * the save folder. Each missing name is tried under each candidate web directory, and every
 * outcome is recorded in named line lists held in lists_, with each change reported through
 * notify. One run shares several pieces of state: the fetch cache, the obtained_ and converted_
 * sets, urlOf_ (the URL that gave each saved file) and expected_ (where the saved page expects
 * each missing name). Run fixes the order: readExpected, a first pass, Collect, a scan of found
 * CSS that adds more names, a second pass for whatever is still missing, then Collect again.
 */
#include "download/NotFoundRun.h"
#include "encoding/SjisBytes.h"
#include "encoding/SjisLiteral.h"
#include "download/SjisPath.h"
#include "download/RepairText.h"
#include "download/SaveTree.h"
#include "download/TextDecode.h"
#include "download/UrlMapper.h"
#include "html/CssScan.h"
#include "base/FileUtils.h"
#include "html/HtmlRewrite.h"
#include "html/HtmlScan.h"
#include "base/PathGuard.h"
#include "encoding/JCode.h"
#include "base/StrUtils.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include <algorithm>
#include <set>

namespace {

// Keys into lists_: kDirs holds the candidate web directories and kNames the missing file names,
// and every URL tried is a directory plus a name; the other three receive the outcomes.
const char *kDirs = "ListBoxPageControlMainTopRightTab11WebDir";
const char *kNames = "ListBoxPageControlMainTopRightTab11WebNotFoundFile";
const char *kTried = "ListBoxTriedWebFile";
const char *kFound = "ListBoxFoundWebFile";
const char *kProbeFailed = "ListBoxPageControlMainBodyTab09NotFoundRightTab03CSS";
const char *kWeb2Win = "ListBoxWeb2WinFile";


} // namespace

namespace NotFoundMarks {
// Marks written before the local path in tried and found lines, one per outcome and per URL form
// tried (direct, "../" repaired, "../../" repaired), plus those used by the selected-directory
// run.
std::string Tried1() { return sj("○◎  "); }
std::string Found1() { return sj("○▼  "); }
std::string Fail1() { return sj("■１ 　 "); }
std::string Tried2() { return sj("△１  "); }
std::string Fail2() { return sj("▼１ 　 "); }
std::string Tried3() { return sj("△２  "); }
std::string Fail3() { return sj("▼６　  "); }
std::string FoundVia2() { return sj("○◎  "); }
std::string FoundVia3() { return sj("○◆  "); }
std::string SelTried1() { return sj("○２  "); }
std::string SelFail3() { return sj("▼２　  "); }
std::string SelFound23() { return sj("○  "); }
} // namespace NotFoundMarks

using namespace NotFoundMarks;

// The fetcher is kept so that BeginRun can build a fresh cache from it.
NotFoundRun::NotFoundRun(FetchCache::Fetcher Fetch) : fetch_(std::move(Fetch)), cache_(std::make_unique<FetchCache>(fetch_)) {}

// A new cache means responses from an earlier run are not reused; clearing the two sets lets
// directoryEnd convert files again. urlOf_ and expected_ are left as they are here, and
// readExpected refills expected_.
void NotFoundRun::BeginRun()
{
    cache_ = std::make_unique<FetchCache>(fetch_);
    obtained_.clear();
    converted_.clear();
}

// Set, Add, AddTop and Clear each change lists_ first and then notify, so a listener can mirror
// the list; a list named for the first time is created empty through operator[].
void NotFoundRun::Set(const std::string &List, const std::vector<std::string> &L)
{
    lists_[List] = L;
    notify({List, ListChange::Set, {}, L});
}
void NotFoundRun::Add(const std::string &List, const std::string &Line)
{
    lists_[List].push_back(Line);
    notify({List, ListChange::Add, Line, {}});
}
void NotFoundRun::AddTop(const std::string &List, const std::string &Line)
{
    auto &l = lists_[List];
    l.insert(l.begin(), Line);
    notify({List, ListChange::AddTop, Line, {}});
}
void NotFoundRun::Clear(const std::string &List)
{
    lists_[List].clear();
    notify({List, ListChange::Clear, {}, {}});
}

namespace {

// The local name of a URL's last path segment.
std::string urlFileName(const std::string &Url)
{
    // Works on the key form of the URL and returns empty when it cannot be split; with no '/' in
    // the path, rfind gives npos and npos + 1 is 0, so the whole path is used.
    const UrlParts p = SplitUrl(UrlKey(Url));
    if (!p.Ok) return {};
    const std::size_t s = p.Path.rfind('/');
    return UrlMapper::LocalSegment(p.Path.substr(s + 1));
}

} // namespace

std::string NotFoundRun::LocalOf(const std::string &Url) const
{
    // A file the saved page names where it is missing goes there, wherever it was found.
    const std::string name = urlFileName(Url);
    if (auto it = expected_.find(name); it != expected_.end()) return it->second;
    // Without a WebRoot the URL itself serves as the mapper's root.
    UrlMapper m(Opt.SaveFolder, Opt.WebRoot.empty() ? Url : Opt.WebRoot);
    return m.Peek(Url, Opt.Prefixes).Abs;
}

// Walks GlobalFile and every existing CSS or JS file it leads to, and records in expected_ each
// relative reference that resolves inside the save folder to a file that does not exist, keyed by
// its file name.
void NotFoundRun::readExpected()
{
    expected_.clear();
    std::string root = Opt.SaveFolder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (Opt.GlobalFile.empty() || root.empty()) return;
    std::vector<std::string> files{Opt.GlobalFile};
    std::set<std::string> seen;
    auto note = [&](const std::string &fromFile, const std::string &value) {
        const std::string v = Trim(value);
        // Only relative references are followed: anything with a scheme or ':' is skipped, and so
        // are "//", "#" and root-relative "/" references.
        if (v.empty() || v.find(':') != std::string::npos || v.rfind("//", 0) == 0 || v.front() == '#' ||
            v.front() == '/')
            return;
        const std::string path = v.substr(0, v.find_first_of("?#"));
        const std::string local =
            ConfinePathToRoot(root, ResolveParentDirs(folderPart(fromFile) + Utf8ToAnsi(PercentDecode(path))));
        if (local.empty() || local == root) return;
        if (FileExists(local)) {
            // An existing stylesheet or script is queued only once (seen), so its own references
            // are read later in the loop; other existing files need nothing.
            if (IsCssOrJsPath(LowerCase(local)) && seen.insert(local).second) files.push_back(local);
            return;
        }
        // emplace keeps the first path found for a name; a later reference with the same file name
        // does not replace it.
        expected_.emplace(filePart(local), local);
    };
    // files grows while the loop runs; the cap of 64 bounds long chains of sheets importing
    // sheets.
    for (std::size_t i = 0; i < files.size() && i < 64; ++i) {
        const std::string text = LoadTextFile(files[i]);
        // A path with ".css" anywhere is scanned as CSS; every other file, scripts included, is
        // scanned as HTML start tags.
        if (LowerCase(files[i]).find(".css") != std::string::npos) {
            for (const CssRef &r : ScanCssRefs(text)) note(files[i], CssRefUrl(text, r));
            continue;
        }
        for (const HtmlToken &t : ScanHtml(text)) {
            if (t.kind != HtmlToken::Kind::StartTag) continue;
            const std::string tag = text.substr(t.begin, t.end - t.begin);
            if (t.name == "a" || t.name == "area") continue; // pages, not requisites
            if (t.name == "link" && !IsRequisiteLink(tag)) continue;
            for (const HtmlAttr &a : ParseTagAttrs(tag)) {
                const std::string n = LowerCase(tag.substr(a.nameBegin, a.nameEnd - a.nameBegin));
                if (a.hasValue && (n == "src" || n == "href" || n == "background"))
                    note(files[i], AttrValueToUrl(tag.substr(a.valueBegin, a.valueEnd - a.valueBegin)));
            }
        }
    }
}

// A fetch of the run and, when its bytes are the file, their save; Probe only checks.
bool NotFoundRun::attempt(const std::string &Url, const std::string &Local, bool probe)
{
    // The probe and the save that follows both go through cache_, and both require CheckResource
    // to return Ok.
    const auto r = cache_->Get(Url);
    if (CheckResource(*r) != FetchVerdict::Ok) return false;
    if (probe) return true;
    SaveTree tree(Opt.SaveFolder);
    const bool ok = tree.WriteOver(Local, r->Body, Url).ok();
    // The manifest is saved even when the write fails.
    tree.SaveManifest();
    if (ok) {
        // Recording the file here is what lets directoryEnd convert it and RewriteObtainedSheet
        // find the URL that gave it.
        obtained_.insert(Local);
        urlOf_[Local] = Url;
    }
    return ok;
}

// Stylesheets and scripts also go into the two CSS lists; GObtainedFileList receives the resolved
// path once only.
void NotFoundRun::obtainedLists(const std::string &Local)
{
    if (IsCssOrJsPath(LowerCase(Local))) {
        Add("ListBoxDowloadLocalFile", Local);
        Add("ListBoxDownloadedCSSFile", Local);
    }
    auto &o = lists_["GObtainedFileList"];
    const std::string r = ResolveParentDirs(Local);
    if (std::find(o.begin(), o.end(), r) == o.end()) Add("GObtainedFileList", r);
}

void NotFoundRun::directoryEnd(const std::string &Local)
{
    // Only a file this run saved and has not converted yet: a second decode would garble it.
    if (Local.empty() || !obtained_.count(Local) || converted_.count(Local) || Local == Opt.GlobalFile) return;
    if (!IsCssOrJsPath(LowerCase(Local))) return;
    bool ok = false;
    const std::string bytes = ReadFileBytes(Local, &ok);
    // Conversion happens only when the bytes contain the text "utf-8" or "UTF-8", for example in a
    // charset rule; the bytes are then decoded as UTF-8 into Shift_JIS.
    if (!ok || (!bytesContain(bytes, "utf-8") && !bytesContain(bytes, "UTF-8"))) return;
    const bool css = LowerCase(Local).find(".css") != std::string::npos;
    const std::string text = DecodeToSjis(bytes, "text/plain; charset=utf-8", css ? FetchedKind::Css : FetchedKind::Script).Sjis;
    // The file is marked before the comparison, so an unchanged file is not read again later in
    // the run.
    converted_.insert(Local);
    if (text == bytes) return;
    SaveTree tree(Opt.SaveFolder);
    tree.WriteOver(Local, text, urlOf_[Local]);
    tree.SaveManifest();
}

// Rewrites root-relative url references in a saved sheet. With RemoveCSSRoot 0 they become
// relative to the sheet's place under the mapper root; with 3 they become absolute under
// CssUrlRoot, or under the root when that is empty. Any other value does nothing. Returns false
// when nothing changed, the backup could not be written, or the write failed.
bool NotFoundRun::RewriteObtainedSheet(const std::string &Local, const std::string &SheetUrl)
{
    const int item = Opt.RemoveCSSRoot;
    if ((item != 0 && item != 3) || Local == Opt.GlobalFile || !FileExists(Local)) return false;
    bool ok = false;
    const std::string css = ReadFileBytes(Local, &ok);
    if (!ok) return false;
    UrlMapper m(Opt.SaveFolder, Opt.WebRoot.empty() ? SheetUrl : Opt.WebRoot);
    const std::string root = m.root() + "/";
    // fromRel is the sheet's path below the root; when the sheet lies outside it, only its file
    // name is used.
    const std::string fromRel = Local.size() > root.size() ? Local.substr(root.size()) : filePart(Local);
    std::string urlRoot = Opt.CssUrlRoot.empty() ? root : Opt.CssUrlRoot;
    ForwardSlashesInPlace(urlRoot);
    if (urlRoot.back() != '/') urlRoot += '/';
    const std::string out = RewriteCssRefs(css, [&](const CssRef &, const std::string &v) -> std::optional<std::string> {
        const std::string t = Trim(v);
        // The rules act on root-relative references only.
        if (t.size() < 2 || t[0] != '/' || t[1] == '/') return std::nullopt;
        const UrlMapper::Result target = m.Peek(MakeAbsoluteUrl(SheetUrl, t), Opt.Prefixes);
        if (!target.ok()) return std::nullopt;
        if (item == 0) return UrlMapper::RelativeRef(fromRel, target.Rel);
        std::string p;
        std::size_t a = 0;
        // Each segment is encoded on its own so the '/' separators survive: a Rel of "img/a b.png"
        // gives urlRoot + "img/" + EncodeSegment("a b.png").
        for (std::size_t b; (b = target.Rel.find('/', a)) != std::string::npos; a = b + 1)
            p += UrlMapper::EncodeSegment(target.Rel.substr(a, b - a)) + "/";
        return urlRoot + p + UrlMapper::EncodeSegment(target.Rel.substr(a));
    });
    if (out == css) return false;
    // The original stays as the backup; an earlier backup is never replaced.
    const std::string zz = ZZBackupPath(Local);
    if (!FileExists(zz) && !SaveTextFile(css, zz).ok()) return false;
    SaveTree tree(Opt.SaveFolder);
    const bool written = tree.WriteOver(Local, out, SheetUrl).ok();
    tree.SaveManifest();
    return written;
}

// For each missing name, the directories are tried in order until one gives the file or Stop is
// set. Each directory gets a probe, then a save, then the "../" and "../../" repaired forms when
// the URL contains them. Names, directories and URLs containing "google" are skipped, and so is
// any URL that contains WebRoot followed by "../". Always returns 0.
int NotFoundRun::DownloadNotFoundFile(int Pass)
{
    Stop = false;
    if (EnableStop) EnableStop();
    if (Label) Label("");
    if (Pass == 0) {
        // Pass 1 leaves these lists alone, so its results are added to those of pass 0.
        for (const char *l : {kFound, kTried, kProbeFailed}) Clear(l);
        Clear("GNotFoundDownloadList");
    }
    const std::vector<std::string> names = Lines(kNames);
    const std::vector<std::string> dirs = Lines(kDirs);
    for (const std::string &N : names) {
        bool obtained = false;
        std::string Local, url1;
        if (Pass == 1) {
            // Pass 1 fetches only what is still missing: a name whose file lies where one of
            // the directories would put it is done.
            bool there = false;
            for (const std::string &D : dirs)
                if (!D.empty() && FileExists(LocalOf(D + N))) there = true;
            if (there) continue;
        }
        if (!bytesContain(N, "google")) {
            for (const std::string &D : dirs) {
                if (obtained || Stop) break;
                if (bytesContain(D, "google") || D.empty()) continue;
                url1 = D + N;
                if (bytesContain(url1, "google") || (!Opt.WebRoot.empty() && bytesContain(url1, Opt.WebRoot + "../"))) continue;
                Local = LocalOf(url1);
                if (Local.empty()) continue;
                // In pass 1, a name already placed at this directory's local path needs no fetch.
                if (Pass == 1 && FileExists(Local)) continue;
                if (Label) Label(sj("【 ") + url1 + sj(" 】 ==> 　〔 ") + Local + sj(" 〕"));
                // When the probe fails, no repaired form is tried for this directory; the failure
                // goes to the probe-failed list and to the top of kWeb2Win.
                if (!attempt(url1, Local, true)) {
                    Add(kProbeFailed, UrlToLocalFileName(url1) + "\t" + url1);
                    AddTop(kWeb2Win, sj("▼") + UrlToLocalFileName(url1) + "\t" + url1);
                    directoryEnd(Local);
                    continue;
                }
                // A failed save still lets the repaired forms below be tried.
                if (attempt(url1, Local, false)) {
                    AddTop(kTried, url1 + "\t" + Tried1() + Local);
                    obtainedLists(Local);
                    Add(kFound, url1 + "\t" + Found1() + Local);
                    obtained = true;
                } else {
                    AddTop(kTried, url1 + "\t" + Fail1() + Local);
                }
                if (!obtained && bytesContain(url1, "../")) {
                    const std::string url2 = RepairedUrlForm(url1, "../");
                    if (Label) Label(sj("【 ") + url2 + sj(" 】 ==> 　〔 ") + Local + sj(" 〕"));
                    if (attempt(url2, Local, true) && attempt(url2, Local, false)) {
                        AddTop(kTried, url2 + "\t" + Tried2() + Local);
                        // The found line keeps url1, while the tried line shows the repaired URL
                        // that actually gave the file.
                        Add(kFound, url1 + "\t" + FoundVia2() + Local);
                        obtainedLists(Local);
                        obtained = true;
                    } else {
                        AddTop(kTried, url2 + "\t" + Fail2() + Local);
                    }
                }
                // The "../../" form is never tried when the target is the GlobalFile itself.
                if (!obtained && bytesContain(url1, "../../") && Local != Opt.GlobalFile) {
                    const std::string url3 = RepairedUrlForm(url1, "../../");
                    if (attempt(url3, Local, true) && attempt(url3, Local, false)) {
                        AddTop(kTried, url3 + "\t" + Tried3() + Local);
                        Add(kFound, url1 + "\t" + FoundVia3() + Local);
                        obtainedLists(Local);
                        obtained = true;
                    } else {
                        AddTop(kTried, url3 + "\t" + Fail3() + Local);
                    }
                }
                // Runs after each directory, so a file saved through it is converted at most once.
                directoryEnd(Local);
            }
        }
        // urlOf_ holds the URL that actually gave the bytes, which is the repaired form when that
        // one succeeded.
        if (obtained && IsCssOrJsPath(LowerCase(Local))) RewriteObtainedSheet(Local, urlOf_[Local]);
        // In pass 1, a name whose last computed local file now exists is not reported as missing;
        // every other name that was not obtained enters GNotFoundDownloadList once.
        if (!obtained && !(Pass == 1 && !Local.empty() && FileExists(Local))) {
            auto &nf = lists_["GNotFoundDownloadList"];
            if (std::find(nf.begin(), nf.end(), N) == nf.end()) Add("GNotFoundDownloadList", N);
        }
    }
    if (EnableStop) EnableStop();
    return 0;
}

// Tries every name under the single directory the user chose, without a probe or the "google"
// filter. On failure it always goes on to the "../" and then the "../../" repaired forms, whether
// or not the URL contains them. Returns -1 for an empty directory and 0 otherwise; only the tried
// list is cleared.
int NotFoundRun::DownloadSelectedNotFoundFile(const std::string &ServerDir)
{
    if (ServerDir.empty()) return -1;
    Clear(kTried);
    for (const std::string &N : Lines(kNames)) {
        const std::string url1 = ServerDir + N;
        const std::string Local = LocalOf(url1);
        if (Local.empty()) continue;
        if (Label) Label(sj("【 ") + url1 + sj(" 】 ==> 　〔 ") + Local + sj(" 〕"));
        bool obtained = false;
        if (attempt(url1, Local, false)) {
            Add(kTried, url1 + "\t" + SelTried1() + Local);
            Add(kFound, url1 + "\t" + SelTried1() + Local);
            obtainedLists(Local);
            obtained = true;
        } else {
            Add(kTried, url1 + "\t" + Fail1() + Local);
            const std::string url2 = RepairedUrlForm(url1, "../");
            if (attempt(url2, Local, false)) {
                Add(kTried, url2 + "\t" + Tried2() + Local);
                Add(kFound, url2 + "\t" + SelFound23() + Local);
                obtainedLists(Local);
                obtained = true;
            } else {
                Add(kTried, url2 + "\t" + Fail2() + Local);
                const std::string url3 = RepairedUrlForm(url1, "../../");
                if (attempt(url3, Local, false)) {
                    Add(kTried, url3 + "\t" + Tried3() + Local);
                    Add(kFound, url3 + "\t" + SelFound23() + Local);
                    obtainedLists(Local);
                    obtained = true;
                } else {
                    Add(kTried, url3 + "\t" + SelFail3() + Local);
                }
            }
        }
        if (obtained && IsCssOrJsPath(LowerCase(Local))) RewriteObtainedSheet(Local, urlOf_[Local]);
    }
    return 0;
}

// Builds GExistFileList from lines of the form "name\tpath", without duplicates. Paths come from
// the part after the mark in ListBoxBodyImageDownloaded and from GObtainedFileList.
void NotFoundRun::Collect()
{
    auto &exist = lists_["GExistFileList"];
    auto addExist = [&](const std::string &path) {
        const std::string r = ResolveParentDirs(path);
        const std::string line = filePart(r) + "\t" + r;
        if (std::find(exist.begin(), exist.end(), line) == exist.end()) Add("GExistFileList", line);
    };
    const std::string mark = sj("◎  ");
    if (!Lines("ListBoxBodyImageDownloaded").empty())
        for (const std::string &l : Lines("ListBoxBodyImageDownloaded")) {
            const std::size_t p = l.find(mark);
            if (p != std::string::npos) addExist(Trim(l.substr(p + mark.size())));
        }
    // The loop walks a copy of the list, not the list itself, while Add changes lists_.
    for (const std::string &p : std::vector<std::string>(Lines("GObtainedFileList"))) addExist(p);
}

// Runs only when that CSS list has lines. Each found line whose URL names a sheet is fetched again
// and decoded, and the sheets are joined into MemoText. Every URL that ListMarkedCssUrls picks out
// of the joined text becomes a target, and the last segment of each target is added to kNames, so
// pass 1 tries those names too.
void NotFoundRun::NotFoundCSS2LocalFile2Text()
{
    if (Lines("ListBoxPageControlMainBodyTab09CantObtainedRightTab03CSSWebfile").empty()) return;
    std::string joined;
    for (const std::string &l : std::vector<std::string>(Lines(kFound))) {
        if (!bytesContain(l, ".css")) continue;
        // The URL is the line's first tab-separated field.
        const std::string url = l.substr(0, l.find('\t'));
        const auto r = cache_->Get(url);
        if (CheckResource(*r) != FetchVerdict::Ok) continue;
        const std::string text = DecodeToSjis(r->Body, r->ContentType, FetchedKind::Css).Sjis;
        // The marker after the sheet lets its relative references resolve against it.
        joined += "/************  " + url + "   *******/\r\n\r\n" + text + "\r\n <[" + url + "]>\r\n\r\n";
    }
    MemoText = joined;
    std::vector<std::string> targets;
    ListMarkedCssUrls(joined, targets);
    Set("ListBoxPanelPageControlMainTopTab12NotFoundCSS", targets);
    for (const std::string &t : targets) {
        const std::size_t s = t.rfind('/');
        const std::string name = s == std::string::npos ? t : t.substr(s + 1);
        // Add does not check for duplicates, so a name already in kNames can appear twice.
        if (!name.empty()) Add(kNames, name);
    }
}

// readExpected must come first so that LocalOf places names where the saved page expects them.
// BeginRun is not called here, so the cache and sets carry over unless the caller resets them.
void NotFoundRun::Run(const std::string &SelectedDir)
{
    readExpected();
    if (!SelectedDir.empty()) DownloadSelectedNotFoundFile(SelectedDir);
    else DownloadNotFoundFile(0);
    Collect();
    NotFoundCSS2LocalFile2Text();
    DownloadNotFoundFile(1);
    Collect();
    Set("ListstBoxPageControlMainBodyTab04GetwebFileListListBoxObatained", Lines("GExistFileList"));
}
