// One row of a corpus test's table of allowed differences: a difference between the original and
// what the program made of it that the test lets pass, and why. Each corpus keeps its own table
// (SavedPageDifferences.h, DownloadedCopyDifferences.h); the comparer marks by key where it
// applies a row.
#pragma once

namespace corpus {

struct AllowedDifference {
    const char *key;
    const char *what;
    const char *reason;
};

}  // namespace corpus
