// How the WebGUI page's height is shared, with the heights a 1024x768 screen gives in the
// Japanese locale: the rows of a sub-tab or a lower tab are never squeezed, whatever the order
// the user shows them in.
#include "webgui/WebGuiPageRoom.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace webgui_room;

namespace {

// The page below the window's rows at 1024x768, and the whole source's needs there.
PageNeeds page(int frontNeed, int panesWant)
{
    PageNeeds n;
    n.room = 597;
    n.panelLeast = 37;
    n.frontNeed = frontNeed;
    n.panesLeast = 173;  // the toolbar's three rows and one line of the source
    n.panesWant = panesWant;
    return n;
}

SourceNeeds source(int room, int lowerLeast, int lowerNeed = 0)
{
    SourceNeeds n;
    n.room = room;
    n.rows = 86;
    n.sourceLine = 46;
    n.sourceLeast = 70;
    n.sourceTen = 213;
    n.lowerLeast = lowerLeast;
    n.lowerNeed = lowerNeed ? lowerNeed : lowerLeast;
    return n;
}

TEST(PageRoom, TheSubTabInFrontStandsWholeBeforeThePanesBelowHaveTheirWant)
{
    const struct {
        const char *what;
        int frontNeed, panesWant, panel;
    } cases[] = {
        // Room for both: the panes keep their want, the sub-tab takes the rest.
        {"HTMLｿｰｽ beside the search list", 260, 302, 295},
        // The sub-tab needs more than the panes leave: they give way.
        {"CSS with ten lines of its files", 403, 302, 403},
        // Down to their least, not below it: the sub-tab then scrolls.
        {"JAVA taller than the page allows", 460, 302, 424},
        // A sub-tab that needs little never takes less than its bar.
        {"a short sub-tab on a page too low", 10, 590, 37},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int panel = panelRoom(page(c.frontNeed, c.panesWant));
        EXPECT_EQ(panel, c.panel);
        EXPECT_LE(panel, std::max(37, 597 - 173));
    }
}

TEST(PageRoom, TheToolbarStaysWholeAndTheLowerTabInFrontKeepsItsRows)
{
    const struct {
        const char *what;
        SourceNeeds n;
        bool lowerFirst;
        SourceShares want;
    } cases[] = {
        // Beside " 閲覧  ": the source's ten lines, the search list the rest.
        {"search list in front, room to spare", source(406, 105), false, {86, 213, 107, false, false}},
        // A lower tab brought forward: its ten lines first, three for the source.
        {"indentation result brought forward", source(406, 167, 200), true, {86, 120, 200, false, false}},
        // No room for both beside the toolbar: the view starts under it, nothing squeezed.
        {"indentation result on a low view", source(406, 167, 300), true, {86, 106, 300, true, true}},
        // A lower tab that stands whole only without the toolbar beside it.
        {"indentation result under a tall sub-tab", source(300, 173, 301), true, {86, 70, 230, true, true}},
        // The text at one line rather than three beside a tall lower tab: the toolbar goes above.
        {"CSS統合 brought forward", source(406, 255), true, {86, 151, 255, true, true}},
        // Beside the search list the text may go down to a line before anything scrolls.
        {"a tall search list", source(406, 255), false, {86, 65, 255, false, false}},
        // A tall sub-tab above leaves the tab too low for the lower tabs: they go below the
        // view, whole, and the toolbar keeps its rows (never folded by the layout).
        {"CSS sub-tab in front", source(160, 167), false, {86, 74, 167, true, false}},
        {"JAVA sub-tab in front", source(132, 167), true, {86, 46, 167, true, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const SourceShares s = shareSource(c.n, c.lowerFirst);
        EXPECT_FALSE(s.beside);
        EXPECT_EQ(s.bar, c.want.bar);
        EXPECT_EQ(s.source, c.want.source);
        EXPECT_EQ(s.lower, c.want.lower);
        EXPECT_EQ(s.scrolls, c.want.scrolls);
        EXPECT_EQ(s.barAbove, c.want.barAbove);
        EXPECT_GE(s.lower, c.n.lowerLeast);
        EXPECT_GE(s.source, c.n.sourceLine);
        // What fits fills the view exactly; what scrolls keeps the toolbar and the text in it.
        if (s.barAbove) EXPECT_EQ(s.source + s.lower, c.n.room);
        else if (s.scrolls) EXPECT_LE(s.bar + s.source, std::max(c.n.room, c.n.rows + c.n.sourceLine));
        else EXPECT_EQ(s.bar + s.source + s.lower, c.n.room);
    }
}

// Beside a sub-tab of source text the panes below keep the whole source's ten lines (its lower
// tabs beside it, 343 px at 1024x768) when the sub-tab's own ten lines fit above them; a sub-tab
// that needs more still stands whole, and the panes give way to their least.
TEST(PageRoom, TheWholeSourceKeepsTenLinesBesideASubTabThatFitsAbove)
{
    const struct {
        const char *what;
        int frontNeed, panesWant, panesTen, panel;
    } cases[] = {
        {"HTMLｿｰｽ with its ten lines", 251, 200, 343, 254},
        {"a sub-tab needing less than the rest", 120, 200, 343, 254},
        {"CSS needing more than the rest", 403, 200, 343, 403},
        {"panes wanting more than ten lines", 251, 400, 343, 251},
        {"a dragged height: no ten lines asked", 251, 173, 0, 424},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PageNeeds n = page(c.frontNeed, c.panesWant);
        n.panesTen = c.panesTen;
        const int panel = panelRoom(n);
        EXPECT_EQ(panel, c.panel);
        // The sub-tab in front stands whole whenever the panes' least allows it.
        EXPECT_GE(panel, std::min(c.frontNeed, 597 - 173));
    }
}

// The lower tabs stand beside the text when the height cannot hold both at ten lines: the
// heights of 1024x768 beside " 閲覧  " (the view 404 px, the toolbar 86, the text's ten lines 214).
TEST(PageRoom, BesideTheTextWhenTheHeightCannotHoldBothAtTenLines)
{
    const struct {
        const char *what;
        int room, lowerLeast, lowerNeed, lowerBeside;
        bool lowerFirst, beside;
    } cases[] = {
        {"search list at 768", 404, 111, 275, 111, false, true},
        {"indentation result at 768", 404, 233, 367, 233, true, true},
        {"CSS統合 at 768", 404, 211, 355, 241, true, true},
        // A higher screen holds both below the text: the layout stays as it was.
        {"search list on a higher screen", 600, 111, 275, 111, false, false},
        {"indentation result on a higher screen", 700, 233, 367, 233, true, false},
        // Too low for the text's ten lines even beside: beside the search list the text still
        // keeps the height under the toolbar (below it would keep a line or two above the list,
        // as it did under the JAVA sub-tab at 768 px); a lower tab brought forward goes below.
        {"under a tall sub-tab", 295, 111, 275, 111, false, true},
        {"under the JAVA sub-tab at 768", 250, 111, 275, 111, false, true},
        {"under a tall sub-tab, a lower tab brought forward", 295, 233, 367, 233, true, false},
        // Too low for the search list's controls beside the text: below.
        {"too low for the search list beside", 180, 111, 275, 111, false, false},
        // The lower tab's controls need more than the height beside the text.
        {"lower tab taller than the view", 404, 211, 355, 330, true, false},
        // The width holds no lower tab beside the text.
        {"a narrow pane", 404, 233, 367, -1, true, false},
        // Beside, the handle between text and lower tabs stands upright and gives its height
        // back: 4 px short of the ten lines below the toolbar, the text still has them.
        {"four pixels short, the handle's height back", 296, 111, 275, 111, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SourceNeeds n = source(c.room, c.lowerLeast, c.lowerNeed);
        n.sourceTen = 214;
        n.splitHandle = 4;
        const SourceShares s = shareSource(n, c.lowerFirst, c.lowerBeside);
        EXPECT_EQ(s.beside, c.beside);
        EXPECT_EQ(s.bar, n.rows);
        if (s.beside) {
            // Both take the whole height under the toolbar: the text more than below, and its
            // ten lines at least beside a lower tab brought forward.
            EXPECT_EQ(s.source, c.room - n.rows + n.splitHandle);
            EXPECT_EQ(s.lower, c.room - n.rows + n.splitHandle);
            EXPECT_GT(s.source, shareSource(n, c.lowerFirst).source);
            if (c.lowerFirst) {
                EXPECT_GE(s.source, n.sourceTen);
            }
            EXPECT_GE(s.lower, c.lowerBeside);
            EXPECT_FALSE(s.scrolls);
            EXPECT_FALSE(s.barAbove);
        } else {
            const SourceShares below = shareSource(n, c.lowerFirst);
            EXPECT_EQ(s.source, below.source);
            EXPECT_EQ(s.lower, below.lower);
            EXPECT_EQ(s.scrolls, below.scrolls);
        }
    }
}

TEST(PageRoom, BesideTheTextTheWidthIsSharedAndTheTextKeepsItsNarrowest)
{
    const struct {
        const char *what;
        int width, sourceNarrow, lowerLeast;
        bool lowerFirst;
        BesideWidths want;
    } cases[] = {
        {"search list: half each", 555, 226, 120, false, {true, 278, 277}},
        {"search list on a wide pane", 800, 226, 120, false, {true, 400, 400}},
        // A lower tab brought forward: five eighths, the text keeping its narrowest.
        {"indentation result at 1024", 555, 213, 242, true, {true, 213, 342}},
        {"indentation result on a wide pane", 800, 213, 242, true, {true, 300, 500}},
        {"rows wider than half", 555, 226, 320, false, {true, 235, 320}},
        {"the text would be too narrow", 555, 226, 340, true, {false, 0, 0}},
        {"a narrow pane", 400, 226, 242, false, {false, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const BesideWidths w = besideWidths({c.width, c.sourceNarrow, c.lowerLeast}, c.lowerFirst);
        EXPECT_EQ(w.fits, c.want.fits);
        EXPECT_EQ(w.source, c.want.source);
        EXPECT_EQ(w.lower, c.want.lower);
        if (w.fits) {
            EXPECT_EQ(w.source + w.lower, c.width);
            EXPECT_GE(w.source, c.sourceNarrow);
            EXPECT_GE(w.lower, c.lowerLeast);
        }
    }
}

}  // namespace
