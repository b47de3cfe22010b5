#!/usr/bin/env bash
# Start time of the main window (the median of five starts) and the memory of the program with
# all its engine processes (proportional set size, so pages shared between them count once),
# measured under a private X server; then the start with a large favourites folder (3,000
# shortcuts in 300 folders) beside an empty one, as a ratio of the times. The load average is
# printed too: on a busy machine the times are not the program's own.
# Beside the program, the same start and memory of its floor, a bare window with one engine view
# (bench/bare_engine_window), the starts taking turns; a second program (another build's, say the
# one before a change) given as BEFORE takes its turns too, so the three are measured in one run.
# Usage: startup.sh [BUILD] [BEFORE (a program or its build folder)]
set -u
build=${1:-build}
exe=$build/vornkym
bare=$build/bench/bare_engine_window
before=${2:-}
# A build folder stands for its program.
[ -d "$before" ] && before=$before/vornkym
[ -x "$exe" ] || { echo "startup: no $exe"; exit 0; }
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "startup: needs xvfb and xdotool"; exit 0; }
disp=:$(( 500 + RANDOM % 400 ))
Xvfb $disp -screen 0 1600x1000x24 >/dev/null 2>&1 & xpid=$!
homes=()
trap 'kill $xpid 2>/dev/null; rm -rf "${homes[@]}"' EXIT
for _ in $(seq 50); do xdpyinfo -display $disp >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$disp QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking"

descendants() { for c in $(pgrep -P "$1"); do echo "$c"; descendants "$c"; done; }

# Starts the program $3 (the build's when not given) with HOME=$1 and waits for its window, named
# $4 (the program's title when not given); prints the milliseconds until it shows; with $2 set,
# also the memory (PSS, then RSS) once the engine's processes have settled.
start_ms() {
  local t0 t1 pid pss_kb=0 rss_kb=0 r prog=${3:-$exe} name=${4:-VORN-KYM}
  t0=$(date +%s%N)
  HOME=$1 "$prog" >/dev/null 2>&1 & pid=$!
  # Polled every 20 ms (xdotool's own --sync waits half a second between looks).
  until xdotool search --onlyvisible --name "$name" >/dev/null 2>&1; do
    kill -0 $pid 2>/dev/null || break
    sleep 0.02
  done
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000000 ))
  if [ -n "${2:-}" ]; then
    sleep 5
    for p in $pid $(descendants $pid); do
      r=$(awk '/^Pss:/ {print $2}' /proc/$p/smaps_rollup 2>/dev/null); pss_kb=$((pss_kb + ${r:-0}))
      r=$(awk '/VmRSS/ {print $2}' /proc/$p/status 2>/dev/null); rss_kb=$((rss_kb + ${r:-0}))
    done
    echo $(( pss_kb / 1024 )) $(( rss_kb / 1024 ))
  fi
  kill $pid 2>/dev/null; wait $pid 2>/dev/null
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

empty=$(mktemp -d); homes+=("$empty"); mkdir -p "$empty/Favorites"
echo "startup: load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
# Who takes turns: the program, its floor when built, the program before when given.
names=(program); progs=("$exe"); titles=(VORN-KYM)
[ -x "$bare" ] && { names+=(bare); progs+=("$bare"); titles+=("bare engine window"); }
[ -n "$before" ] && [ -x "$before" ] && { names+=(before); progs+=("$before"); titles+=(VORN-KYM); }
declare -A times pss rss
for round in 1 2 3 4 5; do
  for i in "${!names[@]}"; do
    n=${names[$i]}
    if [ "$round" -le 3 ]; then
      # The first three rounds read the memory too; the times of all five count.
      read -r ms p r < <(start_ms "$empty" mem "${progs[$i]}" "${titles[$i]}" | tr '\n' ' ')
      pss[$n]+="$p "; rss[$n]+="$r "
    else
      ms=$(start_ms "$empty" "" "${progs[$i]}" "${titles[$i]}")
    fi
    times[$n]+="$ms "
  done
done
declare -A medMs medPss medRss
for n in "${names[@]}"; do
  medMs[$n]=$(tr ' ' '\n' <<<"${times[$n]}" | grep . | median)
  medPss[$n]=$(tr ' ' '\n' <<<"${pss[$n]}" | grep . | median)
  medRss[$n]=$(tr ' ' '\n' <<<"${rss[$n]}" | grep . | median)
done
echo "startup: window shown in ${medMs[program]} ms, median of five (${times[program]% }) (budget 3000 ms, target 600 ms)"
echo "startup: memory ${medPss[program]} MB PSS (${medRss[program]} MB resident) with engine processes, median of three (${pss[program]% }) (target 200 MB PSS)"
for n in "${names[@]}"; do
  [ "$n" = program ] && continue
  echo "startup: $n: window shown in ${medMs[$n]} ms (${times[$n]% }), memory ${medPss[$n]} MB PSS (${pss[$n]% }), ${medRss[$n]} MB resident"
done
if [ -n "${medMs[bare]:-}" ]; then
  for n in "${names[@]}"; do
    [ "$n" = bare ] && continue
    echo "startup: $n against the bare engine window: start $(ratio "${medMs[$n]}" "${medMs[bare]}")x, idle memory with one tab $(ratio "${medPss[$n]}" "${medPss[bare]}")x PSS, $(ratio "${medRss[$n]}" "${medRss[bare]}")x resident (target 1.0x)"
  done
fi

big=$(mktemp -d); homes+=("$big")
for d in $(seq 1 30); do
  for s in $(seq 1 10); do
    dir="$big/Favorites/folder $d/sub $s"; mkdir -p "$dir"
    for f in $(seq 1 10); do
      printf '[InternetShortcut]\r\nURL=http://example.jp/%d/%d/%d.html\r\n' "$d" "$s" "$f" > "$dir/site $f.url"
    done
  done
done
# The best of three starts each, so one slow start does not decide.
best() { local b=; for _ in 1 2 3; do t=$(start_ms "$1"); [ -z "$b" ] || [ "$t" -lt "$b" ] && b=$t; done; echo "$b"; }
e=$(best "$empty"); l=$(best "$big")
echo "startup: with 3000 favourites in 300 folders $l ms, with none $e ms, ratio $(ratio "$l" "$e") (target 1.15)"
