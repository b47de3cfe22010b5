// The WebGUI page's URL row on heavy pages served from 127.0.0.1: one very long attribute,
// deeply nested elements and many links. For each page: the open's time from the click until it
// returns, until the hidden editor holds the page ("準備中" ends), and the window thread's
// longest pass of its event loop by its own CPU time (CLOCK_THREAD_CPUTIME_ID between the
// dispatcher's wake and block; target: under 100 ms), from the click until one second after the
// hidden editor is ready, the whole-source pane shown and painted meanwhile.
// Usage: webguiurl_bench [--runs=N] [--deep] [--passes]
//   --deep    adds 200,000 nested elements (the editor takes minutes on it)
//   --passes  prints every pass over 50 ms with its time since the click
//   --page=N  measures the Nth page alone (0: the small one)
#include "htmledit/TProfDHTMLEdit2.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "platform/Controls.h"
#include "platform/TRichEdit.h"
#include "state/AppState.h"
#include "support/HeavyPages.h"
#include "support/TestHttpServer.h"
#include "support/WebGuiPageControls.h"
#include "webgui/WebGuiPage.h"
#include "WindowPasses.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return "unknown";
    return f.readAll().trimmed().toStdString();
}

}  // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking --renderer-process-limit=2", 0);
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int runs = 1;
    bool deep = false, verbose = false;
    int only = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--page=", 7) == 0) only = std::atoi(argv[i] + 7);
        if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
        if (std::strcmp(argv[i], "--deep") == 0) deep = true;
        if (std::strcmp(argv[i], "--passes") == 0) verbose = true;
    }
    struct Page {
        const char *name;
        std::string text;
    };
    std::vector<Page> pages = {{"small page", links(10)},
                               {"one attribute of 24 MB", longAttribute(std::size_t(24) << 20)},
                               {"20,000 nested elements", nested(20000)},
                               {"100,000 links", links(100000)}};
    if (deep) pages.push_back({"200,000 nested elements", nested(200000)});
    TestHttpServer srv;
    srv.server().Get(R"(/(\d+)\.html)", [&](const httplib::Request &req, httplib::Response &res) {
        res.set_content(pages[std::size_t(std::stoi(req.matches[1]))].text, "text/html");
    });
    srv.start();

    QTemporaryDir dir;
    TAMainForm form(dir.filePath(QStringLiteral("vornkym")));
    form.webGuiPage().dialogs.ask = [](QWidget *, const QString &, bool) { return int(QMessageBox::Yes); };
    setMessageBoxHook([](const QString &t) { std::printf("    message: %s\n", t.section(u'\r', 0, 0).toStdString().c_str()); });
    form.resize(1600, 1000);
    form.show();
    form.frame.PageControlMainTop->setCurrentWidget(form.frame.PageControlMainTopTab06WebGUI);
    AppState &st = form.state();
    PassWatch watch(verbose);
    std::printf("webguiurl_bench: %d run(s) a page; load average at start %s\n", runs, loadAverage().c_str());
    bool ok = true;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (only >= 0 && std::size_t(only) != i) continue;
        for (int run = 0; run < runs; ++run) {
            const std::string url = srv.url("/" + std::to_string(i) + ".html");
            watch.start();
            const double t0 = wallMs();
            guiOf(form).ComboBoxGUIEditorURL->setEditText(QString::fromStdString(url));
            form.webGuiPage().btnGUIEditorURLNavigateClick();
            const double open = wallMs() - t0;
            // The hidden editor's load starts on its timer and is bounded by the editor's own
            // wait and reset; a page the editor could not load is not loaded there.
            const bool whole = st.GActiveEditor && st.GActiveEditor->pageLoad() == TProfDHTMLEdit2::PageLoad::Whole;
            const bool ready = whole && waitFor([&] { return st.GIndentSourceReady; }, 240000);
            const double readyMs = wallMs() - t0;
            waitFor([] { return false; }, 1000);
            const double stall = watch.stop().cpuMs;
            std::printf("%s (%.2f MB): open %.0f ms, ready %s %.0f ms, longest window pass %.0f ms CPU (target < "
                        "100 ms: %s)\n",
                        pages[i].name, double(pages[i].text.size()) / 1048576.0, open,
                        ready ? "at" : whole ? "NOT after" : "(not loaded whole, so not asked) at",
                        readyMs, stall, stall < 100 ? "met" : "NOT MET");
            ok = ok && stall < 100;
        }
    }
    std::printf("load average at end %s\n", loadAverage().c_str());
    setMessageBoxHook({});
    form.close();
    return ok ? 0 : 1;
}
