#!/usr/bin/env bash
# The character-code page's read and save paths beside glibc's iconv on the same bytes.
# Usage: bench/codeconvert.sh [build-folder] [--whole]   (the folder that holds bench/codeconvert_bench;
# --whole: the whole processes on real files only)
# Prints, for each path, the median MB/s of ours and of iconv(3) over five interleaved
# repetitions in one run, both from memory to a whole text in memory; the ratio ours/iconv
# against the target 1.0; the iconv command's MB/s on the same bytes in a file (process start
# and file read included, output to /dev/null; median of five) for reference; and each path's
# peak memory against its input (target: below 3x). Every path runs on three corpora: "crlf"
# (CR LF line ends), "lf" (LF line ends: message catalogues and a dictionary) and "big" (the
# "lf" texts past 32 MB, where glibc maps each buffer afresh).
set -u
build=${1:-build}
only=${2:-}
bin="$build/bench/codeconvert_bench"
if [ ! -x "$bin" ]; then
    echo "codeconvert.sh: $bin not built; skipped"
    exit 0
fi
if ! command -v iconv >/dev/null; then
    echo "codeconvert.sh: no iconv command; skipped"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin" --write-corpus="$work" || { echo "codeconvert.sh: could not write the corpus"; exit 1; }

# Median wall time of five runs of the iconv command, in seconds. -c: ISO-2022-JP has no
# half-width katakana and no NEC row 13; iconv skips them instead of stopping there.
iconv_seconds() {
    local from=$1 to=$2 file=$3 start end
    for _ in 1 2 3 4 5; do
        start=$(date +%s.%N)
        iconv -c -f "$from" -t "$to" "$file" >/dev/null 2>&1
        end=$(date +%s.%N)
        awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
    done | sort -g | sed -n 3p
}

status=0
if [ "$only" != --whole ]; then
csv="$work/bench.csv"
"$bin" --benchmark_format=csv --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true >"$csv" 2>"$work/bench.err" || { cat "$work/bench.err"; exit 1; }
grep -E '^(corpus|catalogue)' "$work/bench.err"

median_mbs() { # benchmark name
    awk -F, -v name="$1" '
        NR == 1 { for (i = 1; i <= NF; i++) if ($i == "bytes_per_second") col = i; next }
        index($1, "\"" name "/") == 1 && $1 ~ /_median"$/ { printf "%.1f", $col / 1e6 }' "$csv"
}

printf '\n%-18s %9s %10s %7s %10s %9s %8s %8s\n' "path" "ours MB/s" "iconv MB/s" "ratio" "cmd MB/s" "input MB" "peak MB" "peak/in"
report() { # path_corpus, iconv from, iconv to, corpus file
    local ours theirs size secs cmd ratio mem verdict="" file="$work/${1##*_}-$4"
    ours=$(median_mbs "BM_$1")
    theirs=$(median_mbs "BM_Iconv_$1")
    size=$(stat -c %s "$file")
    secs=$(iconv_seconds "$2" "$3" "$file")
    cmd=$(awk -v s="$size" -v t="$secs" 'BEGIN { printf "%.1f", s / t / 1e6 }')
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')
    mem=$("$bin" --peak="$1" --corpus="$work")
    awk -v r="$ratio" 'BEGIN { exit !(r >= 1.0) }' || { verdict="$verdict speed MISSED"; status=1; }
    awk -v m="$(echo "$mem" | cut -d' ' -f4)" 'BEGIN { exit !(m < 3.0) }' || { verdict="$verdict memory MISSED"; status=1; }
    printf '%-18s %9s %10s %7s %10s %9s %8s %8s %s\n' "$1" "$ours" "$theirs" "${ratio}x" "$cmd" \
        "$(echo "$mem" | cut -d' ' -f2)" "$(echo "$mem" | cut -d' ' -f3)" "$(echo "$mem" | cut -d' ' -f4)x" "${verdict:- ok}"
}
for set in crlf lf big; do
    report ReadEucJp_$set EUC-JP-MS CP932 euc.txt
    report ReadUtf8_$set UTF-8 CP932 utf8.txt
    report ReadUtf16_$set UTF-16 CP932 utf16.txt
    report ReadIso2022Jp_$set ISO-2022-JP CP932 jis.txt
    report SaveEucJp_$set CP932 EUC-JP-MS sjis.txt
    report SaveUtf8_$set CP932 UTF-8 sjis.txt
    report SaveUtf16_$set CP932 UTF-16LE sjis.txt
    report SaveIso2022Jp_$set CP932 ISO-2022-JP sjis.txt
done
fi

# Whole processes on real files: the dictionaries edict and kanjidic (scripts/install-deps
# installs them) and a 50 MB text made from them, each written by iconv into every encoding.
# The page's read or save of the file (its process started, the file read, converted and
# written) against the iconv command doing the same conversion; median of five alternating
# runs each, and the peak memory of both. The page's read holds the source and its converted
# text in fresh memory, where iconv maps the file and reuses one small buffer: on a machine whose
# first touch of a page is dear that memory is most of the difference.
if [ ! -r /usr/share/edict/edict ] || [ ! -r /usr/share/edict/kanjidic ]; then
    echo "codeconvert.sh: edict and kanjidic are not installed (scripts/install-deps); real files skipped"
    exit $status
fi
whole_bin="$build/bench/codeconvert_whole"
if [ ! -x "$whole_bin" ]; then
    echo "codeconvert.sh: $whole_bin not built; real files skipped"
    exit $status
fi
real="$work/real"
mkdir -p "$real"
iconv -c -f EUC-JP -t CP932 /usr/share/edict/edict >"$real/edict-sjis.txt"
iconv -c -f EUC-JP -t CP932 /usr/share/edict/kanjidic >"$real/kanjidic-sjis.txt"
while [ "$(stat -c %s "$real/big50-sjis.txt" 2>/dev/null || echo 0)" -lt 50000000 ]; do
    cat "$real/edict-sjis.txt" "$real/kanjidic-sjis.txt" >>"$real/big50-sjis.txt"
done
head -c 50000000 "$real/big50-sjis.txt" >"$real/t" && mv "$real/t" "$real/big50-sjis.txt"
for f in edict kanjidic big50; do
    for e in EUC-JP-MS:euc UTF-8:utf8 UTF-16:utf16 ISO-2022-JP:jis; do
        iconv -c -f CP932 -t "${e%%:*}" "$real/$f-sjis.txt" >"$real/$f-${e##*:}.txt"
    done
done

timer="$build/bench/process_time"
if [ ! -x "$timer" ]; then
    echo "codeconvert.sh: $timer not built; real files skipped"
    exit $status
fi
median() { sort -g | sed -n 3p; }
echo
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
# Ratios of CPU seconds (user and system: what the process itself spent, steadier than wall time
# on a shared machine) and of wall seconds, each of medians; page faults and peak memory of
# both; the peak against the input file. Targets: CPU at most 1.5x the command's, the 50 MB
# read's peak at most 2x the file (the page holds the source and its converted text: about 1.9x).
printf '\n%-14s %-9s %7s %8s %8s %7s %7s %9s %9s %8s %8s %7s\n' "path" "file" "in MB" "ours cpu" "iconv" "cpu" "wall" \
    "ours flt" "iconv flt" "ours MB" "iconv MB" "peak/in"
whole() { # path, file stem, input suffix, iconv from, iconv to
    local in="$real/$2-$3.txt" ow=() tw=() oc=() tc=() of=() tf=() om=0 tm=0 i w c f k
    for i in 1 2 3 4 5; do
        # process_time: wall and CPU seconds from the process's start to its end, its minor page
        # faults and its peak kilobytes.
        read -r w c f k < <("$timer" "$whole_bin" "$1" "$in" "$work/out-ours")
        ow+=("$w"); oc+=("$c"); of+=("$f")
        [ "$k" -gt "$om" ] && om=$k
        # iconv writes the file itself, as ours does: no shell started for a redirection.
        read -r w c f k < <("$timer" iconv -c -f "$4" -t "$5" -o "$work/out-iconv" "$in")
        tw+=("$w"); tc+=("$c"); tf+=("$f")
        [ "$k" -gt "$tm" ] && tm=$k
    done
    local o t ocpu tcpu size verdict=""
    o=$(printf '%s\n' "${ow[@]}" | median)
    t=$(printf '%s\n' "${tw[@]}" | median)
    ocpu=$(printf '%s\n' "${oc[@]}" | median)
    tcpu=$(printf '%s\n' "${tc[@]}" | median)
    size=$(stat -c %s "$in")
    local cr wr pr
    cr=$(awk -v a="$ocpu" -v b="$tcpu" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    wr=$(awk -v a="$o" -v b="$t" 'BEGIN { printf "%.2f", a / b }')
    pr=$(awk -v k="$om" -v s="$size" 'BEGIN { printf "%.2f", k * 1024 / s }')
    awk -v r="$cr" 'BEGIN { exit !(r <= 1.5) }' || verdict="$verdict cpu MISSED"
    # The peak's target is the 50 MB text's, where the process's own few megabytes do not count.
    case $1-$2 in Read*-big50) awk -v r="$pr" 'BEGIN { exit !(r <= 2.0) }' || verdict="$verdict peak MISSED" ;; esac
    printf '%-14s %-9s %7.1f %8.3f %8.3f %6sx %6sx %9s %9s %8.1f %8.1f %6sx%s\n' "$1" "$2" "$(awk -v s="$size" 'BEGIN { print s / 1e6 }')" \
        "$ocpu" "$tcpu" "$cr" "$wr" "$(printf '%s\n' "${of[@]}" | median)" "$(printf '%s\n' "${tf[@]}" | median)" \
        "$(awk -v k="$om" 'BEGIN { print k / 1024 }')" "$(awk -v k="$tm" 'BEGIN { print k / 1024 }')" "$pr" "${verdict:-}"
}
for f in kanjidic edict big50; do
    whole ReadEucJp "$f" euc EUC-JP-MS CP932
    whole ReadUtf8 "$f" utf8 UTF-8 CP932
    whole ReadUtf16 "$f" utf16 UTF-16 CP932
    whole ReadIso2022Jp "$f" jis ISO-2022-JP CP932
    whole SaveEucJp "$f" sjis CP932 EUC-JP-MS
    whole SaveUtf8 "$f" sjis CP932 UTF-8
    whole SaveUtf16 "$f" sjis CP932 UTF-16LE
    whole SaveIso2022Jp "$f" sjis CP932 ISO-2022-JP
done
exit $status
