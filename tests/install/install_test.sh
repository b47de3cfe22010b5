#!/usr/bin/env bash
# `make install` as a packager runs it: the built tree installed under a prefix of its own inside
# a staging folder (DESTDIR). What a desktop needs must be there (the launcher, the program, a
# desktop entry that validates and names the icon, the icon in the hicolor theme at every size),
# and the installed launcher, started offscreen with none of the engine's variables set, must
# run the installed program itself (no private X server, as a platform is chosen) with the
# engine's flags, and that program must come up far enough to start its browser engine.
# `make install` builds nothing and leaves the build folder as it was; `make uninstall` with the same
# PREFIX and DESTDIR takes away exactly what the install put there, staged or not, and leaves
# what was there before, also once the build folder is gone.
# Usage: install_test.sh BUILD_FOLDER
set -uo pipefail
build=${1:?usage: install_test.sh BUILD_FOLDER}
tmp=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill -- -"$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$tmp/run.log" ] && sed 's/^/  program: /' "$tmp/run.log" | tail -20; exit 1; }

src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$build" && pwd)
mk() { make -s --no-print-directory -C "$src" BUILD="$build" "$@"; }

# Without a build there is nothing to install, and it says so.
out=$(mk install BUILD="$tmp/nobuild" PREFIX="$tmp/none" 2>&1) && fail "make install without a build succeeded"
grep -q 'run make first' <<<"$out" || fail "make install without a build did not say to run make first: $out"
[ -e "$tmp/none" ] && fail "make install without a build made $tmp/none"

prefix=/opt/vornkym-install-test
root=$tmp/stage$prefix
# A file of somebody else's in a folder the install shares; it and its folders must stay.
mkdir -p "$root/share/applications"
echo other >"$root/share/applications/other.desktop"
stamp() { stat -c '%Y %s' "$build/vornkym" "$build/CMakeCache.txt"; }
before=$(stamp)
mk install PREFIX="$prefix" DESTDIR="$tmp/stage" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; fail "make install"; }
[ "$(stamp)" = "$before" ] || fail "make install rebuilt or reconfigured the build"
[ -e "$build/install_manifest.txt" ] && fail "make install left build/install_manifest.txt"

[ -x "$root/bin/vornkym" ] || fail "no launcher bin/vornkym"
[ -x "$root/libexec/vornkym/vornkym" ] || fail "no program libexec/vornkym/vornkym"
entry=$root/share/applications/vornkym.desktop
[ -f "$entry" ] || fail "no desktop entry share/applications/vornkym.desktop"
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is not installed (desktop-file-utils: scripts/install-deps test)"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
for line in '^Name\[ja\]=.*[^ -~]' '^Icon=vornkym$' '^StartupWMClass=vornkym$'; do
  grep -qP "$line" "$entry" || fail "the desktop entry has no line matching $line"
done
# The entry starts the launcher it installed by its path under the prefix (the staging folder is
# no part of it), not through PATH, which need not hold the prefix's bin/.
grep -qxF "Exec=$prefix/bin/vornkym" "$entry" || fail "the desktop entry does not start $prefix/bin/vornkym: $(grep '^Exec=' "$entry")"
icons=$root/share/icons/hicolor
[ -s "$icons/scalable/apps/vornkym.svg" ] || fail "no scalable icon"
for s in 16 24 32 48 64 128 256; do
  png=$icons/${s}x${s}/apps/vornkym.png
  [ "$(head -c 8 "$png" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG icon $png"
  # The width and height in the PNG header are the folder's size.
  [ "$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3 * 256 + $4, $7 * 256 + $8}')" = "$s $s" ] || fail "$png is not ${s}x${s}"
done

mkdir -p "$tmp/home"
setsid env -u DISPLAY -u WAYLAND_DISPLAY -u QTWEBENGINE_CHROMIUM_FLAGS -u QTWEBENGINE_DISABLE_SANDBOX \
  QT_QPA_PLATFORM=offscreen HOME="$tmp/home" "$root/bin/vornkym" >"$tmp/run.log" 2>&1 &
pid=$!
want=$(readlink -f "$root/libexec/vornkym/vornkym")
came_up=""
for _ in $(seq 1 1200); do   # at most two minutes
  kill -0 "$pid" 2>/dev/null || fail "the installed program ended before it came up"
  if [ "$(readlink -f /proc/$pid/exe 2>/dev/null)" = "$want" ] && pgrep -P "$pid" -f QtWebEngineProcess >/dev/null; then
    came_up=1
    break
  fi
  sleep 0.1
done
[ -n "$came_up" ] || fail "the installed program did not start its browser engine within two minutes"
env=$(tr '\0' '\n' <"/proc/$pid/environ")
grep -q '^QTWEBENGINE_CHROMIUM_FLAGS=.*--disable-gpu' <<<"$env" || fail "the launcher set no engine flags"
if [ "$(id -u)" -eq 0 ]; then
  grep -qx 'QTWEBENGINE_DISABLE_SANDBOX=1' <<<"$env" || fail "as root the launcher left the engine's sandbox on"
fi
kill -- -"$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=""

# The staged install taken away: only the other file and its folders are left.
mk uninstall PREFIX="$prefix" DESTDIR="$tmp/stage" >"$tmp/uninstall.log" 2>&1 ||
  { cat "$tmp/uninstall.log"; fail "make uninstall of the staged install"; }
left=$(cd "$tmp/stage" && find . -mindepth 1 | sort | tr '\n' ' ')
want="./opt ./opt/vornkym-install-test ./opt/vornkym-install-test/share ./opt/vornkym-install-test/share/applications ./opt/vornkym-install-test/share/applications/other.desktop "
[ "$left" = "$want" ] || fail "the staged uninstall left: $left"

# A prefix install made twice, then taken away: the prefix folder it made is gone, its parent
# (which was there) stays empty. The prefix holds a blank, so the desktop entry's Exec line quotes
# the launcher's path.
mkdir "$tmp/home2"
mine="$tmp/home2/my vk"
for _ in 1 2; do
  mk install PREFIX="$mine" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "make install into a prefix"; }
done
[ -x "$mine/bin/vornkym" ] || fail "no launcher in the prefix install"
entry=$mine/share/applications/vornkym.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
grep -qxF "Exec=\"$mine/bin/vornkym\"" "$entry" ||
  fail "the desktop entry does not start the launcher under a prefix with a blank: $(grep '^Exec=' "$entry")"
# Taken away with no build folder at all: the install's own record says what it put there.
mk uninstall BUILD="$tmp/nobuild" PREFIX="$mine" >"$tmp/uninstall.log" 2>&1 ||
  { cat "$tmp/uninstall.log"; fail "make uninstall of the prefix install without a build folder"; }
[ -d "$tmp/home2" ] || fail "make uninstall removed the prefix's parent, which it did not make"
[ -z "$(ls -A "$tmp/home2")" ] || fail "make uninstall left: $(cd "$tmp/home2" && find . | tr '\n' ' ')"
echo "installed under $prefix in a staging folder, the launcher started the installed program offscreen, and both a staged and a prefix install were taken away whole"
