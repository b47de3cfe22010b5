// The Debian packages whose files the corpora read, and dpkg's own list of a package's files:
// a corpus reads these packages' files and nothing else under /usr, so what else the machine
// holds changes nothing. Every package named here is named in scripts/install-deps.
#pragma once

#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace corpus {

// The six Japanese manuals.
inline const std::vector<std::string> &JapaneseManuals()
{
    static const std::vector<std::string> k{"debian-reference-ja",     "debian-faq-ja",    "maint-guide-ja",
                                            "developers-reference-ja", "debian-policy-ja", "aptitude-doc-ja"};
    return k;
}

// Japanese message catalogues (.mo): the system's own tools and iso-codes' names of countries,
// languages and scripts.
inline const std::vector<std::string> &CataloguePackages()
{
    static const std::vector<std::string> k{
        "apt",      "bash",       "binutils-common", "coreutils", "diffutils",        "dpkg",
        "findutils", "gettext",   "gettext-base",    "grep",      "iso-codes",        "libc-l10n",
        "libglib2.0-data", "make", "man-db",         "sed",       "shared-mime-info", "tar"};
    return k;
}

// Style sheets: the themes (jQuery UI, Bootstrap, Read the Docs with Font Awesome),
// source-highlight's styles, the manuals' own sheets (the Japanese manuals, the Python manual)
// and Qt's documentation templates.
inline const std::vector<std::string> &StyleSheetPackages()
{
    static const std::vector<std::string> k{
        "libjs-jquery-ui",     "libjs-bootstrap",     "sphinx-rtd-theme-common", "fonts-font-awesome",
        "libsource-highlight-common", "python3.11-doc", "qt6-base-dev",         "debian-reference-common",
        "debian-reference-ja", "debian-faq-ja",       "maint-guide-ja",          "developers-reference-ja",
        "debian-policy-ja",    "aptitude-doc-ja"};
    return k;
}

inline bool EndsWith(const std::string &s, const std::string &tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Every path dpkg's list of Package holds (files, links and folders), in its order; a package
// of one architecture ("qt6-base-dev:amd64") is found by its bare name. When the package is not
// installed its name is added to Missing ("a, b").
inline std::vector<std::string> PackagePaths(const std::string &Package, std::string &Missing)
{
    const std::string info = "/var/lib/dpkg/info/";
    std::string listFile = info + Package + ".list";
    struct stat st {};
    if (::stat(listFile.c_str(), &st) != 0) {
        listFile.clear();
        glob_t g{};
        if (::glob((info + Package + ":*.list").c_str(), 0, nullptr, &g) == 0 && g.gl_pathc > 0) listFile = g.gl_pathv[0];
        ::globfree(&g);
    }
    std::vector<std::string> paths;
    std::ifstream list(listFile);
    if (listFile.empty() || !list) {
        if (Missing.find(Package) == std::string::npos) Missing += (Missing.empty() ? "" : ", ") + Package;
        return paths;
    }
    for (std::string line; std::getline(list, line);)
        if (!line.empty()) paths.push_back(line);
    return paths;
}

enum class Links { Followed, Skipped };

// The files of Packages whose paths end in one of Suffixes (every file when none is given),
// sorted, each once: a link to a file counts as a file when Followed.
inline std::vector<std::string> PackageFiles(const std::vector<std::string> &Packages,
                                             std::initializer_list<const char *> Suffixes, std::string &Missing,
                                             Links Link = Links::Followed)
{
    std::vector<std::string> files;
    for (const std::string &pkg : Packages)
        for (std::string &p : PackagePaths(pkg, Missing)) {
            if (Suffixes.size() &&
                std::none_of(Suffixes.begin(), Suffixes.end(), [&p](const char *s) { return EndsWith(p, s); }))
                continue;
            struct stat st {};
            const int r = Link == Links::Followed ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st);
            if (r == 0 && S_ISREG(st.st_mode)) files.push_back(std::move(p));
        }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

// The dictionary of the package edict (EUC-JP, a headword at the start of each line); "" and
// "edict" added to Missing when it is not installed.
inline std::string EdictFile(std::string &Missing)
{
    for (std::string &f : PackageFiles({"edict"}, {"/edict"}, Missing)) return f;
    if (Missing.find("edict") == std::string::npos) Missing += (Missing.empty() ? "" : ", ") + std::string("edict");
    return {};
}

// The Japanese message catalogues of CataloguePackages, sorted.
inline std::vector<std::string> JapaneseCatalogues(std::string &Missing)
{
    std::vector<std::string> r;
    for (std::string &f : PackageFiles(CataloguePackages(), {".mo"}, Missing))
        if (f.find("/locale/ja/LC_MESSAGES/") != std::string::npos) r.push_back(std::move(f));
    return r;
}

}  // namespace corpus
