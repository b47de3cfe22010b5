// Every HTML page of the Japanese manuals Debian ships and of two API manuals (libxslt's and
// Expat's), opened on the WebGUI page with "ﾌｧｲﾙ名で開く", shows in each list and pane of its sub-tabs what a real HTML5 parser reads
// from the same file: " LinkList " (each link once, fragment cut, sorted), " ImageList " (images
// and background images), " CSS " (sheets and inline style blocks), " JAVA " (script files and
// inline script blocks), the anchors of " Body ", the frame list, and the " HTMLｿｰｽ ", " Head " and " Body " panes.
// Each page goes by both of the page's open roads: by its file, and by its address on a web server
// on 127.0.0.1. The pages of a shard go one after another through one window, so whatever a list
// keeps of the page before shows as a difference. One link and one image entry per shard are clicked and
// must show in their pane. Allowed differences, each with its reason, are in kAllowed below and
// in kSourceViewAllowed (PageParts.h).
//
// VK_CORPUS_SHARD=i/n takes the i-th of n shards of about equal bytes, a page's two roads
// shared out as pieces of their own so that a large page weighs on two entries; VK_CORPUS_ONLY=<part of
// a path> runs the pages whose path holds it; VK_CORPUS_LISTS=1 prints the links wanted and
// listed; VK_CORPUS_SHOTS=<dir> saves the window on each sub-tab of the first page (under X).
#include "../WebGuiSavesForm.h"
#include "support/corpus/HtmlCompare.h"
#include "support/corpus/ManualPages.h"
#include "PageParts.h"

#include "htmledit/PageParts.h"
#include "support/TestHttpServer.h"
#include "support/WebGuiPageControls.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include "platform/Controls.h"
#include <QTabWidget>
#include <cstdio>
#include <set>

using namespace savestest;
using namespace corpus;

namespace {


struct Allowed {
    const char *key, *what, *reason;
};
const Allowed kAllowed[] = {
    {"relative-as-written",
     "a reference the page wrote relative to itself is listed as written, not as the file's path",
     "the editor writes such references as the page wrote them (a page keeps working when its folder moves); the "
     "list's click reads the entry against the page, so both name the same file"},
    {"two-spellings",
     "a file the page names in two spellings relative to itself (\"x.html\", \"../dir/x.html\") listed once in each",
     "the list holds the references as the page wrote them, each once; each entry leads to the file"},
    {"web-spelling",
     "an absolute web address compared in its normal form (\"http://host\" and \"http://host/\" alike)",
     "the editor keeps the page's own spelling of an address it wrote in full"},
    {"block-spacing",
     "inline script and style blocks compared without their white space",
     "the block scan drops the blank lines of the generated source; the code stays the same"},
    {"runaway-anchors",
     "on the web road, a page with self-closed anchors (<a id=\"x\"/>) has its anchor list and its source panes left "
     "uncompared",
     "served as text/html each such anchor runs over what follows it; the browser and the parser then build their trees "
     "by the adoption rules each its own way (they part on debian-reference's ch10), and such a tree cannot be written "
     "as HTML that reads back the same; the file road opens the page as its author meant it and compares all of it"},
    {"comment-end-blank",
     "a comment that ends without a blank written with one before its end in the source panes",
     "the editor's source writer completes every comment's end to \" -->\" (its TerminateComments option)"},
    {"body-blank-lines",
     "runs of line ends inside pre shown as one in the \" Body \" pane",
     "the pane joins runs of line ends after taking scripts, styles and comments out"},
    {"nbsp-in-empty",
     "the page's only script block, holding nothing (valgrind's dh_view.html names its file), shown holding \"&nbsp;\"",
     "the editor's source writer gives an element without content \"&nbsp;\" (its AddNbsp option), a script as well; "
     "the browser runs the named file, not the element's text"},
};

using Page = ManualPage;

std::vector<std::string> items(TListBox *l)
{
    std::vector<std::string> r;
    for (int i = 0; i < l->count(); ++i) r.push_back(l->item(i)->text().toStdString());
    return r;
}

std::string bracketed(const std::string &s)
{
    return "[" + (s.size() <= 120 ? s : s.substr(0, 120) + "...") + "]";
}

// A sorted list of entries (the Parts' GDocLinkList: ascending Shift_JIS bytes, no repeats)
// against the set of targets the page names.
std::string compareSortedList(const std::vector<std::string> &want, const std::vector<std::string> &got,
                              const std::string &page, const std::string &base)
{
    for (std::size_t i = 1; i < got.size(); ++i) {
        const std::string a = toSjis(QString::fromStdString(got[i - 1])), b = toSjis(QString::fromStdString(got[i]));
        if (!(a < b)) return "entry " + std::to_string(i + 1) + " " + bracketed(got[i]) + " is not after " + bracketed(got[i - 1]);
    }
    std::map<std::string, std::string> gotKeys;
    for (const std::string &g : got) {
        const std::string k = EntryKey(g, page, base);
        // two-spellings: a target the page writes two ways relative to itself is listed once each
        // way; a path or URL beside them is one listing too many.
        const auto relative = [](const std::string &e) { return e.find(':') == std::string::npos && e.rfind('/', 0) != 0; };
        if (!gotKeys.emplace(k, g).second && !(relative(gotKeys[k]) && relative(g)))
            return "one target listed twice: " + bracketed(gotKeys[k]) + " and " + bracketed(g);
    }
    std::set<std::string> wantKeys;
    for (const std::string &w : want) wantKeys.insert(EntryKey(w, page, base));
    for (const std::string &k : wantKeys)
        if (!gotKeys.count(k)) return "missing " + bracketed(k) + " (" + std::to_string(wantKeys.size()) + " wanted, " +
                                      std::to_string(gotKeys.size()) + " listed)";
    for (const auto &[k, g] : gotKeys)
        if (!wantKeys.count(k)) return "not on the page: " + bracketed(g);
    return {};
}

// Two lists in order, entries compared by what they name.
std::string compareInOrder(const std::vector<std::string> &want, const std::vector<std::string> &got,
                           const std::string &page, bool byKey, const std::string &base = std::string())
{
    const std::size_t n = std::max(want.size(), got.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string w = i < want.size() ? (byKey ? EntryKey(want[i], page, base) : want[i]) : "(nothing more)";
        const std::string g = i < got.size() ? (byKey ? EntryKey(got[i], page, base) : got[i]) : "(nothing more)";
        if (w != g)
            return "entry " + std::to_string(i + 1) + ": the page has " + bracketed(i < want.size() ? want[i] : w) +
                   ", the list " + bracketed(i < got.size() ? got[i] : g);
    }
    return {};
}

std::string noSpace(const std::string &s, bool lowerCase)
{
    std::string r;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) r += lowerCase ? char(std::tolower(static_cast<unsigned char>(c))) : c;
    return r;
}

// The element texts of a block pane: the blocks between the separator lines, each without its
// start and end tag.
std::vector<std::string> paneBlocks(const QString &pane, const QString &tag, bool lowerCase)
{
    std::vector<std::string> r;
    if (pane.trimmed().isEmpty()) return r;
    for (const QString &b : pane.split(htmledit::kPartSeparator)) {
        const QString t = b.trimmed();
        // A block is shown with its element, not as bare code.
        if (!t.startsWith(QLatin1Char('<') + tag, Qt::CaseInsensitive) ||
            !t.endsWith(QStringLiteral("</") + tag + QLatin1Char('>'), Qt::CaseInsensitive)) {
            r.push_back("(not a whole element) " + t.left(60).toStdString());
            continue;
        }
        const int open = t.indexOf(QLatin1Char('>'));
        const int close = t.lastIndexOf(QLatin1String("</"));
        const QString inner = open >= 0 && close > open ? t.mid(open + 1, close - open - 1) : t;
        r.push_back(noSpace(inner.toStdString(), lowerCase));
    }
    return r;
}

bool waitPane(TWebbrowser *wb, const QString &url)
{
    return waitUntil([&] { return !wb->Busy() && wb->LocationURL() == url; }, 30000);
}

// The user's click on an entry of a list that is shown.
void clickEntry(TListBox *list, int row)
{
    TListBoxItem it = list->item(row);
    list->scrollToItem(it);
    const QRect r = list->visualItemRect(it);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace

TEST(WebGuiPartsCorpus, EveryListAndPaneShowsWhatEveryManualPageHolds)
{
    std::string missing;
    // Beside the Japanese manuals, two API manuals (scripts/install-deps installs them): libxslt's
    // reference, whose program listings hold links and images, and Expat's, whose sheet holds
    // data: URIs.
    std::vector<std::string> manuals = JapaneseManuals();
    for (const char *folder : {"/usr/share/doc/libxslt1-dev/html/html", "/usr/share/doc/libexpat1-dev/expat.html"})
        if (QFileInfo(QString::fromUtf8(folder)).isDir()) manuals.push_back(folder);
        else missing += std::string(missing.empty() ? "" : ", ") + folder;
    const std::vector<Page> all = InstalledHtmlPages(manuals, missing);
    ASSERT_TRUE(missing.empty()) << "corpus packages not installed (scripts/install-deps installs them): " << missing;
    ASSERT_GT(all.size(), 100u);

    int shard = 0, shards = 1;
    const char *only = getenv("VK_CORPUS_ONLY");
    // The pieces: each page by its file (even) and by its address (odd).
    std::vector<long long> costs;
    for (const Page &pg : all) costs.insert(costs.end(), 2, FileBytes(pg.path) + 10000);
    std::vector<std::pair<Page, std::vector<bool>>> pages;  // a page and the roads it takes here
    for (const std::size_t piece : ShardOfWork(costs, shard, shards)) {
        const Page &pg = all[piece / 2];
        if (only && pg.path.find(only) == std::string::npos) continue;
        if (pages.empty() || pages.back().first.path != pg.path) pages.push_back({pg, {}});
        pages.back().second.push_back(piece % 2 == 1);
    }
    std::vector<Page> served;
    for (const auto &pr : pages) served.push_back(pr.first);

    if (shard == 0) {
        std::printf("Allowed differences:\n");
        for (const Allowed &a : kAllowed) std::printf("  %-20s %s\n", a.key, a.what);
        for (const AllowedDifference &a : kSourceViewAllowed) std::printf("  %-20s %s\n", a.key, a.what);
        std::printf("  %-20s %s\n", kScriptInComment.key, kScriptInComment.what);
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    TestHttpServer server;
    for (const std::string &folder : FoldersToServe(served)) server.server().set_mount_point(folder, folder);
    server.start();
    Form f;
    WebGuiPageControls &g = f.gui();
    // Neither the second load for re-indenting nor colouring is part of any list.
    g.CheckBoxGUIIndent->setChecked(false);
    g.CheckBoxPageControlGUIRightTopEitireSrc->setChecked(false);
    g.CheckBoxPageControlGUIRightTopOrgEitireSrc->setChecked(false);
    QTabWidget *top = g.PageControlWebGUITop;
    // The tool page a user opens files from; its lower panes show only there.
    f.form->frame.PageControlMainTop->setCurrentWidget(f.form->frame.PageControlMainTopTab06WebGUI);
    QElapsedTimer clock;
    clock.start();
    std::vector<std::string> failures;
    bool linkClicked = false, imageClicked = false;
    int lists = 0;
    // How many entries the page files hold, so a run shows what it compared.
    std::map<std::string, std::size_t> held;
    bool fileRoads = false;
    for (const auto &[pg, webRoads] : pages) {
        const std::string bytes = readFile(pg.path);
        const std::string asShipped = DecodePage(bytes, "UTF-8"), asMeant = ReadAsXhtmlAuthorMeant(asShipped);
        // Each page by both of the page's open roads: its file by name, and its address on a web server.
        for (const bool web : webRoads) {
            fileRoads = fileRoads || !web;
            const std::string address = web ? server.url(pg.path) : pg.path;
            // A web page is read as a browser reads what the server sends (text/html); a file as its
            // author meant it (xhtml-empty).
            const std::string &page = web ? asShipped : asMeant;
            const PagePartsExpected want = ReadPageParts(page, address);
            for (const auto &[name, v] : {std::pair{"links", &want.links}, {"images", &want.images}, {"backgrounds", &want.backgrounds},
                                          {"sheets", &want.sheets}, {"script files", &want.scriptFiles},
                                          {"script blocks", &want.inlineScripts}, {"style blocks", &want.styleBlocks},
                                          {"anchors", &want.anchors}})
                if (!web) held[name] += v->size();
            auto fail = [&](const char *list, const std::string &diff) {
                if (!diff.empty()) failures.push_back(address + " / " + list + ": " + diff);
            };
            if (getenv("VK_CORPUS_LISTS")) {
                std::printf("%s\n  links wanted:", address.c_str());
                for (const std::string &l : want.links) std::printf(" %s", l.c_str());
            }

            f.messages.clear();
            if (web) {
                g.ComboBoxGUIEditorURL->setEditText(QString::fromStdString(address));
                f.page().btnGUIEditorURLNavigateClick();
            } else {
                f.open(pg.path);
            }
            TProfDHTMLEdit2 *ed = f.st().GActiveEditor;
            if (!ed || !WaitEditorReady(ed) || !ed->LoadedWhole()) {
                failures.push_back(address + ": the page did not load whole");
                continue;
            }
            if (!f.messages.isEmpty()) fail("open", "said " + f.messages.join(u'|').toStdString());
            // An entry shown for the page before is gone with it.
            for (TWebbrowser *wb : {g.WebBrowserLink, g.WebBrowserImageView})
                if (!waitUntil([&] { return wb->LocationURL().isEmpty() || wb->LocationURL().startsWith(QLatin1String("about:")); }, 10000))
                    fail(wb->objectName().toUtf8().constData(), "still shows " + bracketed(wb->LocationURL().toStdString()));
            for (QWidget *tab : {g.PageControlWebGUITopTab02HTMLSrc, g.PageControlWebGUITopTab03Head, g.PageControlWebGUITopTab04Body,
                                 g.PageControlWebGUITopTab05CSS, g.PageControlWebGUITopTab06JAVA,
                                 g.PageControlWebGUITopTab07Frame, g.PageControlWebGUITopTab08Ahref,
                                 g.PageControlWebGUITopTab10ImageList})
                top->setCurrentWidget(tab);

            if (getenv("VK_CORPUS_LISTS")) {
                std::printf("\n  links listed:");
                for (const std::string &l : items(g.ListBoxLinkList)) std::printf(" %s", l.c_str());
                std::printf("\n");
            }
            fail("ListBoxLinkList", compareSortedList(want.links, items(g.ListBoxLinkList), address, want.base));
            std::vector<std::string> pictures = want.images;
            pictures.insert(pictures.end(), want.backgrounds.begin(), want.backgrounds.end());
            fail("ListBoxImageList", compareSortedList(pictures, items(g.ListBoxImageList), address, want.base));
            fail("ListBoxBackGroundList", compareInOrder({}, items(g.ListBoxBackGroundList), address, false));
            fail("ListBoxGUICSS", compareInOrder(want.sheets, items(g.ListBoxGUICSS), address, true, want.base));
            fail("ListBoxGUIJAVA", compareInOrder(want.scriptFiles, items(g.ListBoxGUIJAVA), address, true, want.base));
            // runaway-anchors
            const bool treeCompared = !web || asShipped == asMeant;
            if (treeCompared)
                fail("ListBoxAnchor", compareInOrder(want.anchors, items(g.ListBoxAnchor), address, false));
            fail("ListBoxFrameURL", compareInOrder({}, items(g.ListBoxFrameURL), address, false));
            {
                std::vector<std::string> w;
                for (const std::string &s : want.inlineScripts) w.push_back(noSpace(s, false));
                std::vector<std::string> shown = paneBlocks(g.MemoGUIJJavaIndivInner->toPlainText(), QStringLiteral("script"), false);
                // nbsp-in-empty
                if (w.size() == 1 && w[0].empty() && shown.size() == 1 && shown[0] == "&nbsp;") shown[0].clear();
                fail("MemoGUIJJavaIndivInner", compareInOrder(w, shown, address, false));
                w.clear();
                for (const std::string &s : want.styleBlocks) w.push_back(noSpace(s, true));
                fail("MemoGUICSSInner",
                     compareInOrder(w, paneBlocks(g.MemoGUICSSInner->toPlainText(), QStringLiteral("style"), true), address, false));
            }
            const std::vector<DocItem> head = SubtreeItems(page, "html[1]/head[1]", false, PaneForm::AsIs),
                                       body = SubtreeItems(page, "html[1]/body[1]", false, PaneForm::Body);
            // A page may leave its body to its scripts (valgrind's dh_view.html): only both empty
            // says the parser read nothing.
            if (head.size() < 3 && body.size() < 3) fail("gumbo", "the page's head and body read empty");
            auto pane = [](TRichEdit *e, const char *under, PaneForm form) {
                return SubtreeItems(e->toPlainText().toStdString(), under, true, form);
            };
            if (treeCompared) {
                fail("MemoHTMLSrc", FirstItemDifference(SubtreeItems(page, "", false, PaneForm::Source),
                                                        pane(g.MemoHTMLSrc, "", PaneForm::Source)));
                fail("Memohead", FirstItemDifference(head, pane(g.Memohead, "html[1]/head[1]", PaneForm::AsIs)));
                fail("MemoBody", FirstItemDifference(body, pane(g.MemoBody, "html[1]/body[1]", PaneForm::Body)));
            }
            lists += treeCompared ? 12 : 8;

            // One entry of each list per shard, clicked as a user does, shows in its pane.
            for (auto [list, done, pane, edit, tab] :
                 {std::tuple{g.ListBoxLinkList, &linkClicked, g.WebBrowserLink, g.EditGUILinkURL, g.PageControlWebGUITopTab08Ahref},
                  std::tuple{g.ListBoxImageList, &imageClicked, g.WebBrowserImageView, g.EditGUIImage, g.PageControlWebGUITopTab10ImageList}}) {
                if (*done || web) continue;
                for (int row = 0; row < list->count(); ++row) {
                    const std::string key = EntryKey(list->item(row)->text().toStdString(), pg.path, want.base);
                    if (key.empty() || key[0] != '/' || key.back() == '#' || !QFileInfo(QString::fromStdString(key)).isFile()) continue;
                    top->setCurrentWidget(tab);
                    clickEntry(list, row);
                    const QString url = QUrl::fromLocalFile(QString::fromStdString(key)).toString();
                    if (!waitPane(pane, url))
                        fail(list->objectName().toUtf8().constData(),
                             "a click on " + bracketed(list->item(row)->text().toStdString()) + " left the pane at " +
                                 bracketed(pane->LocationURL().toStdString()));
                    else if (edit->text().toStdString() != key)
                        fail(list->objectName().toUtf8().constData(), "the edit shows " + bracketed(edit->text().toStdString()));
                    *done = true;
                    break;
                }
            }
            if (const char *shots = getenv("VK_CORPUS_SHOTS"); shots && !web && pg.path == pages.front().first.path) {
                // The window as a user sees each sub-tab of the first page (run under a real X server).
                for (int i = 0; i < top->count(); ++i) {
                    top->setCurrentIndex(i);
                    waitUntil([&] { return top->currentWidget()->isVisible(); }, 5000);
                    for (TWebbrowser *wb : {g.WebBrowserLink, g.WebBrowserImageView})
                        if (wb->isVisible())
                            waitUntil([&] { return wb->evalSync(QStringLiteral("performance.getEntriesByType('paint').length > 0")).toBool(); }, 5000);
                    f.form->grab().save(QString::fromUtf8(shots) + QStringLiteral("/subtab%1.png").arg(i, 2, 10, QLatin1Char('0')));
                }
                // And each tab of the source pane's lower half.
                QTabWidget *lower = g.PageControlGUIRightTab02AllHTMLSrcRight;
                for (int i = 0; i < lower->count(); ++i) {
                    lower->setCurrentIndex(i);
                    waitUntil([&] { return lower->currentWidget()->isVisible(); }, 5000);
                    f.form->grab().save(QString::fromUtf8(shots) + QStringLiteral("/lowertab%1.png").arg(i, 2, 10, QLatin1Char('0')));
                }
            }
            top->setCurrentWidget(g.PageControlWebGUITopTab01Main);
        }
    }
    if (!only && fileRoads) {
        EXPECT_TRUE(linkClicked) << "no link entry of this shard names a file to show";
        EXPECT_TRUE(imageClicked) << "no image entry of this shard names a file to show";
    }
    std::printf("Parts corpus shard %d/%d: %zu pages, %d lists and panes, %zu differ; %.1f s\n", shard, shards,
                pages.size(), lists, failures.size(), double(clock.elapsed()) / 1000.0);
    std::printf("  entries compared:");
    for (const auto &[name, n] : held) std::printf(" %s %zu,", name.c_str(), n);
    std::printf("\n");
    std::string report;
    for (const std::string &x : failures) report += x + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " lists differ:\n" << report;
}
