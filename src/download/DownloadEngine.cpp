#include "download/DownloadEngine.h"
#include "download/CssImageDownload.h"
#include "encoding/SjisLiteral.h"
#include "download/SjisPath.h"
#include "html/CssScan.h"
#include "base/FileUtils.h"
#include "html/HtmlRewrite.h"
#include "html/HtmlScan.h"
#include "encoding/JCode.h"
#include "base/StrUtils.h"
#include "encoding/TextConverter.h"
#include "base/PathGuard.h"
#include "encoding/SjisBytes.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include "platform/OffWindowThread.h"
#include <QSemaphore>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <set>

namespace {

const std::set<std::string> kSortedLists = {"GTagValueList", "GCssUrlList", "GSavedFileList", "GImageUrlList",
                                            "GWebDirList"};

// Whether two texts differ only in their line ends (CR LF, a lone CR or a lone LF each one end).
bool sameButLineEnds(std::string_view a, std::string_view b)
{
    std::size_t i = 0, k = 0;
    const auto lineEnd = [](std::string_view s, std::size_t &at) {
        if (at >= s.size() || (s[at] != '\r' && s[at] != '\n')) return false;
        at += s[at] == '\r' && at + 1 < s.size() && s[at + 1] == '\n' ? 2 : 1;
        return true;
    };
    while (i < a.size() && k < b.size()) {
        const bool ea = lineEnd(a, i), eb = lineEnd(b, k);
        if (ea != eb) return false;
        if (ea) continue;
        if (a[i++] != b[k++]) return false;
    }
    return i == a.size() && k == b.size();
}


// The text with every CSS comment's characters made blanks (line ends kept, so lines stay
// lines): a url() in a comment is no reference. Strings are stepped over whole.
std::string blankCssComments(std::string t)
{
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Only a quote or a "/" begins what this loop looks at.
        while (i < t.size() && t[i] != '"' && t[i] != '\'' && t[i] != '/') ++i;
        if (i >= t.size()) break;
        const char c = t[i];
        if (c == '"' || c == '\'') {
            std::size_t j = i + 1;
            // An escaped line end (CR LF too) continues the string.
            while (j < t.size() && t[j] != c && t[j] != '\n')
                j += t[j] != '\\' ? 1 : t.compare(j + 1, 2, "\r\n") == 0 ? 3 : 2;
            i = j < t.size() ? j : t.size();
            continue;
        }
        if (c != '/' || i + 1 >= t.size() || t[i + 1] != '*') continue;
        const std::size_t e = t.find("*/", i + 2);
        const std::size_t end = e == std::string::npos ? t.size() : e + 2;
        for (std::size_t k = i; k < end; ++k)
            if (t[k] != '\r' && t[k] != '\n') t[k] = ' ';
        i = end - 1;
    }
    return t;
}

// The page with the comments of its <style> elements blanked.
std::string blankStyleComments(const std::string &html)
{
    std::string out = html;
    const std::string l = asciiLowerBytes(html);
    for (std::size_t p = l.find("<style"); p != std::string::npos; p = l.find("<style", p + 1)) {
        const std::size_t b = l.find('>', p);
        if (b == std::string::npos) break;
        std::size_t e = l.find("</style", b);
        if (e == std::string::npos) e = l.size();
        out.replace(b + 1, e - b - 1, blankCssComments(out.substr(b + 1, e - b - 1)));
        p = e;
    }
    return out;
}

} // namespace

// The charset the page declares, read as every other road reads it (the first declaration its
// bytes bear out); the same words in its text are no declaration.
std::string DeclaredCharsetIn(std::string_view raw)
{
    switch (DeclaredCharset(raw)) {
    case TCharset::Sjis: return "Shift_JIS";
    case TCharset::Euc: return "euc-jp";
    case TCharset::Utf8: return "utf-8";
    case TCharset::Jis: return "iso-2022-jp";
    default: return {};
    }
}

std::vector<std::pair<std::size_t, std::size_t>> SrcsetUrls(std::string_view Srcset)
{
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t i = 0;
    const std::size_t n = Srcset.size();
    while (i < n) {
        while (i < n && (isHtmlSpace(Srcset[i]) || Srcset[i] == ',')) ++i;
        if (i >= n) break;
        const std::size_t b = i;
        while (i < n && !isHtmlSpace(Srcset[i])) ++i;
        std::size_t e = i;
        while (e > b && Srcset[e - 1] == ',') --e; // "a.png," is a candidate without descriptor
        if (e > b) out.push_back({b, e});
        if (e < i) continue;
        // The descriptor ("2x", "480w") runs to the next comma.
        while (i < n && Srcset[i] != ',') ++i;
    }
    return out;
}

// A page is read whole, decoded, scanned and rewritten in memory, several passes each as long
// as the page: one larger than a page's bound is refused before any of them.
bool PageTooLarge(std::size_t Bytes) { return Bytes > GetHttpLimits().PageBytes; }

std::string PageTooLargeText(const std::string &Url)
{
    return sj("■■　【 ") + Url + sj("  】はﾍﾟｰｼﾞとして大きすぎるため保存しません（上限 ") +
           std::to_string(GetHttpLimits().PageBytes >> 20) + " MB" + sj("）");
}

std::string FetchFailureText(const std::string &Url, const HttpResponse &R)
{
    if (R.TooLarge)
        return PageTooLargeText(Url);
    if (R.Status == 404 || R.Status == 410)
        return sj("■■　【 ") + Url + sj("  】がＷｅｂサイトに存在しません");
    const std::string why = R.Ok && R.Status < 400 && R.Body.empty() ? sj("ﾍﾟｰｼﾞが空です") : FetchFailureReason(R.Status, R.Error);
    return sj("■■　【 ") + Url + sj("  】を取得できません：") + why;
}

namespace {

bool isDataUri(std::string v)
{
    while (!v.empty() && (v.front() == ' ' || v.front() == '"' || v.front() == '\'' || v.front() == '\t')) v.erase(0, 1);
    return StartsWithNoCase(v, "data:");
}

bool isCssOrJsName(const std::string &url)
{
    const std::string l = asciiLowerBytes(UrlToLocalFileName(url));
    return bytesContain(l, ".css") || bytesContain(l, ".js");
}

// Up to three helper threads for one call's jobs, beside the calling thread, taken from the pool
// of platform/OffWindowThread.h only when free at once. One caller at a time has helpers; another
// runs its jobs alone: two calls sharing out at once would only make more threads than cores.
class Helpers {
public:
    // Runs job(i) for every i below N on this thread and the helpers; false (nothing run) when
    // the helpers serve another caller or there are none.
    static bool run(std::size_t N, const std::function<void(std::size_t)> &job)
    {
        static const int most = std::min(3, std::max(1, QThread::idealThreadCount()) - 1);
        static std::mutex callMutex;
        // A job that asks for helpers itself runs its own jobs alone.
        if (inJob() || most < 1) return false;
        const std::unique_lock<std::mutex> caller(callMutex, std::try_to_lock);
        if (!caller.owns_lock()) return false;
        std::atomic<std::size_t> next{0};
        const auto share = [&] {
            inJob() = true;
            try {
                for (std::size_t i; (i = next++) < N;) job(i);
            } catch (...) {
                std::terminate(); // as a thread of its own would have: others may still hold the job
            }
            inJob() = false;
        };
        // Only a helper that starts at once is asked: every job is taken by this thread otherwise.
        QSemaphore ended;
        int asked = 0;
        for (std::size_t t = 1; t < N && asked < most; ++t) {
            if (!platform::OffWindowTryStart([&] {
                    share();
                    ended.release();
                }))
                break;
            ++asked;
        }
        share();
        // Every job taken has ended when the helpers have: a helper that starts late finds none left.
        ended.acquire(asked);
        return true;
    }

private:
    static bool &inJob()
    {
        thread_local bool in = false;
        return in;
    }
};

// Jobs 0 .. N-1 run on up to four threads, this one among them (alone when the helpers are
// busy or none could be had); each job touches only what is its own.
template <class Job>
void SideBySide(std::size_t N, Job job)
{
    const std::function<void(std::size_t)> each = job;
    if (N > 1 && Helpers::run(N, each)) return;
    for (std::size_t i = 0; i < N; ++i) job(i);
}

bool isCssName(const std::string &url) { return bytesContain(asciiLowerBytes(UrlToLocalFileName(url)), ".css"); }

// Of what is not a style sheet, only a script is text the steps convert: an image, a font or
// an icon that a sheet names is kept byte for byte (a text conversion makes its LF CR LF).
// The server's type decides; without a telling one, the name.
bool isScriptResource(const std::string &url, const std::string &contentType)
{
    const std::string t = asciiLowerBytes(contentType);
    if (bytesContain(t, "javascript") || bytesContain(t, "ecmascript")) return true;
    if (!t.empty() && t.rfind("text/", 0) != 0 && !bytesContain(t, "octet-stream")) return false;
    return bytesContain(asciiLowerBytes(UrlToLocalFileName(url)), ".js");
}

// An absolute folder ("/..."), "\" read as "/".
std::string absFolder(const std::string &folder)
{
    const std::string f = NormalizeFolderPath(folder);
    return f.empty() || f == "/" ? f : f + "/";
}

const std::string kBannerHead1 = sj("/********* １■■【  <(");
const std::string kBannerOpenTail = sj(")>  】●● **********/");
const std::string kBannerCloseHead1 = sj("/********* １■■【  <[");
const std::string kBannerCloseTail = sj("]>  】●● **********/");
const std::string kBannerHead2 = sj("/********* ２■■【  <(");
const std::string kBannerCloseHead2 = sj("/********* ２■■【  <[");

std::vector<std::string> splitCrlf(const std::string &t)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= t.size()) {
        std::size_t e = t.find("\r\n", at);
        if (e == std::string::npos) {
            if (at < t.size()) out.push_back(t.substr(at));
            break;
        }
        out.push_back(t.substr(at, e - at));
        at = e + 2;
    }
    return out;
}

std::string attrUrl(const std::string &v) { return AttrValueToUrl(v); }

} // namespace

bool IsRequisiteLink(std::string_view Tag)
{
    std::string rel, type;
    bool hasRel = false, hasRev = false;
    for (const HtmlAttr &a : ParseTagAttrs(Tag)) {
        const std::string name = asciiLowerBytes(std::string(Tag.substr(a.nameBegin, a.nameEnd - a.nameBegin)));
        if (name == "rel" && a.hasValue) {
            rel = asciiLowerBytes(std::string(Tag.substr(a.valueBegin, a.valueEnd - a.valueBegin)));
            hasRel = true;
        } else if (name == "rev") {
            hasRev = true;
        } else if (name == "type" && a.hasValue) {
            type = asciiLowerBytes(Trim(std::string(Tag.substr(a.valueBegin, a.valueEnd - a.valueBegin))));
        }
    }
    // Without rel the tag names no relation, but the older pages that write only
    // type="text/css" mean a sheet. A reverse relation alone (rev="made", the author's
    // address) names no part of the page.
    if (!hasRel) return !hasRev || type == "text/css";
    std::size_t at = 0;
    while (at < rel.size()) {
        const std::size_t b = rel.find_first_not_of(" \t\r\n", at);
        if (b == std::string::npos) break;
        std::size_t e = rel.find_first_of(" \t\r\n", b);
        if (e == std::string::npos) e = rel.size();
        const std::string tok = rel.substr(b, e - b);
        if (tok == "stylesheet" || tok == "icon" || tok == "apple-touch-icon" ||
            tok == "apple-touch-icon-precomposed" || tok == "mask-icon")
            return true;
        at = e;
    }
    return false;
}

std::string CutAtSecondUrl(const std::string &S)
{
    const std::size_t p = S.find("http://", 5);
    return p == std::string::npos ? S : S.substr(0, p);
}

static std::string cutAtSecondUrlNoCase(const std::string &S)
{
    std::string r = S;
    const std::string l = asciiLowerBytes(r);
    std::size_t p = l.find("http://", 5);
    if (p != std::string::npos) r = r.substr(0, p);
    p = asciiLowerBytes(r).find("https://", 5);
    if (p != std::string::npos) r = r.substr(0, p);
    return r;
}

int GetHTMLType(const std::string &Html, const std::string &Url, std::vector<std::string> &List)
{
    return GetHTMLType(Html, ScanHtml(Html), Url, List);
}

int GetHTMLType(const std::string &Html, const std::vector<HtmlToken> &Tokens, const std::string &Url,
                std::vector<std::string> &List)
{
    List.clear();
    int kind = 0;
    for (const HtmlToken &t : Tokens) {
        if (t.kind != HtmlToken::Kind::StartTag) continue;
        if (t.name == "frameset") {
            kind = 1;
            break;
        }
        if (t.name == "iframe" && kind == 0) kind = 2;
    }
    if (kind) ListFrameSources(ExtractUrlFolder(Url), Html, List);
    return kind;
}

DownloadEngine::DownloadEngine(FetchCache::Fetcher Fetch) : fetch_(std::move(Fetch)) { BeginRun(); }

HttpResponse DownloadEngine::fetchOnce(const std::string &Key)
{
    // Nothing more goes out once the stop is pressed; a transfer in flight is cut off.
    // The page is read whole into memory: its bound, counted in unpacked bytes as they arrive,
    // is a page's, not a file's.
    const HttpUse use = Key == pageKey_ ? HttpUse::Page : HttpUse::File;
    auto get = [this, use](const std::string &u) {
        if (Stop || closed_) {
            HttpResponse r;
            r.EffectiveUrl = u;
            r.Error = "stopped";
            return r;
        }
        return fetch_ ? fetch_(u) : session_->Fetch(u, &Stop, use);
    };
    const std::string wire = WireUrl(Key, pageEncoding_);
    HttpResponse r = get(wire);
    if (r.Status == 404) {
        // A server that keeps names in the page's own encoding: asked once more that way.
        if (const std::string legacy = LegacyWireUrl(wire, pageEncoding_); !legacy.empty()) {
            HttpResponse again = get(legacy);
            if (again.Status != 404 && again.Status != 0) return again;
        }
    }
    return r;
}

std::vector<HttpResponse> DownloadEngine::fetchMany(const std::vector<std::string> &Keys)
{
    std::vector<HttpResponse> out;
    if (fetch_ || Stop || closed_) {
        for (const std::string &k : Keys) out.push_back(fetchOnce(k));
        return out;
    }
    std::vector<std::string> wires;
    for (const std::string &k : Keys) wires.push_back(WireUrl(k, pageEncoding_));
    out = session_->FetchAll(wires, &Stop);
    // A server that keeps names in the page's own encoding: those asked once more that way.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].Status != 404 || Stop) continue;
        if (const std::string legacy = LegacyWireUrl(wires[i], pageEncoding_); !legacy.empty()) {
            HttpResponse again = session_->Fetch(legacy, &Stop);
            if (again.Status != 404 && again.Status != 0) out[i] = std::move(again);
        }
    }
    return out;
}

DownloadEngine::Busy::Busy(DownloadEngine &e) : e_(e)
{
    std::lock_guard<std::mutex> lock(e_.busyM_);
    ++e_.busy_;
}

DownloadEngine::Busy::~Busy()
{
    {
        std::lock_guard<std::mutex> lock(e_.busyM_);
        --e_.busy_;
    }
    e_.busyCv_.notify_all();
}

bool DownloadEngine::Running() const
{
    std::lock_guard<std::mutex> lock(busyM_);
    return busy_ > 0;
}

bool DownloadEngine::StopAndWait(int TimeoutMs)
{
    closed_ = true;
    Stop = true;
    std::unique_lock<std::mutex> lock(busyM_);
    return busyCv_.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [this] { return busy_ == 0; });
}

void DownloadEngine::BeginRun(bool KeepFetches)
{
    if (!KeepFetches || !cache_) {
        session_ = std::make_unique<HttpSession>();
        cache_ = std::make_unique<FetchCache>([this](const std::string &Key) { return fetchOnce(Key); },
                                              [this](const std::vector<std::string> &Keys) { return fetchMany(Keys); });
        pageEncoding_.clear();
        pageDecode_.reset();
    }
    decoded_.clear();
    savedRel_.clear();
    sheetFiles_.clear();
    prefixes_.clear();
    mappers_.clear();
    trees_.clear();
    keptListed_.clear();
    KeptUserFiles = 0;
    Stop = closed_.load();
}

StringList &DownloadEngine::list(const std::string &name)
{
    auto it = lists_.find(name);
    if (it == lists_.end()) it = lists_.emplace(name, StringList(kSortedLists.count(name) > 0)).first;
    if (const auto u = unsplit_.find(name); u != unsplit_.end()) {
        const std::string text = std::move(u->second);
        unsplit_.erase(u);
        it->second.assign(splitCrlf(text));
    } else if (name == aggregateLines_) {
        aggregateLines_.clear();
        it->second.assign(splitCrlf(AggregatedText));
    }
    return it->second;
}

void DownloadEngine::forgetUnsplit(const std::string &List)
{
    unsplit_.erase(List);
    if (List == aggregateLines_) aggregateLines_.clear();
}

void DownloadEngine::setLinesOfAggregate(const std::string &List)
{
    if (hears(List) || kSortedLists.count(List)) return Set(List, splitCrlf(AggregatedText));
    forgetUnsplit(List);
    list(List).clear();
    aggregateLines_ = List;
}

void DownloadEngine::releaseAggregate()
{
    if (!aggregateLines_.empty()) {
        unsplit_[aggregateLines_] = std::move(AggregatedText);
        aggregateLines_.clear();
    } else if (AggregatedText.capacity() <= kKeptJoinedRoom) {
        shownRoom_ = std::move(AggregatedText);
    }
    std::string().swap(AggregatedText);
}

void DownloadEngine::setLinesOf(const std::string &List, std::string Text)
{
    if (hears(List) || kSortedLists.count(List)) return Set(List, splitCrlf(Text));
    forgetUnsplit(List);
    list(List).clear();
    unsplit_[List] = std::move(Text);
}

const std::vector<std::string> &DownloadEngine::Lines(const std::string &List) { return list(List).items(); }

std::vector<std::string> DownloadEngine::ListNames() const
{
    std::vector<std::string> out;
    for (const auto &[name, l] : lists_) out.push_back(name);
    return out;
}

void DownloadEngine::Clear(const std::string &List)
{
    forgetUnsplit(List);
    list(List).clear();
    if (hears(List)) sink_({List, ListChange::Clear, {}, {}});
}

void DownloadEngine::Add(const std::string &List, const std::string &Line)
{
    StringList &l = list(List);
    const int at = l.add(Line);
    if (at < 0) return;
    if (hears(List)) {
        if (l.sorted())
            sink_({List, ListChange::Set, {}, l.items()});
        else
            sink_({List, ListChange::Add, Line, {}});
    }
}

void DownloadEngine::Set(const std::string &List, const std::vector<std::string> &Lines)
{
    forgetUnsplit(List);
    StringList &l = list(List);
    l.clear();
    for (const std::string &s : Lines) l.add(s);
    if (hears(List)) sink_({List, ListChange::Set, {}, l.items()});
}

void DownloadEngine::Set(const std::string &List, std::vector<std::string> &&Lines)
{
    forgetUnsplit(List);
    StringList &l = list(List);
    if (l.sorted()) return Set(List, static_cast<const std::vector<std::string> &>(Lines));
    l.assign(std::move(Lines));
    if (hears(List)) sink_({List, ListChange::Set, {}, l.items()});
}

void DownloadEngine::addTop(const std::string &List, const std::string &Line)
{
    StringList &l = list(List);
    std::vector<std::string> items = l.items();
    items.insert(items.begin(), Line);
    l.clear();
    for (const std::string &s : items) l.add(s);
    if (hears(List)) sink_({List, ListChange::AddTop, Line, {}});
}

void DownloadEngine::countWriteFailure(const SaveResult &R)
{
    ++WriteFailures;
    std::string why = SaveFailureReason(R);
    if (why.empty()) why = SaveFailureText(R);
    if (std::find(writeReasons_.begin(), writeReasons_.end(), why) == writeReasons_.end()) writeReasons_.push_back(why);
}

std::string DownloadEngine::writeFailureSummary() const
{
    if (WriteFailures == 0) return {};
    std::string why;
    for (const std::string &w : writeReasons_) why += (why.empty() ? "" : sj("、")) + w;
    return sj("書き込めなかったﾌｧｲﾙ: ") + std::to_string(WriteFailures) + sj(" 個") +
           (why.empty() ? std::string() : sj("（") + why + sj("）"));
}

void DownloadEngine::addNotObtained(const std::string &Name)
{
    // Each file the copy lacks once, whichever way the page wrote its name.
    const std::vector<std::string> &nf = Lines("ListBoxPageControlMainTopRightTab11WebNotFoundFile");
    if (std::find(nf.begin(), nf.end(), Name) == nf.end()) Add("ListBoxPageControlMainTopRightTab11WebNotFoundFile", Name);
}

void DownloadEngine::writeFailed(const std::string &List, const std::string &Url, const std::string &Local,
                                 const SaveResult &R)
{
    countWriteFailure(R);
    const std::string why = SaveFailureText(R);
    addTop(List, Url + sj("\t■ ") + why + " " + Local);
    Add("ListBoxGetWebFileList", Url + sj(" <\t■>") + Local);
    addNotObtained(fileNameOf(Local));
    Add("ListBoxPageControlMainBodyTab09CantObtainedRightTab03CSSWebfile", Url + sj("\t■ ") + why + " " + Local);
}

void DownloadEngine::recordSaved(const std::string &Url, const std::string &Rel)
{
    const std::string k = UrlKey(Url);
    if (!k.empty() && !savedRel_.count(k)) savedRel_[k] = Rel;
}

std::string DownloadEngine::SavedRel(const std::string &AbsUrl) const
{
    auto it = savedRel_.find(UrlKey(AbsUrl));
    return it == savedRel_.end() ? std::string() : it->second;
}

void DownloadEngine::status(const std::string &Text)
{
    if (hears("StatusbarProcessState")) sink_({"StatusbarProcessState", ListChange::Set, {}, {Text}});
}

// One save tree and one mapper per folder, however the folder is written.
static std::string folderKey(const std::string &Folder) { return NormalizeFolderPath(Folder); }

SaveTree &DownloadEngine::Tree(const std::string &Folder)
{
    const std::string f = folderKey(Folder);
    auto it = trees_.find(f);
    if (it == trees_.end()) it = trees_.emplace(f, std::make_unique<SaveTree>(f, true)).first;
    return *it->second;
}

UrlMapper &DownloadEngine::Mapper(const std::string &Folder)
{
    const std::string f = folderKey(Folder);
    auto it = mappers_.find(f);
    if (it == mappers_.end()) it = mappers_.emplace(f, std::make_unique<UrlMapper>(f, PageBaseUrl)).first;
    return *it->second;
}

std::string DownloadEngine::keptSummary() const
{
    if (KeptUserFiles == 0) return {};
    return sj("変更されていたﾌｧｲﾙ: ") + std::to_string(KeptUserFiles) + sj(" 個（元の名前の前に「YY_」を付けて残しました）");
}

void DownloadEngine::finishTrees()
{
    for (auto &[root, tree] : trees_) {
        // A file of the user's that the run wrote over is named with the copy that keeps it.
        for (const auto &[file, copy] : tree->KeptFiles())
            if (keptListed_.insert(file).second) {
                ++KeptUserFiles;
                Add("ListBoxPageControlMainBodyTab09CantObtainedRightTab03CSSWebfile",
                    file + sj("\t■ 変更されていたので「") + fileNameOf(copy) + sj("」として残しました"));
            }
        if (!holdManifest_) tree->SaveManifest();
        for (const std::string &d : tree->CreatedFolders())
            if (std::find(created_.begin(), created_.end(), d) == created_.end()) created_.push_back(d);
    }
}

std::vector<std::string> DownloadEngine::HeldUserFiles() const
{
    std::vector<std::string> out;
    for (const auto &[root, tree] : trees_)
        for (const std::string &f : tree->HeldFiles()) out.push_back(f);
    return out;
}

int DownloadEngine::ResolveHeldUserFiles(bool Replace)
{
    int written = 0;
    for (auto &[root, tree] : trees_) {
        if (!Replace)
            for (const std::string &f : tree->HeldFiles()) {
                // The page was not written: the user's file is no copy to name or to open.
                if (f == GlobalFile) {
                    KeptPageFile = GlobalFile;
                    GlobalFile.clear();
                    if (MainPageFile == KeptPageFile) MainPageFile.clear();
                }
                addNotObtained(fileNameOf(f));
                Add("ListBoxPageControlMainBodyTab09CantObtainedRightTab03CSSWebfile",
                    f + sj("\t■ 保存ﾌｫﾙﾀﾞｰにあったﾌｧｲﾙをそのまま残しました"));
            }
        written += tree->ReplaceHeld(Replace);
    }
    finishTrees();
    return written;
}

std::vector<std::string> DownloadEngine::TakeCreatedFolders()
{
    std::vector<std::string> out;
    out.swap(created_);
    return out;
}

const DecodedText &DownloadEngine::decoded(const std::string &Url, FetchedKind Kind)
{
    const std::string key = UrlKey(Url);
    auto it = decoded_.find(key);
    if (it != decoded_.end()) return it->second;
    const auto r = cache_->Get(Url);
    DecodedText d;
    if (CheckResource(*r) == FetchVerdict::Ok)
        d = DecodeToSjis(r->Body, r->ContentType, Kind, pageEncoding_ == "auto" ? std::string() : pageEncoding_);
    return decoded_.emplace(key, d).first->second;
}

const DecodedText &DownloadEngine::decodedPage(const std::string &Raw, const std::string &ContentType)
{
    if (!pageDecode_ || pageDecode_->Raw != Raw || pageDecode_->ContentType != ContentType)
        pageDecode_ = PageDecode{Raw, ContentType, DecodeToSjis(Raw, ContentType, FetchedKind::Html), std::nullopt};
    return pageDecode_->Text;
}

const std::vector<HtmlToken> &DownloadEngine::pageTokens(const std::string &Text)
{
    if (pageDecode_ && pageDecode_->Text.Sjis == Text) {
        if (!pageDecode_->Tokens) pageDecode_->Tokens = ScanHtml(Text);
        return *pageDecode_->Tokens;
    }
    otherTokens_ = ScanHtml(Text);
    return otherTokens_;
}

// --- folder masks and single-file download ------------------------------------------------

int DownloadEngine::MakeDirMaskList(const std::string &Path)
{
    Clear("GDirMaskList");
    const std::size_t slash = Path.find('/');
    if (Path.empty() || slash == std::string::npos) return 0;
    Add("GDirMaskList", ReplaceAll(Path, "/", "\\"));
    Add("GDirMaskList", Path.substr(0, slash) + "\\");
    return static_cast<int>(Lines("GDirMaskList").size());
}

int DownloadEngine::MakeRootTreeList(const std::string &Path, const std::string &WebRoot)
{
    Clear("GRootTreeList");
    if (Path.empty() || Path.find('/') == std::string::npos) return 0;
    Add("GRootTreeList", WebRoot);
    Add("GRootTreeList", WebRoot + Path);
    std::string p = Path;
    for (;;) {
        const std::size_t s = p.rfind('/');
        if (s == std::string::npos) break;
        p = p.substr(0, s);
        std::string t = Trim(p);
        if (t.empty() || t == "http" || t == "https" || (t.rfind("http:", 0) == 0 && t.size() <= 6) ||
            (t.rfind("https:", 0) == 0 && t.size() <= 7))
            break; // the scheme is no folder of the site
        if (t.back() != '/') t += '/';
        Add("GRootTreeList", WebRoot + t);
    }
    return static_cast<int>(Lines("GRootTreeList").size());
}

std::string DownloadEngine::GetMaskedLocalFilename(const std::string &Path) const
{
    // Masks are folder prefixes: each is removed once, from the start of the path only.
    std::string r = Path;
    auto it = lists_.find("GDirMaskList");
    if (it == lists_.end()) return r;
    for (const std::string &line : it->second.items()) {
        const std::string m = Trim(line);
        if (m.empty()) continue;
        std::string mm = m, rr = r;
        ForwardSlashesInPlace(mm);
        ForwardSlashesInPlace(rr);
        if (rr.size() > mm.size() && rr.compare(0, mm.size(), mm) == 0) r = r.substr(m.size());
    }
    return r;
}

int DownloadEngine::DoDownloadFile(const std::string &Url, const std::string &Folder, const std::string &Root,
                                   const std::string &ListName)
{
    const Busy busy(*this);
    // The folder checked is the folder written to; a relative one would write into the
    // current directory.
    if (absFolder(Folder).empty()) return -1;
    const std::string A = HoldsHttpScheme(Url) ? Url : MakeAbsoluteUrl(Url, Url);
    std::vector<std::string> prefixes;
    if (auto it = lists_.find("GDirMaskList"); it != lists_.end()) prefixes = it->second.items();
    if (!Root.empty()) prefixes.insert(prefixes.begin(), Root);
    UrlMapper &M = Mapper(Folder);
    const UrlMapper::Result L = M.Map(A, prefixes);
    bool ok = false;
    if (L.ok()) {
        const auto r = cache_->Get(A);
        if (CheckResource(*r) == FetchVerdict::Ok) ok = Tree(Folder).Write(L.Abs, r->Body, A).ok();
    }
    const std::string shown = L.ok() ? L.Abs : absFolder(Folder) + UrlToLocalRelPath(A);
    if (ok) {
        const std::string lp = asciiLowerBytes(shown);
        if (bytesContain(lp, ".css") || bytesContain(lp, ".js")) Add("ListBoxCSSLocalFilename", sj("◆１\t") + shown);
        Add(ListName, A + sj("\t○◎ ") + shown);
        Add("ListBoxGetWebFileList", A + sj(" <\t○>") + shown);
        if (bytesContain(A, ".css") || bytesContain(A, ".js")) {
            Add("ListBoxPageControlMainBodyTab04WebFileListRightTab04CSS", A);
            Add("ListBoxPageControlMainBodyTab04LocalFileListRightTab04CSS", shown);
        }
    } else {
        Add(ListName, A + sj("\t■ ") + shown);
        Add("ListBoxGetWebFileList", A + sj(" <\t■>") + shown);
    }
    finishTrees();
    return 0;
}

// --- page parts collection -------------------------------------------------------------------

std::string DownloadEngine::fetchPageText(const std::string &Url, int Source, std::string &EffectiveUrl,
                                          std::string &ContentType, bool &Ok)
{
    Ok = false;
    EffectiveUrl = Url;
    if (Source == 0) {
        pageKey_ = pageKeyOf(Url);
        const auto r = cache_->Get(Url);
        if (!r->Ok || r->Status >= 400 || r->Body.empty()) return {};
        EffectiveUrl = r->EffectiveUrl;
        ContentType = r->ContentType;
        Ok = true;
        return r->Body;
    }
    if (Source == 1) {
        const std::string t = LoadTextFile(Url);
        Ok = !t.empty();
        return t;
    }
    return {};
}

const std::string &DownloadEngine::blanked(const std::string &SheetUrl, const std::string &Text)
{
    // The text is known by its length and hash: a copy of every sheet kept to compare with
    // cost more than blanking it again.
    const std::pair<std::size_t, std::size_t> key{Text.size(), std::hash<std::string>{}(Text)};
    auto it = blanked_.find(SheetUrl);
    if (it == blanked_.end() || it->second.first != key)
        it = blanked_.insert_or_assign(SheetUrl, std::make_pair(key, blankCssComments(Text))).first;
    return it->second.second;
}

void DownloadEngine::sheetRefs(const std::string &SheetUrl, const std::string &Text, bool Css)
{
    // Each reference of a sheet counts from that sheet's own URL.
    if (Css) {
        for (const CssRef &r : ScanCssRefs(Text)) {
            if (!r.inImport) continue;
            const std::string a = MakeAbsoluteUrl(SheetUrl, CssRefUrl(Text, r));
            if (!a.empty()) Add("GCssTextLines", a);
        }
        for (const std::string &l : Lines("GCssTextLines")) Add("GCssUrlList", l);
        for (const CssRef &r : ScanCssRefs(Text)) {
            if (r.inImport || r.kind != CssRef::Kind::Url) continue;
            const std::string v = CssRefUrl(Text, r);
            if (v.empty() || StartsWithNoCase(v, "data:") || v.front() == '#') continue;
            const std::string a = MakeAbsoluteUrl(SheetUrl, v);
            if (a.empty()) continue;
            Add("GCssTextLines", a);
            cssNamed_.insert(FetchKey(CutAtSecondUrl(a)));
        }
    }
    for (const std::string &l : Lines("GCssTextLines")) Add("GCssUrlList", l);
    if (!Css) return;
    std::vector<std::string> bg;
    ListCssRefUrls(blanked(SheetUrl, Text), "background: ", ";", ExtractUrlFolder(SheetUrl), bg, 1);
    Clear("GCssUrlLines");
    for (const std::string &b : bg) {
        if (isDataUri(b)) continue;
        Add("GCssUrlLines", b);
        Add("GImageUrlList", CutAtSecondUrl(b));
    }
}

int DownloadEngine::MainTopGetPageImageCSS(const std::string &Url, int Source)
{
    const Busy busy(*this);
    if (Url.empty()) return -1;
    std::string raw, effective = Url, contentType;
    bool ok = false;
    if (Opt.FromClipboard) {
        if (!bytesContain(Opt.ClipboardHtml, "<HTML") && !bytesContain(Opt.ClipboardHtml, "<html")) return -1;
        ClipboardHtml = ReplaceAllIgnoreCase(ReplaceAllIgnoreCase(Opt.ClipboardHtml, "href=\"./", "href=\""),
                                             "src=\"./", "src=\"");
        raw = ClipboardHtml;
        ok = true;
    } else {
        raw = fetchPageText(Url, Source, effective, contentType, ok);
    }
    if (!ok || raw.empty()) {
        const auto r = Source == 0 && !Opt.FromClipboard ? cache_->Peek(Url) : nullptr;
        InfoLabel = r ? FetchFailureText(Url, *r) : sj("■■　【 ") + Url + sj("  】がＷｅｂサイトに存在しません");
        return -1;
    }
    if (PageTooLarge(raw.size())) {
        InfoLabel = PageTooLargeText(Url);
        return -1;
    }
    // Each pass over the page below is linear in its size; the stop is looked at between them.
    if (stopNow()) return -1;
    blanked_.clear();
    const DecodedText &pageText = decodedPage(raw, contentType);
    const std::string &text = pageText.Sjis;
    pageEncoding_ = pageText.Encoding;
    InfoLabel = sj("【 ") + Url + sj("  】");

    // The shown copy may lose the leading "/" and "../" of its url() values; the values that
    // are resolved and fetched come from the text as it is.
    WorkingText = text;
    if (Opt.RemoveUrlRoot == 0) {
        static const std::pair<const char *, const char *> rules[] = {
            {"url(/", "url("},      {"url(../", "url("},      {"url(../..", "url("}, {"url(\"/", "url("},
            {"\")", ")"},           {"url(\"../", "url("},    {"url(\"../..", "url("}};
        // Without a "url(" (none is made by the rules) only the rule without one can change the text.
        const bool urls = sjisFindNoCase(WorkingText, "url(") != std::string::npos;
        for (const auto &[from, to] : rules)
            if (urls || std::string_view(from).find('(') == std::string_view::npos)
                WorkingText = ReplaceAllIgnoreCase(std::move(WorkingText), from, to);
    }
    if (stopNow()) return -1;
    DeclaredCharset = DeclaredCharsetIn(raw);

    for (const char *l : {"GCssTextLines", "ListBoxPageCSS", "ListBoxPageOther", "ListBoxObtainedCSS",
                          "ListBoxBodyPageCSSImage", "ListBoxBodyImageDownloaded", "GTagValueList"})
        Clear(l);
    // Its room goes to this run's joined text now: kept to the end of the step, it made every run
    // after the first take megabytes of fresh memory.
    releaseAggregate();

    const std::string baseHref = BaseHrefOf(text);
    PageBaseUrl = baseHref.empty() ? effective : MakeAbsoluteUrl(effective, baseHref);
    if (Source == 1 && !IsHttpUrl(PageBaseUrl)) PageBaseUrl = baseHref.empty() ? Url : PageBaseUrl;

    // Tag scans: every value of the attributes that name a page's parts, quoted or not.
    const std::vector<HtmlToken> &tokens = pageTokens(text);
    if (stopNow()) return -1;
    for (const HtmlToken &t : tokens) {
        if (t.kind != HtmlToken::Kind::StartTag) continue;
        const char *want = nullptr;
        if (t.name == "body" || t.name == "td" || t.name == "table")
            want = "background";
        else if (t.name == "link")
            want = "href";
        else if (t.name == "img")
            want = "src";
        else if (t.name == "object")
            want = "data"; // a drawing shown as an object (an SVG figure) is an image of the page
        if (!want) continue;
        const std::string_view tag(text.data() + t.begin, t.end - t.begin);
        if (t.name == "link" && !IsRequisiteLink(tag)) continue;
        for (const HtmlAttr &a : ParseTagAttrs(tag)) {
            if (!a.hasValue || asciiLowerBytes(std::string(tag.substr(a.nameBegin, a.nameEnd - a.nameBegin))) != want) continue;
            std::string v(tag.substr(a.valueBegin, a.valueEnd - a.valueBegin));
            if (v.rfind("./", 0) == 0) v.erase(0, 2);
            if (!v.empty()) Add("GTagValueList", v);
        }
    }
    // The page's own style elements are read as its sheets are: what they import is fetched as
    // a sheet (the line scans below see no quoted "@import"), and what they name by url() is a
    // name read as CSS reads it.
    cssNamed_.clear();
    {
        std::string_view open;
        for (const HtmlToken &t : tokens) {
            if (t.kind == HtmlToken::Kind::StartTag) open = t.name;
            if (t.kind != HtmlToken::Kind::Raw || open != "style") continue;
            const std::string css = text.substr(t.begin, t.end - t.begin);
            for (const CssRef &r : ScanCssRefs(css)) {
                const std::string v = CssRefUrl(css, r);
                if (v.empty() || isDataUri(v) || v.front() == '#') continue;
                if (r.inImport) {
                    Add("GTagValueList", v);
                } else if (const std::string a = MakeAbsoluteUrl(PageBaseUrl, attrUrl(v)); !a.empty()) {
                    cssNamed_.insert(FetchKey(CutAtSecondUrl(a)));
                }
            }
        }
    }
    // Responsive images: every candidate of an img's or a source's srcset. Frame sources are
    // pages, not parts of this one.
    std::set<std::string> frameSources;
    for (const HtmlToken &t : tokens) {
        if (t.kind != HtmlToken::Kind::StartTag) continue;
        const bool frame = t.name == "iframe" || t.name == "frame";
        if (!frame && t.name != "img" && t.name != "source") continue;
        const std::string_view tag(text.data() + t.begin, t.end - t.begin);
        for (const HtmlAttr &a : ParseTagAttrs(tag)) {
            if (!a.hasValue) continue;
            const std::string name = asciiLowerBytes(std::string(tag.substr(a.nameBegin, a.nameEnd - a.nameBegin)));
            const std::string v(tag.substr(a.valueBegin, a.valueEnd - a.valueBegin));
            if (frame && name == "src") {
                frameSources.insert(Trim(v));
            } else if (!frame && name == "srcset") {
                for (const auto &[b, e] : SrcsetUrls(v)) Add("GTagValueList", v.substr(b, e - b));
            }
        }
    }
    // Line scans.
    static const std::pair<const char *, const char *> scans[] = {
        {"url(\"", "\""}, {"url('", "'"}, {"url(", ")"}, {"SRC=\"", "\""}, {"src=\"", "\""},
        {"SRC='", "'"},   {"src='", "'"}, {"background=\"", "\""}, {"background='", "'"}};
    if (stopNow()) return -1;
    std::string scanText = blankStyleComments(text);
    // What a title, a textarea or a noframes element holds is text, not markup: it names no file.
    // Scripts stay: the sources they write are read as the page's own.
    if (scanText.size() == text.size()) {
        std::string_view open;
        for (const HtmlToken &t : tokens) {
            if (t.kind == HtmlToken::Kind::StartTag) open = t.name;
            if (t.kind == HtmlToken::Kind::Raw && open != "script" && open != "style")
                for (std::size_t i = t.begin; i < t.end; ++i)
                    if (scanText[i] != '\r' && scanText[i] != '\n') scanText[i] = ' ';
        }
    }
    for (const auto &[left, right] : scans) {
        if (stopNow()) return -1;
        std::vector<std::string> found;
        ListMarkedCssRefUrls(scanText, left, right, found);
        for (const std::string &v : found)
            if (!Trim(v).empty() && !frameSources.count(Trim(v))) Add("GTagValueList", v);
    }
    if (Lines("GTagValueList").empty()) return -1;

    Clear("GImageUrlList");
    Clear("GCssUrlLines");
    Set("ListBoxWebPageCSS", Lines("GTagValueList"));
    const std::vector<std::string> values = Lines("GTagValueList");
    for (const std::string &V : values) {
        if (isDataUri(V)) continue; // the data is in the page already
        // Only a resource is fetched: not an address, a script or a place in the page.
        if (const std::string t = Trim(V); t.empty() || t.front() == '#' || StartsWithNoCase(t, "mailto:") ||
                                           StartsWithNoCase(t, "javascript:") || StartsWithNoCase(t, "tel:") ||
                                           StartsWithNoCase(t, "about:"))
            continue;
        const std::string lv = asciiLowerBytes(V);
        if (bytesContain(lv, ".css") || bytesContain(lv, ".js") || HoldsHttpScheme(lv)) {
            std::string A = MakeAbsoluteUrl(PageBaseUrl, attrUrl(V));
            const std::size_t h = A.find("http://");
            if (h != std::string::npos) A = A.substr(h);
            Add("GCssTextLines", A);
            Add("ListBoxPageCSS", A);
        } else {
            if (V.size() >= 2 && (V.front() == ' ' || V.front() == '+')) continue;
            Add("GImageUrlList", CutAtSecondUrl(MakeAbsoluteUrl(PageBaseUrl, attrUrl(V))));
            Add("ListBoxPageOther", V);
        }
    }

    Clear("GCssAggregateLines");
    Clear("GWorkList");
    Clear("GCssUrlList");
    // shownX holds the lines shown, each ended by CR LF; X is shownX with the sheets' comments
    // blanked, the text scanned. The sheets go into the texts whole: their lines joined again
    // would be the text itself, with a last line end where it had none.
    // Written into the last run's room: taken fresh, a megabyte of it faulted in page by page
    // on the runs after the first, as the run's other texts had split the memory it freed.
    std::string X = std::move(scanRoom_), shownX = std::move(shownRoom_);
    X.clear();
    shownX.clear();
    auto banner = [&](const std::string &line) {
        for (std::string *t : {&X, &shownX}) {
            *t += line;
            *t += "\r\n";
        }
    };
    auto addWhole = [](std::string &to, const std::string &text) {
        to += text;
        if (!text.empty() && !(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)) to += "\r\n";
    };
    // The work list holds the last sheet's lines of the second pass when the step ends; each
    // sheet's lines in between are no list anybody reads, and the text is copied once, at the end.
    const std::string *workText = nullptr; // the text whose lines the work list holds
    std::string changedWork;                // a script's text with its "<img" on lines of their own
    auto sheetLines = [&](const std::string &SheetUrl, const std::string &T) {
        addWhole(shownX, T);
        addWhole(X, blanked(SheetUrl, T));
    };
    std::string prev, lastSheet;
    const std::string cssFolder = Opt.CssSaveFolder;

    // The page's own sheets and scripts fetched at once; those they import follow one by one.
    {
        std::vector<std::string> first;
        for (const std::string &line : Lines("ListBoxPageCSS"))
            if (!line.empty() && isCssOrJsName(MakeAbsoluteUrl(PageBaseUrl, line)))
                first.push_back(MakeAbsoluteUrl(PageBaseUrl, line));
        if (!stopNow()) cache_->Prefetch(first);
        // Each sheet goes into both texts twice (once a pass): their room at once, not grown
        // by copies into fresh memory.
        std::size_t room = 4096;
        for (const std::string &u : first)
            if (const auto r = cache_->Peek(u)) room += 2 * r->Body.size() + 512;
        X.reserve(room);
        shownX.reserve(room);
    }
    // First pass: every style sheet and script of the list, as the list grows, once each.
    std::set<std::string> visited;
    for (;;) {
        if (stopNow()) break;
        std::string S;
        for (const std::string &line : Lines("ListBoxPageCSS")) {
            if (line.empty() || visited.count(line)) continue;
            if (!isCssOrJsName(MakeAbsoluteUrl(PageBaseUrl, line))) continue;
            S = line;
            break;
        }
        if (S.empty()) break;
        visited.insert(S);
        const std::string Cur = MakeAbsoluteUrl(PageBaseUrl, S);
        const auto r = cache_->Get(Cur);
        if (CheckResource(*r) != FetchVerdict::Ok) {
            Add("ListBoxObtainedCSS", Cur + sj("\t●") + S);
            continue;
        }
        Add("ListBoxObtainedCSS", Cur + sj("\t○　") + S);
        Add("ListBoxCSSLocalFilename", sj("○３\t") + S);
        DoDownloadFile(Cur, cssFolder, "", "ListBoxCSSDownloadedFile");
        Add("GCssUrlList", Cur);
        const bool css = isCssName(Cur);
        const std::string &T = decoded(Cur, css ? FetchedKind::Css : FetchedKind::Script).Sjis;
        if (T.empty()) continue;
        lastSheet = Cur;
        sheetRefs(Cur, T, css);
        Set("ListBoxPageCSS", Lines("GCssUrlList"));
        if (!prev.empty()) {
            banner("");
            banner(kBannerCloseHead1 + prev + kBannerCloseTail);
        }
        banner("");
        banner(kBannerHead1 + Cur + kBannerOpenTail);
        banner("");
        prev = Cur;
        sheetLines(Cur, T);
    }

    // Second pass: the list as it stands, from the run's fetches.
    Clear("GWorkList");
    Clear("GCssUrlList");
    const std::vector<std::string> second = Lines("ListBoxPageCSS");
    for (const std::string &S : second) {
        if (stopNow()) break;
        if (S.empty()) continue;
        const std::string Cur = MakeAbsoluteUrl(PageBaseUrl, S);
        Add("ListBoxObtainedCSS", Cur.empty() ? sj("■■\t") + S : Cur + "\t" + S);
        if (!isCssOrJsName(Cur)) continue;
        Add("GCssUrlList", Cur);
        if (CheckResource(*cache_->Get(Cur)) != FetchVerdict::Ok) continue;
        const bool css = isCssName(Cur);
        const std::string *text = &decoded(Cur, css ? FetchedKind::Css : FetchedKind::Script).Sjis;
        if (text->empty()) continue;
        // A script is copied only when it has an "<img" to change.
        if (bytesContain(asciiLowerBytes(UrlToLocalFileName(Cur)), ".js") && sjisFindNoCase(*text, "><img") != std::string::npos) {
            changedWork = ReplaceAllIgnoreCase(*text, "><img", ">\r\n<img");
            text = &changedWork;
        }
        const std::string &T = *text;
        lastSheet = Cur;
        workText = text;
        sheetRefs(Cur, T, css);
        if (!prev.empty()) {
            banner(kBannerCloseHead2 + prev + kBannerCloseTail);
            banner("");
        }
        banner("");
        banner(kBannerHead2 + Cur + kBannerOpenTail);
        banner("");
        prev = Cur;
        sheetLines(Cur, T);
    }
    setLinesOf("GWorkList", !workText ? std::string() : workText == &changedWork ? std::move(changedWork) : *workText);
    Set("ListBoxPageCSS", Lines("GCssUrlList"));
    banner(kBannerCloseHead2 + prev + kBannerCloseTail);
    banner("");
    prev.clear();

    // Targets of the aggregated text (its comments, but for the banners, blanked).
    Clear("GCssUrlLines");
    static const struct {
        const char *left, *right;
        int mode;
    } triples[] = {{"src=\"", "\"", 0},     {"url(\"", "\")", 0},   {"url('", "')", 0}, {"url(", ")", 0},
                   {"@import \"", "\"", 0}, {"@import '", "'", 1}, {"@import\"", "\"", 0}, {"@import'", "'", 0}};
    // The joined text is scanned for each pair of markers, for its marked url() targets and for
    // its imports side by side: each scan only reads it, and one after another they would make a
    // large page's scripts wait for every scan in turn.
    constexpr std::size_t kTriples = std::size(triples);
    std::vector<std::vector<std::string>> found(kTriples + 1); // the triples', then the imports'
    std::vector<std::string> images;
    {
        std::unique_ptr<const CssRefScanText> scanX;
        const std::string importBase = ExtractUrlFolder(lastSheet);
        // The scan of X itself beside the preparation of its copy for the scans below.
        SideBySide(2, [&](std::size_t i) {
            if (i == 0)
                ListMarkedCssUrls(X, images);
            else
                scanX = std::make_unique<const CssRefScanText>(X);
        });
        SideBySide(kTriples + 1, [&](std::size_t i) {
            if (i < kTriples)
                scanX->List(triples[i].left, triples[i].right, Url, found[i], triples[i].mode);
            else
                scanX->List("@import", ";", importBase, found[i], 1);
        });
    }
    std::vector<std::string> targets;
    for (std::size_t i = 0; i < kTriples; ++i)
        targets.insert(targets.end(), std::make_move_iterator(found[i].begin()), std::make_move_iterator(found[i].end()));
    targets.erase(std::remove_if(targets.begin(), targets.end(), isDataUri), targets.end());
    for (const std::string &G : targets) {
        Add("GCssUrlLines", G);
        Add("ListBoxObtainedCSS", G + sj("\t■"));
    }
    if (!targets.empty()) {
        for (const std::string &G : targets) {
            Add("ListBoxMainTopDownloadList", G);
            // The scans give each value without its enclosing quotes; a quote left is the name's.
            std::string v = G;
            if (!Opt.LocalFilename.empty()) {
                const std::size_t p = v.find(Opt.LocalFilename);
                if (p != std::string::npos) v.erase(p, Opt.LocalFilename.size());
            }
            Add("GImageUrlList", CutAtSecondUrl(v));
        }
    }
    Set("GCssImageLines", images);
    if (images.empty())
        Set("ListBoxDownloadMainBodyObtainImageFile", {NoCssImagesLine()});
    else
        Set("ListBoxDownloadMainBodyObtainImageFile", images);
    for (const std::string &i : images) Add("GImageUrlList", CutAtSecondUrl(i));
    Set("ListBoxMainTopCSSUrlImage", images);

    const std::vector<std::string> &imports = found[kTriples];
    Set("GCssImportLines", imports);
    Set("ListBoxInnerUrlCSS", imports);
    for (const std::string &I : imports) {
        if (stopNow()) break;
        if (CheckResource(*cache_->Get(I)) == FetchVerdict::Ok) {
            Add("ListBoxObtainedCSS", sj("○　") + I);
            Add("ListBoxPageCSS", I);
        } else {
            Add("ListBoxObtainedCSS", sj("●　") + I);
        }
    }
    for (const std::string &src : Opt.BrowserImages)
        if (!isDataUri(src)) Add("GImageUrlList", cutAtSecondUrlNoCase(src));
    AggregatedText = std::move(shownX);
    setLinesOfAggregate("GCssAggregateLines");
    if (X.capacity() <= kKeptJoinedRoom) scanRoom_ = std::move(X);
    blanked_.clear();

    if (!Lines("GImageUrlList").empty()) {
        std::vector<std::string> out;
        for (std::string u : Lines("GImageUrlList")) {
            std::size_t p = u.find("http://", 5);
            if (p != std::string::npos) u = u.substr(0, p);
            p = u.find("https://", 5);
            if (p != std::string::npos) u = u.substr(0, p);
            out.push_back(u);
        }
        Set("ListBoxBodyPageCSSImage", out);
    }
    for (std::string V : Lines("ListBoxWebPageCSS")) {
        std::size_t p = asciiLowerBytes(V).find("http://");
        if (p != std::string::npos && p > 0) V = V.substr(0, p);
        p = asciiLowerBytes(V).find("https://");
        if (p != std::string::npos && p > 0) V = V.substr(0, p);
        if (StartsWithNoCase(V, "http://") || StartsWithNoCase(V, "https://")) Add("ListBoxBodyPageCSSImage", V);
    }
    finishTrees();
    return 0;
}

// --- style-sheet and script step -----------------------------------------------------------

std::string DownloadEngine::rewriteSheet(const std::string &Css, const std::string &SheetUrl,
                                         const std::string &FromRel, UrlMapper &M)
{
    const int item = Opt.RemoveCSSRoot;
    if (item == 1) return Css;
    std::string urlRoot = Opt.CssUrlRoot.empty() ? M.root() + "/" : Opt.CssUrlRoot;
    ForwardSlashesInPlace(urlRoot);
    if (urlRoot.back() != '/') urlRoot += '/';
    return RewriteCssRefs(Css, [&](const CssRef &, const std::string &v) -> std::optional<std::string> {
        const std::string t = Trim(v);
        if (t.empty() || t.front() == '#' || StartsWithNoCase(t, "data:") || StartsWithNoCase(t, "javascript:"))
            return std::nullopt;
        const std::string abs = MakeAbsoluteUrl(SheetUrl, t);
        if (!IsHttpUrl(abs)) return std::nullopt;
        UrlMapper::Result target = M.Peek(abs, prefixes_);
        // A file that a step saved elsewhere (the image step removes the web folder) is
        // named where it is.
        if (const std::string saved = SavedRel(abs); !saved.empty()) target = {saved, M.root() + "/" + saved};
        if (!target.ok()) return std::nullopt; // a reference that would leave the folder stays as it was
        std::string frag;
        const std::size_t h = t.find('#');
        if (h != std::string::npos) frag = t.substr(h);
        const bool rootRelative = t.size() > 1 && t[0] == '/' && t[1] != '/';
        if (item == 3 && rootRelative) {
            std::string p;
            for (const std::string &seg : [&] {
                     std::vector<std::string> s;
                     std::string cur;
                     for (char c : target.Rel) {
                         if (c == '/') {
                             s.push_back(cur);
                             cur.clear();
                         } else {
                             cur += c;
                         }
                     }
                     s.push_back(cur);
                     return s;
                 }())
                p += (p.empty() ? "" : "/") + UrlMapper::EncodeSegment(seg);
            return urlRoot + p + frag;
        }
        const std::string rel = UrlMapper::RelativeRef(FromRel, target.Rel);
        // A reference that, read from where the copy lies, names the saved file as it stands is
        // kept as written.
        const std::string copy = "http://copy.invalid/c/" + UrlMapper::RelativeRef("", FromRel);
        if (UrlKey(MakeAbsoluteUrl(copy, rel)) == UrlKey(MakeAbsoluteUrl(copy, t))) return std::nullopt;
        return rel + frag;
    });
}

std::string DownloadEngine::sheetCopy(const std::string &Url, const std::string &Decoded, std::string Rewritten)
{
    if (Rewritten != Decoded) return Rewritten;
    const auto r = cache_->Get(Url);
    if (r->Body.size() != Decoded.size() && sameButLineEnds(r->Body, Decoded)) return r->Body;
    return Rewritten;
}

int DownloadEngine::MainTopCSSdownload(const std::string &Url, const std::string &SaveFolder,
                                       const std::string &BaseWebDir, int Mode)
{
    const Busy busy(*this);
    Clear("GDownloadedCssFiles");
    Clear("ListBoxMainTopDownloadList");
    Clear("ListBoxZZCSSFile");
    if (absFolder(SaveFolder).empty()) return 0;
    if (PageBaseUrl.empty()) PageBaseUrl = Url;
    UrlMapper &M = Mapper(SaveFolder);
    SaveTree &tree = Tree(SaveFolder);
    std::string base = BaseWebDir;
    ForwardSlashesInPlace(base);
    while (!base.empty() && base.front() == '/') base.erase(0, 1);
    // In a whole-page run the sheets go where the image step puts the images (the page's web
    // folder left out), one copy each; the CSS tab alone mirrors the site.
    std::vector<std::string> prefixes;
    if (wholeRun_ && !Opt.InhibitBaseDir) {
        if (!base.empty()) prefixes.push_back(base);
        for (const std::string &m : Lines("GDirMaskList")) prefixes.push_back(m);
    }
    prefixes_ = prefixes;

    const std::vector<std::string> entries = Lines("ListBoxPageCSS");
    auto skipped = [](const std::string &S) {
        const std::string ls = asciiLowerBytes(S);
        return sjisFind(S, "+") != std::string_view::npos || sjisFind(S, "[") != std::string_view::npos ||
               sjisFind(S, "]") != std::string_view::npos || bytesContain(ls, ".php") || bytesContain(ls, "file:");
    };
    auto absolute = [&](const std::string &S) {
        return bytesContain(S, "http://") ? S : MakeAbsoluteUrl(PageBaseUrl.empty() ? Url : PageBaseUrl, S);
    };
    // What the loop below asks for is fetched at once (the images the sheets name came one by one).
    if (!stopNow()) {
        std::vector<std::string> wanted;
        for (const std::string &S : entries)
            if (!skipped(S))
                if (std::string U = absolute(S); M.Peek(U, prefixes).ok()) wanted.push_back(std::move(U));
        cache_->Prefetch(wanted);
    }
    for (const std::string &S : entries) {
        if (stopNow()) break;
        if (skipped(S)) continue;
        const std::string U = absolute(S);
        const bool css = isCssName(U);
        // Where the image step would put it: one copy, beside the images it names.
        const UrlMapper::Result lp = M.Map(U, prefixes);
        const std::string LP = lp.ok() ? lp.Abs : M.root() + "/" + UrlToLocalRelPath(U);
        const std::string name = fileNameOf(LP);
        auto notObtained = [&](bool emptyAnswer) {
            Add("ListBoxMainTopDownloadList", U + sj("\t■ ") + LP);
            if (css) {
                Add("ListBoxDowloadLocalFile", sj("▼") + LP);
                addNotObtained(name);
                Add("ListBoxMainBodyTab04GetwebFileListRightTab03CSSNotGetFileList", emptyAnswer ? sj("▼") + name : sj("▼") + LP);
                Add("ListBoxPageControlMainBodyTab09CantObtainedRightTab03CSSWebfile", emptyAnswer ? name : sj("▼") + LP);
            } else {
                Add("ListBoxPageControlMainBodyTab09CantObtainedRightTab03CSSWebfile", U + sj("\t■ ") + LP);
            }
        };
        if (!lp.ok()) { // refused: it would leave the save folder
            notObtained(false);
            continue;
        }
        const std::string folder = folderPart(lp.Rel);
        const std::string ZZrel = folder + "ZZ" + fileNameOf(lp.Rel);
        const std::string XYrel = folder + (css ? "XYU2JIS" : "XXU2JIS") + fileNameOf(lp.Rel);
        std::string FPrel = lp.Rel;
        if (!base.empty() && lp.Rel.size() > base.size() && lp.Rel.compare(0, base.size(), base) == 0)
            FPrel = lp.Rel.substr(base.size());
        const std::string FP = M.root() + "/" + FPrel;
        const std::string ZZ = M.root() + "/" + ZZrel;
        const std::string XY = M.root() + "/" + XYrel;
        Add("GWebDirList", ExtractHttpUrlFolder(U));

        const auto r = cache_->Get(U);
        const FetchVerdict verdict = CheckResource(*r);
        const std::string lname = asciiLowerBytes(name);
        if (bytesContain(lname, ".gif") || bytesContain(lname, ".jpg") || bytesContain(lname, ".jpeg") || bytesContain(lname, ".png") ||
            (!css && !isScriptResource(U, r->ContentType))) {
            if (verdict != FetchVerdict::Ok) {
                Add("ListBoxMainTopDownloadList", U + sj("\t■ ") + LP);
                continue;
            }
            if (const SaveResult w = tree.Write(LP, r->Body, U); !w.ok()) writeFailed("ListBoxMainTopDownloadList", U, LP, w);
            continue;
        }
        if (verdict != FetchVerdict::Ok) {
            notObtained(verdict == FetchVerdict::Empty);
            continue;
        }
        // A side copy never replaces a file that this run saved from the site.
        auto sideFree = [&](const std::string &rel) {
            const std::string owner = M.ClaimedUrl(rel);
            return owner.empty() || owner == UrlKey(U);
        };
        if (sideFree(ZZrel)) tree.Write(ZZ, r->Body, U);
        const std::string T0 = decoded(U, css ? FetchedKind::Css : FetchedKind::Script).Sjis;
        std::string T2 = Opt.CharCodeMode == 0 ? T0
                                                : ConvertFetchedToSjis(r->Body, r->ContentType, Opt.CharCodeMode,
                                                                       css ? FetchedKind::Css : FetchedKind::Script);
        std::string T = T0;
        std::string Tfp = T0;
        if (css) {
            // The same text for the same place is rewritten once.
            T = sheetCopy(U, T0, rewriteSheet(T0, U, lp.Rel, M));
            T2 = Opt.CharCodeMode == 0 ? T : rewriteSheet(T2, U, lp.Rel, M);
            Tfp = FPrel == lp.Rel ? T : sheetCopy(U, T0, rewriteSheet(T0, U, FPrel, M));
        }
        if (Mode == 0 || Mode == 1) {
            const SaveResult saved = tree.Write(LP, T, U);
            if (!saved.ok()) {
                if (saved.Status == SaveStatus::EmptyText) {
                    notObtained(true);
                } else {
                    countWriteFailure(saved);
                    notObtained(false);
                    Add("ListBoxMainTopDownloadList", U + sj("\t■ ") + SaveFailureText(saved) + " " + LP);
                }
                continue;
            }
            recordSaved(U, lp.Rel);
            sheetFiles_.push_back({lp.Rel, U, css});
            if (sideFree(XYrel)) tree.Write(XY, T2, U);
            if (FPrel != lp.Rel && !tree.Exists(FP)) {
                if (tree.Write(FP, Tfp, U).ok()) {
                    sheetFiles_.push_back({FPrel, U, css});
                    Add("ListBoxAdjLocalFile", FP + sj("\t◇") + XY);
                    Add("GAdjustCssFiles", FP);
                }
            }
            Add("ListBoxZZCSSFile", LP + "\t" + ZZ);
            Add("GDownloadedCssFiles", LP);
            if (css) {
                Add("ListBoxDowloadLocalFile", sj("▽") + LP);
                Add("ListBoxDownloadedCSSFile", LP);
                Add("ListBoxMainTopDownloadList", U + sj("\t○ ") + ResolveParentDirs(LP));
                Add("ListBoxCSSLocalFilename", sj("○１\t") + LP);
                Add("GSavedFileList", LP);
            } else {
                Add("ListBoxMainTopDownloadList", U + sj("\t◎○") + LP);
            }
        }
        const std::string bh = Trim(Opt.BaseHref);
        if (!bh.empty() && bh != "/" && !Opt.BaseHrefFolder.empty()) {
            std::string bf = Opt.BaseHrefFolder;
            ForwardSlashesInPlace(bf);
            while (!bf.empty() && bf.front() == '/') bf.erase(0, 1);
            if (lp.Rel.size() > bf.size() && lp.Rel.compare(0, bf.size(), bf) == 0) {
                const std::string rel = lp.Rel.substr(bf.size());
                const std::string at = M.root() + "/" + rel;
                if (IsPathBelowRoot(M.root(), at) && sideFree(rel) &&
                    tree.Write(at, css ? sheetCopy(U, T0, rewriteSheet(T0, U, rel, M)) : T0, U).ok())
                    sheetFiles_.push_back({rel, U, css});
            }
        }
    }
    finishTrees();
    return 0;
}

int DownloadEngine::MainTopJSdownload(const std::string &Url, const std::string &SaveFolder, int Mode)
{
    const Busy busy(*this);
    for (const char *l : {"GDownloadedCssFiles", "ListBoxMainTopDownloadList",
                          "ListstBoxPageControlMainBodyTab04GetwebFileListListBoxObatained",
                          "ListBoxPageControlMainBodyTab04GetwebFileListCSS", "ListBoxZZCSSFile", "ListBoxDowloadLocalFile"})
        Clear(l);
    if (absFolder(SaveFolder).empty()) return 0;
    if (PageBaseUrl.empty()) PageBaseUrl = Url;
    UrlMapper &M = Mapper(SaveFolder);
    SaveTree &tree = Tree(SaveFolder);
    const std::vector<std::string> entries = Lines("ListBoxPageCSS");
    for (const std::string &S : entries) {
        if (stopNow()) break;
        const std::string U = bytesContain(S, "http://") ? S : MakeAbsoluteUrl(PageBaseUrl.empty() ? Url : PageBaseUrl, S);
        const UrlMapper::Result lp = M.Map(U);
        const std::string LP = lp.ok() ? lp.Abs : M.root() + "/" + UrlToLocalRelPath(U);
        const auto r = cache_->Get(U);
        const FetchVerdict verdict = CheckResource(*r);
        if (!lp.ok() || verdict != FetchVerdict::Ok) {
            Add("ListBoxMainTopDownloadList", U + sj("\t■ ") + LP);
            Add("ListBoxPageControlMainBodyTab09CantObtainedRightTab03CSSWebfile", U + sj("\t■ ") + LP);
            continue;
        }
        const std::string folder = folderPart(lp.Rel);
        const std::string ZZ = M.root() + "/" + folder + "ZZ" + fileNameOf(lp.Rel);
        const std::string XY = M.root() + "/" + folder + "XXU2JIS" + fileNameOf(lp.Rel);
        bool ok = true;
        if (bytesContain(r->Body, "GIF89a") || bytesContain(r->Body, "JFIF") || !isScriptResource(U, r->ContentType)) {
            ok = tree.Write(LP, r->Body, U).ok();
        } else {
            const std::string T = decoded(U, FetchedKind::Script).Sjis;
            const std::string T2 = Opt.CharCodeMode == 0
                                           ? T
                                           : ConvertFetchedToSjis(r->Body, r->ContentType, Opt.CharCodeMode, FetchedKind::Script);
            if (Mode == 0 || (Mode == 1 && !tree.Exists(LP))) {
                ok = tree.Write(LP, T, U).ok();
                if (ok) {
                    const std::string claimedZZ = M.ClaimedUrl(folder + "ZZ" + fileNameOf(lp.Rel));
                    const std::string claimedXY = M.ClaimedUrl(folder + "XXU2JIS" + fileNameOf(lp.Rel));
                    if (claimedZZ.empty()) tree.Write(ZZ, r->Body, U);
                    if (claimedXY.empty()) tree.Write(XY, T2, U);
                    Add("ListBoxZZCSSFile", LP + "\t" + ZZ);
                }
            }
        }
        if (!ok) {
            Add("ListBoxMainTopDownloadList", U + sj("\t■ ") + LP);
            Add("ListBoxPageControlMainBodyTab09CantObtainedRightTab03CSSWebfile", U + sj("\t■ ") + LP);
            continue;
        }
        recordSaved(U, lp.Rel);
        Add("GDownloadedCssFiles", LP);
        Add("ListBoxMainTopDownloadList", U + sj("\t◎○") + LP);
    }
    finishTrees();
    return 0;
}
