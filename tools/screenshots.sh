#!/bin/sh
# screenshots.sh BUILD_DIR DOCS_DIR
# Plays a short visit through the test host with a scripted caller, keeps what the caller
# received (BUILD_DIR/screenshots/*.ans) and renders each screen with ansilove into
# DOCS_DIR/screen-*.png; the game screen also becomes DOCS_DIR/screenshot.png.
set -eu

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR DOCS_DIR" >&2
  exit 2
fi
build=$1
docs=$2
port=${SCREENSHOT_PORT:-2399}
shots=$build/screenshots
door=$shots/door
command -v ansilove >/dev/null || { echo "$0: ansilove is not installed" >&2; exit 1; }

rm -rf "$shots"
mkdir -p "$shots" "$docs"
tools/make_door.sh "$build" "$door" --no-config >/dev/null
"$build/pip-rush-host" --door "$door" --program "$build/pip-rush" --port "$port" --once \
  --user "Ann Caller" >"$shots/host.log" 2>&1 &
host=$!
# Opening screen, title picture, opening menu, the board, the board after the first throw.
"$build/pip-rush-caller" --port "$port" --out "$shots" \
  =opening " " =title " " =menu 1 =board " " =game
wait "$host"

for name in opening title menu board game; do
  ansilove -q -o "$docs/screen-$name.png" "$shots/$name.ans"
done
cp "$docs/screen-game.png" "$docs/screenshot.png"
echo "Screenshots in $docs: screen-opening.png screen-title.png screen-menu.png" \
  "screen-board.png screen-game.png (and screenshot.png)"
