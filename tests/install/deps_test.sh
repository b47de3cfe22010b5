#!/usr/bin/env bash
# scripts/install-deps run by a user who is not root, on a system where sudo cannot install for
# that user: sudo left out (Debian's default when root has a password), or sudo refusing the user.
# Either way the script must name the missing packages and the one command that installs them as
# root, and stop without trying anything else. The script runs as nobody (as itself when the test
# is not root) with a PATH of its own: the few tools it uses, no sudo or one that refuses, and a
# package database that has none of the packages.
# Usage: deps_test.sh
set -uo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

chmod 755 "$tmp"
cp "$src/scripts/install-deps" "$tmp/install-deps"
mkdir "$tmp/bin"
for t in bash env grep id tail; do ln -s "$(command -v "$t")" "$tmp/bin/$t"; done
# Nothing is installed: dpkg-query knows none of the packages, as for a package it has never seen.
printf '#!/bin/sh\necho "dpkg-query: no packages found matching $4" >&2\nexit 1\n' >"$tmp/bin/dpkg-query"
chmod 755 "$tmp/bin/dpkg-query"
as_user() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups env -i PATH="$tmp/bin" HOME="$tmp" "$@"
  else
    env -i PATH="$tmp/bin" HOME="$tmp" "$@"
  fi
}

check() {
  local road=$1 want_why=$2 out rc
  out=$(cd "$tmp" && as_user "$tmp/install-deps" run 2>&1)
  rc=$?
  [ $rc -ne 0 ] || fail "$road: the script succeeded: $out"
  grep -q 'command not found' <<<"$out" && fail "$road: the script ran a command that is not there: $out"
  grep -qF "$want_why" <<<"$out" || fail "$road: no \"$want_why\" in: $out"
  grep -qx 'Missing packages ([0-9]*): cmake g++ make .* qt6-webengine-dev .* xauth' <<<"$out" ||
    fail "$road: the missing packages are not named: $out"
  grep -qx '    apt-get update && apt-get install -y --no-install-recommends cmake g++ make .* xauth' <<<"$out" ||
    fail "$road: no command to run as root: $out"
  grep -q 'run as root' <<<"$out" || fail "$road: it does not say the command is root's: $out"
}

check "without sudo" "sudo is not installed"

# A sudo that refuses the user, as Debian's does for one who is not in the sudo group.
printf '#!/bin/sh\necho "Sorry, user $(id -un) may not run sudo on $(cat /proc/sys/kernel/hostname)." >&2\nexit 1\n' >"$tmp/bin/sudo"
ln -s "$(command -v cat)" "$tmp/bin/cat"
chmod 755 "$tmp/bin/sudo"
check "sudo refusing" "sudo refused: Sorry, user"
echo "without sudo, and with a sudo that refuses, the script names the missing packages and the command to run as root"
