// Resident memory of the window with its engine processes before, with and after 20 right-pane
// tabs, 20 batch-viewer tabs and 20 WebGUI editor tabs holding local pages: closing the tabs
// should give their memory back (within 15% of the start, printed as a ratio). Also the time from the WebGUI page's
// open button to filled source panes for a 1 MB local page.
#include "htmledit/TProfDHTMLEdit2.h"
#include "batchview/BatchViewPage.h"
#include "netsearch/NetSearchPage.h"
#include "mainwindow/TAMainForm.h"
#include "netsearch/TargetTabs.h"
#include "support/BatchViewPageControls.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include "support/WebGuiPageControls.h"
#include "platform/QtSjis.h"
#include "webgui/WebGuiEditorIo.h"
#include "webgui/WebGuiPage.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

namespace {
// The WebGUI page's controls, looked up once per window: a wait's condition that walked the
// window's widget tree at each look took the window's own time from what is measured.
WebGuiPageControlsOf guiSeen;
// Resident memory of this process and every process below it (the engine's helpers), in kB.
long residentKb()
{
    std::map<int, int> parent;
    for (const auto &e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = e.toInt(&ok);
        if (!ok) continue;
        std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(st, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        int ppid = 0;
        char state = 0;
        if (sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2) parent[pid] = ppid;
    }
    std::set<int> mine = {int(getpid())};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto &[pid, pp] : parent)
            if (mine.count(pp) && mine.insert(pid).second) grew = true;
    }
    long total = 0;
    for (int pid : mine) {
        std::ifstream st("/proc/" + std::to_string(pid) + "/status");
        std::string key;
        while (st >> key) {
            if (key == "VmRSS:") {
                long kb = 0;
                st >> kb;
                total += kb;
                break;
            }
            st.ignore(1 << 20, '\n');
        }
    }
    return total;
}

// The memory after closing: the engine's processes give theirs back over some 20 s (their
// collectors run on timers), so the lowest reading within 25 s, ending early once within 2%
// of the start; Ms is when that reading was taken.
long settledKb(long start, qint64 &Ms)
{
    long low = residentKb();
    QElapsedTimer t;
    t.start();
    Ms = 0;
    waitUntil([&] {
        const long now = residentKb();
        if (now < low) {
            low = now;
            Ms = t.elapsed();
        }
        return low <= start * 102 / 100;
    }, 25000);
    return low;
}

std::string page(int n, std::size_t bytes)
{
    std::string body = "<html><head><title>p" + std::to_string(n) + "</title></head><body>\r\n";
    for (int i = 0; body.size() < bytes; ++i)
        body += "<div class=\"c\"><p>page " + std::to_string(n) + " line " + std::to_string(i) +
                " <a href=\"x" + std::to_string(i) + ".html\">link</a></p></div>\r\n";
    return body + "</body></html>\r\n";
}

// 20 local pages into new editor tabs and closed; then a 1 MB page through "ﾌｧｲﾙ名で開く".
bool editorTabs(TAMainForm &form)
{
    QTemporaryDir files;
    WebGuiPage &gui = form.webGuiPage();
    // The hidden editor's second load of each page is not the tabs' cost.
    guiSeen(form).CheckBoxGUIIndent->setChecked(false);
    QTabWidget *tabs = guiSeen(form).PageControlGUILeft;
    auto fileOf = [&](int n, std::size_t bytes) {
        const QString path = files.filePath(QStringLiteral("page%1.html").arg(n));
        std::ofstream(path.toStdString(), std::ios::binary) << page(n, bytes);
        return toSjis(path);
    };
    auto openTabs = [&](int first, int n) {
        for (int i = first; i < first + n; ++i) {
            gui.GUIFileOpenCommon(fileOf(i, 20000));
            if (!WaitEditorReady(form.state().GActiveEditor, 15000)) return false;
        }
        return true;
    };
    auto closeTabs = [&] {
        while (tabs->count() > 1) gui.CloseTab(0);
        gui.CloseTab(0);
    };
    // The engine's own start-up is not the tabs' cost: warm it up first.
    openTabs(100, 3);
    closeTabs();
    waitUntil([] { return false; }, 1000);
    const long start = residentKb();
    if (!openTabs(0, 20)) {
        std::printf("editor tab memory: a tab did not load\n");
        return false;
    }
    const long peak = residentKb();
    const int opened = tabs->count();
    closeTabs();
    qint64 ms = 0;
    const long after = settledKb(start, ms);
    std::printf("editor tab memory: start %ld MB, %d tabs %ld MB, %.1f s after closing %ld MB (%.2fx start; budget 1.15x)\n",
                start / 1024, opened, peak / 1024, ms / 1000.0, after / 1024, double(after) / double(start));
    const bool memoryOk = after <= start * 115 / 100;

    // A 1 MB page through "ﾌｧｲﾙ名で開く": from the click to filled source panes.
    const std::string big = fileOf(999, 1 << 20);
    guiSeen(form).BtnEditDownloadLocalFile->setText(fromSjis(big));
    QElapsedTimer t;
    t.start();
    guiSeen(form).btnOpenFileDirect->click();
    const bool filled = waitUntil([&] { return !guiSeen(form).RichEditPageControlGUIRightEntireSrc->text().empty() &&
                                               !guiSeen(form).RichEditPageControlGUIRightOrgEntireSrc->text().empty(); },
                                  60000);
    const qint64 openMs = t.elapsed();
    std::printf("1 MB local page: open button to filled panes %lld ms%s\n", static_cast<long long>(openMs),
                filled ? "" : " (panes not filled)");
    return memoryOk && filled;
}

bool waitLoaded(TWebbrowser *wb)
{
    return waitUntil([wb] { return wb->hasView() && !wb->Busy(); }, 15000);
}
} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking --renderer-process-limit=2", 0);
    QApplication app(argc, argv);
    TestHttpServer srv;
    srv.server().Get(R"(/p/(\d+|start))", [](const httplib::Request &req, httplib::Response &res) {
        std::string body = "<html><body>";
        for (int i = 0; i < 200; ++i) body += "<p>page " + std::string(req.matches[1]) + " line " + std::to_string(i) + "</p>";
        res.set_content(body + "</body></html>", "text/html");
    });
    srv.start();
    QTemporaryDir dir;
    TAMainForm form(dir.filePath(QStringLiteral("vornkym")));
    form.show();
    auto &tabs = form.netSearchPage().tabs();
    auto openTabs = [&](int n) {
        form.state().GTargetTabCount = 1;
        for (int i = 0; i < n; ++i) {
            const std::string u = srv.url("/p/" + std::to_string(i));
            if (!tabs.CreateTargetTab(u, u, 0) || !waitLoaded(tabs.TargetBrowser())) return false;
        }
        return true;
    };
    // The engine's own start-up is not the tabs' cost: warm it up first.
    tabs.TargetBrowser()->Navigate(QString::fromStdString(srv.url("/p/start")));
    waitLoaded(tabs.TargetBrowser());
    openTabs(3);
    tabs.CloseAllTargetBrowser();
    waitUntil([] { return false; }, 500);
    const long start = residentKb();
    if (!openTabs(20)) {
        std::printf("tab memory: a tab did not load\n");
        return 1;
    }
    const long peak = residentKb();
    tabs.CloseAllTargetBrowser();
    qint64 ms = 0;
    const long after = settledKb(start, ms);
    std::printf("tab memory: start %ld MB, 20 tabs %ld MB, %.1f s after closing %ld MB (%.2fx start; budget 1.15x)\n",
                start / 1024, peak / 1024, ms / 1000.0, after / 1024, double(after) / double(start));
    const bool rightOk = after <= start * 115 / 100;

    // A batch of 20 batch-viewer tabs, then "一括で閉じる".
    BatchViewPage &batch = form.batchViewPage();
    batchOf(form).btnEditPanelPanelPageControlMainTopTab07BatchPageViewStop->setEnabled(true);
    const long batchStart = residentKb();
    for (int i = 0; i < 20; ++i) {
        batch.OpenMultiURL(srv.url("/p/" + std::to_string(100 + i)), i);
        auto *pc = batchOf(form).PageCotrolMainTopTab07BatchPageView;
        if (!waitLoaded(pc->widget(pc->count() - 1)->findChild<TWebbrowser *>())) {
            std::printf("batch tab memory: a tab did not load\n");
            return 1;
        }
    }
    const long batchPeak = residentKb();
    batchOf(form).btnBatchViewCloaseAll->click();
    const long batchAfter = settledKb(batchStart, ms);
    std::printf("batch tab memory: start %ld MB, 20 tabs %ld MB, %.1f s after closing %ld MB (%.2fx start; budget 1.15x)\n",
                batchStart / 1024, batchPeak / 1024, ms / 1000.0, batchAfter / 1024, double(batchAfter) / double(batchStart));
    const bool batchOk = batchAfter <= batchStart * 115 / 100;
    const bool editorOk = editorTabs(form);
    form.close();
    return rightOk && batchOk && editorOk ? 0 : 1;
}
