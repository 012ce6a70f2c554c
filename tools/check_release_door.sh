#!/bin/sh
# check_release_door.sh DOOR
# Checks that a release's door runs on any Linux of its processor from the last ten years:
# it loads no shared library (no NEEDED entry, no program interpreter), so it asks nothing
# of the host's glibc (the newest GLIBC_x.y version it needs is none; the ceiling is none),
# it calls no name service (getpwnam, getaddrinfo and the like load the host's NSS modules
# at run time, and those must match the glibc linked in), and the oldest kernel its C library
# accepts (the ELF ABI tag) is no newer than Linux 4.4.0, the long-term kernel of 2016. Prints what it found; fails on the first thing out of bounds.
set -eu
KERNEL_CEILING=4.4.0

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 DOOR" >&2
  exit 2
fi
door=$1
fail() {
  echo "$door: $*" >&2
  exit 1
}
export LC_ALL=C

needed=$(readelf -d "$door" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
[ -z "$needed" ] || fail "needs shared libraries: $needed"
! readelf -l "$door" | grep -q 'program interpreter' || fail "has a program interpreter"
glibc=$(readelf -V "$door" | grep -o 'GLIBC_[0-9][0-9.]*' | sort -t. -k1,1 -k2,2n -u | tail -n 1)
[ -z "$glibc" ] || fail "needs $glibc of the host's glibc"
! grep -q -a -F nsswitch.conf "$door" || fail "calls the name service (NSS), which a static door cannot"
abi=$(readelf -n "$door" | sed -n 's/.*OS: Linux, ABI: \([0-9.]*\).*/\1/p' | head -n 1)
[ -n "$abi" ] || fail "has no ABI tag naming its oldest kernel"
oldest=$(printf '%s\n%s\n' "$abi" "$KERNEL_CEILING" | sort -t. -k1,1n -k2,2n -k3,3n | tail -n 1)
[ "$oldest" = "$KERNEL_CEILING" ] || fail "needs Linux $abi, newer than $KERNEL_CEILING"
echo "$door: static, no shared library, no glibc version needed, no NSS, Linux $abi or newer"
