// The result links of a search engine's page, read from its HTML between the markers the
// net-search page keeps for each engine.
#pragma once
#include <optional>
#include <string>
#include <vector>

// The texts between each Left and the next Right that begin with Prefix and are not the
// engines' own links, in page order; nothing when Left does not occur. An item is a URL,
// optionally followed by "\">" and the link's title: only the URL's host and path are
// tested (without letter case) for "google" and "yahoo", and the URL for "search?q=", so a
// result whose title or query names an engine stays. With IgnoreMarkerCase, Left and Right
// match in any letter case (a page serialised by the browser writes "</a>").
std::optional<std::vector<std::string>> ExtractResultLinks(const std::string &Html, const std::string &Left,
                                                           const std::string &Right, const std::string &Prefix,
                                                           bool IgnoreMarkerCase = false);
// True for a link into one of the search engines themselves (see ExtractResultLinks).
bool IsSearchEngineOwnLink(const std::string &Url);
