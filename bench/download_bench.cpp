// The whole-page download beside wget on the same site, the engine alone: each client downloads
// the page with its requisites into a fresh folder (several runs), and the server's log says what
// each obtained. Prints the requisites of each, what one got and the other did not, and the ratios
// files (ours / wget) and time (the medians, ours / wget).
//
// Usage (bench/download.sh runs it): download_bench --wget=PATH [--site=FOLDER --page=PATH] [--runs=N]
//                                                  [--keep=FOLDER]
// Without --site the test fixture site is served; with it, FOLDER is served on 127.0.0.1 and
// PATH (relative to FOLDER) is the page to start from. --keep: after the timed runs, one more
// run of ours writes into FOLDER (empty or new), which stays, and the engine's lists and texts
// after it into FOLDER.lists, so that two builds' outcomes can be compared file by file.
#include "DownloadSite.h"
#include "download/DownloadEngine.h"
#include "download/PageNames.h"
#include "encoding/JCode.h"
#include <QCoreApplication>
#include <filesystem>

using namespace downloadbench;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string wget = arg(argc, argv, "wget");
    if (wget.empty()) {
        std::puts("download_bench: run through bench/download.sh, which finds wget");
        return 0;
    }
    const int runs = runsFromArgs(argc, argv);
    const std::unique_ptr<Site> site = siteFromArgs(argc, argv);
    const std::string url = site->pageUrl();
    // The engine takes the address as the window hands it over: Shift_JIS, as a typed page name is.
    const std::string sjisUrl = Utf8ToAnsi(url);

    // Lists: where the run's lists and texts go (with --keep), "" for nowhere.
    auto download = [&](const std::string &dir, const std::string &lists = {}) {
        DownloadEngine e;
        const std::string local = "index.html";
        e.Opt.BaseWebDir = MainBaseDirNamesOf(sjisUrl, local).BaseWebDir.value_or("");
        e.DownloadAll(sjisUrl, local, dir + "/");
        if (lists.empty()) return;
        std::ofstream out(lists, std::ios::binary);
        for (const std::string &n : e.ListNames()) {
            out << "== " << n << "\n";
            for (const std::string &l : e.Lines(n)) out << l << "\n";
        }
        out << "== AggregatedText\n" << e.AggregatedText << "== WorkingText\n" << e.WorkingText << "== PageHtml\n"
            << e.PageHtml << "== InfoLabel\n" << e.InfoLabel << "\n== Message\n" << e.Message << "\n";
    };
    Outcome theirs, ours;
    measureAlternating(*site, runs, wget, download, theirs, ours);
    std::printf("the engine alone:\n");
    report(url, runs, theirs, ours);
    if (const std::string keep = arg(argc, argv, "keep"); !keep.empty()) {
        std::filesystem::create_directories(keep);
        download(std::filesystem::absolute(keep).string(), keep + ".lists");
        std::printf("the copy of one more run: %s (its lists and texts: %s.lists)\n", keep.c_str(), keep.c_str());
    }
    return 0;
}
