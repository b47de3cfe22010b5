#include "net/WebFetch.h"
#include "encoding/HexDigits.h"
#include "net/AcceptLanguage.h"

#include "base/FileUtils.h"
#include "encoding/JCode.h"
#include "base/LineEnds.h"
#include "base/StrUtils.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::mutex &settingsMutex()
{
    static std::mutex m;
    return m;
}

HttpTimeouts &timeoutsRef()
{
    static HttpTimeouts t;
    return t;
}

HttpLimits &limitsRef()
{
    static HttpLimits l;
    return l;
}

BrowserLauncher &launcherRef()
{
    static BrowserLauncher l;
    return l;
}

// --- launching without a shell ------------------------------------------------------------

std::string findInPath(const std::string &prog)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t b = 0;
    while (b <= dirs.size()) {
        size_t e = dirs.find(':', b);
        if (e == std::string::npos) e = dirs.size();
        const std::string dir = e > b ? dirs.substr(b, e - b) : ".";
        const std::string full = dir + "/" + prog;
        if (::access(full.c_str(), X_OK) == 0) return full;
        b = e + 1;
    }
    return {};
}

// Runs the program detached (a grandchild adopted by init, so no zombie is left behind).
// Everything the children need is prepared before fork: after it only async-signal-safe
// calls are made.
bool spawnDetached(const std::vector<std::string> &argv)
{
    if (argv.empty()) return false;
    const std::string prog = argv[0].find('/') == std::string::npos ? findInPath(argv[0]) : argv[0];
    if (prog.empty()) return false;
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execv(prog.c_str(), args.data());
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// --- HTTP -------------------------------------------------------------------------------

void curlGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Bytes that may not stand in a URL on the wire (blanks, controls, 8-bit bytes of a
// Shift_JIS URL) are percent-encoded; escapes already there are kept.
std::string wireUrl(const std::string &url)
{
    std::string out;
    for (unsigned char c : Trim(url)) {
        if (c <= 0x20 || c >= 0x7F) {
            appendPercentEscape(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

using Sink = std::function<bool(const char *, size_t)>;
using Clock = std::chrono::steady_clock;

struct Transfer {
    Sink sink;
    Clock::time_point lastData = Clock::now();
    std::chrono::milliseconds stall{0};
    const std::atomic<bool> *cancel = nullptr;
    std::string *body = nullptr; // the text the sink appends to, sized from the answer's length
    CURL *handle = nullptr;
    bool sized = false;
    std::size_t limit = 0; // the bound of the answer's use; 0 for none
    std::size_t received = 0;
    bool tooLarge = false;
};

// A body of announced length takes its room once: grown step by step, a page of a few hundred
// kilobytes was copied into fresh memory a dozen times. The length is a hint only (a compressed
// answer announces less), and a server's claim beyond this is not taken on trust.
constexpr curl_off_t kMaxBodyReserve = 64 << 20;

size_t writeToSink(char *data, size_t size, size_t n, void *user)
{
    Transfer &t = *static_cast<Transfer *>(user);
    const size_t bytes = size * n;
    t.lastData = Clock::now();
    t.received += bytes;
    if (t.limit && t.received > t.limit) {
        t.tooLarge = true;
        return 0;
    }
    if (t.body && !t.sized) {
        t.sized = true;
        curl_off_t len = -1;
        if (curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len) == CURLE_OK && len > 0 &&
            len <= kMaxBodyReserve)
            t.body->reserve(t.body->size() + static_cast<size_t>(len));
    }
    return t.sink(data, bytes) ? bytes : 0; // a short count makes curl abort the transfer
}

// curl's own low-speed check averages over several seconds; silence is measured here from
// the last byte received (or the start), so a stalled server is dropped on time.
int checkStall(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const Transfer &t = *static_cast<const Transfer *>(user);
    if (t.cancel && t.cancel->load()) return 1;
    return Clock::now() - t.lastData > t.stall ? 1 : 0;
}

struct GetInfo {
    long status = 0;
    std::string effectiveUrl, contentType, error;
    bool tooLarge = false;
    bool tooManyRedirects = false;
};

// One GET; the body goes to the sink. True only when the whole body arrived with a status
// below 400. With info, an error status does not stop the body (the caller keeps it) and the
// total time-out applies.
// The transfer runs in a multi handle polled every 100 ms, so that a cancel request ends it
// within that time even while the server sends nothing (curl's progress callback may then
// be called only once a second).
CURLcode performCancellable(CURL *c, const std::atomic<bool> *cancel)
{
    if (!cancel) return curl_easy_perform(c);
    CURLM *m = curl_multi_init();
    if (!m) return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(m, c);
    CURLcode rc = CURLE_ABORTED_BY_CALLBACK;
    int running = 1;
    bool done = false;
    while (!done) {
        if (cancel->load()) break;
        if (curl_multi_perform(m, &running) != CURLM_OK) {
            rc = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        while (CURLMsg *msg = curl_multi_info_read(m, &left)) {
            if (msg->msg == CURLMSG_DONE) {
                rc = msg->data.result;
                done = true;
            }
        }
        if (!done && running == 0) break;
        if (!done) curl_multi_poll(m, nullptr, 0, 100, nullptr);
    }
    curl_multi_remove_handle(m, c);
    curl_multi_cleanup(m);
    return rc;
}

// The options every GET shares. With info, an error status does not stop the body (the caller
// keeps it) and the total time-out applies.
void setGetOptions(CURL *c, const std::string &wire, const HttpTimeouts &t, Transfer &transfer, char *errbuf, bool info)
{
    curl_easy_setopt(c, CURLOPT_URL, wire.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, info ? 0L : 1L);
    if (info && t.TotalMs > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, t.TotalMs);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "MyApp");
    // One list for every handle of the process: a handle keeps the pointer until it is done.
    static curl_slist *const headers = curl_slist_append(nullptr, kAcceptLanguageHeader);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, t.ConnectMs);
    transfer.handle = c;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeToSink);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, checkStall);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    // An announced length beyond the bound fails before any byte is taken.
    if (transfer.limit) curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.limit));
}

std::string tooLargeText(std::size_t limit)
{
    return "the answer is larger than " + std::to_string(limit) + " bytes";
}

void readGetInfo(CURL *c, CURLcode rc, const char *errbuf, GetInfo &info)
{
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &info.status);
    char *eff = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &eff) == CURLE_OK && eff) info.effectiveUrl = eff;
    char *ct = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &ct) == CURLE_OK && ct) info.contentType = ct;
    if (rc != CURLE_OK) info.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    info.tooManyRedirects = rc == CURLE_TOO_MANY_REDIRECTS;
}

// The answer passed its bound: a failure that says so, whatever curl made of the cut.
void markTooLarge(const Transfer &t, CURLcode rc, GetInfo &info)
{
    if (t.limit && (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)) {
        info.tooLarge = true;
        info.error = tooLargeText(t.limit);
    }
}

bool httpGet(const std::string &url, HttpUse use, Sink sink, GetInfo *info = nullptr, const std::atomic<bool> *cancel = nullptr,
             std::string *body = nullptr)
{
    curlGlobalInit();
    const HttpTimeouts t = GetHttpTimeouts();
    CURL *c = curl_easy_init();
    if (!c) return false;
    const std::string wire = wireUrl(url);
    Transfer transfer{std::move(sink), Clock::now(), std::chrono::milliseconds(t.StallMs), cancel, body};
    transfer.limit = GetHttpLimits().bound(use);
    char errbuf[CURL_ERROR_SIZE] = {0};
    setGetOptions(c, wire, t, transfer, errbuf, info != nullptr);
    // A text read whole ends at the whole transfer's bound too: a server that drips a byte now
    // and then never stalls. A file streamed to disk may take longer; its stall check ends it.
    if (!info && use != HttpUse::Disk && t.TotalMs > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, t.TotalMs);
    const CURLcode rc = performCancellable(c, cancel);
    GetInfo local;
    GetInfo &gi = info ? *info : local;
    readGetInfo(c, rc, errbuf, gi);
    markTooLarge(transfer, rc, gi);
    curl_easy_cleanup(c);
    return rc == CURLE_OK && gi.status < 400;
}

bool startsWithBytes(const std::string &s, std::initializer_list<unsigned char> magic)
{
    if (s.size() < magic.size()) return false;
    size_t i = 0;
    for (unsigned char m : magic)
        if (static_cast<unsigned char>(s[i++]) != m) return false;
    return true;
}

std::string readRaw(const std::string &sysPath)
{
    std::string data;
    const int fd = ::open(sysPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

} // namespace

// --- URLs and the desktop's browser ----------------------------------------------------

BrowserLauncher SetBrowserLauncher(BrowserLauncher Launcher)
{
    std::lock_guard<std::mutex> lock(settingsMutex());
    BrowserLauncher previous = std::move(launcherRef());
    launcherRef() = std::move(Launcher);
    return previous;
}

bool OpenUrlInBrowser(const std::string &Url)
{
    if (Url.empty() || Url[0] == '-') return false;
    const std::vector<std::string> argv{"xdg-open", ToSystemPath(Url)};
    BrowserLauncher launcher;
    {
        std::lock_guard<std::mutex> lock(settingsMutex());
        launcher = launcherRef();
    }
    return launcher ? launcher(argv) : spawnDetached(argv);
}

// --- fetch and download ------------------------------------------------------------------

void SetHttpTimeouts(const HttpTimeouts &Timeouts)
{
    std::lock_guard<std::mutex> lock(settingsMutex());
    timeoutsRef() = Timeouts;
}

HttpTimeouts GetHttpTimeouts()
{
    std::lock_guard<std::mutex> lock(settingsMutex());
    return timeoutsRef();
}

void SetHttpLimits(const HttpLimits &Limits)
{
    std::lock_guard<std::mutex> lock(settingsMutex());
    limitsRef() = Limits;
}

HttpLimits GetHttpLimits()
{
    std::lock_guard<std::mutex> lock(settingsMutex());
    return limitsRef();
}

std::string HttpGetText(const std::string &Url)
{
    std::string body;
    const bool ok = httpGet(Url, HttpUse::Page, [&body](const char *d, size_t n) {
        body.append(d, n);
        return true;
    });
    return ok ? body : std::string();
}

HttpResponse HttpFetch(const std::string &Url) { return HttpFetchUntil(Url, nullptr, HttpUse::File); }

HttpResponse HttpFetchUntil(const std::string &Url, const std::atomic<bool> *Cancel, HttpUse Use,
                            std::atomic<std::size_t> *Received)
{
    HttpResponse r;
    if (Cancel && Cancel->load()) {
        r.EffectiveUrl = Url;
        r.Error = "cancelled";
        return r;
    }
    GetInfo info;
    const bool ok = httpGet(
        Url, Use,
        [&r, Received](const char *d, size_t n) {
            r.Body.append(d, n);
            if (Received) Received->store(r.Body.size());
            return true;
        },
        &info, Cancel, &r.Body);
    r.Ok = ok;
    r.TooLarge = info.tooLarge;
    r.TooManyRedirects = info.tooManyRedirects;
    // Nothing of an answer cut at its bound is kept: a part of it would pass for the whole.
    if (r.TooLarge) std::string().swap(r.Body);
    r.Status = info.status;
    r.EffectiveUrl = info.effectiveUrl.empty() ? Url : info.effectiveUrl;
    r.ContentType = info.contentType;
    r.Error = info.error;
    // A stop ends the transfer from its progress callback, which the library names as an
    // aborted callback, as it names the stall check's end: the stop is told as such.
    if (!ok && Cancel && Cancel->load()) r.Error = "cancelled";
    return r;
}

std::string FetchFailureReason(long Status, const std::string &Error)
{
    const std::string e = LowerCase(Error);
    const auto has = [&](const char *x) { return e.find(x) != std::string::npos; };
    std::string why;
    if (Status == 404 || Status == 410)
        why = "ﾍﾟｰｼﾞがありません";
    else if (Status == 401 || Status == 403)
        why = "ｱｸｾｽが許可されていません";
    else if (Status >= 500)
        why = "ｻｰﾊﾞｰのｴﾗｰです";
    else if (Status >= 400)
        why = "ｻｰﾊﾞｰが要求を受け付けませんでした";
    else if (e == "cancelled" || e == "stopped")
        why = "中止しました";
    // The stall check stops a transfer from its progress callback: the library names that only
    // as an aborted callback.
    else if (has("callback aborted") || has("aborted by callback"))
        why = "ｻｰﾊﾞｰからの応答が途絶えたため、取得を止めました（時間切れ）";
    else if (has("timed out") || has("timeout"))
        why = "時間切れになりました";
    else if (has("resolve"))
        why = "ｻｰﾊﾞｰ名が見つかりません";
    else if (has("connect") || has("refused"))
        why = "ｻｰﾊﾞｰに接続できません";
    else if (has("ssl") || has("certificate") || has("tls"))
        why = "安全な接続（SSL/TLS）を確立できません";
    else if (has("redirect"))
        why = "転送（ﾘﾀﾞｲﾚｸﾄ）が繰り返され、ﾍﾟｰｼﾞに着きません";
    else if (has("larger than") || has("maximum file size"))
        why = "ﾍﾟｰｼﾞが大きすぎます";
    else
        why = "通信に失敗しました";
    if (Status >= 400)
        why += "（HTTP " + std::to_string(Status) + "）";
    return Utf8ToAnsi(why);
}

// --- connections kept for a run ------------------------------------------------------

struct HttpSession::Impl {
    CURLM *multi = nullptr;
    std::mutex m;
    long connects = 0;
    int perHost = 4;
};

namespace {

// One transfer of a session: its handle, its state and what came back.
struct SessionJob {
    CURL *c = nullptr;
    std::string wire;
    Transfer transfer;
    char errbuf[CURL_ERROR_SIZE] = {0};
    HttpResponse r;
    bool done = false;
};

} // namespace

HttpSession::HttpSession(int PerHost) : d_(std::make_unique<Impl>())
{
    curlGlobalInit();
    d_->perHost = PerHost < 1 ? 1 : PerHost;
    d_->multi = curl_multi_init();
    if (d_->multi) {
        curl_multi_setopt(d_->multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(d_->perHost));
        // Kept-alive connections of every host the run meets (HTTP/2 streams share one).
        curl_multi_setopt(d_->multi, CURLMOPT_MAXCONNECTS, static_cast<long>(4 * d_->perHost + 8));
        curl_multi_setopt(d_->multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    }
}

HttpSession::~HttpSession()
{
    if (d_->multi) curl_multi_cleanup(d_->multi);
}

long HttpSession::ConnectionsOpened() const
{
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->connects;
}

HttpResponse HttpSession::Fetch(const std::string &Url, const std::atomic<bool> *Cancel, HttpUse Use)
{
    std::vector<HttpResponse> r = FetchAll({Url}, Cancel, {}, Use);
    return std::move(r.front());
}

std::vector<HttpResponse> HttpSession::FetchAll(const std::vector<std::string> &Urls, const std::atomic<bool> *Cancel,
                                                const std::function<void(std::size_t, const HttpResponse &)> &Each,
                                                HttpUse Use)
{
    std::vector<HttpResponse> out(Urls.size());
    if (Urls.empty()) return out;
    auto cancelled = [&](std::size_t i) {
        out[i].EffectiveUrl = Urls[i];
        out[i].Error = "cancelled";
    };
    if (!d_->multi || (Cancel && Cancel->load())) {
        for (std::size_t i = 0; i < Urls.size(); ++i) {
            if (!d_->multi && !(Cancel && Cancel->load()))
                out[i] = HttpFetchUntil(Urls[i], Cancel, Use);
            else
                cancelled(i);
        }
        return out;
    }
    std::lock_guard<std::mutex> lock(d_->m);
    const HttpTimeouts t = GetHttpTimeouts();
    const HttpLimits limits = GetHttpLimits();
    std::vector<std::unique_ptr<SessionJob>> jobs;
    jobs.reserve(Urls.size());
    for (const std::string &u : Urls) {
        auto j = std::make_unique<SessionJob>();
        j->c = curl_easy_init();
        j->wire = wireUrl(u);
        j->r.EffectiveUrl = u;
        HttpResponse *body = &j->r;
        j->transfer = Transfer{[body](const char *p, size_t n) {
                                   body->Body.append(p, n);
                                   return true;
                               },
                               Clock::now(), std::chrono::milliseconds(t.StallMs), Cancel, &j->r.Body};
        j->transfer.limit = limits.bound(Use);
        if (j->c) {
            setGetOptions(j->c, j->wire, t, j->transfer, j->errbuf, true);
            curl_easy_setopt(j->c, CURLOPT_PRIVATE, j.get());
            curl_multi_add_handle(d_->multi, j->c);
        } else {
            j->r.Error = "out of memory";
            j->done = true;
        }
        jobs.push_back(std::move(j));
    }
    std::size_t left = 0;
    for (const auto &j : jobs) left += !j->done;
    bool stopped = false;
    while (left > 0) {
        if (Cancel && Cancel->load()) {
            stopped = true;
            break;
        }
        int running = 0;
        if (curl_multi_perform(d_->multi, &running) != CURLM_OK) break;
        int queued = 0;
        bool ended = false;
        while (CURLMsg *msg = curl_multi_info_read(d_->multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            SessionJob *j = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char **>(&j));
            if (!j || j->done) continue;
            ended = true;
            const CURLcode rc = msg->data.result;
            GetInfo gi;
            readGetInfo(j->c, rc, j->errbuf, gi);
            long n = 0;
            if (curl_easy_getinfo(j->c, CURLINFO_NUM_CONNECTS, &n) == CURLE_OK) d_->connects += n;
            j->r.Ok = rc == CURLE_OK && gi.status < 400;
            j->r.Status = gi.status;
            if (!gi.effectiveUrl.empty()) j->r.EffectiveUrl = gi.effectiveUrl;
            markTooLarge(j->transfer, rc, gi);
            j->r.ContentType = gi.contentType;
            j->r.Error = gi.error;
            j->r.TooLarge = gi.tooLarge;
            j->r.TooManyRedirects = gi.tooManyRedirects;
            if (j->r.TooLarge) std::string().swap(j->r.Body);
            curl_multi_remove_handle(d_->multi, j->c);
            curl_easy_cleanup(j->c);
            j->c = nullptr;
            j->done = true;
            --left;
            if (Each) {
                const std::size_t i = static_cast<std::size_t>(
                    std::find_if(jobs.begin(), jobs.end(), [j](const auto &x) { return x.get() == j; }) - jobs.begin());
                Each(i, j->r);
            }
        }
        // A transfer that ended frees its connection for one waiting on the host's limit: the
        // next round comes at once, rather than after a whole poll interval with transfers left
        // to start.
        if (ended) continue;
        if (left > 0) curl_multi_poll(d_->multi, nullptr, 0, 100, nullptr);
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SessionJob &j = *jobs[i];
        if (j.c) {
            curl_multi_remove_handle(d_->multi, j.c);
            curl_easy_cleanup(j.c);
            j.c = nullptr;
        }
        if (!j.done) {
            if (stopped) {
                j.r = HttpResponse{};
                j.r.EffectiveUrl = Urls[i];
                j.r.Error = "cancelled";
            } else if (j.r.Error.empty()) {
                j.r.Error = "transfer failed";
            }
        }
        out[i] = std::move(j.r);
    }
    return out;
}

std::optional<std::vector<std::string>> HttpGetToStrings(const std::string &Url)
{
    std::string body;
    const bool ok = httpGet(Url, HttpUse::Page, [&body](const char *d, size_t n) {
        body.append(d, n);
        return true;
    });
    if (!ok) return std::nullopt;
    return splitLines(body);
}

bool HttpGetToMemo(const std::string &Url, const std::function<void(const std::string &)> &AddLine)
{
    const auto lines = HttpGetToStrings(Url);
    if (!lines) return false;
    for (const std::string &line : *lines) AddLine(line);
    return true;
}

bool DownloadUrlToFile(const std::string &Url, const std::string &FileName)
{
    if (Url == FileName || Trim(FileName).empty() || filePart(FileName).empty()) return false;
    if (HasUnsafeSegment(FileName)) return false;
    // Streamed to a hidden file beside the name and renamed into place only when whole; a
    // download's name comes from a URL, so a link standing there is replaced, never followed.
    WholeFileWriter w(ToSystemPath(FileName), LinkAtName::Replace);
    if (!w.ok()) return false;
    const bool got = httpGet(Url, HttpUse::Disk, [&w](const char *d, size_t n) { return w.write(d, n); });
    return got && w.commit() == 0;
}

bool DownloadAndCheckFile(const std::string &Url, const std::string &FileName)
{
    if (PosEx("http://", Url) == 0 && PosEx("https://", Url) == 0) return false;
    const std::string probe = folderPart(FileName) + "ww" + filePart(FileName);
    if (!DownloadUrlToFile(Url, probe)) return false;
    const std::string sysProbe = ToSystemPath(probe);
    const std::string sample = readRaw(sysProbe);

    std::string finalName;
    if (startsWithBytes(sample, {'G', 'I', 'F', '8', '7', 'a'}) || startsWithBytes(sample, {'G', 'I', 'F', '8', '9', 'a'}))
        finalName = ChangeFileExtension(FileName, ".gif");
    else if (startsWithBytes(sample, {0xFF, 0xD8, 0xFF}))
        finalName = ChangeFileExtension(FileName, ".jpg");
    else if (startsWithBytes(sample, {0x89, 0x50, 0x4E, 0x47}))
        finalName = ChangeFileExtension(FileName, ".png");
    else if (PosText("<html", sample) > 0) {
        ::unlink(sysProbe.c_str()); // an error or login page, not the file asked for
        return false;
    } else
        finalName = FileName;

    if (::rename(sysProbe.c_str(), ToSystemPath(finalName).c_str()) != 0) {
        ::unlink(sysProbe.c_str());
        return false;
    }
    return true;
}
