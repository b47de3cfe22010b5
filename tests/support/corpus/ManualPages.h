// The HTML pages of the Japanese manuals Debian ships, as the page corpora walk them, and the
// share of them one CTest entry takes.
#pragma once

#include "support/corpus/Packages.h"

#include <string>
#include <vector>

namespace corpus {

struct ManualPage {
    std::string package, path;
};

// Every HTML file the packages installed, from dpkg's own list of them, sorted by path; the
// packages not installed are named in Missing. VK_CORPUS_PACKAGES adds packages or folders.
std::vector<ManualPage> InstalledHtmlPages(const std::vector<std::string> &Packages, std::string &Missing);

// The folders a test's web server serves, each at its own path: /usr/share, the folders
// VK_CORPUS_PACKAGES names, and the folder of any page lying elsewhere (valgrind's viewer in
// /usr/libexec).
std::vector<std::string> FoldersToServe(const std::vector<ManualPage> &Pages);

// This entry's shard of Pages (VK_CORPUS_SHARD=i/n): shards of even work, the largest page first
// to the shard with the least so far, each page costing its bytes and PerPage (opening it, its
// roads); narrowed to the paths holding VK_CORPUS_ONLY when set. Shard gets i, Shards n.
std::vector<ManualPage> ShardOfPages(const std::vector<ManualPage> &Pages, long long PerPage, int &Shard, int &Shards);

// This entry's share (VK_CORPUS_SHARD=i/n) of pieces of work of the given costs, by their
// indexes in order: the costliest first to the shard with the least so far. For a corpus whose
// large pages each make several pieces (copies, roads), so that no entry carries one page whole.
std::vector<std::size_t> ShardOfWork(const std::vector<long long> &Costs, int &Shard, int &Shards);

// The bytes of the file at Path (0 when it cannot be read).
long long FileBytes(const std::string &Path);

}  // namespace corpus
