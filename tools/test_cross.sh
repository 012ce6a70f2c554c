#!/bin/sh
# test_cross.sh ARCH RELEASE_BUILD NATIVE_BUILD VERSION DIST
# Tests one release target (x86_64, arm64, armhf) as the sysop gets it:
# 1. the release build's unit tests, through ctest (a foreign build runs them in qemu-user);
# 2. the end-to-end suite of the native build driving the release build's door, linked to
#    glibc so that libfaketime can move its clock (E2E_FILTER, a gtest filter, picks fewer);
# 3. the static door itself, as unpacked from its archive (checked against SHA256SUMS) and as
#    installed from its package into a scratch root with dpkg --root, pip-rush-newdoor
#    laying out a door directory there for a local visit.
# A foreign door reaches the kernel through binfmt_misc, which this registers for qemu-user
# when it is missing (as root).
set -eu
if [ $# -ne 5 ]; then
  echo "usage: $0 ARCH RELEASE_BUILD NATIVE_BUILD VERSION DIST" >&2
  exit 2
fi
arch=$1 build=$(cd "$2" && pwd) native=$(cd "$3" && pwd) version=$4 dist=$(cd "$5" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-2}
case $arch in
  x86_64) debarch=amd64 qemu= ;;
  arm64) debarch=arm64 qemu=aarch64 ;;
  armhf) debarch=armhf qemu=arm ;;
  *) echo "$0: no release target $arch" >&2; exit 2 ;;
esac
say() { echo "== $arch: $*"; }
fail() { echo "$0: $arch: $*" >&2; exit 1; }

if [ -n "$qemu" ]; then
  binfmt=/proc/sys/fs/binfmt_misc
  if [ ! -e "$binfmt/register" ]; then
    mount -t binfmt_misc binfmt_misc "$binfmt" ||
      fail "binfmt_misc cannot be mounted: a foreign door cannot be started"
  fi
  if [ ! -e "$binfmt/qemu-$qemu" ]; then
    cat "/usr/lib/binfmt.d/qemu-$qemu.conf" >"$binfmt/register" ||
      fail "qemu-$qemu cannot be registered with binfmt_misc"
  fi
  grep -qx enabled "$binfmt/qemu-$qemu" || fail "binfmt_misc's qemu-$qemu is disabled"
fi

# Each e2e run in JOBS shards at once, for the time the door takes under emulation.
e2e() {  # e2e DOOR FILTER [VAR=VALUE...]
  door=$1 filter=$2
  shift 2
  log=$(mktemp -d)
  pids=
  shard=0
  while [ "$shard" -lt "$jobs" ]; do
    env PIP_RUSH_DOOR="$door" GTEST_TOTAL_SHARDS="$jobs" GTEST_SHARD_INDEX="$shard" "$@" \
      "$native/e2e_tests" --gtest_filter="$filter" >"$log/$shard" 2>&1 &
    pids="$pids $!"
    shard=$((shard + 1))
  done
  failed=0
  for pid in $pids; do wait "$pid" || failed=1; done
  passed=$(cat "$log"/* | grep -c '^\[       OK \]' || true)
  skipped=$(cat "$log"/* | grep -cE '^\[  SKIPPED \] .* \([0-9]+ ms\)$' || true)
  if [ "$failed" != 0 ]; then
    cat "$log"/* | grep -E '^\[  FAILED  \]|Failure|error' | sort -u >&2 || true
    for file in "$log"/*; do grep -q '^\[  FAILED  \]' "$file" && cat "$file" >&2; done
    rm -rf "$log"
    fail "end-to-end tests failed with $door"
  fi
  rm -rf "$log"
  echo "$passed passed, 0 failed, $skipped skipped"
}

say "unit tests (ctest in $build)"
(cd "$build" && ctest -j "$jobs" --timeout 300 -E '^make_play_builds_the_door_only$|_NOT_BUILT$' \
  --output-on-failure) >"$build/test-cross.log" 2>&1 || {
  tail -n 40 "$build/test-cross.log" >&2
  fail "unit tests failed"
}
tail -n 3 "$build/test-cross.log" | head -n 1

# Two tests need libfaketime to run the monotonic clock fast, on which the door measures a
# caller's silence; Debian's libfaketime for arm64 and armhf speeds up only the wall clock
# there, so under emulation they would wait out five real minutes.
filter=${E2E_FILTER:-*}
if [ -n "$qemu" ] && [ -z "${E2E_FILTER:-}" ]; then
  filter="*-RemoteVisitTest.FiveMinutesWithoutAKeyEndTheVisitAndSaveTheRecord"
  filter="$filter:RemoteVisitTest.ACallerWhoStopsReadingIsEndedWithinAMinute"
fi
say "end-to-end tests on $build/pip-rush-dynamic"
e2e "$build/pip-rush-dynamic" "$filter"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

archive=pip-rush-$version-linux-$arch.tar.gz
say "the archive $archive"
(cd "$dist" && grep " $archive\$" SHA256SUMS | sha256sum -c --quiet -) || fail "$archive: bad checksum"
tar -C "$scratch" -xzf "$dist/$archive"
unpacked=$scratch/pip-rush-$version-linux-$arch
for file in pip-rush PIP-RUSH.SLB PIP-RUSH.ANS PIP-RUSH.ASC PIP-RUSH.HPS INTERBBS.TXT \
  tools/league-ftn.sh README.md docs/SYSOP.md LICENSE; do
  [ -f "$unpacked/$file" ] || fail "$archive has no $file"
done
"$here/tools/check_release_door.sh" "$unpacked/pip-rush"
e2e "$unpacked/pip-rush" 'ReleaseTest.*'

package=pip-rush_${version}_$debarch.deb
say "the package $package, installed with dpkg --root"
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
[ "$debarch" = "$(dpkg --print-architecture)" ] || dpkg --root="$root" --add-architecture "$debarch"
dpkg --root="$root" --force-script-chrootless -i "$dist/$package" >/dev/null
for file in usr/games/pip-rush usr/bin/pip-rush-newdoor usr/share/pip-rush/PIP-RUSH.SLB \
  usr/share/doc/pip-rush/SYSOP.md usr/share/doc/pip-rush/copyright; do
  [ -f "$root/$file" ] || fail "$package installs no /$file"
done
e2e "$root/usr/games/pip-rush" 'ReleaseTest.*' PIP_RUSH_INSTALLED_ROOT="$root"
