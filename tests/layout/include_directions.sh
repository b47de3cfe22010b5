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

# The wiring and the window's routines never touch a page's controls ("box->..."), neither to
# write nor to read them: they hand a page's controls to that page's context, and ask by verbs.
pages='net|dl|rep|doc|fav|batch|gui|conv|ip|convi'
for file in "$root"/src/mainwindow/*Wiring.cpp "$root"/src/mainwindow/ConviPage.cpp \
    "$root"/src/mainwindow/MainMenuHandlers.cpp "$root"/src/mainwindow/FormHelpers.cpp; do
    [[ -e $file ]] || continue
    while IFS= read -r hit; do
        echo "${file#"$root"/}:${hit%%:*}: reaches into a page's controls; ask the page by a verb"
        fail=1
    done < <(grep -nE "(^|[^A-Za-z0-9_.])((f_|form)\.)?($pages)\.[A-Za-z0-9_]+->" "$file")
done

# The window reaches a page only through the page's verbs and its context. Each wiring file
# wires one page: it hands that page's controls to the page's context and calls on that page's
# objects; any other page it asks by a verb (pageVerbs), never naming that page's controls or
# objects, neither to write nor to read them, nor including that page's page classes. The window's frame and menus are its own, as is
# the convenient page (it lives in the window's folder). The window's other routines
# (FormHelpers.cpp, MainMenuHandlers.cpp) wire no page: they too ask by verbs.
declare -A groups=(
    [net]=netsearch [dl]=download [rep]=download [doc]=download [fav]=favbrowse [batch]=batchview
    [gui]=webgui [conv]=nettools [ip]=nettools
)
declare -A objects=(
    [netSearchPage]=netsearch [netSearchButtons]=netsearch [resultSourcePage]=netsearch
    [downloadCssPage]=download [downloadAllPage]=download [downloadRepairPage]=download
    [browserDocPage]=download [cssToolsPage]=download [favBrowsePage]=favbrowse [batchViewPage]=batchview
    [webGuiPage]=webgui [webGuiTools]=webgui [webGuiEditorTabs]=webgui [codeConvertPage]=nettools
    [webCodePage]=nettools [whoisPage]=nettools [traceRoutePage]=nettools
)
declare -A wires=(
    [NetSearchWiring.cpp]=netsearch [DownloadWiring.cpp]=download [FavBrowseWiring.cpp]=favbrowse
    [BatchViewWiring.cpp]=batchview [WebGuiWiring.cpp]=webgui [WebGuiToolsWiring.cpp]=webgui
    [ConviWiring.cpp]=- [ConviPage.cpp]=- [FormHelpers.cpp]=- [MainMenuHandlers.cpp]=-
)
obj_names=$(IFS='|'; echo "${!objects[*]}")
reaches=$(for name in "${!wires[@]}"; do
    file=$root/src/mainwindow/$name
    [[ -e $file ]] || continue
    own=${wires[$name]}
    while IFS=: read -r line group; do
        [[ ${groups[$group]} == "$own" ]] && continue
        echo "src/mainwindow/$name:$line: names the ${groups[$group]} page's controls ($group.); ask the page by a verb"
    done < <(grep -noE "(^|[^A-Za-z0-9_.>])((f_|form)\.)?(net|dl|rep|doc|fav|batch|gui|conv|ip)\.[A-Za-z0-9_]+" "$file" |
             sed -E 's/^([0-9]+):.*(^|[^A-Za-z0-9_])(net|dl|rep|doc|fav|batch|gui|conv|ip)\.[A-Za-z0-9_]+$/\1:\3/; s/^([0-9]+):(.*[^A-Za-z0-9_]|)(net|dl|rep|doc|fav|batch|gui|conv|ip)\.[A-Za-z0-9_]+$/\1:\3/')
    while IFS=: read -r line obj; do
        [[ ${objects[$obj]} == "$own" ]] && continue
        echo "src/mainwindow/$name:$line: calls on the ${objects[$obj]} page's $obj; ask the page by a verb"
    done < <(grep -noE "\b($obj_names)\b" "$file")
    # Nor does it include another page's page classes; that page's verbs come with PageVerbs.h.
    while IFS=: read -r line folder header; do
        [[ $folder == "$own" || $folder == mainwindow ]] && continue
        echo "src/mainwindow/$name:$line: includes the $folder page's $header; ask the page by a verb"
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" |
             sed -nE 's%^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([a-z]+)/(pages/[A-Za-z0-9_]+\.h|[A-Za-z0-9_]*(Page|Pages|Buttons|EditorTabs)\.h)".*%\1:\2:\3%p' |
             grep -vE ':(pages/)?[A-Za-z0-9_]*(Verbs|Context)\.h$')
done | sort -u | sort -t: -k1,1 -k2,2n)
[[ -z $reaches ]] || { echo "$reaches"; fail=1; }

exit $fail
