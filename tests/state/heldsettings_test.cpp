// A value read for a page not built yet reaches the page's row once, when it is built; a row
// the file said nothing about keeps the page's start value.
#include "state/HeldSettings.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {
struct Row {
    const char *section;
    const char *key;
    std::function<void(const std::string &)> set;
};
} // namespace

TEST(HeldSettings, ARowTakesItsKeptTextOnceAndOthersKeepTheirStart)
{
    HeldSettings held;
    held.keep("NetSearch", "Count", "7");
    held.keep("WebSearch", "Keyword", "");  // an empty text is a value too
    std::string count = "20", keyword = "start", batch = "1";
    const std::vector<Row> rows{{"NetSearch", "Count", [&](const std::string &s) { count = s; }},
                                {"WebSearch", "Keyword", [&](const std::string &s) { keyword = s; }},
                                {"NetSearch", "Batch", [&](const std::string &s) { batch = s; }}};
    held.handTo(rows);
    EXPECT_EQ(count, "7");
    EXPECT_EQ(keyword, "");
    EXPECT_EQ(batch, "1");
    EXPECT_TRUE(held.empty());
    // A page's rows handed again (a second build) find nothing left to overwrite the user's values.
    count = "9";
    held.handTo(rows);
    EXPECT_EQ(count, "9");
}
