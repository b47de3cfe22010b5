// The WebGUI page's "ﾌｧｲﾙ名で開く" and its re-indentation ("４個のｽﾍﾟｰｽかならるｲﾝﾃﾞﾝﾄで整形") on
// generated pages of 1, 2, 4 and 6 MB and on real ones: a chapter of a manual and a large manual
// page, as Debian ships them (`scripts/install-deps bench` installs them; a page that is missing
// is skipped). Each page is measured in rounds, each side taking its turn (plain load, open,
// re-indentation, floor; again...), and every ratio is of the two sides' medians:
// - the open, from the click until the editor shows the page, the source panes are filled and
//   the pane in view is painted in its colours, beside one load of the same file in a plain
//   browser pane (target: at most 1.5x);
// - the re-indentation, from the click until its result list is filled, beside its floor: a bare
//   engine page (no code of this program in it) handed the same cleaned page the re-indentation
//   hands its hidden editor, parsing it, serializing its body and answering it to C++ (target:
//   at most 1.5x, and a time per MB growing at most 1.5x from the smallest page to the largest);
// - the "準備中" wait: from the end of the open until the re-indent button takes a click, less
//   the fixed wait of TimerGUILocalIndent; with the re-indentation after it, the user's time
//   from the open to a result (target: at most 1.5x the floor);
// - the window's longest stall: the window thread's own CPU time in one pass of its event loop,
//   from the click until the button takes a click and during the re-indentation (target: under
//   100 ms). CPU time, not a wall clock, so that a loaded machine's preemption is not counted;
//   the longest pass by the wall clock is printed beside it for reference.
// - the program's own passes of the re-indentation: everything in C++ after the engine answers
//   (reading its serialization into a tree, writing the body's source and finishing it, the
//   clean-up passes, the re-indenter, the result's lines as list texts), timed here on the
//   answer the hidden editor gives for the same cleaned page, beside the floor (target: at most
//   0.5x the floor on every page, their time per MB growing at most 1.2x from the smallest page
//   to the largest; the window's longest pass under 100 ms on every page).
// Usage: webguiopen_bench [--runs=N] [--passes-only | --open-only] [page.html ...]   (pages given
// are measured instead of these; --passes-only opens and re-indents each page once and then
// measures the floor and the program's passes alone; --open-only measures the open beside the
// plain load alone, on pages of 0.4 to 8 MB)
//        webguiopen_bench --first page.html   (the "準備中" wait of a session's first open of the
// page, from the end of the open until the re-indent button takes a click, and of a second open
// after it: the first open also waits for the hidden editor's engine to start)
#include "htmledit/TProfDHTMLEdit2.h"
#include "mainwindow/TAMainForm.h"
#include "platform/Controls.h"
#include "platform/QtSjis.h"
#include "platform/TWebbrowser.h"
#include "state/AppState.h"
#include "html/reindent/HtmlReindent.h"
#include "htmledit/HtmlEditUnit.h"
#include "htmledit/SourceWriter.h"
#include "webgui/WebGuiEditorIo.h"
#include "webgui/WebGuiPage.h"
#include "WindowPasses.h"
#include "support/WebGuiPageControls.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace {
// The WebGUI page's controls, looked up once per window: a wait's condition that walked the
// window's widget tree at each look took the window's own time from what is measured.
WebGuiPageControlsOf guiSeen;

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

// A JavaScript string literal of the text.
QString jsLiteral(QStringView s)
{
    QString out;
    out.reserve(s.size() + s.size() / 8 + 2);
    out += u'"';
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        default: out += c;
        }
    }
    out += u'"';
    return out;
}

// The floor under the re-indentation: a bare engine page, shown as the program's panes are,
// handed the cleaned page in half-megabyte slices (the engine takes those in faster than one
// script carrying the whole), parsing it beside its own document, serializing the body and
// answering it whole.
class FloorProbe {
public:
    FloorProbe()
    {
        view_.resize(400, 300);
        view_.show();
        bool loaded = false;
        QObject::connect(view_.page(), &QWebEnginePage::loadFinished, &view_, [&] { loaded = true; });
        view_.setHtml(QStringLiteral("<!DOCTYPE html><html><head></head><body></body></html>"));
        waitFor([&] { return loaded; }, 60000);
    }
    // Milliseconds until C++ holds the body; -1 when the engine did not answer.
    double run(const QString &html, qsizetype &bodyChars)
    {
        constexpr qsizetype kSlice = qsizetype(1) << 19;
        QWebEnginePage *p = view_.page();
        bool answered = false;
        QString body;
        const double t0 = wallMs();
        p->runJavaScript(QStringLiteral("window.__given = [];"));
        for (qsizetype at = 0; at < html.size();) {
            qsizetype n = std::min(kSlice, html.size() - at);
            if (at + n < html.size() && html.at(at + n - 1).isHighSurrogate()) --n;
            p->runJavaScript(QStringLiteral("window.__given.push(%1);").arg(jsLiteral(QStringView(html).mid(at, n))));
            at += n;
        }
        p->runJavaScript(QStringLiteral("(function () { var d = new DOMParser().parseFromString(window.__given.join(''), "
                                        "'text/html'); window.__given = null; return d.body ? d.body.outerHTML : ''; })()"),
                         [&](const QVariant &v) {
                             body = v.toString();
                             answered = true;
                         });
        if (!waitFor([&] { return answered; }, 600000)) return -1;
        const double ms = wallMs() - t0;
        bodyChars = body.size();
        return ms;
    }

private:
    QWebEngineView view_;
};

// Milliseconds of CPU (user and system) this process and every process under it (the engine's)
// have used: a wait's cost that a loaded machine's preemption does not stretch.
double programCpuMs()
{
    const double tick = double(sysconf(_SC_CLK_TCK));
    double ms = 0;
    std::vector<long> pids{long(getpid())};
    for (std::size_t i = 0; i < pids.size(); ++i) {
        std::ifstream stat("/proc/" + std::to_string(pids[i]) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The fields after the command's name, which is in parentheses and may hold blanks.
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos) {
            std::istringstream fields(line.substr(close + 2));
            std::string f;
            double utime = 0, stime = 0;
            for (int n = 3; n <= 15 && fields >> f; ++n) {
                if (n == 14) utime = std::atof(f.c_str());
                if (n == 15) stime = std::atof(f.c_str());
            }
            ms += (utime + stime) * 1000.0 / tick;
        }
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(pids[i]));
        for (const QString &t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            std::ifstream children(tasks.filePath(t).toStdString() + "/children");
            long child = 0;
            while (children >> child) pids.push_back(child);
        }
    }
    return ms;
}

// One load of the page into an editor as the WebGUI page loads a local file (the peer of the
// "準備中" wait, which is the hidden editor's load of the page and its source read), in an editor
// on screen the size of the plain pane, made once.
class EditorProbe {
public:
    EditorProbe()
    {
        window_.resize(800, 600);
        ed_ = new TProfDHTMLEdit2(&window_);
        ed_->resize(800, 600);
        ed_->SourceCodeOptions = htmledit::kEditorSourceOptions;
        window_.show();
        waitFor([&] { return ed_->DocumentReady(); }, 60000);
    }
    // Milliseconds until the editor holds the page; -1 when it did not load. CpuMs: the program's
    // CPU meanwhile, the engine's included.
    double run(const std::string &file, double *CpuMs = nullptr)
    {
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const double c0 = programCpuMs(), t0 = wallMs();
        const bool ok = LoadLocalPage(ed_, file, text);
        const double ms = wallMs() - t0;
        if (CpuMs) *CpuMs = programCpuMs() - c0;
        ed_->NewDocument();
        return ok ? ms : -1;
    }

private:
    QWidget window_;
    TProfDHTMLEdit2 *ed_ = nullptr;
};

double plainLoad(const std::string &file)
{
    TWebbrowser pane;
    pane.resize(800, 600);
    pane.show();
    bool done = false;
    QObject::connect(&pane, &TWebbrowser::DocumentComplete, &pane, [&] { done = true; });
    const double t0 = wallMs();
    pane.Navigate(QUrl::fromLocalFile(QString::fromStdString(file)).toString());
    if (!waitFor([&] { return done; }, 180000)) return -1;
    return wallMs() - t0;
}

// `tidy -i` on the file (every page here is UTF-8), for reference; -1 when tidy is not there.
double tidyTime(const std::string &file)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    const double t0 = wallMs();
    p.start(QStringLiteral("tidy"), {QStringLiteral("-i"), QStringLiteral("-q"), QStringLiteral("-utf8"),
                                     QStringLiteral("--show-warnings"), QStringLiteral("no"),
                                     QStringLiteral("--force-output"), QStringLiteral("yes"), QString::fromStdString(file)});
    if (!p.waitForStarted(10000)) return -1;
    p.waitForFinished(600000);
    return wallMs() - t0;
}

// The program's passes of one re-indentation, in milliseconds: in all (-1 when the engine did not
// answer), writing the body's source, the clean-up and re-indenter, the list texts.
struct PassSteps {
    double total = -1, source = 0, indent = 0, lists = 0;
    double tree = 0, writer = 0, finish = 0, sjis = 0;  // parts of the body's source
};

// One round's figures; -1 where a step did not finish.
struct Round {
    double plain = -1, open = -1, ready = -1, indent = -1, floor = -1;
    double editorLoad = -1;  // one load of the page into an editor on screen
    double openUncoloured = -1;  // the open with the source pane's colouring off
    PassSteps passes;
    PassWatch::Result openStall{-1, -1}, indentStall{-1, -1};
};

// The page the re-indentation hands the hidden editor, as a run over the source the window read
// makes it (the first page to cross; the head does not).
std::string cleanedPage(const WebGuiPage &gui)
{
    std::string crossed;
    const IndentSourceParts parts = SplitIndentSource(gui.GIndentSource);
    RunIndentation(parts.Body, parts.Head, [&](const std::string &page) {
        if (crossed.empty()) crossed = page;
        return page;
    }, 0, ReindentOptions{}, ReindentInputs{});
    return crossed;
}

// The program's own passes of a re-indentation of the page, in milliseconds (-1 when the engine
// did not answer): the hidden editor parses the cleaned page beside its document and serializes
// it, as the re-indentation has it do (not timed), and then every C++ step that follows is timed
// as the re-indentation takes it.
PassSteps programPasses(const WebGuiPage &gui, TProfDHTMLEdit2 *hidden, const std::string &cleaned)
{
    if (!hidden || cleaned.empty()) return {};
    const QString html = fromSjis(cleaned);
    const QString arg = hidden->textArgument(html);
    if (arg.isEmpty() ||
        !hidden->evalDoc(QStringLiteral("return e.parseInert(%1, %2);").arg(arg, QString::number(html.size()))).toBool())
        return {};
    const QVariant v = hidden->evalText(QStringLiteral("e.sourceText(e.inertDoc())"));
    hidden->evalDoc(QStringLiteral("e.inert = null; return 1;"));
    if (!v.isValid() || v.isNull()) return {};
    const QString text = v.toString();
    const IndentSourceParts parts = SplitIndentSource(gui.GIndentSource);
    const double t0 = wallMs();
    const QString given = fromSjis(cleaned);  // the cleaned page as the editor is handed it
    PassSteps steps;
    std::optional<htmledit::DomSnapshot> tree(htmledit::ParseSnapshot(text));
    const double tTree = wallMs();
    steps.tree = tTree - t0;
    htmledit::WriterContext c;
    c.options = hidden->SourceCodeOptions;
    c.substitutions = hidden->TagsSubstitution;
    c.documentUrl = tree->url;
    c.baseHref = tree->baseHrefs.size() == 1 ? tree->baseHrefs.first() : QString();
    QString body = htmledit::GenerateElementSource(*tree, QStringLiteral("body"), c);
    tree.reset();
    const double tWriter = wallMs();
    steps.writer = tWriter - tTree;
    body = TCustomProfDHTMLEdit::DropBlankMarkupLines(body);
    const qsizetype b = htmledit::FindBodyStartTag(given);
    const qsizetype e = b < 0 ? -1 : given.indexOf(QLatin1Char('>'), b + 5);
    body = TCustomProfDHTMLEdit::FinishBodySource(body, given, e < 0 ? QString() : given.mid(b, e - b + 1), QString());
    steps.finish = wallMs() - tWriter;
    const std::string answered = HtmlToSjis(body);
    const double t1 = wallMs();
    steps.source = t1 - t0;
    steps.sjis = steps.source - steps.tree - steps.writer - steps.finish;
    ReindentResult r = RunIndentation(parts.Body, parts.Head, [&](const std::string &) { return answered; }, 0,
                                      ReindentOptions{}, ReindentInputs{});
    const double t2 = wallMs();
    steps.indent = t2 - t1;
    [[maybe_unused]] const IndentResultLists lists = IndentResultListTexts(r);
    const double t3 = wallMs();
    steps.lists = t3 - t2;
    steps.total = t3 - t0;
    return steps;
}

void measure(TAMainForm &form, PassWatch &watch, FloorProbe *floor, EditorProbe *editor, const std::string &file,
             std::string &cleaned, Round &r, bool passesOnly = false, bool opened = false, bool openOnly = false)
{
    AppState &st = form.state();
    if (!passesOnly) r.plain = plainLoad(file);
    if (!passesOnly && !openOnly && editor) r.editorLoad = editor->run(file);
    if (!opened) {
        guiSeen(form).BtnEditDownloadLocalFile->setText(QString::fromStdString(file));
        watch.start();
        double t0 = wallMs();
        guiSeen(form).btnOpenFileDirect->click();
        // Asked without reading the panes' text back: a pane not in view keeps its text waiting,
        // and each read of a large one held the window itself.
        if (!waitFor([&] { return guiSeen(form).RichEditPageControlGUIRightEntireSrc->hasText() &&
                                  guiSeen(form).RichEditPageControlGUIRightOrgEntireSrc->hasText(); },
                     300000)) {
            watch.stop();
            return;
        }
        // The pane in view painted now: its lines in view take their colours as it paints.
        guiSeen(form).RichEditPageControlGUIRightEntireSrc->viewport()->repaint();
        r.open = wallMs() - t0;
        if (openOnly) {
            r.openStall = watch.stop();
            // The hidden editor's load, which the open starts, is not left to the next round.
            waitFor([&] { return st.GIndentSourceReady; }, 600000);
            // The same open with the source pane left uncoloured: what the open costs beside the
            // colouring.
            auto *colour = guiSeen(form).CheckBoxPageControlGUIRightTopEitireSrc;
            const bool was = colour->isChecked();
            colour->setChecked(false);
            const double t1 = wallMs();
            guiSeen(form).btnOpenFileDirect->click();
            if (waitFor([&] { return guiSeen(form).RichEditPageControlGUIRightEntireSrc->hasText() &&
                                     guiSeen(form).RichEditPageControlGUIRightOrgEntireSrc->hasText(); },
                        300000)) {
                guiSeen(form).RichEditPageControlGUIRightEntireSrc->viewport()->repaint();
                r.openUncoloured = wallMs() - t1;
            }
            colour->setChecked(was);
            waitFor([&] { return st.GIndentSourceReady; }, 600000);
            return;
        }
        // What the re-indent button asks before it acts.
        t0 = wallMs();
        const bool ready = waitFor([&] { return st.GIndentSourceReady; }, 600000);
        r.openStall = watch.stop();
        if (!ready) return;
        r.ready = wallMs() - t0;
    }
    // Once a page even for the passes alone: the click prepares the source they start from.
    if (!opened) {
        guiSeen(form).ListBoxGUISaveFinal->clear();
        watch.start();
        const double t0 = wallMs();
        guiSeen(form).btnGUITDCheck->click();
        const bool done = waitFor([&] { return guiSeen(form).ListBoxGUISaveFinal->count() > 0; }, 600000);
        r.indentStall = watch.stop();
        if (!done) return;
        r.indent = wallMs() - t0;
    }
    // The hidden editor may still be settling; the probe shares the engine's renderers.
    TProfDHTMLEdit2 *hidden = st.GCurrentEditor;
    waitFor([&] { return !(hidden && hidden->IsBusy()); }, 60000);
    if (!floor) return;
    if (cleaned.empty()) cleaned = cleanedPage(form.webGuiPage());
    qsizetype bodyChars = 0;
    r.floor = cleaned.empty() ? -1 : floor->run(fromSjis(cleaned), bodyChars);
    r.passes = programPasses(form.webGuiPage(), hidden, cleaned);
}

double median(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <class F> std::vector<double> column(const std::vector<Round> &rounds, F f)
{
    std::vector<double> v;
    for (const Round &r : rounds) v.push_back(f(r));
    return v;
}

double mb(qint64 bytes) { return double(bytes) / 1048576.0; }

std::string loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return "unknown";
    return f.readAll().trimmed().toStdString();
}

const char *verdict(bool ok) { return ok ? "met" : "NOT MET"; }

// Milliseconds from the end of an open of the file until the re-indent button takes a click; -1
// when the open or the wait did not end. CpuMs: the program's CPU meanwhile, the engine's included.
double readyAfterOpen(TAMainForm &form, const std::string &file, double *CpuMs = nullptr)
{
    AppState &st = form.state();
    guiSeen(form).BtnEditDownloadLocalFile->setText(QString::fromStdString(file));
    guiSeen(form).btnOpenFileDirect->click();
    if (!waitFor([&] { return guiSeen(form).RichEditPageControlGUIRightEntireSrc->hasText(); }, 300000)) return -1;
    const double c0 = programCpuMs(), t0 = wallMs();
    if (!waitFor([&] { return st.GIndentSourceReady; }, 600000)) return -1;
    if (CpuMs) *CpuMs = programCpuMs() - c0;
    return wallMs() - t0;
}

struct PageFigures {
    std::string name;
    qint64 bytes = 0;
    double indent = -1, floor = -1, passes = -1, stall = 0;
};

}  // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking --renderer-process-limit=2", 0);
    QApplication app(argc, argv);
    // Each page's figures as they come: a whole run takes many minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int runs = 3;
    bool passesOnly = false, first = false, openOnly = false;
    std::vector<std::string> real;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::max(1, std::atoi(argv[i] + 7));
        else if (std::strcmp(argv[i], "--passes-only") == 0)
            passesOnly = true;
        else if (std::strcmp(argv[i], "--first") == 0)
            first = true;
        else if (std::strcmp(argv[i], "--open-only") == 0)
            openOnly = true;
        else
            real.push_back(argv[i]);
    }
    QTemporaryDir dir;
    TAMainForm form(dir.filePath(QStringLiteral("vornkym")));
    form.resize(1600, 1000);
    form.show();
    form.frame.PageControlMainTop->setCurrentWidget(form.frame.PageControlMainTopTab06WebGUI);
    if (first) {
        // Nothing opened before: the engine's start belongs to what is measured.
        if (real.size() != 1) {
            std::fprintf(stderr, "--first measures one page\n");
            return 2;
        }
        double oneCpu = 0, twoCpu = 0, loadCpu = 0;
        const double one = readyAfterOpen(form, real[0], &oneCpu), two = readyAfterOpen(form, real[0], &twoCpu);
        const double load = EditorProbe().run(real[0], &loadCpu);
        const int timer = form.TimerGUILocalIndent->interval();
        std::printf("%s: \"準備中\" after the session's first open %.0f ms (CPU %.0f ms), after a second open %.0f ms "
                    "(CPU %.0f ms) (TimerGUILocalIndent %d ms); beyond the timer %.0f ms against one editor load of "
                    "the page %.0f ms (CPU %.0f ms) (target: at most that load: %s; by CPU %.2fx); load average %s\n",
                    real[0].c_str(), one, oneCpu, two, twoCpu, timer, two - timer, load, loadCpu,
                    verdict(two >= 0 && load > 0 && two - timer <= load), loadCpu > 0 ? twoCpu / loadCpu : -1.0,
                    loadAverage().c_str());
        form.close();
        return one >= 0 && two >= 0 ? 0 : 1;
    }
    auto write = [&](const char *name, std::size_t bytes) {
        const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
        std::ofstream(path, std::ios::binary) << page(bytes);
        return path;
    };
    std::vector<std::pair<std::string, std::string>> pages;
    if (real.empty() && openOnly) {
        pages = {{"generated 0.4 MB", write("small.html", 400 << 10)},
                 {"generated 2.5 MB", write("mid.html", 2500 << 10)},
                 {"generated 8 MB", write("eight.html", 8 << 20)}};
        real = {"/usr/share/debian-reference/ch09.ja.html", "/usr/share/doc/nodejs/api/all.html"};
    } else if (real.empty()) {
        pages = {{"generated 1 MB", write("one.html", 1 << 20)},
                 {"generated 2 MB", write("two.html", 2 << 20)},
                 {"generated 4 MB", write("four.html", 4 << 20)},
                 {"generated 6 MB", write("six.html", 6 << 20)}};
        real = {"/usr/share/debian-reference/ch09.ja.html", "/usr/share/doc/nodejs/api/all.html"};
    }
    for (const std::string &p : real) {
        if (QFileInfo::exists(QString::fromStdString(p)))
            pages.push_back({p, p});
        else
            std::printf("%s: not installed (scripts/install-deps bench); skipped\n", p.c_str());
    }
    std::printf("webguiopen_bench: %d rounds a page, medians; load average at start %s\n", runs, loadAverage().c_str());
    PassWatch watch;
    FloorProbe floor;
    EditorProbe editor;
    // The engine's own start-up is not the open's cost: a small page first.
    {
        Round warm;
        std::string cleaned;
        measure(form, watch, &floor, &editor, write("warm.html", 20000), cleaned, warm, passesOnly, false, openOnly);
    }

    bool ok = true;
    std::vector<PageFigures> all;
    for (const auto &[name, file] : pages) {
        PageFigures f;
        f.name = name;
        f.bytes = QFileInfo(QString::fromStdString(file)).size();
        std::vector<Round> rounds(std::size_t(runs), Round{});
        std::string cleaned;
        for (std::size_t i = 0; i < rounds.size(); ++i)
            measure(form, watch, &floor, &editor, file, cleaned, rounds[i], passesOnly, passesOnly && i > 0, openOnly);
        std::printf("%s (%.2f MB; cleaned page %.2f MB)\n", name.c_str(), mb(f.bytes), mb(qint64(cleaned.size())));
        if (openOnly) {
            const double plain = median(column(rounds, [](const Round &r) { return r.plain; }));
            const double open = median(column(rounds, [](const Round &r) { return r.open; }));
            const double uncoloured = median(column(rounds, [](const Round &r) { return r.openUncoloured; }));
            double stall = 0;
            for (const Round &r : rounds) stall = std::max(stall, r.openStall.cpuMs);
            if (plain <= 0 || open < 0) {
                std::printf("  the page did not load (plain %.0f ms, open %.0f ms)\n", plain, open);
                ok = false;
                continue;
            }
            std::printf("  open %.0f ms / plain browser pane load %.0f ms = %.2fx (target <= 1.5x: %s); longest "
                        "stall of the window thread in the open %.0f ms; the open with the source pane uncoloured "
                        "%.0f ms = %.2fx\n",
                        open, plain, open / plain, verdict(open / plain <= 1.5), stall, uncoloured, uncoloured / plain);
            ok = ok && open / plain <= 1.5;
            continue;
        }
        f.passes = median(column(rounds, [](const Round &r) { return r.passes.total; }));
        const double source = median(column(rounds, [](const Round &r) { return r.passes.source; })),
                     reindent = median(column(rounds, [](const Round &r) { return r.passes.indent; })),
                     lists = median(column(rounds, [](const Round &r) { return r.passes.lists; })),
                     tree = median(column(rounds, [](const Round &r) { return r.passes.tree; })),
                     writer = median(column(rounds, [](const Round &r) { return r.passes.writer; })),
                     finish = median(column(rounds, [](const Round &r) { return r.passes.finish; })),
                     sjis = median(column(rounds, [](const Round &r) { return r.passes.sjis; }));
        f.floor = median(column(rounds, [](const Round &r) { return r.floor; }));
        double stall = 0;
        for (const Round &r : rounds) stall = std::max({stall, r.openStall.cpuMs, r.indentStall.cpuMs});
        f.stall = stall;
        if (f.passes > 0 && f.floor > 0) {
            const double ratio = f.passes / f.floor;
            std::printf("  the program's passes %.0f ms (%.3f s/MB) / floor %.0f ms = %.2fx (target <= 0.5x: %s); the "
                        "body's source %.0f ms (its tree %.0f, writer %.0f, blank lines and tags %.0f, Shift_JIS %.0f), "
                        "the clean-up and re-indenter %.0f ms, the list texts %.0f ms\n",
                        f.passes, f.passes / 1000 / mb(f.bytes), f.floor, ratio, verdict(ratio <= 0.5), source, tree,
                        writer, finish, sjis, reindent, lists);
            ok = ok && ratio <= 0.5;
        } else {
            std::printf("  the program's passes or the floor did not finish (%.0f ms, %.0f ms)\n", f.passes, f.floor);
            ok = false;
        }
        if (passesOnly) {
            std::printf("  longest stall of the window thread, open until ready: %.0f ms\n", stall);
            all.push_back(f);
            continue;
        }
        const double plain = median(column(rounds, [](const Round &r) { return r.plain; }));
        const double open = median(column(rounds, [](const Round &r) { return r.open; }));
        // The fixed wait of the open's timer is not counted.
        const double timer = form.TimerGUILocalIndent->interval();
        const double ready = median(column(rounds, [](const Round &r) { return r.ready; })) - timer;
        f.indent = median(column(rounds, [](const Round &r) { return r.indent; }));
        const double userWait = median(column(rounds, [timer](const Round &r) {
            return r.ready < 0 || r.indent < 0 ? -1.0 : std::max(0.0, r.ready - timer) + r.indent;
        }));
        double openStall = 0, openStallWall = 0, indentStall = 0, indentStallWall = 0;
        for (const Round &r : rounds) {
            openStall = std::max(openStall, r.openStall.cpuMs);
            openStallWall = std::max(openStallWall, r.openStall.wallMs);
            indentStall = std::max(indentStall, r.indentStall.cpuMs);
            indentStallWall = std::max(indentStallWall, r.indentStall.wallMs);
        }
        if (plain <= 0 || open < 0) {
            std::printf("  the page did not load (plain %.0f ms, open %.0f ms)\n", plain, open);
            ok = false;
            continue;
        }
        const double openRatio = open / plain;
        std::printf("  open %.0f ms / plain browser pane load %.0f ms = %.2fx (target <= 1.5x: %s)\n", open, plain,
                    openRatio, verdict(openRatio <= 1.5));
        ok = ok && openRatio <= 1.5;
        if (userWait < 0 || f.indent < 0 || f.floor <= 0) {
            std::printf("  the re-indentation or its floor did not finish (ready %.0f, re-indent %.0f, floor %.0f ms)\n",
                        ready, f.indent, f.floor);
            ok = false;
            continue;
        }
        const double indentRatio = f.indent / f.floor, userRatio = userWait / f.floor;
        std::printf("  re-indent %.0f ms / floor %.0f ms = %.2fx (target <= 1.5x: %s)\n", f.indent, f.floor, indentRatio,
                    verdict(indentRatio <= 1.5));
        const double editorLoad = median(column(rounds, [](const Round &r) { return r.editorLoad; }));
        std::printf("  \"準備中\" %.0f ms after the open beyond TimerGUILocalIndent's %d ms, against one editor load of "
                    "the page %.0f ms (target: at most that load: %s); with the re-indentation %.0f ms / floor = "
                    "%.2fx (target <= 1.5x: %s)\n",
                    ready, int(timer), editorLoad, verdict(editorLoad > 0 && ready <= editorLoad), userWait, userRatio,
                    verdict(userRatio <= 1.5));
        std::printf("  longest stall (window thread CPU in one event-loop pass): open until ready %.0f ms, re-indent "
                    "%.0f ms (target < 100 ms: %s); by the wall clock %.0f ms, %.0f ms\n",
                    openStall, indentStall, verdict(openStall < 100 && indentStall < 100), openStallWall,
                    indentStallWall);
        const double tidy = tidyTime(file);
        if (tidy > 0) std::printf("  for reference: floor / tidy -i %.0f ms = %.2fx\n", tidy, f.floor / tidy);
        ok = ok && indentRatio <= 1.5 && userRatio <= 1.5 && openStall < 100 && indentStall < 100;
        all.push_back(f);
    }
    // Linear in the page's size: the time per MB of the largest page against the smallest.
    if (all.size() >= 2) {
        std::sort(all.begin(), all.end(), [](const PageFigures &a, const PageFigures &b) { return a.bytes < b.bytes; });
        const PageFigures &s = all.front(), &l = all.back();
        const double floorGrowth = (l.floor / mb(l.bytes)) / (s.floor / mb(s.bytes));
        if (!passesOnly) {
            const double growth = (l.indent / mb(l.bytes)) / (s.indent / mb(s.bytes));
            std::printf("re-indent per MB at %.2f MB is %.2fx that at %.2f MB (target <= 1.5x: %s); the floor's %.2fx\n",
                        mb(l.bytes), growth, mb(s.bytes), verdict(growth <= 1.5), floorGrowth);
            ok = ok && growth <= 1.5;
        }
        const double passesGrowth = (l.passes / mb(l.bytes)) / (s.passes / mb(s.bytes));
        std::printf("the program's passes per MB at %.2f MB are %.2fx those at %.2f MB (target <= 1.2x: %s); the "
                    "floor's %.2fx\n",
                    mb(l.bytes), passesGrowth, mb(s.bytes), verdict(s.passes > 0 && l.passes > 0 && passesGrowth <= 1.2),
                    floorGrowth);
        ok = ok && s.passes > 0 && l.passes > 0 && passesGrowth <= 1.2;
    }
    if (!all.empty()) {
        double stall = 0;
        for (const PageFigures &f : all) stall = std::max(stall, f.stall);
        std::printf("the window thread's longest pass on every page: %.0f ms (target < 100 ms: %s)\n", stall,
                    verdict(stall < 100));
        ok = ok && stall < 100;
    }
    std::printf("load average at end %s\n", loadAverage().c_str());
    form.close();
    return ok ? 0 : 1;
}
