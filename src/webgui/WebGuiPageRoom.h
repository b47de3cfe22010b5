// The WebGUI page's height shared out: the sub-tabs' panel above, the editor and the whole
// source below, and inside the whole source its toolbar, its text and its lower tabs. Plain
// numbers in, heights out; the page measures its controls and applies what comes back.
#pragma once

namespace webgui_room {

// What the page's height holds, in pixels.
struct PageNeeds {
    int room = 0;        // the page's visible height less its status bar and the handle under the sub-tabs
    int panelLeast = 0;  // the sub-tabs' bar and frame: the panel is never lower
    int frontNeed = 0;   // the panel at which the sub-tab in front stands whole (its rows, its lists' ten lines)
    int panesLeast = 0;  // the panes below with the whole source's toolbar whole and one line of its text
    int panesWant = 0;   // the panes below as they are meant to stand beside this sub-tab
    int panesTen = 0;    // the panes below with ten lines of the whole source, its lower tabs beside it
};

// The most the panel may take. Every part has its least first; the panes below keep what they
// want, and at least the whole source's ten lines, unless the sub-tab in front needs more to
// stand whole, and then give way down to their least: the whole source's lower tabs go below
// its view first (its toolbar and text stay).
int panelRoom(const PageNeeds &n);

// What the whole-source tab holds below its tab bar, in pixels.
struct SourceNeeds {
    int room = 0;         // the tab's visible height less the two handles
    int rows = 0;         // the toolbar with its rows whole
    int sourceLine = 0;   // the source text at one line
    int sourceLeast = 0;  // the source text at three lines
    int sourceTen = 0;    // the source text at ten lines
    int lowerLeast = 0;   // the lower tab in front with its controls whole
    int lowerNeed = 0;    // that tab with ten lines of its main list or text
    int splitHandle = 0;  // the handle between the text and the lower tabs: upright beside, it takes no height
};

struct SourceShares {
    int bar = 0, source = 0, lower = 0;
    // More than the room: the tab scrolls, and the lower tabs stand below its view, whole, or
    // the toolbar above it.
    bool scrolls = false;
    bool barAbove = false;
    // The lower tabs stand at the right of the text, each the height below the toolbar; the
    // widths are then those of besideWidths.
    bool beside = false;
};

// What the tab's width holds when the lower tabs stand beside the text, in pixels.
struct BesideNeeds {
    int width = 0;        // the tab's width less the handle between the two
    int sourceNarrow = 0; // the text at the narrowest it stays readable
    int lowerLeast = 0;   // the lower tab in front with its rows flowing, none cut
};

struct BesideWidths {
    bool fits = false;
    int source = 0, lower = 0;
};

// Half the width each beside " 検索結果一覧 "; a lower tab brought forward takes five eighths,
// its rows in fewer lines above more of its list. The lower tab takes more when its rows need it
// whole, the text keeping its narrowest. No fit when the width cannot hold both.
BesideWidths besideWidths(const BesideNeeds &n, bool lowerFirst);

// The toolbar keeps its rows whole and the lower tab in front its controls. When the height
// cannot hold the text's ten lines above the lower tab's ten (lowerNeed) and the width holds
// both side by side, the lower tabs stand beside the text with their controls whole
// (lowerBeside: measured at its width there), so a screen 768 pixels high shows both: beside
// " 検索結果一覧 " always, the text keeping the whole height under the toolbar (fewer than ten
// lines under a tall sub-tab, but more than below); beside a lower tab brought forward only
// when the text keeps its ten lines there. Otherwise, below the text: beside " 検索結果一覧 "
// the text gets ten lines before the lower tabs grow. A lower tab brought forward gets ten lines
// of its own while the text keeps three: when the toolbar leaves no room for that, the view
// starts under the toolbar (the user scrolls up to it) instead of squeezing it. The text gives
// way down to one line; when even that does not fit, it keeps the rest of the view (one line at
// least) and the lower tabs go below it.
// lowerBeside < 0: the width holds no lower tab beside the text.
SourceShares shareSource(const SourceNeeds &n, bool lowerFirst, int lowerBeside = -1);

}  // namespace webgui_room
