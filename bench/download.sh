#!/usr/bin/env bash
# The whole-page download beside wget on the same site, twice: the engine alone
# (bench/download_bench.cpp) and the whole road through the window, from the folder chosen to the
# page written (bench/downloadroad_bench.cpp). Runs of the two clients alternate.
# Usage: bench/download.sh [build-folder] [SITE_FOLDER [PAGE]]
#   SITE_FOLDER: a folder holding a site, served on 127.0.0.1 instead of the trees below;
#   PAGE: the page in it to start from (relative to SITE_FOLDER; default index.html).
# Without a site: the test fixture site, then three real manuals that `scripts/install-deps bench`
# installs (a page of the Python manual with its SVG logo and versioned style sheet, the Debian
# Edu manual with 80 images, and a chapter of the Japanese Debian reference), each served as it
# is and with 10 ms added per round trip (once for each new connection and once for each request).
# Prints the requisites each client obtained, the differences, the connections each opened, and
# the ratios files and time.
set -u
build=${1:-build}
if ! command -v wget >/dev/null; then
    echo "download.sh: no wget command (make bench installs it); skipped"
    exit 0
fi
rc=0
run() { # extra arguments of both programs
    for prog in download_bench downloadroad_bench; do
        bin="$build/bench/$prog"
        if [ ! -x "$bin" ]; then
            echo "download.sh: $bin not built; skipped"
            continue
        fi
        echo "== $prog $*"
        # The window's road runs offscreen; the browser engine's start-up chatter on stderr is left
        # out (the figures and any message the window showed go to stdout).
        QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$bin" --wget="$(command -v wget)" "$@" 2>/dev/null || rc=$?
    done
}
if [ $# -ge 2 ]; then
    [ -d "$2" ] || { echo "download.sh: no folder $2"; exit 1; }
    run --site="$(cd "$2" && pwd)" --page="${3:-index.html}"
    exit $rc
fi
run
trees=(/usr/share/doc/python3-doc/html library/functions.html
       /usr/share/doc/debian-edu-doc-en debian-edu-bookworm-manual.html
       /usr/share/debian-reference ch01.ja.html)
for ((i = 0; i < ${#trees[@]}; i += 2)); do
    folder=${trees[i]} page=${trees[i + 1]}
    if [ ! -f "$folder/$page" ]; then
        echo "download.sh: $folder/$page not installed (scripts/install-deps bench); skipped"
        continue
    fi
    for delay in 0 10; do run --site="$folder" --page="$page" --delay-ms=$delay; done
done
exit $rc
