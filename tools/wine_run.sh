#!/bin/sh
# Runs a Windows console program of the cross build under wine: wine_run.sh PREFIX PROGRAM ARGS...
# The wine prefix is the build's own (made on first use), wine's own messages are silenced,
# and no display is needed.
set -e
prefix=$(realpath -m "$1")
shift
mkdir -p "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
exec wine "$@"
