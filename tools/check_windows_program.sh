#!/bin/sh
# check_windows_program.sh PROGRAM.exe
# Checks that a program of the Windows build runs from its folder alone: it imports no DLL but
# the system's own (mingw-w64's C++ runtime and thread library are linked in), so nothing
# needs to sit beside it. Prints what it found; fails naming the DLLs that would.
set -eu
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 PROGRAM.exe" >&2
  exit 2
fi
program=$1
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
export LC_ALL=C
imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | sort -u)
foreign=""
for dll in $imports; do
  case $dll in
    KERNEL32.DLL | KERNELBASE.DLL | ADVAPI32.DLL | MSVCRT.DLL | WS2_32.DLL | USER32.DLL | \
      SHELL32.DLL | OLE32.DLL | SHLWAPI.DLL | API-MS-WIN-*) ;;
    *) foreign="$foreign $dll" ;;
  esac
done
if [ -n "$foreign" ]; then
  echo "$program: needs DLLs beside it:$foreign" >&2
  exit 1
fi
echo "$program: imports the system's DLLs only:" $imports
