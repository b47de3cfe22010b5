#!/usr/bin/env bash
# Runs a test program inside a private network namespace whose resolver answers from its own hosts
# file: name lookups are then fast, fixed and never leave the machine. Usage: netns-run.sh PROGRAM [ARGS]
# Extra hosts lines may be given in the file named by VK_NETNS_HOSTS. With VK_NETNS_DNS=1 a name
# the hosts file lacks is asked of a name server on 127.0.0.1 (30 s a try, two tries), which the
# program may play itself. As root the namespace is made with `ip netns`; as a user, inside a user
# namespace of their own (`unshare -r`, which Debian 12 allows by default). Exits 77 (skipped) when
# neither can be made here.
set -u
prog="$1"
shift

# The namespace's own files, written into folder $1.
write_files() {
    cat >"$1/hosts" <<'HOSTS'
127.0.0.1 localhost
127.0.0.2 multi.vk.test
127.0.0.3 multi.vk.test
127.0.0.4 single.vk.test
127.0.0.5 whois.one.test
127.0.0.6 whois.two.test
127.0.0.7 whois.three.test
127.0.0.8 whois.four.test
HOSTS
    if [ -n "${VK_NETNS_HOSTS:-}" ] && [ -f "$VK_NETNS_HOSTS" ]; then
        cat "$VK_NETNS_HOSTS" >>"$1/hosts"
    fi
    hosts=files
    [ -n "${VK_NETNS_DNS:-}" ] && hosts="files dns"
    printf 'hosts: %s\nservices: files\nprotocols: files\npasswd: files\ngroup: files\n' "$hosts" >"$1/nsswitch.conf"
    printf 'multi on\n' >"$1/host.conf"
    printf 'nameserver 127.0.0.1\noptions timeout:30 attempts:2\n' >"$1/resolv.conf"
}

if [ -n "${VK_NETNS_USERNS:-}" ]; then
    # Inside the user's own namespaces (see below): root there, over this network only, and no
    # other user to become.
    if [ "$(basename "$prog")" = setpriv ]; then
        echo "netns-run: running as another user needs root; skipped"
        exit 77
    fi
    files=$(mktemp -d)
    trap 'rm -rf "$files"' EXIT
    write_files "$files"
    ip link set lo up || exit 1
    for f in hosts nsswitch.conf host.conf resolv.conf; do
        [ -e "/etc/$f" ] || continue
        mount --bind "$files/$f" "/etc/$f" || { echo "netns-run: cannot put /etc/$f in place"; exit 1; }
    done
    env -u VK_NETNS_USERNS VK_NETNS="userns$$" "$prog" "$@"
    exit $?
fi
if ! command -v ip >/dev/null 2>&1; then
    echo "netns-run: the ip command (iproute2) is missing; skipped"
    exit 77
fi
if [ "$(id -u)" -ne 0 ]; then
    if ! unshare -r -n -m true 2>/dev/null; then
        echo "netns-run: a network namespace needs root or user namespaces (kernel.unprivileged_userns_clone); skipped"
        exit 77
    fi
    VK_NETNS_USERNS=1 exec unshare -r -n -m "$0" "$prog" "$@"
fi
ns="vktest$$"
cleanup() {
    ip netns del "$ns" 2>/dev/null
    rm -rf "/etc/netns/$ns"
}
cleanup
trap cleanup EXIT INT TERM
if ! ip netns add "$ns" 2>/dev/null; then
    echo "netns-run: ip netns add failed (no permission for namespaces here); skipped"
    exit 77
fi
ip netns exec "$ns" ip link set lo up
mkdir -p "/etc/netns/$ns"
# `ip netns exec` mounts these files over /etc for the program.
write_files "/etc/netns/$ns"
ip netns exec "$ns" env VK_NETNS="$ns" "$prog" "$@"
exit $?
