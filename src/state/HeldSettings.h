// Values the settings file gave for a page that is not built yet: each kept as read until the
// page's row takes it, so a page made late starts where the file left it.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <utility>

class HeldSettings {
public:
    void keep(const std::string &Section, const std::string &Key, std::string Text)
    {
        held_[{Section, Key}] = std::move(Text);
    }
    // The text kept for Section and Key, given once: the page's row owns the value from then on.
    std::optional<std::string> take(const std::string &Section, const std::string &Key)
    {
        const auto it = held_.find({Section, Key});
        if (it == held_.end()) return std::nullopt;
        std::string text = std::move(it->second);
        held_.erase(it);
        return text;
    }
    // The text kept for Section and Key, left kept; null when none is.
    const std::string *find(const std::string &Section, const std::string &Key) const
    {
        const auto it = held_.find({Section, Key});
        return it == held_.end() ? nullptr : &it->second;
    }
    // Rows is a page's settings rows (section, key, set): each row held for takes its text.
    template <class Rows>
    void handTo(const Rows &rows)
    {
        for (const auto &row : rows)
            if (std::optional<std::string> text = take(row.section, row.key)) row.set(*text);
    }
    bool empty() const { return held_.empty(); }

private:
    std::map<std::pair<std::string, std::string>, std::string> held_;
};
