#!/bin/sh
# league-ftn.sh: carries the files of a Pip-Rush InterBBS league over the BBSes' FTN mailer
# (binkd or any mailer that reads a binkley-style outbound). Run it from the BBS's events;
# INTERBBS.TXT in the door directory shows the whole set-up.
#
#   league-ftn.sh send DOOR_DIR OUTBOUND HUB_ADDRESS
#       A member's daily event: attaches the BBS's node score files (PR-n.DAT) to the
#       merging BBS, sent the next time the mailer calls it.
#   league-ftn.sh merge DOOR_DIR OUTBOUND NUMBER,ADDRESS,INBOX ...
#       The merging BBS's event: takes PR-NUMBER.DAT (and nothing else) from each member's
#       own inbox, runs "pip-rush IBBS" in DOOR_DIR, and attaches MASTER.PR, WHOSWHO.DAT and
#       TIMESTMP.DAT for every member (sent when the mailers meet, whichever calls). When the
#       run fails (a non-zero exit status) it attaches nothing and exits 1.
#   league-ftn.sh receive DOOR_DIR INBOX
#       A member's event after a call: puts the league files that came back into DOOR_DIR.
#
# OUTBOUND is the mailer's outbound directory of the addresses' zone; addresses are
# zone:net/node. A file is attached as a copy in OUTBOUND/pip-rush/, so the door may go on
# writing its own; the copy goes once sent ("^"). Files move into the door directory under
# a scratch name first, so the door never reads half a file. PIP_RUSH names the program
# (default: pip-rush on the PATH, else DOOR_DIR/pip-rush or DOOR_DIR/../pip-rush).
set -eu

me=$(basename "$0")
die() {
  echo "$me: $*" >&2
  exit 1
}
say() { echo "$me: $*"; }

usage() {
  sed -n '4,15p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

# The flow file of an address in the outbound: net and node as four hex digits each.
flow_file() { # ADDRESS FLAVOUR
  echo "$1" | grep -Eq '^[0-9]+:[0-9]+/[0-9]+$' || die "not an FTN address (zone:net/node): $1"
  net=${1#*:}
  node=${net#*/}
  net=${net%/*}
  [ "$net" -le 65535 ] && [ "$node" -le 65535 ] || die "address out of range: $1"
  printf '%s/%04x%04x.%s\n' "$outbound" "$net" "$node" "$2"
}

# The file of that name in a directory whatever its letter case; empty when none.
find_name() { # DIR NAME
  ls -1 "$1" 2>/dev/null | grep -i -x -F -- "$2" | head -n 1 || true
}

# Appends one attach line to a flow file unless it is there, after the mailer's session
# with that node is over (its .bsy).
attach() { # FLOW_FILE PATH
  busy=${1%.*}.bsy
  waited=0
  while [ -e "$busy" ] && [ "$waited" -lt 60 ]; do
    sleep 1
    waited=$((waited + 1))
  done
  touch "$1"
  grep -qxF -- "^$2" "$1" || printf '^%s\n' "$2" >>"$1"
}

# A copy of a door file in the spool of an address, attached to it.
attach_copy() { # ADDRESS FLAVOUR FILE
  flow=$(flow_file "$1" "$2")
  spool=$outbound/pip-rush/$(basename "${flow%.*}")
  mkdir -p "$spool"
  cp "$3" "$spool/.$(basename "$3").new"
  mv "$spool/.$(basename "$3").new" "$spool/$(basename "$3" | tr 'a-z' 'A-Z')"
  attach "$flow" "$spool/$(basename "$3" | tr 'a-z' 'A-Z')"
}

# Moves a file into the door directory under the name given, replacing the door's file of
# that name whatever its case.
move_in() { # FROM NAME
  old=$(find_name "$door" "$2")
  cp "$1" "$door/.$2.new"
  mv "$door/.$2.new" "$door/$2"
  [ -z "$old" ] || [ "$old" = "$2" ] || rm -f "$door/$old"
  rm -f "$1"
}

pip_rush() {
  if [ -n "${PIP_RUSH:-}" ]; then
    echo "$PIP_RUSH"
  elif command -v pip-rush >/dev/null 2>&1; then
    command -v pip-rush
  elif [ -x "$door/pip-rush" ]; then
    echo "$door/pip-rush"
  elif [ -x "$door/../pip-rush" ]; then
    echo "$door/../pip-rush"
  else
    die "pip-rush not found: set PIP_RUSH"
  fi
}

send() {
  [ $# -eq 1 ] || usage
  sent=0
  for name in $(ls -1 "$door" | grep -i -E '^PR-[1-9][0-9]*\.DAT$' || true); do
    attach_copy "$1" flo "$door/$name"
    say "attached $name for $1"
    sent=$((sent + 1))
  done
  [ "$sent" -gt 0 ] || say "no node score file to send"
}

merge() {
  [ $# -ge 1 ] || usage
  for member in "$@"; do
    number=$(echo "$member" | cut -d, -f1)
    inbox=$(echo "$member" | cut -d, -f3-)
    echo "$number" | grep -Eq '^[1-9][0-9]*$' || die "not a member number: $member"
    # Only the member's own node file is taken from his inbox.
    found=$(find_name "$inbox" "PR-$number.DAT")
    if [ -n "$found" ]; then
      move_in "$inbox/$found" "PR-$number.DAT"
      say "took PR-$number.DAT from $inbox"
    fi
  done
  program=$(pip_rush)
  # A run that could not finish sends nothing: the members keep the master file they have.
  errors=$(find_name "$door" PIP-RUSH.ERR)
  seen=0
  [ -z "$errors" ] || seen=$(wc -l <"$door/$errors")
  status=0
  (cd "$door" && "$program" IBBS) || status=$?
  if [ "$status" -ne 0 ]; then
    errors=$(find_name "$door" PIP-RUSH.ERR)
    [ -z "$errors" ] || tail -n "+$((seen + 1))" "$door/$errors" | tr -d '\r' | sed "s/^/$me: /" >&2
    die "pip-rush IBBS failed (exit status $status); no league file was sent." \
      "See PIP-RUSH.ERR and PIP-RUSH.LOG in $door."
  fi
  for member in "$@"; do
    address=$(echo "$member" | cut -d, -f2)
    for name in MASTER.PR WHOSWHO.DAT TIMESTMP.DAT; do
      found=$(find_name "$door" "$name")
      [ -z "$found" ] || attach_copy "$address" flo "$door/$found"
    done
    say "attached the league files for $address"
  done
}

receive() {
  [ $# -eq 1 ] || usage
  inbox=$1
  for name in MASTER.PR WHOSWHO.DAT TIMESTMP.DAT; do
    found=$(find_name "$inbox" "$name")
    [ -z "$found" ] && continue
    move_in "$inbox/$found" "$name"
    say "received $name"
  done
}

[ $# -ge 2 ] || usage
command=$1
door=$2
shift 2
[ -d "$door" ] || die "no door directory: $door"
door=$(cd "$door" && pwd)
case $command in
  send | merge)
    [ $# -ge 1 ] || usage
    outbound=$1
    shift
    mkdir -p "$outbound"
    # The mailer reads the attach lines from its own working directory: whole paths.
    outbound=$(cd "$outbound" && pwd)
    "$command" "$@"
    ;;
  receive) receive "$@" ;;
  *) usage ;;
esac
