// The coloured source panes take their text and colours straight from the HTML colouring's
// tokens; what they show must be what reading the RTF document the colouring writes gives.
// Every HTML page of the Japanese manuals Debian ships is coloured both ways, as its bytes stand
// and as the Shift_JIS text the panes hold.
#include "support/corpus/ManualPages.h"

#include "platform/TRichEdit.h"
#include "support/TestFiles.h"
#include "html/HtmlRtf.h"
#include "encoding/JCode.h"

#include <gtest/gtest.h>

#include <QString>

using namespace corpus;

namespace {

// Where the two contents part first; empty when they agree.
std::string difference(const TRtfContent &made, const TRtfContent &read)
{
    if (made.colors != read.colors) return "colour tables differ";
    std::size_t i = 0;
    while (i < made.text.size() && i < read.text.size() && made.text[i] == read.text[i]) ++i;
    if (i < made.text.size() || i < read.text.size())
        return "texts part at byte " + std::to_string(i) + ": \"" + made.text.substr(i, 40) + "\" / \"" +
               read.text.substr(i, 40) + "\"";
    for (std::size_t r = 0; r < std::max(made.runs.size(), read.runs.size()); ++r) {
        if (r >= made.runs.size() || r >= read.runs.size()) return "run counts differ";
        const TRtfRun &a = made.runs[r], &b = read.runs[r];
        if (a.start != b.start || a.length != b.length || a.color != b.color || a.bold != b.bold)
            return "run " + std::to_string(r) + " at byte " + std::to_string(b.start) + " differs";
    }
    return {};
}

} // namespace

TEST(RtfContentCorpus, EveryManualPageColoursAsItsDocumentReads)
{
    std::string missing;
    const std::vector<ManualPage> pages = InstalledHtmlPages(JapaneseManuals(), missing);
    if (pages.empty()) GTEST_SKIP() << "no manual installed (scripts/install-deps): " << missing;
    int failures = 0;
    for (const ManualPage &p : pages) {
        const std::string bytes = readFile(QString::fromStdString(p.path));
        const std::string sjis = [&] {
            try {
                return Utf8ToAnsi(bytes);
            } catch (...) {
                return bytes;
            }
        }();
        for (const std::string *text : {&bytes, &sjis}) {
            TqelHTMLRTF writer, tokens;
            writer.SetText(*text);
            TRtfContent read;
            ASSERT_TRUE(readRtf(writer.GetRtfText(), read)) << p.path;
            tokens.SetText(*text);
            const std::string d = difference(RtfContentOf(tokens), read);
            if (!d.empty() && ++failures <= 10) ADD_FAILURE() << p.path << (text == &sjis ? " (Shift_JIS)" : "") << ": " << d;
        }
    }
    EXPECT_EQ(failures, 0);
}
