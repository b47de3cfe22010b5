#!/usr/bin/env bash
# A page owns its controls: no file of the program outside the page's own files names one of
# them, neither as a member nor as an object name to look up. Each page that owns its room is a
# line of the table below: its list of controls and its own files; a page joins by a line.
# Tests and benchmarks reach the controls by their object names through the widget tree, so
# only the program's folders are read.
# Usage: page_rooms.sh [SOURCE_ROOT]   (default: the repository holding this script)
set -uo pipefail
# The own-file patterns are matched against paths, never expanded in the folder the check runs in.
set -f
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}

# list of controls                      the page's own files (patterns from the root)
pages=(
    "src/nettools/CodeConvertControls.def   src/nettools/CodeConvertPage.*"
    "src/nettools/WebCodeControls.def       src/nettools/WebCodePage.*"
    "src/favbrowse/FavBrowseControls.def    src/favbrowse/FavBrowsePage.*"
    "src/mainwindow/ConviControls.def       src/mainwindow/ConviPage.*"
    "src/nettools/IpToolsControls.def       src/nettools/IpToolsControls.h src/nettools/IpToolsPage.* src/nettools/IpLookupPage.* src/nettools/WhoisPage.* src/nettools/TraceRoutePage.*"
    "src/batchview/BatchViewControls.def    src/batchview/BatchViewControls.h src/batchview/BatchViewPage.*"
    "src/netsearch/NetSearchControls.def    src/netsearch/*"
    "src/webgui/WebGuiControls.def          src/webgui/*"
    "src/download/DownloadControls.def      src/download/*"
    "src/download/RepairControls.def        src/download/*"
    "src/download/DocToolsControls.def      src/download/*"
)

fail=0
program=()
for dir in src app; do [[ -d $root/$dir ]] && program+=("$root/$dir"); done
for row in "${pages[@]}"; do
    read -r list own <<<"$row"
    if [[ ! -f $root/$list ]]; then
        echo "$list: the list of a page the table names is missing"
        fail=1
        continue
    fi
    names=$(sed -nE 's/^[[:space:]]*VK_CONTROL\([^,]+,[[:space:]]*([A-Za-z0-9_]+)[[:space:]]*,.*/\1/p' "$root/$list")
    [[ -n $names ]] || { echo "$list: names no control"; fail=1; continue; }
    # One pass names every control word of every line: file:line:name.
    while IFS= read -r hit; do
        file=${hit%%:*} rest=${hit#*:}
        rel=${file#"$root"/}
        mine=0
        [[ $rel == "$list" ]] && mine=1
        for pattern in $own; do
            # shellcheck disable=SC2053  # the page's files are a pattern
            [[ $rel == $pattern ]] && mine=1
        done
        ((mine)) && continue
        line=${rest%%:*} name=${rest#*:}
        echo "$rel:$line: names $name, a control of $list; ask its page by a method"
        fail=1
    done < <(grep -rnHwIo -F -f <(printf '%s\n' $names) "${program[@]}" | sort -t: -k1,1 -k2,2n -k3,3 -u)
done
exit $fail
