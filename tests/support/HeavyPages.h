// Pages that are heavy for a window in one way each: one very long attribute (a line of that
// length), deeply nested elements (one line as well), and many links on lines of their own.
#pragma once
#include <cstddef>
#include <string>

inline std::string longAttribute(std::size_t n)
{
    return "<html><head><title>a</title></head><body><p title=\"" + std::string(n, 'x') + "\">long</p></body></html>";
}

inline std::string nested(int n)
{
    std::string s = "<html><head><title>n</title></head><body>";
    for (int i = 0; i < n; ++i) s += "<div>";
    s += "deep";
    for (int i = 0; i < n; ++i) s += "</div>";
    return s + "</body></html>";
}

inline std::string links(int n)
{
    std::string s = "<html><head><title>l</title></head><body>";
    for (int i = 0; i < n; ++i) s += "<a href=\"p" + std::to_string(i) + ".html\">" + std::to_string(i) + "</a>\n";
    return s + "</body></html>";
}
