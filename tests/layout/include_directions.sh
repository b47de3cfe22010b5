#!/usr/bin/env bash
# Each src/ folder is one library and may include only the folders below it; so may its CMake
# library link only those. An include or a link against this table is an edge upward (or
# sideways) that would let two libraries depend on each other. The window's wiring reaches
# the pages only through their verbs and contexts.
# Usage: include_directions.sh [SOURCE_ROOT]   (default: the repository holding this script)
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}

declare -A allowed=(
    [encoding]=""
    [base]="encoding"
    [net]="base encoding"
    [html]="base encoding net"
    [platform]="base encoding html net"
    [state]="base encoding"
    [htmledit]="base encoding html net platform"
    [nettools]="base encoding html net platform"
    [download]="base encoding html htmledit net platform state"
    [webgui]="base encoding html htmledit net platform state"
    [batchview]="base encoding html net platform state"
    [favbrowse]="base encoding html net platform state"
    [netsearch]="base download encoding html net platform state"
    [mainwindow]="base batchview download encoding favbrowse html htmledit net netsearch nettools platform state webgui"
)

fail=0
allows() { [[ $1 == "$2" || " ${allowed[$1]} " == *" $2 "* ]]; }

for dir in "$root"/src/*/; do
    folder=$(basename "$dir")
    if [[ ! -v allowed[$folder] ]]; then
        echo "src/$folder: a folder the table of directions does not name"
        fail=1
        continue
    fi
    # "<folder>/..." with quotes, or with angle brackets when the folder is one of ours.
    while IFS= read -r hit; do
        file=${hit%%:*} rest=${hit#*:}
        at="${file#"$root"/}:${rest%%:*}"
        [[ ${rest#*:} =~ include[[:space:]]*([\"<])([A-Za-z0-9_]+)/([^\">]*) ]] || continue
        target=${BASH_REMATCH[2]}
        if [[ ! -v allowed[$target] ]]; then
            [[ ${BASH_REMATCH[1]} == '"' ]] || continue
            echo "$at: includes \"$target/\", a folder the table does not name"
            fail=1
        elif ! allows "$folder" "$target"; then
            echo "$at: src/$folder may not include $target/${BASH_REMATCH[3]}"
            fail=1
        fi
    done < <(grep -rnHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][A-Za-z0-9_]+/' "$dir" | sort -t: -k1,1 -k2,2n)
done

# The libraries' links: vk_library(vk_<name> src/<folder> <links>...).
while read -r name folder links; do
    folder=${folder#src/}
    [[ -v allowed[$folder] ]] || { echo "CMakeLists.txt: $name builds src/$folder, which the table does not name"; fail=1; continue; }
    for link in $links; do
        [[ $link == vk_* ]] || continue
        if ! allows "$folder" "${link#vk_}"; then
            echo "CMakeLists.txt: $name may not link $link"
            fail=1
        fi
    done
done < <(sed -nE 's/^[[:space:]]*vk_library\(([A-Za-z0-9_]+)[[:space:]]+([^[:space:])]+)[[:space:]]*([^)]*)\).*/\1 \2 \3/p' "$root/CMakeLists.txt")

# The window reaches a page only through the page's verbs and its context: the wiring files
# hand a page's controls to that page's context, and otherwise never touch another page's
# controls ("box->..."), neither to write nor to read them.
pages='net|dl|rep|doc|fav|batch|gui|conv|ip|convi'
for file in "$root"/src/mainwindow/*Wiring.cpp "$root"/src/mainwindow/ConviPage.cpp \
    "$root"/src/mainwindow/MainMenuHandlers.cpp; do
    [[ -e $file ]] || continue
    while IFS= read -r hit; do
        echo "${file#"$root"/}:${hit%%:*}: reaches into a page's controls; ask the page by a verb"
        fail=1
    done < <(grep -nE "(^|[^A-Za-z0-9_.])(f_\.)?($pages)\.[A-Za-z0-9_]+->" "$file")
done

exit $fail
