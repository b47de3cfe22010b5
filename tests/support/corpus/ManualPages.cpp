/*
 * Finds the HTML pages a corpus test walks, the folders its web server serves, and this entry's
 * share of the pages. InstalledHtmlPages gathers pages from each package's listed files and from
 * folders named in VK_CORPUS_PACKAGES, sorted by path. FoldersToServe takes those pages and adds
 * the folder of any page outside the served trees. ShardOfPages costs each page by its file size
 * plus PerPage and hands the costs to ShardOfWork, which splits them greedily across
 * VK_CORPUS_SHARD's shards.
 */
#include "support/corpus/ManualPages.h"

#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace corpus {

namespace {
// VK_CORPUS_PACKAGES=<package>[,<package>...] (as dpkg names them, "libxslt1-dev:amd64") adds the
// pages of more packages, to look at a road on other material by hand; an entry that begins
// with "/" is a folder, for material that comes packed (a help archive unzipped).
std::vector<std::string> packagesAsked()
{
    std::vector<std::string> r;
    if (const char *more = std::getenv("VK_CORPUS_PACKAGES"))
        for (std::string list = more; !list.empty();) {
            const std::size_t comma = list.find(',');
            // An empty entry, as in ",a" or "a,,b", is skipped; with no comma left, substr takes
            // the rest of the list.
            if (comma != 0) r.push_back(list.substr(0, comma));
            list = comma == std::string::npos ? std::string() : list.substr(comma + 1);
        }
    return r;
}
}  // namespace

std::vector<std::string> FoldersToServe(const std::vector<ManualPage> &Pages)
{
    std::vector<std::string> r{"/usr/share"};
    for (const std::string &p : packagesAsked())
        if (p[0] == '/') r.push_back(p);
    auto served = [&r](const std::string &path) {
        return std::any_of(r.begin(), r.end(), [&path](const std::string &f) {
            // The folder must be followed by "/", so "/usr/sharex/a.html" does not count as lying
            // under "/usr/share".
            return path.size() > f.size() && path.compare(0, f.size(), f) == 0 && path[f.size()] == '/';
        });
    };
    for (const ManualPage &page : Pages)
        if (!served(page.path)) r.push_back(page.path.substr(0, page.path.rfind('/')));
    return r;
}

std::vector<ManualPage> InstalledHtmlPages(const std::vector<std::string> &Packages, std::string &Missing)
{
    std::vector<ManualPage> pages;
    std::vector<std::string> packages = Packages;
    for (const std::string &p : packagesAsked()) packages.push_back(p);
    for (const std::string &pkg : packages) {
        if (!pkg.empty() && pkg[0] == '/') {
            QDirIterator it(QString::fromStdString(pkg), {QStringLiteral("*.html"), QStringLiteral("*.htm")}, QDir::Files,
                            QDirIterator::Subdirectories);
            // The folder's last component names its pages' package: "/tmp/help" gives "help".
            const std::string name = QFileInfo(QString::fromStdString(pkg)).fileName().toStdString();
            while (it.hasNext()) pages.push_back({name, it.next().toStdString()});
            continue;
        }
        for (const std::string &line : PackagePaths(pkg, Missing)) {
            const bool html = EndsWith(line, ".html") || EndsWith(line, ".htm");
            if (html && QFileInfo(QString::fromStdString(line)).isFile()) pages.push_back({pkg, line});
        }
    }
    std::sort(pages.begin(), pages.end(), [](const ManualPage &a, const ManualPage &b) { return a.path < b.path; });
    return pages;
}

long long FileBytes(const std::string &Path)
{
    return QFileInfo(QString::fromStdString(Path)).size();
}

std::vector<std::size_t> ShardOfWork(const std::vector<long long> &Costs, int &Shard, int &Shards)
{
    Shard = 0;
    Shards = 1;
    if (const char *s = std::getenv("VK_CORPUS_SHARD")) std::sscanf(s, "%d/%d", &Shard, &Shards);
    std::vector<std::pair<long long, std::size_t>> byCost;
    for (std::size_t i = 0; i < Costs.size(); ++i) byCost.emplace_back(Costs[i], i);
    // Ties are broken by index, so every entry computes the same assignment and the shards neither
    // overlap nor leave a piece out.
    std::sort(byCost.begin(), byCost.end(),
              [](const auto &a, const auto &b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    // Keeps one slot when Shards is zero or negative.
    std::vector<long long> load(std::size_t(std::max(Shards, 1)), 0);
    std::vector<int> shardOf(Costs.size(), 0);
    for (const auto &[cost, i] : byCost) {
        // Goes to the first least-loaded shard. With costs 5, 4, 3 on two shards, 5 goes to 0, 4
        // to 1, and 3 to 1 (load 4 < 5).
        const std::size_t k = std::size_t(std::min_element(load.begin(), load.end()) - load.begin());
        load[k] += cost;
        shardOf[i] = int(k);
    }
    std::vector<std::size_t> mine;
    for (std::size_t i = 0; i < Costs.size(); ++i)
        if (shardOf[i] == Shard) mine.push_back(i);
    return mine;
}

std::vector<ManualPage> ShardOfPages(const std::vector<ManualPage> &Pages, long long PerPage, int &Shard, int &Shards)
{
    std::vector<long long> costs;
    for (const ManualPage &page : Pages) costs.push_back(FileBytes(page.path) + PerPage);
    const char *only = std::getenv("VK_CORPUS_ONLY");
    std::vector<ManualPage> mine;
    for (const std::size_t i : ShardOfWork(costs, Shard, Shards))
        if (!only || Pages[i].path.find(only) != std::string::npos) mine.push_back(Pages[i]);
    return mine;
}

}  // namespace corpus
