#!/bin/sh
# release.sh archive BUILD_DIR ARCH VERSION OUT_DIR
#   OUT_DIR/pip-rush-VERSION-linux-ARCH.tar.gz: the door of BUILD_DIR (a static release
#   build), the files of a door directory, the sysop's guide and the licence.
# release.sh zip BUILD_DIR VERSION OUT_DIR
#   OUT_DIR/pip-rush-VERSION-windows-x64.zip: pip-rush.exe of BUILD_DIR (the Windows build),
#   the files of a door directory, the sysop's guide and the licence.
# release.sh sums OUT_DIR
#   OUT_DIR/SHA256SUMS over the archives there.
# release.sh deb BUILD_DIR DEBIAN_ARCH VERSION OUT_DIR
#   OUT_DIR/pip-rush_VERSION_DEBIAN_ARCH.deb: the door in /usr/games, the door directory's
#   files in /usr/share/pip-rush, the guides in /usr/share/doc/pip-rush and
#   /usr/bin/pip-rush-newdoor, which lays out a door directory from them.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
# The files of a door directory as the build makes them (make_door.sh copies the same).
DOOR_FILES="PIP-RUSH.SLB PIP-RUSH.ANS PIP-RUSH.ASC PIP-RUSH.HPS INTERBBS.TXT"

usage() {
  sed -n '2,13s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

# Archives and packages say who made them and when from the last commit, not the clock, so
# that the same sources make the same bytes.
stamp() {
  git -C "$here" log -1 --format=%ct 2>/dev/null || echo 0
}

door_of() {
  door=$1/pip-rush
  "$here/tools/check_release_door.sh" "$door" >/dev/null
  for name in $DOOR_FILES; do
    [ -f "$1/data/$name" ] || { echo "$0: $1/data/$name is missing: build first" >&2; exit 1; }
  done
}

# strip for the door's processor: the cross binutils' own, else the build machine's.
strip_door() {
  machine=$(readelf -h "$1" | sed -n 's/.*Machine: *//p')
  case $machine in
    *AArch64*) tool=aarch64-linux-gnu-strip ;;
    ARM) tool=arm-linux-gnueabihf-strip ;;
    *) tool=strip ;;
  esac
  "$tool" --strip-unneeded "$1"
}

pack_tar() {  # pack_tar DIR NAME OUT: DIR/NAME into OUT, owned by root, in name order
  tar -C "$1" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$(stamp)" \
    -cf - "$2" | gzip -n -9 >"$3"
}

[ $# -ge 1 ] || usage
command=$1
shift
case $command in
  archive)
    [ $# -eq 4 ] || usage
    build=$1 arch=$2 version=$3 out=$4
    door_of "$build"
    name=pip-rush-$version-linux-$arch
    stage=$(mktemp -d)
    trap 'rm -rf "$stage"' EXIT
    mkdir -p "$stage/$name/tools" "$stage/$name/docs" "$out"
    install -m 755 "$build/pip-rush" "$stage/$name/pip-rush"
    strip_door "$stage/$name/pip-rush"
    for file in $DOOR_FILES; do install -m 644 "$build/data/$file" "$stage/$name/"; done
    install -m 755 "$here/tools/league-ftn.sh" "$stage/$name/tools/"
    install -m 644 "$here/README.md" "$here/LICENSE" "$stage/$name/"
    install -m 644 "$here/docs/SYSOP.md" "$stage/$name/docs/"
    pack_tar "$stage" "$name" "$out/$name.tar.gz"
    echo "$out/$name.tar.gz"
    ;;
  zip)
    [ $# -eq 3 ] || usage
    build=$1 version=$2 out=$3
    "$here/tools/check_windows_program.sh" "$build/pip-rush.exe" >/dev/null
    for name in $DOOR_FILES; do
      [ -f "$build/data/$name" ] || { echo "$0: $build/data/$name is missing: build first" >&2; exit 1; }
    done
    name=pip-rush-$version-windows-x64
    stage=$(mktemp -d)
    trap 'rm -rf "$stage"' EXIT
    mkdir -p "$stage/$name/docs" "$out"
    install -m 755 "$build/pip-rush.exe" "$stage/$name/pip-rush.exe"
    # strip writes the time into the program's header: the commit's, so that it is the same.
    SOURCE_DATE_EPOCH=$(stamp) x86_64-w64-mingw32-strip --strip-unneeded "$stage/$name/pip-rush.exe"
    for file in $DOOR_FILES; do install -m 644 "$build/data/$file" "$stage/$name/"; done
    install -m 644 "$here/README.md" "$here/LICENSE" "$stage/$name/"
    install -m 644 "$here/docs/SYSOP.md" "$stage/$name/docs/"
    # The same bytes from the same sources: the commit's time on every entry, names in order,
    # no owners or other extra fields.
    find "$stage" -exec touch -h -d "@$(stamp)" {} +
    out_zip=$(cd "$out" && pwd)/$name.zip
    rm -f "$out_zip"
    (cd "$stage" && find "$name" | LC_ALL=C sort | TZ=UTC zip -X -D -q -9 "$out_zip" -@)
    echo "$out/$name.zip"
    ;;
  sums)
    [ $# -eq 1 ] || usage
    (cd "$1" && sha256sum pip-rush-*-linux-*.tar.gz $(ls pip-rush-*-windows-*.zip 2>/dev/null) \
      >SHA256SUMS)
    echo "$1/SHA256SUMS"
    ;;
  deb)
    [ $# -eq 4 ] || usage
    build=$1 arch=$2 version=$3 out=$4
    door_of "$build"
    stage=$(mktemp -d)
    trap 'rm -rf "$stage"' EXIT
    root=$stage/root
    share=$root/usr/share/pip-rush
    doc=$root/usr/share/doc/pip-rush
    mkdir -p "$root/DEBIAN" "$root/usr/games" "$root/usr/bin" "$share" "$doc" "$out"
    install -m 755 "$build/pip-rush" "$root/usr/games/pip-rush"
    strip_door "$root/usr/games/pip-rush"
    for file in $DOOR_FILES; do install -m 644 "$build/data/$file" "$share/"; done
    install -m 755 "$here/tools/league-ftn.sh" "$share/"
    install -m 755 "$here/tools/pip-rush-newdoor" "$root/usr/bin/pip-rush-newdoor"
    install -m 644 "$here/README.md" "$here/docs/SYSOP.md" "$doc/"
    install -m 644 "$here/LICENSE" "$doc/copyright"
    size=$(du -sk "$root/usr" | cut -f1)
    cat >"$root/DEBIAN/control" <<CONTROL
Package: pip-rush
Version: $version
Architecture: $arch
Maintainer: The Pip-Rush developers <pip-rush@localhost>
Installed-Size: $size
Section: games
Priority: optional
Description: shut-the-box dice door game for BBS hosts
 A door for bulletin-board systems: a BBS host starts /usr/games/pip-rush in a
 door directory for each caller. pip-rush-newdoor DIR lays out a door
 directory; /usr/share/doc/pip-rush/SYSOP.md is the sysop's guide.
 The door is linked statically and needs no other package.
CONTROL
    find "$root" -exec touch -h -d "@$(stamp)" {} +
    SOURCE_DATE_EPOCH=$(stamp) dpkg-deb --root-owner-group -Zxz --build "$root" \
      "$out/pip-rush_${version}_$arch.deb" >/dev/null
    echo "$out/pip-rush_${version}_$arch.deb"
    ;;
  *) usage ;;
esac
