// The net search and the download page hand an address to the other pages by event: each
// event fills the boxes of the pages it names and leaves every other page's box as it was.
#include "download/pages/DownloadAllPage.h"
#include "mainwindow/FormHelpers.h"
#include "webgui/WebGuiPage.h"
#include "mainwindow/TAMainForm.h"
#include "netsearch/NetSearchPage.h"
#include "platform/QtSjis.h"
#include "support/DownloadTabControls.h"
#include "support/BatchViewPageControls.h"
#include "support/IpToolsPageControls.h"
#include "support/MainWindow.h"
#include "support/WebGuiPageControls.h"
#include <QComboBox>
#include <QLineEdit>
#include <functional>
#include <string>
#include <gtest/gtest.h>
#include <vector>

namespace {
// Every address box an event may fill, each page's, with a bit of its own.
enum : unsigned {
    // Each bit is a power of two, so an event's set of boxes is an OR of them. For example, Page |
    // Editor is 33.
    Page = 1, Direct = 2, Link = 4, SingleFile = 8, Batch = 16, Editor = 32, Frameset = 64, Viewer = 128, Site = 256
};
// Reads and writes one address box through closures, whether the box is a combo or a line edit.
struct Box {
    unsigned id;
    const char *name;
    std::function<QString()> text;
    std::function<void(const QString &)> set;
};
// Builds one Box for each bit above, each taken from its page's controls.
std::vector<Box> addressBoxes(TAMainForm &f)
{
    // A combo box is read through currentText() and written through setEditText().
    auto combo = [](unsigned id, const char *name, QComboBox *c) {
        return Box{id, name, [c] { return c->currentText(); }, [c](const QString &t) { c->setEditText(t); }};
    };
    auto edit = [](unsigned id, const char *name, QLineEdit *e) {
        return Box{id, name, [e] { return e->text(); }, [e](const QString &t) { e->setText(t); }};
    };
    return {combo(Page, "download page", dlOf(f).ComboBoxUrl),
            combo(Direct, "direct download", dlOf(f).ComboBoxDirectUrl),
            combo(Link, "link source", dlOf(f).ComboBoxURLDirect),
            edit(SingleFile, "single file", dlOf(f).EditDownloadLWebFileIndividual),
            combo(Batch, "batch download", dlOf(f).ComboBoxBatchDownloadURL),
            combo(Editor, "WebGUI", guiOf(f).ComboBoxGUIEditorURL),
            combo(Frameset, "WebGUI frameset", guiOf(f).cbDownloadURL),
            edit(Viewer, "batch viewer", batchOf(f).EditPanelPanelPageControlMainTopTab07BatchPageView),
            combo(Site, "IP page", ipOf(f).edtHost)};
}
// Each event runs over boxes all holding Old: the boxes it names then hold After, every other box Old.
struct Event {
    const char *event;
    std::function<void()> run;
    unsigned takes;
    QString after;
};
// For each event: every box is set to Old, the event is run, and each box is checked. A box whose
// bit is in takes must hold after; every other box must still hold Old. For example, with takes =
// Page | Link = 5, the Direct box (2) gives 5 & 2 = 0, so Direct must hold Old.
void expectEachEventFillsItsBoxes(TAMainForm &f, const std::vector<Event> &Events, const QString &Old)
{
    const std::vector<Box> boxes = addressBoxes(f);
    for (const Event &e : Events) {
        // Resetting every box before each event keeps one event's writes from counting for the
        // next.
        for (const Box &b : boxes) b.set(Old);
        e.run();
        for (const Box &b : boxes) EXPECT_EQ(b.text(), (e.takes & b.id) ? e.after : Old) << e.event << ": " << b.name;
    }
}
} // namespace

TEST(PageHandOver, EachSearchEventFillsItsPagesBoxesAndNoOthers)
{
    MainWindow w(false);
    TAMainForm &f = w.f;
    NetSearchPage &search = f.netSearchPage();
    const QString url = QStringLiteral("http://127.0.0.1:9/new.html");
    // Clearing the address lists empties the boxes it names, so their expected text is an empty
    // QString.
    expectEachEventFillsItsBoxes(
        f,
        {
            {"a page opened in the right pane", [&] { emit search.targetUrlChanged(url); },
             Page | Link | SingleFile | Editor | Viewer | Site, url},
            {"a link chosen from the history", [&] { emit search.historyLinkChosen(url); }, Page | Editor | Viewer | Site, url},
            {"the search's address lists emptied", [&] { emit search.urlListsCleared(); },
             Page | Direct | Editor | Viewer | Site, QString()},
        },
        QStringLiteral("http://127.0.0.1:9/old.html"));
}

TEST(PageHandOver, EachDownloadPageEventFillsItsPagesBoxesAndNoOthers)
{
    MainWindow w(false);
    TAMainForm &f = w.f;
    DownloadPage &page = f.downloadPage();
    const QString url = QStringLiteral("http://127.0.0.1:9/a/new.html");
    expectEachEventFillsItsBoxes(
        f,
        {
            {"the download page's own base folder",
             [&] {
                 // The Url box is filled first, because the address that gets spread is the one in
                 // that box, as the check after the table shows.
                 dlOf(f).ComboBoxUrl->setEditText(url);
                 // toSjis converts the address to the Shift-JIS byte string that setMainBaseDir
                 // takes.
                 f.downloadPage().setMainBaseDir(toSjis(url));
             },
             Page | Direct | Link | Batch, url},
            {"the window's base folder, handed on",
             [&] {
                 dlOf(f).ComboBoxUrl->setEditText(url);
                 // The window's own SetMainBaseDir fills the Editor and Site boxes as well as the
                 // download page's four boxes.
                 SetMainBaseDir(f, toSjis(url));
             },
             Page | Direct | Link | Batch | Editor | Site, url},
            {"the page taken, handed on", [&] { emit page.pageTaken(url); }, Editor | Site, url},
            {"an address pasted", [&] { emit page.addressPasted(url); }, Editor | Viewer, url},
            {"a frameset found", [&] { emit page.framesetFound(url); }, Frameset, url},
        },
        QStringLiteral("http://127.0.0.1:9/old.html"));
    // The spread address is the one handed on; nothing is spread when Url names no page.
    dlOf(f).ComboBoxUrl->setEditText(url);
    // When the Url box names a page, setMainBaseDir returns the address it handed on.
    EXPECT_EQ(f.downloadPage().setMainBaseDir(toSjis(url)), std::optional<QString>(url));
    // A bare host with no page path hands nothing on, so the result is empty.
    EXPECT_EQ(f.downloadPage().setMainBaseDir("http://127.0.0.1:9"), std::nullopt);
}

TEST(PageHandOver, TheDownloadRunReadsTheWebGuiPagesOptionsItDescribed)
{
    MainWindow w(false);
    TAMainForm &f = w.f;
    DownloadPage &page = f.downloadPage();
    // What a run reads: the values the window hands at its ask.
    const auto handed = [&page](int (DownloadPage::*value)() const) {
        return [&page, value] {
            emit page.webGuiOptionsAsked();
            return (page.*value)();
        };
    };
    const struct {
        const char *name;
        TRadioGroup *group;
        std::function<int()> read;
        int choices;
    } options[] = {
        {"local files' folder", guiOf(f).RadioGroupHTMLNodePosition, handed(&DownloadPage::webGuiNodePosition), 3},
        {"empty src", guiOf(f).RadioGroupEmptyElement, handed(&DownloadPage::webGuiEmptyElement), 2},
    };
    // Each group has the expected number of choices and a title. Selecting choice i must read back
    // as i.
    for (const auto &o : options) {
        EXPECT_EQ(o.group->itemCount(), o.choices) << o.name;
        EXPECT_FALSE(o.group->title().isEmpty()) << o.name;
        for (int i = 0; i < o.choices; ++i) {
            o.group->setItemIndex(i);
            EXPECT_EQ(o.read(), i) << o.name;
        }
    }
    // The frameset's copy is edited on the frameset tab, with room for its frames' list.
    f.webGuiPage().showFrameTab();
    // showFrameTab makes the frameset tab the WebGUI page's current tab.
    EXPECT_EQ(guiOf(f).PageControlWebGUITop->currentWidget(), guiOf(f).PageControlWebGUITopTab07Frame);
    // The requested height is applied to the edit panel.
    f.webGuiPage().setEditAreaHeight(700);
    EXPECT_EQ(guiOf(f).PanelPageControlMainBodyDHTMLTop->height(), 700);
}

// What the net search, the download and the WebGUI pages ask of the window reaches it at once,
// while the page waits: a message box (modal, so it is seen before the emit returns), the
// caption, the status bar, the desktop's browser, the top area's height, the download page's
// page file, web root and list of sheets.
TEST(PageHandOver, EachAskOfThePagesReachesTheWindowBeforeThePageGoesOn)
{
    // Along with the window, the form brings the messages and opened lists that the checks below
    // read.
    struct Form : MessagesSeen, LaunchesSeen, MainWindow {
        Form() : MainWindow(false) {}
    } w;
    TAMainForm &f = w.f;
    NetSearchPage &search = f.netSearchPage();
    DownloadPage &dl = f.downloadPage();
    WebGuiPage &gui = f.webGuiPage();
    const std::string searchLink = "http://127.0.0.1:9/search.html", pageLink = "http://127.0.0.1:9/page.html";
    // Each ask pairs an emit with a check. The check runs right after the emit, with no waiting in
    // between.
    const struct {
        const char *ask;
        std::function<void()> run;
        std::function<bool()> reached;
    } asks[] = {
        {"the search's message", [&] { emit search.messageAsked(QStringLiteral("search says")); },
         [&] { return w.messages.contains(QStringLiteral("search says")); }},
        {"the download page's message", [&] { emit dl.messageAsked(QStringLiteral("page says")); },
         [&] { return w.messages.contains(QStringLiteral("page says")); }},
        {"a missing folder", [&] { emit dl.folderMissing("/no/such/folder", "%6", 6); },
         [&] { return !w.messages.isEmpty() && w.messages.last().contains(QStringLiteral("/no/such/folder")); }},
        {"the search's caption", [&] { emit search.captionAsked(QStringLiteral("search caption")); },
         [&] { return f.windowTitle() == QStringLiteral("search caption"); }},
        {"the download page's caption", [&] { emit dl.captionAsked(QStringLiteral("page caption")); },
         [&] { return f.windowTitle() == QStringLiteral("page caption"); }},
        {"a status panel", [&] { emit search.statusTextShown(1, QStringLiteral(" [ hovered ] ")); },
         [&] { return f.StatusBar1->panelText(1) == QStringLiteral(" [ hovered ] "); }},
        {"a run's step", [&] { emit dl.processStepShown("1 - Make Image and CSS"); },
         [&] { return f.StatusBar1->panelText(5).contains(QStringLiteral("1 - Make Image and CSS")); }},
        {"the search's desktop browser", [&] { emit search.desktopBrowserAsked(searchLink); },
         [&] { return !w.opened.empty() && w.opened.back() == searchLink; }},
        {"the download page's desktop browser", [&] { emit dl.desktopBrowserAsked(pageLink); },
         [&] { return !w.opened.empty() && w.opened.back() == pageLink; }},
        {"the top area's height", [&] { emit dl.topHeightAsked(333); }, [&] { return f.panelMainTopHeight() == 333; }},
        {"the WebGUI page's message", [&] { emit gui.messageAsked(QStringLiteral("editor says")); },
         [&] { return w.messages.contains(QStringLiteral("editor says")); }},
        {"the WebGUI page's caption", [&] { emit gui.captionAsked(pageLink); },
         [&] { return f.windowTitle().endsWith(QStringLiteral("[ %1 ]").arg(QString::fromStdString(pageLink))); }},
        {"a local page opened in the editor",
         [&] {
             // A different file is set first, so the check can show that the emit replaced it.
             f.state().GGlobalFile = "/before.html";
             emit gui.pageFileOpened("/opened.html");
         },
         [&] { return f.state().GGlobalFile == "/opened.html"; }},
        {"a page saved from the editor",
         [&] {
             // A non-empty web root is set first, so the emit's emptying can be seen.
             f.state().GWebRoot = "http://127.0.0.1:9";
             emit gui.webRootForgetAsked();
         },
         [&] { return f.state().GWebRoot.empty(); }},
        {"the sheets of an opened page",
         [&] {
             // An old list is set first, so the check shows that the emitted sheets replaced it
             // rather than being added to it.
             dlOf(f).ListBoxComprehensiveCSSList->setLines({QStringLiteral("old.css")});
             emit gui.pageSheetsListed({QStringLiteral("a.css"), QStringLiteral("b.css")});
         },
         [&] { return dlOf(f).ListBoxComprehensiveCSSList->lines() == QStringList{QStringLiteral("a.css"), QStringLiteral("b.css")}; }},
    };
    // No event loop runs between run() and reached(), so only handling that finishes before the
    // emit returns passes.
    for (const auto &a : asks) {
        a.run();
        EXPECT_TRUE(a.reached()) << a.ask;
    }
}
