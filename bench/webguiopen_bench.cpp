// The WebGUI page's "ﾌｧｲﾙ名で開く" and its re-indentation ("４個のｽﾍﾟｰｽかならるｲﾝﾃﾞﾝﾄで整形") on
// generated pages of 1 MB and 2 MB and on real ones: a chapter of a manual and a large manual
// page, as Debian ships them (`scripts/install-deps bench` installs them; a page that is missing
// is skipped). For each page, in the same run:
// - the open, from the click until the source panes are filled, beside one load of the same
//   file in a plain browser pane (target: at most 2x on every size);
// - the re-indentation, from the click until its result lists are filled, beside `tidy -i` on
//   the same file (target: tidy's time or less, and a time per MB that does not grow with the
//   page);
// - during both, the longest time the window's event loop went without running a 10 ms timer
//   (target: under 100 ms), and what the status bar showed meanwhile.
// Usage: webguiopen_bench [page.html ...]   (pages given are measured instead of all these)
#include "htmledit/TProfDHTMLEdit2.h"
#include "mainwindow/TAMainForm.h"
#include "platform/Controls.h"
#include "platform/QtSjis.h"
#include "platform/TWebbrowser.h"
#include "state/AppState.h"
#include "support/WaitUntil.h"
#include "webgui/WebGuiPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// A manual-like page: headings, paragraphs with Japanese text, links, images, a table and
// a style sheet, in UTF-8 with its declaration.
std::string page(std::size_t bytes)
{
    std::string s = "<!DOCTYPE html>\r\n<html lang=\"ja\"><head><meta charset=\"utf-8\"><title>manual</title>\r\n"
                    "<link rel=\"stylesheet\" href=\"css/main.css\">\r\n<style>\r\np.note { color: #336; }\r\n</style>\r\n"
                    "</head>\r\n<body>\r\n";
    for (int i = 0; s.size() < bytes; ++i) {
        s += "<h2 id=\"s" + std::to_string(i) + "\">第" + std::to_string(i) + "章 設定</h2>\r\n";
        s += "<p class=\"note\">この章では <a href=\"ch" + std::to_string(i) +
             ".html\">設定ファイル</a> の書き方を説明します。<img src=\"images/i" + std::to_string(i % 50) +
             ".png\" alt=\"図\"></p>\r\n";
        s += "<table border=\"1\"><tr><td>項目</td><td>値 " + std::to_string(i) + "</td></tr></table>\r\n";
        s += "<pre>option_" + std::to_string(i) + " = yes\r\n</pre>\r\n";
    }
    return s + "</body></html>\r\n";
}

// The longest gap between two runs of a 10 ms timer while it is on: how long the window went
// without answering.
class StallWatch {
public:
    StallWatch()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            max_ = std::max(max_, clock_.restart());
        });
    }
    void start()
    {
        max_ = 0;
        clock_.start();
        timer_.start();
    }
    qint64 stop()
    {
        timer_.stop();
        return std::max(max_, clock_.elapsed());
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 max_ = 0;
};

// What the page's status bar showed while it was being sampled.
class StatusSamples {
public:
    explicit StatusSamples(TAMainForm &form) : form_(form)
    {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (int i = 0; i < 5; ++i) {
                const QString p = form_.gui.StatusBar->panelText(i);
                if (!p.isEmpty() && seen.size() < 12) seen.insert(p);
            }
        });
        timer_.start();
    }
    std::set<QString> seen;

private:
    TAMainForm &form_;
    QTimer timer_;
};

struct Figures {
    std::string name;
    qint64 bytes = 0;
    qint64 plainMs = -1, openMs = -1, openStallMs = -1;
    qint64 indentMs = -1, indentStallMs = -1;
    qint64 tidyMs = -1;
    std::set<QString> openStatus, indentStatus;
};

qint64 plainLoad(const std::string &file)
{
    TWebbrowser pane;
    pane.resize(800, 600);
    pane.show();
    QElapsedTimer t;
    t.start();
    bool done = false;
    QObject::connect(&pane, &TWebbrowser::DocumentComplete, &pane, [&] { done = true; });
    pane.Navigate(QUrl::fromLocalFile(QString::fromStdString(file)).toString());
    if (!waitUntil([&] { return done; }, 180000)) return -1;
    return t.elapsed();
}

// `tidy -i` on the file (every page here is UTF-8); -1 when tidy is not there.
qint64 tidyTime(const std::string &file)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QStringLiteral("tidy"), {QStringLiteral("-i"), QStringLiteral("-q"),
                                     QStringLiteral("-utf8"),
                                     QStringLiteral("--show-warnings"), QStringLiteral("no"),
                                     QStringLiteral("--force-output"), QStringLiteral("yes"), QString::fromStdString(file)});
    if (!p.waitForStarted(10000)) return -1;
    p.waitForFinished(600000);
    return t.elapsed();
}

void measure(TAMainForm &form, const std::string &file, Figures &f)
{
    f.bytes = QFileInfo(QString::fromStdString(file)).size();
    f.plainMs = plainLoad(file);
    AppState &st = form.state();
    form.dl.BtnEditDownloadLocalFile->setText(QString::fromStdString(file));
    StallWatch stall;
    {
        StatusSamples status(form);
        stall.start();
        QElapsedTimer t;
        t.start();
        form.gui.btnOpenFileDirect->click();
        // Asked without reading the panes' text back: a pane not in view keeps its text waiting,
        // and each read of a large one held the window itself.
        const bool filled = waitUntil([&] { return form.gui.RichEditPageControlGUIRightEntireSrc->hasText() &&
                                                   form.gui.RichEditPageControlGUIRightOrgEntireSrc->hasText(); },
                                      300000);
        f.openMs = filled ? t.elapsed() : -1;
        f.openStallMs = stall.stop();
        f.openStatus = status.seen;
    }
    // The open starts the page's second load for the re-indentation; it shares the engine's
    // renderers, so the run and the next measure wait until it is over.
    TProfDHTMLEdit2 *hidden = st.GCurrentEditor;
    waitUntil([&] { return !form.TimerGUILocalIndent->isActive() && !(hidden && hidden->IsBusy()) && st.GIndentSourceReady; },
              300000);
    if (!st.GIndentSourceReady) return;
    form.gui.ListBoxGUISaveFinal->clear();
    {
        StatusSamples status(form);
        stall.start();
        QElapsedTimer t;
        t.start();
        form.gui.btnGUITDCheck->click();
        const bool done = waitUntil([&] { return form.gui.ListBoxGUISaveFinal->count() > 0; }, 600000);
        f.indentMs = done ? t.elapsed() : -1;
        f.indentStallMs = stall.stop();
        f.indentStatus = status.seen;
    }
    f.tidyMs = tidyTime(file);
}

double mb(qint64 bytes) { return double(bytes) / 1048576.0; }

void printStatus(const char *what, const std::set<QString> &seen)
{
    std::printf("  status during the %s:", what);
    for (const QString &p : seen) std::printf(" [%s]", p.toUtf8().constData());
    std::printf("\n");
}

}  // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking --renderer-process-limit=2", 0);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    TAMainForm form(dir.filePath(QStringLiteral("vornkym")));
    form.resize(1600, 1000);
    form.show();
    form.frame.PageControlMainTop->setCurrentWidget(form.frame.PageControlMainTopTab06WebGUI);
    auto write = [&](const char *name, std::size_t bytes) {
        const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
        std::ofstream(path, std::ios::binary) << page(bytes);
        return path;
    };
    std::vector<std::pair<std::string, std::string>> pages;
    std::vector<std::string> real;
    for (int i = 1; i < argc; ++i) real.push_back(argv[i]);
    if (real.empty()) {
        pages = {{"generated 1 MB", write("one.html", 1 << 20)}, {"generated 2 MB", write("two.html", 2 << 20)}};
        real = {"/usr/share/debian-reference/ch09.ja.html", "/usr/share/doc/nodejs/api/all.html"};
    }
    for (const std::string &p : real) {
        if (QFileInfo::exists(QString::fromStdString(p)))
            pages.push_back({p, p});
        else
            std::printf("%s: not installed (scripts/install-deps bench); skipped\n", p.c_str());
    }
    // The engine's own start-up is not the open's cost: a small page first.
    Figures warm;
    warm.name = "warm";
    measure(form, write("warm.html", 20000), warm);

    bool ok = true;
    std::vector<Figures> all;
    for (const auto &[name, file] : pages) {
        Figures f;
        f.name = name;
        measure(form, file, f);
        all.push_back(f);
        std::printf("%s (%.2f MB)\n", name.c_str(), mb(f.bytes));
        if (f.plainMs <= 0 || f.openMs < 0) {
            std::printf("  the page did not load (plain %lld ms, open %lld ms)\n", static_cast<long long>(f.plainMs),
                        static_cast<long long>(f.openMs));
            ok = false;
            continue;
        }
        const double ratio = double(f.openMs) / double(f.plainMs);
        std::printf("  open to filled panes %lld ms, plain browser pane load %lld ms: %.2fx (target 2x); "
                    "longest stall %lld ms (target < 100)\n",
                    static_cast<long long>(f.openMs), static_cast<long long>(f.plainMs), ratio,
                    static_cast<long long>(f.openStallMs));
        ok = ok && ratio <= 2.0 && f.openStallMs < 100;
        printStatus("open", f.openStatus);
        if (f.indentMs < 0) {
            std::printf("  the re-indentation did not finish\n");
            ok = false;
            continue;
        }
        std::printf("  re-indent %lld ms (%.0f ms/MB), longest stall %lld ms (target < 100)", static_cast<long long>(f.indentMs),
                    double(f.indentMs) / mb(f.bytes), static_cast<long long>(f.indentStallMs));
        ok = ok && f.indentStallMs < 100;
        if (f.tidyMs > 0) {
            const double r = double(f.tidyMs) / double(f.indentMs);
            std::printf("; tidy -i %lld ms: ratio tidy/ours %.2f (target >= 1)\n", static_cast<long long>(f.tidyMs), r);
            ok = ok && r >= 1.0;
        } else {
            std::printf("; tidy not installed (scripts/install-deps bench)\n");
        }
        printStatus("re-indentation", f.indentStatus);
    }
    // Linear in the page's size: the time per MB of the largest page against the smallest.
    if (all.size() >= 2) {
        auto bySize = all;
        bySize.erase(std::remove_if(bySize.begin(), bySize.end(), [](const Figures &f) { return f.indentMs <= 0; }), bySize.end());
        std::sort(bySize.begin(), bySize.end(), [](const Figures &a, const Figures &b) { return a.bytes < b.bytes; });
        if (bySize.size() >= 2) {
            const Figures &s = bySize.front(), &l = bySize.back();
            const double growth = (double(l.indentMs) / mb(l.bytes)) / (double(s.indentMs) / mb(s.bytes));
            std::printf("re-indent per MB at %.2f MB is %.2fx that at %.2f MB (target: no more than 1.5x)\n", mb(l.bytes),
                        growth, mb(s.bytes));
            ok = ok && growth <= 1.5;
        }
    }
    form.close();
    return ok ? 0 : 1;
}
