#!/usr/bin/env bash
# Runs README's two commands on a truly fresh machine: a minimal Debian 12
# (debootstrap --variant=minbase, nothing added but make) in a temporary
# folder, the current commit cloned into it, `make run` with no terminal and
# then `make test`, as root inside the chroot. For whoever changes the set-up
# (tools/install-deps.sh, the Makefile, the test packages): a machine that
# already holds the packages hides a missing install step. Not part of
# `make test`.
#
#   tools/fresh-debian-check.sh [--keep-log FILE] [-- MAKE_TEST_ARGS...]
#
# Needs root (debootstrap, mounts, chroot) and Debian's mirror; installs
# debootstrap on the host when it is missing. Whatever happens, the mounts
# are undone and the folder removed. Exit 0 when both commands passed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
log=""
if [ "${1:-}" = "--keep-log" ]; then
  log=$2
  shift 2
fi
[ "${1:-}" = "--" ] && shift
test_args=("$@")

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-debian-check: needs root (debootstrap, mount, chroot)" >&2
  exit 2
fi
commit=$(git -C "$top" rev-parse HEAD)
if ! git -C "$top" diff --quiet HEAD; then
  echo "fresh-debian-check: note: uncommitted changes are not part of the check (commit $commit)" >&2
fi
if ! command -v debootstrap >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
fi
# The host's own mirror, so the chroot reaches what the host reaches.
mirror=$(sed -n 's/^URIs: *\(http[^ ]*debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null |
  head -n 1)
mirror=${mirror:-http://deb.debian.org/debian}

root=$(mktemp -d "${TMPDIR:-/var/tmp}/dezazur-fresh.XXXXXX")
# The folder becomes the chroot's /, which every user must be able to pass
# (the tests run programs as nobody); mktemp makes it 0700.
chmod 755 "$root"
mounted=()
# Every process still running inside the chroot, whatever its parents.
kill_inside() {
  local p r
  for p in /proc/[0-9]*; do
    r=$(readlink "$p/root" 2>/dev/null) || continue
    [ "$r" = "$root" ] && kill -KILL "${p#/proc/}" 2>/dev/null
  done
  return 0
}
cleanup() {
  local i
  kill_inside
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -l "${mounted[$i]}" 2>/dev/null || true
  done
  # Only remove the folder once nothing is mounted below it any more.
  if ! grep -q " $root/" /proc/mounts; then
    rm -rf --one-file-system "$root"
  else
    echo "fresh-debian-check: still mounted below $root; left in place" >&2
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

start=$(date +%s)
echo "== debootstrap --variant=minbase bookworm into $root ($mirror)"
debootstrap --variant=minbase --include=make bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
  tail -n 20 "$root.debootstrap.log" >&2
  rm -f "$root.debootstrap.log"
  exit 1
}
rm -f "$root.debootstrap.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The certificate authorities this host adds to Node.js's own (a proxy of
# the site's network, say): npm in the chroot reaches the registry as npm
# here does.
node_ca=""
# Kept where no package of the chroot writes (ca-certificates rewrites the
# bundle under /etc/ssl when apt installs it there).
if [ -n "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f "$NODE_EXTRA_CA_CERTS" ]; then
  cp "$NODE_EXTRA_CA_CERTS" "$root/root/.host-extra-ca.crt"
  node_ca="NODE_EXTRA_CA_CERTS=/root/.host-extra-ca.crt"
fi
[ -f /etc/apt/sources.list.d/debian.sources ] &&
  cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/" &&
  rm -f "$root/etc/apt/sources.list"

mount_in() { # TYPE-OR-BIND SOURCE TARGET
  mkdir -p "$root$3"
  if [ "$1" = bind ]; then
    mount --bind "$2" "$root$3"
    mount --make-rslave "$root$3"
  else
    mount -t "$1" "$2" "$root$3"
  fi
  mounted+=("$root$3")
}
mount_in proc proc /proc
mount_in sysfs sys /sys
mount_in bind /dev /dev
mount_in bind /dev/pts /dev/pts
mount_in tmpfs tmpfs /dev/shm

echo "== the commit $commit cloned into the chroot"
git clone -q --no-hardlinks "$top" "$root/root/dezazur"
git -C "$root/root/dezazur" checkout -q "$commit"

# Runs a command in the clone inside the chroot. In the background and
# waited for, so that a signal to this script is handled at once (the trap
# then ends what runs inside) rather than after the command.
inside() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 CI=true $node_ca \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd /root/dezazur && $1" &
  wait $!
}
out=${log:-$root/check.log}
rc=0
echo "== make run (no terminal: the run ends at the end of its input)"
t0=$(date +%s)
inside 'make run </dev/null' >"$out" 2>&1 || rc=$?
echo "   exit $rc after $(($(date +%s) - t0)) s"
if [ "$rc" -eq 0 ]; then
  echo "== make test ${test_args[*]}"
  t0=$(date +%s)
  inside "make test ${test_args[*]} </dev/null" >>"$out" 2>&1 || rc=$?
  echo "   exit $rc after $(($(date +%s) - t0)) s"
fi
if [ "$rc" -ne 0 ]; then
  echo "== the last lines of the log${log:+ ($log)}:"
  tail -n 40 "$out"
fi
echo "== total $(($(date +%s) - start)) s"
exit "$rc"
