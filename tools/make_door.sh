#!/bin/sh
# make_door.sh BUILD_DIR DOOR_DIR [--no-config]
# Lays out a ready door directory: the data files the door ships (message library, title
# pictures, instructions) from BUILD_DIR/data, and, when there is none yet, a configuration
# for a demo BBS (not with --no-config: the test host writes its own). A sysop's own
# configuration and player file are never replaced. The door is started in DOOR_DIR as
# ../pip-rush when DOOR_DIR is BUILD_DIR/door.
set -eu

if [ $# -lt 2 ] || [ $# -gt 3 ] || { [ $# -eq 3 ] && [ "$3" != "--no-config" ]; }; then
  echo "usage: $0 BUILD_DIR DOOR_DIR [--no-config]" >&2
  exit 2
fi
build=$1
door=$2
config=yes
[ $# -eq 3 ] && config=no
data=$build/data
if [ ! -f "$data/PIP-RUSH.SLB" ]; then
  echo "$0: $data/PIP-RUSH.SLB is missing: build first" >&2
  exit 1
fi
mkdir -p "$door"

# The name a file already has in the door directory, whatever its letter case (the door
# finds it so), else the name as given.
existing_name() {
  found=$(ls -1 "$door" | grep -i -x -F -- "$1" | head -n 1 || true)
  echo "${found:-$1}"
}

for path in "$data"/*; do
  [ -f "$path" ] || continue
  name=$(basename "$path")
  case $(echo "$name" | tr 'a-z' 'A-Z') in
    *.CFG | *.DAT) continue ;;  # the sysop's, never the build's
  esac
  cp "$path" "$door/$(existing_name "$name")"
done

cfg=$door/$(existing_name PIP-RUSH.CFG)
if [ "$config" = yes ] && [ ! -e "$cfg" ]; then
  mkdir -p "$door/node1"
  # 14 lines, CR LF: line, multi-node, BBS, sysop, drop file, its directory, log,
  # plain and ANSI bulletins, BBS software, comment, hands a day, extra days, ahead from.
  printf '%s\r\n' \
    "STDIO" \
    "N" \
    "The Dice Den" \
    "Demo Sysop" \
    "DOOR.SYS" \
    "node1/" \
    "LOG" \
    "PIPBULL.ASC" \
    "PIPBULL.ANS" \
    "Synchronet" \
    "A demo door: have fun shutting the box!" \
    "3" \
    "2" \
    "20" >"$cfg"
  echo "Wrote a demo configuration: $cfg"
fi
echo "Door directory ready: $door"
