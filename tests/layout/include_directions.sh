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

# No file of the window touches a page's controls ("box->..."), neither to write nor to read
# them: the wiring hands a page's controls to that page's context, and asks by verbs. Every
# file of src/mainwindow is read.
pages='net|dl|rep|doc|fav|gui|convi'
files=()
for file in "$root"/src/mainwindow/*; do [[ -f $file ]] && files+=("$file"); done
while IFS=: read -r name line reach; do
    echo "src/mainwindow/$name:$line: reaches into a page's controls ($reach->); ask the page by a method"
    fail=1
done < <(grep -HnoE "(^|[^A-Za-z0-9_.])((f_|form)\.)?($pages)\.[A-Za-z0-9_]+->" "${files[@]}" |
         sed -E "s%^([^:]*/)?([^/:]+):([0-9]+):(.*[^A-Za-z0-9_])?(($pages)\.[A-Za-z0-9_]+)->\$%\2:\3:\5%")

# The window reaches a page only through the page's verbs and its context. Each wiring file
# wires one page: it hands that page's controls to the page's context and calls on that page's
# objects; any other page it asks by its methods, never naming that page's controls or
# objects, neither to write nor to read them, nor including that page's page classes. The
# window's frame and menus are its own, as is the convenient page (it lives in the window's
# folder). The files that compose the window (composers) build every page, hand each its
# controls and keep its settings rows, so they name every page; every other file of
# src/mainwindow wires no page: it too asks by verbs.
declare -A groups=(
    [net]=netsearch [dl]=download [rep]=download [doc]=download [fav]=favbrowse
    [gui]=webgui
)
declare -A objects=(
    [favBrowsePage]=favbrowse
    [webGuiPage]=webgui [webGuiTools]=webgui [webGuiEditorTabs]=webgui [codeConvertPage]=nettools
    [webCodePage]=nettools
)
declare -A wires=(
    [NetSearchWiring.cpp]=netsearch [DownloadWiring.cpp]=download [FavBrowseWiring.cpp]=favbrowse
    [BatchViewWiring.cpp]=batchview [WebGuiWiring.cpp]=webgui [WebGuiToolsWiring.cpp]=webgui
    [CodeConvertWiring.cpp]=nettools
    [IpToolsWiring.cpp]=nettools
)
# A page that keeps its controls private is asked by its own methods: its header is its verbs.
declare -A rooms=(
    [nettools/IpToolsPage.h]=1
    [batchview/BatchViewPage.h]=1
)
# A page that owns its controls is asked by its public methods from any file of the window: the
# compiler, not this check, keeps its controls to itself.
declare -A ownRoom=(
    [favBrowsePage]=1 [FavBrowsePage.h]=1 [webGuiPage]=1
)
declare -A composers=(
    [TAMainForm.cpp]=1 [TAMainForm.h]=1 [MainFormReset.cpp]=1 [Settings.cpp]=1
)
# A page that owns its controls is asked by its public methods: its header is its door, and the
# window's accessor (netSearchPage()) the way to it.
declare -A doors=([netsearch/NetSearchPage.h]=1 [download/pages/DownloadPage.h]=1 [webgui/WebGuiPage.h]=1)
obj_names=$(IFS='|'; echo "${!objects[*]}")
# A file's own page: the one it wires, none for a file that wires no page; composers are not read.
ownOf() { [[ -v composers[$1] ]] && return 1; own=${wires[$1]:--}; }
reaches=$({
    while IFS=: read -r name line group; do
        ownOf "$name" || continue
        [[ ${groups[$group]} == "$own" ]] && continue
        echo "src/mainwindow/$name:$line: names the ${groups[$group]} page's controls ($group.); ask the page by a verb"
    done < <(grep -HnoE "(^|[^A-Za-z0-9_.>])((f_|form)\.)?(net|dl|rep|doc|fav|gui)\.[A-Za-z0-9_]+" "${files[@]}" |
             sed -E 's%^([^:]*/)?([^/:]+):([0-9]+):(.*[^A-Za-z0-9_]|)(net|dl|rep|doc|fav|gui)\.[A-Za-z0-9_]+$%\2:\3:\5%')
    while IFS=: read -r name line obj; do
        ownOf "$name" || continue
        [[ -v ownRoom[$obj] ]] && continue
        [[ ${objects[$obj]} == "$own" ]] && continue
        echo "src/mainwindow/$name:$line: calls on the ${objects[$obj]} page's $obj; ask the page by a verb"
    done < <(grep -HnoE "\b($obj_names)\b" "${files[@]}" | sed -E 's%^([^:]*/)?([^/:]+):%\2:%')
    # Nor does it include another page's page classes, only its door.
    while IFS=: read -r name line folder header; do
        ownOf "$name" || continue
        [[ -v ownRoom[${header##*/}] ]] && continue
        [[ $folder == "$own" || $folder == mainwindow || -v doors[$folder/$header] ]] && continue
        [[ -v rooms[$folder/$header] ]] && continue
        echo "src/mainwindow/$name:$line: includes the $folder page's $header; ask the page by a verb"
    done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include' "${files[@]}" |
             sed -nE 's%^([^:]*/)?([^/:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([a-z]+)/(pages/[A-Za-z0-9_]+\.h|[A-Za-z0-9_]*(Page|Pages|Buttons|EditorTabs)\.h)".*%\2:\3:\4:\5%p' |
             grep -vE ':(pages/)?[A-Za-z0-9_]*(Verbs|Context)\.h$')
} | sort -u | sort -t: -k1,1 -k2,2n)
[[ -z $reaches ]] || { echo "$reaches"; fail=1; }

exit $fail
