/*
 * Cuts the text after each Left up to the next Right and keeps items that start with Prefix and
 * are not engine links; markers are found in a possibly lowered copy, items cut from Html.
 */
#include "html/SearchResultLinks.h"

#include "base/StrUtils.h"

bool IsSearchEngineOwnLink(const std::string &Url)
{
    const std::string u = LowerCase(Url);
    // Cutting at the first '?' or '#' keeps a query such as "?q=google" from marking a result as
    // the engine's own.
    const std::string hostAndPath = u.substr(0, u.find_first_of("?#"));
    return hostAndPath.find("google") != std::string::npos || hostAndPath.find("yahoo") != std::string::npos ||
           u.find("search?q=") != std::string::npos;
}

std::optional<std::vector<std::string>> ExtractResultLinks(const std::string &Html, const std::string &Left,
                                                           const std::string &Right, const std::string &Prefix,
                                                           bool IgnoreMarkerCase)
{
    if (Left.empty() || Right.empty()) return std::nullopt;
    // Markers are searched in a copy of the same length, so positions hold in the original.
    const std::string hay = IgnoreMarkerCase ? LowerCase(Html) : Html;
    const std::string left = IgnoreMarkerCase ? LowerCase(Left) : Left;
    const std::string right = IgnoreMarkerCase ? LowerCase(Right) : Right;
    int p = PosEx(left, hay);
    if (p == 0) return std::nullopt;
    std::vector<std::string> list;
    while (p > 0) {
        const int start = p + static_cast<int>(left.size());  // 1-based, first byte after Left
        const int end = PosEx(right, hay, start - 1);
        // A Left with no Right after it ends the scan; the items found so far are still returned,
        // possibly none.
        if (end == 0) break;
        const std::string item = Html.substr(static_cast<size_t>(start - 1), static_cast<size_t>(end - start));
        const std::string url = item.substr(0, item.find("\">"));
        // Prefix is compared with letter case in the original text; an empty Prefix accepts every
        // item.
        if (item.compare(0, Prefix.size(), Prefix) == 0 && !IsSearchEngineOwnLink(url)) list.push_back(item);
        p = PosEx(left, hay, start - 1);
    }
    return list;
}
