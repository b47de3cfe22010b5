#include "net/LinkRouting.h"
#include "encoding/JCode.h"
#include "encoding/SjisBytes.h"
#include "encoding/TextConverter.h"
#include "base/StrUtils.h"
#include "net/HttpScheme.h"
#include <cctype>

namespace {
} // namespace

bool CheckFileBrowserLink(const std::string &Url)
{
    const std::string l = LowerCase(Url);
    if (!HoldsHttpScheme(l)) return false;
    for (const char *bad : {".pdf", "mailto:", "java", ".xls", ".doc"})
        if (bytesContain(l, bad)) return false;
    return true;
}

bool CheckPDF(const std::string &Url)
{
    const std::string l = LowerCase(Url);
    for (const char *bad : {".pdf", ".xls", ".doc", ".zip", ".lzh"})
        if (bytesContain(l, bad)) return false;
    return true;
}

bool IsRoutedDocumentLink(const std::string &Url)
{
    return !CheckPDF(Url) || bytesContain(LowerCase(Url), ".nfs");
}

bool StatusTextBlocked(const std::string &Text)
{
    // "ページ", "ダウン", blank, full-width blank, "画像", "内容", "選択" in Shift_JIS.
    static const char *const words[] = {"\x83\x79\x81\x5B\x83\x57", "\x83\x5F\x83\x45\x83\x93", " ", "\x81\x40",
                                        "\x89\xE6\x91\x9C", "\x93\xE0\x97\x65", "\x91\x49\x91\xF0"};
    for (const char *w : words)
        if (PosEx(w, Text) > 0) return true;
    return false;
}

std::string NextHoverUrl(const std::string &Text, const std::string &Current)
{
    if (Text.empty() || StatusTextBlocked(Text)) return Current;
    return IsHttpUrl(Text) ? Text : std::string();
}

std::string ClickedLink(const std::string &ClickedHref, bool ClickedElement, const std::string &HoverUrl)
{
    // The hovered link outlives the pointer's stay on it, so it only stands in for an event
    // that did not say where it happened.
    if (!ClickedHref.empty() || ClickedElement) return ClickedHref;
    return HoverUrl;
}

RoutePolicy FavoritesRoutePolicy()
{
    RoutePolicy p;
    p.unwrapRedirects = false;
    p.trimToLastHttp = false;
    p.engineLinks = false;
    p.sameScreenUncut = true;
    return p;
}

RouteDecision RouteLeftClick(const RouteInput &In)
{
    RouteDecision d;
    if (In.ignoreClick) return d;
    const RoutePolicy &pol = In.policy;
    auto unwrap = [&](const std::string &u) { return pol.unwrapRedirects ? RemoveGoogleUrl(u) : u; };
    const std::string link = ClickedLink(In.clickedHref, In.clickedElement, In.hoverUrl);
    if (!IsHttpUrl(link)) return d;
    d.sourceLink = link;
    std::string url = unwrap(link);
    if (IsRoutedDocumentLink(url)) {
        d.action = RouteAction::OpenExternal;
        d.url = link;
        return d;
    }
    // A wrapped address inside a query: the last "http://" link is the target.
    if (pol.trimToLastHttp)
        if (int p = PosEx("http://", url, 1); p > 1) url = url.substr(static_cast<size_t>(p - 1));
    // Only the old "related:+" form is cut; a "+" in a query is a blank, not a marker.
    if (auto p = url.find("related:+"); p != std::string::npos) url = url.substr(0, p);
    const bool engine =
        pol.engineLinks && bytesContain(url, "search?q=") && (bytesContain(url, "google") || bytesContain(url, "yahoo"));
    if (engine) {
        d.action = RouteAction::EngineLink;
        d.url = unwrap(url);
        d.captionUrl = d.url;
        return d;
    }
    if (In.sameScreenOnce) {
        d.action = RouteAction::SamePane;
        d.url = pol.sameScreenUncut ? link : url;
        return d;
    }
    const std::string shown = In.searchType == 1 ? link : unwrap(url);
    d.action = (In.targetTabCount != 0 && !In.dontCreateTab) ? RouteAction::NewTab : RouteAction::FrontBrowser;
    d.url = unwrap(shown);
    d.captionUrl = url;
    return d;
}

namespace {
bool wholeSjis(const std::string &s)
{
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80 || isSjisHalfKana(c)) {
            ++i;
            continue;
        }
        if (sjisCharLen(s, i) != 2) return false;
        i += 2;
    }
    return true;
}
} // namespace

std::string TabCaptionOf(const std::string &Url)
{
    if (Url.find('%') == std::string::npos) return UrlToTabCaption(Url);
    // Only the escapes are decoded: a "+" in a link is a plus sign here, not a blank.
    const std::string decoded = PercentDecode(Url);
    bool ascii = true;
    for (char c : decoded) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii && IsWholeUtf8(decoded)) return UrlToTabCaption(Utf8ToAnsi(decoded));
    if (wholeSjis(decoded)) return UrlToTabCaption(decoded);
    return UrlToTabCaption(Url);
}
