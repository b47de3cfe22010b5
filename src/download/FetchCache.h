// One fetch per absolute URL per run: every step of a download asks here, and the bytes
// fetched once serve the content check, the mirrored save, the text and the side copies.
#pragma once
#include "net/WebFetch.h"
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Why a fetched resource is not taken as the file that was asked for.
enum class FetchVerdict {
    Ok,
    Failed,    // no answer, a broken or timed-out transfer
    HttpError, // status 400 or more
    HtmlPage,  // an HTML page where a style sheet, script or image was expected
    Empty,     // nothing came back
};

// A text/html (or XHTML) answer, or one without a telling type (none, text/plain,
// application/octet-stream) whose body begins with an HTML tag (after blanks and a byte-order
// mark) other than <svg>. An image/svg+xml or text/css answer is never a page. "<html" further
// in does not count: scripts carry such strings.
bool LooksLikeHtmlPage(const std::string &ContentType, const std::string &Body);
FetchVerdict CheckResource(const HttpResponse &R);
// The request a URL makes, as the cache knows it: UrlKey without an empty query's "?"
// ("x.eot?#iefix" asks for "x.eot").
std::string FetchKey(const std::string &AbsUrl);

class FetchCache {
public:
    using Fetcher = std::function<HttpResponse(const std::string &)>;
    // Several URLs at once, the answers in their order.
    using BatchFetcher = std::function<std::vector<HttpResponse>(const std::vector<std::string> &)>;
    explicit FetchCache(Fetcher F = HttpFetch, BatchFetcher B = {}) : fetch_(std::move(F)), batch_(std::move(B)) {}

    // Fetches at once what the run will ask for next (each URL not fetched yet, once), so that
    // the steps, asking in their own order, find the answers here.
    void Prefetch(const std::vector<std::string> &AbsUrls);

    // The answer for the URL, fetched on first use.
    std::shared_ptr<const HttpResponse> Get(const std::string &AbsUrl);
    // The answer when it was fetched already in this run; null otherwise.
    std::shared_ptr<const HttpResponse> Peek(const std::string &AbsUrl) const;

private:
    Fetcher fetch_;
    BatchFetcher batch_;
    mutable std::mutex m_;
    std::map<std::string, std::shared_ptr<const HttpResponse>> done_;
};
