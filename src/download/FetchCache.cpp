/*
 * Decides whether a fetched answer is the resource that was asked for, and keeps one shared answer
 * per request key for the whole run. FetchKey turns a URL into the key; Get, Peek and Prefetch all
 * look it up in the same map under one mutex. Get and Prefetch fetch with the lock released, so a
 * slow transfer never holds up other lookups, and then insert with emplace, which keeps whatever
 * answer was stored first for a key. CheckResource orders its checks so that an error status or an
 * empty body wins over the HTML test.
 */
#include "download/FetchCache.h"
#include "encoding/SjisBytes.h"
#include "download/UrlMapper.h"
#include <algorithm>

bool LooksLikeHtmlPage(const std::string &ContentType, const std::string &Body)
{
    const std::string ct = asciiLowerBytes(ContentType);
    // A prefix test on the lowered type, so "Text/HTML; charset=utf-8" counts as a page.
    if (ct.rfind("text/html", 0) == 0 || ct.rfind("application/xhtml", 0) == 0) return true;
    // A type of its own (image/svg+xml, text/css) is what it says; only an answer without a
    // telling type is judged by its first bytes.
    const std::string main = ct.substr(0, ct.find(';'));
    // An empty main type means the answer carried no type at all, which is judged by its bytes
    // like text/plain.
    if (!main.empty() && main != "text/plain" && main != "application/octet-stream") return false;
    // A UTF-8 byte-order mark is skipped before the blanks, so "\xef\xbb\xbf  <html>" starts its
    // tag at i = 5.
    std::size_t i = Body.rfind("\xef\xbb\xbf", 0) == 0 ? 3 : 0;
    while (i < Body.size() && (Body[i] == ' ' || Body[i] == '\t' || Body[i] == '\r' || Body[i] == '\n')) ++i;
    // At least two bytes are needed from i, the '<' and the one after it; a body of just "<" or of
    // plain text is not a page.
    if (i + 1 >= Body.size() || Body[i] != '<') return false;
    const char c = Body[i + 1];
    if (Body.compare(i, 4, "<svg") == 0 || Body.compare(i, 4, "<SVG") == 0) return false;
    // Any letter after '<' makes a tag, e.g. "<html", "<head", "<p"; "<?xml" or "<!--" do not pass
    // here.
    if (isAsciiLetter(c)) return true;
    if (Body.size() >= i + 9) {
        // Only the nine bytes "<!doctype" in any case count, e.g. "<!DOCTYPE html>"; a leading
        // comment "<!-- x -->" gives false.
        if (asciiLowerBytes(std::string_view(Body).substr(i, 9)) == "<!doctype") return true;
    }
    return false;
}

FetchVerdict CheckResource(const HttpResponse &R)
{
    // Status comes before Ok, so a 404 that delivered a body is reported as HttpError, not as
    // Failed or HtmlPage.
    if (R.Status >= 400) return FetchVerdict::HttpError;
    if (!R.Ok) return FetchVerdict::Failed;
    if (R.Body.empty()) return FetchVerdict::Empty;
    if (LooksLikeHtmlPage(R.ContentType, R.Body)) return FetchVerdict::HtmlPage;
    return FetchVerdict::Ok;
}

// An empty query ("x.eot?#iefix", the usual @font-face for old browsers) is one request with the
// bare path: the HTTP client does not always send the lone "?", and no server answers otherwise.
std::string FetchKey(const std::string &AbsUrl)
{
    std::string k = UrlKey(AbsUrl);
    if (!k.empty() && k.back() == '?') k.pop_back();
    return k;
}

std::shared_ptr<const HttpResponse> FetchCache::Get(const std::string &AbsUrl)
{
    const std::string key = FetchKey(AbsUrl);
    {
        std::lock_guard<std::mutex> lock(m_);
        auto it = done_.find(key);
        if (it != done_.end()) return it->second;
    }
    // Two callers missing the same key at once may both fetch it; emplace then keeps the first
    // stored answer and both get that one.
    auto r = std::make_shared<const HttpResponse>(fetch_(key));
    std::lock_guard<std::mutex> lock(m_);
    return done_.emplace(key, r).first->second;
}

std::shared_ptr<const HttpResponse> FetchCache::Peek(const std::string &AbsUrl) const
{
    std::lock_guard<std::mutex> lock(m_);
    // Peek never fetches; before Get or Prefetch has stored the key it gives null.
    auto it = done_.find(FetchKey(AbsUrl));
    return it == done_.end() ? nullptr : it->second;
}

void FetchCache::Prefetch(const std::vector<std::string> &AbsUrls)
{
    std::vector<std::string> keys;
    {
        std::lock_guard<std::mutex> lock(m_);
        for (const std::string &u : AbsUrls) {
            const std::string key = FetchKey(u);
            // Empty keys, keys already cached and repeats within this call are skipped, so each
            // key is fetched at most once here.
            if (key.empty() || done_.count(key) || std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
            keys.push_back(key);
        }
    }
    if (keys.empty()) return;
    std::vector<HttpResponse> got;
    if (batch_) {
        // The batch answers are paired with keys by position, in the order of the keys list.
        got = batch_(keys);
    } else {
        for (const std::string &k : keys) got.push_back(fetch_(k));
    }
    std::lock_guard<std::mutex> lock(m_);
    // The loop stops at the shorter list: keys without an answer stay uncached and a later Get
    // fetches them one by one.
    for (std::size_t i = 0; i < keys.size() && i < got.size(); ++i)
        done_.emplace(keys[i], std::make_shared<const HttpResponse>(std::move(got[i])));
}
