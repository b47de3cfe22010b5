// Web fetch and download over HTTP and HTTPS, and opening a URL in the desktop's browser.
#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// --- URLs and the desktop's browser ----------------------------------------------------

// True when S begins with "http://" or "https://" (letter case significant), nothing trimmed:
// a URL that starts at this point of a longer text.
bool StartsWithHttpScheme(std::string_view S);

// True when S, with bytes below 0x21 trimmed at both ends, begins with "http://" or "https://"
// (letter case significant).
bool IsHttpUrl(const std::string &S);

// True when S holds "http://" or "https://" anywhere (letter case significant): the test the
// pages' buttons put to a URL box, which may hold a label or blanks before the address, where
// IsHttpUrl asks that the text be an address.
bool HoldsHttpScheme(std::string_view S);

// Starts a program with an argument list (Argv[0] is the program); true when it was started.
using BrowserLauncher = std::function<bool(const std::vector<std::string> &Argv)>;
// Replaces the launcher that OpenUrlInBrowser uses (an empty one restores the default, which
// runs "xdg-open" without a shell) and returns the previous one.
BrowserLauncher SetBrowserLauncher(BrowserLauncher Launcher);
// Opens a URL or a local file (Shift_JIS text) in the desktop's browser. The text is one
// argument, never parsed by a shell; an empty text or one beginning with "-" (which the
// opener would read as an option) launches nothing. True when something was launched.
bool OpenUrlInBrowser(const std::string &Url);

// --- fetch and download ------------------------------------------------------------------

// Redirects are followed, HTTPS is verified against the system's certificates, the proxy of
// the environment is used; only http and https are spoken. A connection that does not open
// within ConnectMs, or a transfer that receives nothing for StallMs, fails (checked about
// once a second).
struct HttpTimeouts {
    long ConnectMs = 15000;
    long StallMs = 30000;
    // Bound of a whole HttpFetch transfer, so that a server trickling bytes also ends.
    long TotalMs = 300000;
};
void SetHttpTimeouts(const HttpTimeouts &Timeouts);
HttpTimeouts GetHttpTimeouts();

// What an answer is for, and so how large it may grow before the fetch fails (a body held in
// memory must never fill it, a file streamed to disk never fill the disk): an announced length
// beyond the bound fails at once, a body that passes it is dropped as it does.
enum class HttpUse {
    Page, // a page, a sheet or a list read whole into memory
    File, // any file of a download run, held in memory until it is written
    Disk, // a file streamed to disk
};
struct HttpLimits {
    std::size_t PageBytes = std::size_t(32) << 20;
    std::size_t FileBytes = std::size_t(256) << 20;
    std::size_t DiskBytes = std::size_t(4) << 30;
    std::size_t bound(HttpUse Use) const { return Use == HttpUse::Page ? PageBytes : Use == HttpUse::File ? FileBytes : DiskBytes; }
};
void SetHttpLimits(const HttpLimits &Limits);
HttpLimits GetHttpLimits();

// The whole body, bytes as received (NUL bytes included); empty when the URL cannot be
// fetched or the server answers with a status of 400 or more.
std::string HttpGetText(const std::string &Url);
// What one GET brought back. Ok only when the whole body arrived with a status below 400.
struct HttpResponse {
    bool Ok = false;
    long Status = 0;          // 0 when no answer came
    std::string EffectiveUrl; // after redirects; the requested URL when none came
    std::string ContentType;  // as the server sent it, "" when it sent none
    std::string Body;         // bytes as received, also of an error answer
    std::string Error;        // curl's reason when the transfer failed
    bool TooLarge = false;    // the answer passed the bound of its use (Error says so)
    bool TooManyRedirects = false; // the redirects went on past the limit (a loop)
};
// One GET under the connect, stall and total time-outs of HttpTimeouts, bounded as a file of
// any kind (HttpUse::File): callers hand it on as the fetcher of a download.
HttpResponse HttpFetch(const std::string &Url);
// The same, ended within about 100 ms once *Cancel turns true (then Ok is false and Error
// says "cancelled" or curl's reason); a cancel already set fetches nothing; bounded as Use
// says. *Received (when given) counts the body's bytes as they arrive, for a progress
// display on another thread.
HttpResponse HttpFetchUntil(const std::string &Url, const std::atomic<bool> *Cancel, HttpUse Use = HttpUse::Page,
                            std::atomic<std::size_t> *Received = nullptr);

// Connections kept open between the GETs of one run (HTTP keep-alive, HTTP/2 where the server
// offers it), at most PerHost at a time to one host; the same time-outs and rules as
// HttpFetchUntil, each answer bounded as a file of a download run (HttpUse::File). Safe to call from one thread at a time (calls from others wait).
class HttpSession {
public:
    explicit HttpSession(int PerHost = 4);
    ~HttpSession();
    HttpSession(const HttpSession &) = delete;
    HttpSession &operator=(const HttpSession &) = delete;
    // One GET, as HttpFetchUntil, over a kept connection where one is open; a page read whole
    // (HttpUse::Page) is bounded as one.
    HttpResponse Fetch(const std::string &Url, const std::atomic<bool> *Cancel, HttpUse Use = HttpUse::File);
    // Several GETs at once; the answers in the order of Urls. Each hears every answer as it
    // arrives (with its index). Once *Cancel turns true the transfers left end within about
    // 100 ms with Error "cancelled".
    std::vector<HttpResponse> FetchAll(const std::vector<std::string> &Urls, const std::atomic<bool> *Cancel,
                                       const std::function<void(std::size_t, const HttpResponse &)> &Each = {},
                                       HttpUse Use = HttpUse::File);
    // Connections opened so far (a reused one counts once).
    long ConnectionsOpened() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The body split at its line ends (CR LF, CR or LF); nothing when the fetch failed.
std::optional<std::vector<std::string>> HttpGetToStrings(const std::string &Url);
// The same lines handed one by one to AddLine (the window layer puts them into a memo);
// false when the fetch failed, and then AddLine is never called.
bool HttpGetToMemo(const std::string &Url, const std::function<void(const std::string &)> &AddLine);

// Downloads the URL byte for byte into FileName, whose folder must exist. The data is streamed
// to a temporary file beside it (bounded as HttpUse::Disk) and replaces FileName only when the
// whole body arrived, so a failure leaves no file and keeps an older one; a link standing at
// the name is replaced, never written through. False also when Url equals FileName or the
// path has a ".." segment.
bool DownloadUrlToFile(const std::string &Url, const std::string &FileName);

// Downloads the URL to "ww" + the file name, in FileName's folder, and names it by what
// arrived, replacing any file there: a GIF (GIF87a/GIF89a) becomes FileName with ".gif", a
// JPEG (FF D8 FF) ".jpg", a PNG ".png"; other content that is not an HTML page becomes
// FileName itself. True in those cases; false (and no file kept) when Url holds neither
// "http://" nor "https://", the download fails or an HTML page arrived.
bool DownloadAndCheckFile(const std::string &Url, const std::string &FileName);
