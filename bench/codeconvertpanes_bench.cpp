// Memory of the character-code page's two panes holding a large file: a 50 MB text made from
// the dictionaries edict and kanjidic (EUC-JP, scripts/install-deps installs them) is opened
// on " 文字ｺｰﾄﾞ変換 " under the "EUC-JP" item, as a user's open does (read off the window's
// thread); then the window is widened, as a user drags it; a word is typed into the right pane;
// the right pane is saved as UTF-8; and both panes are emptied. Prints the resident memory above
// the page's own after each step, in MB and as a multiple of the file (target: 3x at most,
// the page's text and both panes together), the time of each step, the open's longest stall of
// the window, the save's longest pass of the window's event loop (target: under 100 ms) and the
// open's and the save's own peaks.
// Usage: codeconvertpanes_bench [SIZE_MB]   (QT_QPA_PLATFORM=offscreen works)
#include "nettools/CodeConvert.h"
#include "support/ConvPageControls.h"
#include "nettools/CodeConvertPage.h"
#include "platform/Controls.h"
#include "platform/FormBuilder.h"
#include "support/WaitUntil.h"
#include "WindowPasses.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <string>

namespace {

long statusKb(const char *key)
{
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

std::string readAll(const char *path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const std::size_t size = std::size_t(argc > 1 ? std::atoi(argv[1]) : 50) * 1000 * 1000;
    const std::string edict = readAll("/usr/share/edict/edict"), kanjidic = readAll("/usr/share/edict/kanjidic");
    if (edict.empty() || kanjidic.empty()) {
        std::printf("codeconvertpanes: edict and kanjidic are not installed (scripts/install-deps); skipped\n");
        return 0;
    }
    QTemporaryDir dir;
    const std::string file = (dir.path() + QStringLiteral("/big-euc.txt")).toStdString();
    {
        std::string text;
        while (text.size() < size) text += edict + kanjidic;
        text.resize(text.rfind('\n', size) + 1);
        std::ofstream(file, std::ios::binary) << text;
    }
    const double fileMb = double(size) / 1e6;

    QWidget root;
    auto *body = new QTabWidget(&root);
    auto *sheet = new TTabSheet(body);
    sheet->setObjectName(QStringLiteral("PageControlMainBodyTab08Util"));
    body->addTab(sheet, QStringLiteral(" 文字ｺｰﾄﾞ変換 "));
    std::shared_ptr<const std::string> text;
    std::string name, saveName;
    CodeConvertPage page(sheet, TConvPageContext{&text, &name, &saveName});
    const ConvPageControls c(root);
    c.RadioGroupUtilCharCode->setItemIndex(cvEuc);
    body->resize(1000, 700);
    root.resize(1000, 700);
    root.show();
    waitUntil([] { return false; }, 300);
    malloc_trim(0);
    // The peak from here on: the corpus made above (the dictionaries and a 50 MB text grown
    // by doubling) set a high-water mark of its own, which the open's peak was read against.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long base = statusKb("VmRSS:");
    auto above = [base, fileMb](const char *what, double ms) {
        const double mb = double(statusKb("VmRSS:") - base) / 1024.0;
        std::printf("%-28s %8.0f MB %6.2fx the file %9.0f ms\n", what, mb, mb / fileMb, ms);
    };

    // The window's answer while the file opens: the longest gap between turns of its event loop.
    QElapsedTimer gap;
    qint64 longest = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.restart());
    });
    gap.start();
    beat.start(5);
    QElapsedTimer t;
    t.start();
    page.UtilFileOpen(file, 0);
    if (!waitUntil([&] { return !page.Loading(); }, 600000)) {
        std::printf("codeconvertpanes: the open did not end\n");
        return 1;
    }
    std::printf("file %.1f MB; resident memory above the empty page:\n", fileMb);
    above("opened", double(t.elapsed()));
    beat.stop();
    std::printf("%-28s %8lld ms\n", "  the open's longest stall", static_cast<long long>(longest));
    std::printf("%-28s %8.0f MB %6.2fx the file\n", "  the open's peak", double(statusKb("VmHWM:") - base) / 1024.0,
                double(statusKb("VmHWM:") - base) / 1024.0 / fileMb);
    t.restart();
    root.resize(1400, 900);
    body->resize(1400, 900);
    waitUntil([] { return false; }, 500);
    above("widened", double(t.elapsed()));
    // A word typed into the right pane, half way down, as a user edits before saving.
    t.restart();
    TLargeMemo *right = c.MemoPageControlMainBodyTab08UtilRight;
    right->setCursorPosition(right->content().lineStart(right->content().lineCount() / 2));
    right->insertText(QStringLiteral("編集"));
    above("edited", double(t.elapsed()));
    // The right pane saved as UTF-8, the page's own save: its text taken from the pane,
    // converted and written.
    const long hwmBefore = statusKb("VmHWM:");
    c.RadioGroupUtilOut->setItemIndex(cvUtf8);
    t.restart();
    PassWatch savePasses;
    savePasses.start();
    const bool saved = page.UtilSaveFile((dir.path() + QStringLiteral("/saved.txt")).toStdString());
    const PassWatch::Result saveLongest = savePasses.stop();
    above(saved ? "saved as UTF-8" : "saved as UTF-8 (FAILED)", double(t.elapsed()));
    std::printf("%-28s %8.0f ms of the window's time (%.0f ms wall)\n", "  the save's longest pass", saveLongest.cpuMs,
                saveLongest.wallMs);
    std::printf("%-28s %8.0f MB over the resident memory before it\n", "  the save's peak",
                double(statusKb("VmHWM:") - std::max(hwmBefore, base)) / 1024.0);
    t.restart();
    c.MemoPageControlMainBodyTab08UtilLeft->clear();
    c.MemoPageControlMainBodyTab08UtilRight->clear();
    text.reset();
    malloc_trim(0);
    waitUntil([] { return false; }, 300);
    above("panes emptied", double(t.elapsed()));
    const double peak = double(statusKb("VmHWM:") - base) / 1024.0;
    std::printf("%-28s %8.0f MB %6.2fx the file\n", "peak", peak, peak / fileMb);
    return 0;
}
