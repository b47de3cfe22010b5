// The one reading of line ends that the fetched lists, the settings file, the WebGUI's saved
// page and its sheet blocks share.
#include "base/LineEnds.h"

#include <gtest/gtest.h>

using Lines = std::vector<std::string>;

// Callers' texts: a fetched list (CR LF, or LF from a Unix server, or CR from an old Mac one),
// a settings file cut after its last line, a saved page and a sheet with blank lines. A lone CR
// ends a line for every caller, as NormalizeLineBreaks and a browser read it.
TEST(SplitLines, EveryLineEndEndsALine)
{
    const struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"[Sec]\r\nKey=1", {"[Sec]", "Key=1"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\n", {"a", ""}},
        {"\r\n", {""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\x95\x5C\r\n\x83\x5C", {"\x95\x5C", "\x83\x5C"}}, // trail bytes are no line ends
    };
    for (const auto &c : cases) {
        EXPECT_EQ(splitLines(c.text), c.lines) << c.text;
        // The lines are the normalised text's, CR LF by CR LF.
        std::string joined;
        for (const std::string &l : c.lines) joined += l + "\r\n";
        std::string normal = NormalizeLineBreaks(c.text);
        if (!normal.empty() && normal.back() != '\n') normal += "\r\n";
        EXPECT_EQ(joined, normal) << c.text;
    }
}

TEST(LineEnds, NormalizeLineBreaks)
{
    EXPECT_EQ(NormalizeLineBreaks("a\nb\rc\r\nd\r\r\n"), "a\r\nb\r\nc\r\nd\r\n\r\n");
    const struct {
        std::string in, out;
    } rows[] = {
        {"", ""},
        {"no line end", "no line end"},
        {"\n\r", "\r\n\r\n"},          // LF then CR: two line ends
        {"\r", "\r\n"},                  // a CR at the very end
        {"\r\n\r\n", "\r\n\r\n"},       // already CR LF
        {"a\r\rb\n\nc", "a\r\n\r\nb\r\n\r\nc"},
        {"\x95\\\n\x83\x5c\r", "\x95\\\r\n\x83\x5c\r\n"}, // Shift_JIS trail bytes are no line ends
    };
    for (const auto &r : rows) EXPECT_EQ(NormalizeLineBreaks(r.in), r.out) << r.in;
}

// A text whose line ends grow is written into one buffer of its exact size: the last piece
// does not overrun it and move the whole text into one twice as large.
TEST(LineEnds, ACopyIsMadeInOneBufferOfItsSize)
{
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "line\n";
    const std::string out = NormalizeLineBreaks(static_cast<const std::string &>(text));
    EXPECT_EQ(out.size(), text.size() + 40000);
    EXPECT_LT(out.capacity(), out.size() + out.size() / 8);
}
