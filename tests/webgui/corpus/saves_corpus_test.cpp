// Every HTML page of the Japanese manuals Debian ships, opened on the WebGUI page and saved by
// every save road without an edit, comes back as the same document (SavedPageDifferences.h lists
// what may differ, and why). One window and one editor serve every page of a shard.
//
// Which copies go through which road: every page goes through every road as shipped (with its
// declaration, UTF-8 on most). Its copy with no declaration at all and its Shift_JIS and EUC-JP
// copies (declaration rewritten) differ only in how the page is read, and a page is read in
// two places: the editor's load (LoadLocalPage, behind the overwrite, "名前を付けて保存",
// SaveToFile and the hidden editor of the re-indented save) and the stored page text (the
// head of the marked and the re-indented saves). The copies go through the overwrite and the
// marked save, which between them read the page both ways; the other roads would read it
// again the same way and double the entry's time.
//
// The shards: each copy of a page is opened on its own, so the copies are the pieces the
// shards share out (VK_CORPUS_SHARD=i/n, about equal work each; CTest runs them side by side):
// a large page's four opens fall to four entries instead of weighing on one. Only the copy as
// shipped takes the re-indented save, so only its open loads the hidden editor as well.
// VK_CORPUS_ONLY=<part of a path> runs the pages whose path holds it, VK_CORPUS_DUMP=<dir>
// keeps every saved file.
#include "../WebGuiSavesForm.h"
#include "SavedPageDifferences.h"
#include "support/corpus/HtmlCompare.h"
#include "support/corpus/ManualPages.h"
#include "support/corpus/PageCopies.h"

#include "html/HtmlRewrite.h"
#include "encoding/JCode.h"
#include "encoding/TextConverter.h"
#include "html/reindent/HtmlReindent.h"

#include <QElapsedTimer>
#include <cstdio>
#include <cstdio>
#include <regex>

using namespace savestest;
using namespace corpus;

namespace {


using Page = ManualPage;

struct Copy {
    const char *name;
    std::string bytes;
    std::string readAs;  // how the original is read when it declares nothing
    bool allRoads;
};

// ---- the roads -----------------------------------------------------------------------------

struct Road {
    const char *name;
    CompareOptions options;
    std::function<std::string(Form &, const std::string &file)> run;  // the file written; "" when none
};

std::vector<Road> roads()
{
    CompareOptions plain, headFree, marked, titleMoves;
    for (CompareOptions *o : {&plain, &headFree, &marked, &titleMoves}) o->commentEndBlank = o->httpEquivCase = o->headSourceOrder = true;
    headFree.headInAnyOrder = true;
    titleMoves.titleMovesInHead = true;
    marked.madeFromMark = true;
    marked.commentBlankLines = marked.alignCase = marked.ampNbsp = true;
    CompareOptions reindented = headFree;
    reindented.commentBlankLines = reindented.scriptLeadingBreak = reindented.scriptMarker = reindented.ampNbsp = true;
    return {
        {"単純ｲﾝﾃﾞﾝﾄ整形して保存", marked,
         [](Form &f, const std::string &file) {
             f.saveAs = folderOf(file) + "marked.html";
             f.page().btnGUISaveLocalHTMLSrcWihtIndentClick();
             return f.saveAs;
         }},
        {"整形結果を保存 (４個のｽﾍﾟｰｽ)", reindented,
         [](Form &f, const std::string &file) {
             // The second load starts now instead of after the timer's three seconds.
             if (f.form->TimerGUILocalIndent->isActive()) {
                 f.form->TimerGUILocalIndent->stop();
                 f.page().TimerGUILocalIndentTimer();
             }
             if (!waitUntil([&] { return f.st().GIndentSourceReady; }, 120000)) return std::string();
             f.page().btnGUITDCheckClick();
             f.saveAs = file;  // the page's own name: written beside it as "WW_"
             f.page().sbGUITDCheckSaveClick();
             return folderOf(file) + "WW_" + file.substr(file.rfind('/') + 1);
         }},
        {"SaveToFile", plain,
         [](Form &f, const std::string &file) {
             const std::string out = folderOf(file) + "editor.html";
             TProfDHTMLEdit2 *ed = f.st().GActiveEditor;
             return ed && ed->SaveToFile(out) ? out : std::string();
         }},
        // The overwrite and the save-as keep the head's children in the page's order; only the
        // title goes after the page's meta lines.
        {"上書き保存", titleMoves,
         [](Form &f, const std::string &file) {
             f.gui().ToolButtonSave->click();
             return file;
         }},
        {"名前を付けて保存", titleMoves,
         [](Form &f, const std::string &file) {
             f.saveAs = folderOf(file) + "saved_as.html";
             f.gui().ToolButtonSaveWithName->click();
             return f.saveAs;
         }},
    };
}

bool encodedRoad(const Road &r)
{
    const std::string n = r.name;
    return n == "上書き保存" || n.rfind("単純", 0) == 0;
}

// The first line where two texts part, for the re-indenter's second-run check.
std::string firstLineDifference(const std::string &a, const std::string &b)
{
    std::size_t line = 1, i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        if (a[i++] == '\n') ++line;
    auto lineAt = [](const std::string &s, std::size_t at) {
        const std::size_t from = s.rfind('\n', at == 0 ? 0 : at - 1);
        const std::size_t b = from == std::string::npos ? 0 : from + 1;
        return SjisToUtf8(s.substr(b, std::min<std::size_t>(s.find('\n', b) - b, 100)));
    };
    return "line " + std::to_string(line) + ": [" + lineAt(a, i) + "] then [" + lineAt(b, i) + "]";
}

}  // namespace

TEST(WebGuiCorpus, EverySaveRoadKeepsEveryManualPage)
{
    std::string missing;
    const std::vector<Page> all = InstalledHtmlPages(JapaneseManuals(), missing);
    ASSERT_TRUE(missing.empty()) << "corpus packages not installed (scripts/install-deps installs them): " << missing;
    ASSERT_GT(all.size(), 100u);

    const char *dump = getenv("VK_CORPUS_DUMP");
    const char *only = getenv("VK_CORPUS_ONLY");
    // A copy's work: its open and its roads, each about in proportion to the page's bytes; the
    // copy as shipped takes five roads and the hidden editor's load, the others two roads.
    constexpr std::size_t kCopies = 4;
    std::vector<long long> costs;
    for (const Page &pg : all) {
        const long long bytes = FileBytes(pg.path);
        costs.insert(costs.end(), {2 * bytes + 40000, bytes + 15000, bytes + 15000, bytes + 15000});
    }
    int shard = 0, shards = 1;
    std::vector<std::size_t> mine;
    for (const std::size_t piece : ShardOfWork(costs, shard, shards))
        if (!only || all[piece / kCopies].path.find(only) != std::string::npos) mine.push_back(piece);

    if (shard == 0) {
        std::printf("Allowed differences (tests/webgui/corpus/SavedPageDifferences.h):\n");
        for (const AllowedDifference &d : kAllowedDifferences) std::printf("  %-17s %s\n", d.key, d.what);
    }

    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // the progress lines as they come, into CTest's log too
    Form f;
    // Colouring the source panes is no part of any save, and costs a second on a large page.
    f.gui().CheckBoxPageControlGUIRightTopEitireSrc->setChecked(false);
    f.gui().CheckBoxPageControlGUIRightTopOrgEitireSrc->setChecked(false);
    QElapsedTimer clock;
    clock.start();
    const std::vector<Road> rs = roads();
    std::vector<std::string> failures;
    int pageRoads = 0, whole = 0, copies = 0, reindentChecks = 0;
    std::size_t pageCount = 0;
    for (std::size_t at = 0; at < mine.size();) {
        const std::size_t pi = mine[at] / kCopies;
        std::vector<std::size_t> copiesHere;
        for (; at < mine.size() && mine[at] / kCopies == pi; ++at) copiesHere.push_back(mine[at] % kCopies);
        ++pageCount;
        const Page &pg = all[pi];
        const std::string shipped = readFile(pg.path);
        ASSERT_FALSE(shipped.empty()) << pg.path;
        const std::string sjis = toSjisCopy(shipped);
        // Most pages are shipped in UTF-8; a few (old javadoc) in Shift_JIS.
        const std::string ownCharset = DeclaredCharset(shipped).empty() ? "UTF-8" : DeclaredCharset(shipped);
        const std::vector<Copy> cs = {
            {"as shipped", shipped, "UTF-8", true},
            {"no declaration", redeclare(shipped, ""), ownCharset, false},
            {"Shift_JIS copy", sjis, "Shift_JIS", false},
            {"EUC-JP copy", toEucCopy(sjis), "EUC-JP", false},
        };
        static_assert(kCopies == 4);
        const std::string base = pg.path.substr(pg.path.rfind('/') + 1);
        for (const std::size_t ci : copiesHere) {
            const Copy &c = cs[ci];
            ++copies;
            const std::string where = pg.path + " [" + c.name + "]";
            const std::string file = f.path(std::to_string(copies) + "/" + base);
            writeFile(file, c.bytes);
            const std::string original = DecodePage(c.bytes, c.readAs);
            f.messages.clear();
            QElapsedTimer step;
            step.start();
            f.gui().CheckBoxGUIIndent->setChecked(c.allRoads);
            f.open(file);
            if (getenv("VK_CORPUS_TIMES")) std::printf("%s open %lld ms\n", where.c_str(), step.restart());
            const bool loaded = f.st().GActiveEditor && f.st().GActiveEditor->LoadedWhole();
            for (const Road &r : rs) {
                if (!c.allRoads && !encodedRoad(r)) continue;
                ++pageRoads;
                if (!loaded) {
                    failures.push_back(where + " / " + r.name + ": the page did not load whole");
                    continue;
                }
                f.messages.clear();
                const std::string written = r.run(f, file);
                if (getenv("VK_CORPUS_TIMES")) std::printf("  %s %lld ms\n", r.name, step.restart());
                const std::string saved = written.empty() ? std::string() : readFile(written);
                std::string diff;
                if (!f.messages.isEmpty())
                    diff = "said " + f.messages.join(u'|').toStdString();
                else if (saved.empty())
                    diff = "wrote nothing";
                else
                {
                    CompareOptions o = r.options;
                    // The editor's own SaveToFile (no road of the window) writes the elements as they are.
                    // An undeclared page of ASCII alone names no encoding: its files read as
                    // Shift_JIS for a Japanese user before the save as after it.
                    const bool saysNothing = DeclaredCharset(c.bytes).empty() &&
                                             std::none_of(c.bytes.begin(), c.bytes.end(), [](char ch) { return (ch & 0x80) != 0; });
                    if (std::string(r.name) != "SaveToFile") o.pageCharset = saysNothing ? "Shift_JIS" : c.readAs;
                    diff = FirstDifference(original, DecodePage(saved, "Shift_JIS"), o);
                }
                if (diff.empty())
                    ++whole;
                else
                    failures.push_back(where + " / " + r.name + ": " + diff);
                if (dump && !saved.empty())
                    writeFile(std::string(dump) + "/" + std::to_string(copies) + "-" + base + "." +
                                  std::to_string(&r - rs.data()) + ".html",
                              saved);
            }
            QDir(fromSjis(folderOf(file))).removeRecursively();
        }
        // The re-indenter alone: a second run over its result changes nothing.
        if (copiesHere.front() == 0) {
            ++reindentChecks;
            const std::string page = RewriteCharsetDeclsToSjis(ConvertTextToSjis(shipped, ccmAuto));
            const auto identity = [](const std::string &s) { return s; };
            ReindentOptions opt;
            const std::string once = RunIndentation(page, "", identity, 0, opt, {}).Text;
            const std::string twice = RunIndentation(once, "", identity, 0, opt, {}).Text;
            if (once != twice)
                failures.push_back(pg.path + " / re-indenting twice: the second run changed " +
                                   firstLineDifference(once, twice));
        }
    }
    const double seconds = double(clock.elapsed()) / 1000.0;
    std::printf("Corpus shard %d/%d: %zu pages, %d page copies, %d page-roads, %d whole, %zu not; "
                "%d second re-indent runs; %.1f s\n",
                shard, shards, pageCount, copies, pageRoads, whole, failures.size() - 0, reindentChecks, seconds);
    std::string report;
    for (const std::string &x : failures) report += x + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " page-roads differ:\n" << report;
}

// A title saved after the head's end is put back into the head by the parser: the documents
// match, and only the source order of the head's children shows the save is not the page.
TEST(WebGuiCorpus, TheComparisonSeesAHeadChildOutsideTheHeadInTheSource)
{
    const std::string page = "<html><head><meta charset=\"utf-8\"><title>T</title><style>\np{}\n</style></head>\n"
                             "<body><p>b</p></body></html>";
    const std::string moved = "<html><head><meta charset=\"utf-8\"><style>\np{}\n</style></head>\n<title>T</title>\n"
                              "<body><p>b</p></body></html>";
    CompareOptions o;
    o.headInAnyOrder = true;
    EXPECT_EQ(FirstDifference(page, moved, o), "");
    o.headSourceOrder = true;
    EXPECT_NE(FirstDifference(page, moved, o).find("out of the head's source order: <title>"), std::string::npos)
        << FirstDifference(page, moved, o);
    EXPECT_EQ(FirstDifference(page, page, o), "");
}
