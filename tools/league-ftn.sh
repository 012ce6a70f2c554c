#!/bin/sh
# league-ftn.sh: carries the files of a Pip-Rush InterBBS league over the BBSes' FTN mailer
# (binkd or any mailer that reads a binkley-style outbound). Run it from the BBS's events;
# INTERBBS.TXT in the door directory shows the whole set-up.
#
#   league-ftn.sh send DOOR_DIR OUTBOUND HUB_ADDRESS
#       A member's daily event: attaches the BBS's node score files (PR-n.DAT, and
#       PR-n-m.DAT, the one its month close kept of month m, which then leaves the door
#       directory) to the merging BBS, sent the next time the mailer calls it.
#   league-ftn.sh merge DOOR_DIR OUTBOUND NUMBER,ADDRESS,INBOX ...
#       The merging BBS's event: takes PR-NUMBER.DAT and PR-NUMBER-m.DAT (nothing else)
#       from each member's own inbox, runs "pip-rush IBBS" in DOOR_DIR, and attaches
#       MASTER.PR, WHOSWHO.DAT, TIMESTMP.DAT and IBBS.CHP for every member (sent when the
#       mailers meet, whichever calls). When the run fails (a non-zero exit status) it
#       attaches nothing and exits 1.
#   league-ftn.sh receive DOOR_DIR INBOX
#       A member's event after a call: puts the league files that came back into DOOR_DIR.
#   league-ftn.sh share BBS_USER DIR ...
#       Run once as root: lets the BBS's user and the mailer's user (ftn) share the
#       outbound and the inboxes (group FTN_GROUP, default ftn; setgid, group-writable).
#
# OUTBOUND is the mailer's outbound directory of the addresses' zone; addresses are
# zone:net/node. A file is attached as a copy in OUTBOUND/pip-rush/, so the door may go on
# writing its own; the copy goes once sent ("^"). Files move into the door directory under
# a scratch name first, so the door never reads half a file. PIP_RUSH names the program
# (default: pip-rush on the PATH, else DOOR_DIR/pip-rush or DOOR_DIR/../pip-rush).
#
# Of an inbox only the league's own names are read, in any letter case: PR-n.DAT,
# PR-n-m.DAT (m 1 to 12, no leading zero), MASTER.PR, WHOSWHO.DAT, TIMESTMP.DAT, IBBS.CHP,
# and the mailer's NAME.1, NAME.2 ... that it gives a file which arrives while one of that
# name is still there. Of several arrivals of one name the newest is taken and the older
# ones are deleted; any other file is left alone.
set -eu
# Plain byte ranges in the name patterns below, whatever the sysop's locale.
LC_ALL=C
export LC_ALL
# What the script creates in the outbound and the inboxes the mailer's user may change:
# it sends and then deletes the copies, and marks the attach lines it has sent.
umask 002

me=$(basename "$0")
die() {
  echo "$me: $*" >&2
  exit 1
}
say() { echo "$me: $*"; }

usage() {
  sed -n '4,20p' "$0" | sed 's/^# \{0,1\}//' >&2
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

# NAME in capitals, when it is a plain file name (letters, digits, "-", "." only); fails
# for any other name, one with a blank or a newline in it say, which is none of the door's.
upper_name() { # NAME
  case $1 in
    "" | *[!A-Za-z0-9.-]*) return 1 ;;
  esac
  upper=$(printf '%s' "$1" | tr 'a-z' 'A-Z')
}

# Whether NAME is a league file that travels, in any letter case, or the mailer's copy of
# one that came while one of that name was there (NAME.1, NAME.2, ...). Sets league_base
# to the league's name in capitals and league_copy to the copy's number (0 for none).
league_name() { # NAME
  upper_name "$1" || return 1
  league_base=$upper
  league_copy=0
  case ${upper##*.} in
    [1-9] | [1-9][0-9] | [1-9][0-9][0-9] | [1-9][0-9][0-9][0-9])
      league_copy=${upper##*.}
      league_base=${upper%.*}
      ;;
  esac
  case $league_base in
    MASTER.PR | WHOSWHO.DAT | TIMESTMP.DAT | IBBS.CHP) return 0 ;;
    PR-[1-9]*.DAT)
      # A member's node file, PR-3.DAT, or the one his month close kept of a month,
      # PR-3-4.DAT for April.
      number=${league_base#PR-}
      number=${number%.DAT}
      case $number in
        *-*)
          kept_month=${number#*-}
          number=${number%%-*}
          case $kept_month in [1-9] | 1[0-2]) ;; *) return 1 ;; esac
          ;;
      esac
      case $number in *[!0-9]*) return 1 ;; esac
      return 0
      ;;
  esac
  return 1
}

# The file of that name in a directory whatever its letter case; empty when none.
find_name() { # DIR NAME
  for path in "$1"/*; do
    [ -f "$path" ] || continue
    upper_name "${path##*/}" || continue
    if [ "$upper" = "$2" ]; then
      echo "${path##*/}"
      return 0
    fi
  done
}

# Whether the arrival at PATH (copy number COPY) came after the one at OTHER (OTHER_COPY).
# An arrival has the time of the sender's door file (the copy sent keeps it, and so does
# the mailer), so the later time is the later state of the file, sent later. Of the same
# second (the mailer carries whole seconds) the higher copy number came later: the mailer
# gives a second arrival the first number free, and arrivals of a name leave the inbox
# only through this script, all but the newest at once. (-nt: dash, bash, busybox sh.)
arrived_after() { # PATH COPY OTHER OTHER_COPY
  [ "$1" -nt "$3" ] && return 0
  [ "$3" -nt "$1" ] && return 1
  [ "$2" -gt "$4" ]
}

# Of the arrivals of the league file NAME in DIR, the newest: sets picked to its name and
# picked_copy to its copy number; picked is empty when none came.
pick_newest() { # DIR NAME
  picked=
  picked_copy=0
  for path in "$1"/*; do
    [ -f "$path" ] || continue
    league_name "${path##*/}" || continue
    [ "$league_base" = "$2" ] || continue
    if [ -z "$picked" ] || arrived_after "$path" "$league_copy" "$1/$picked" "$picked_copy"; then
      picked=${path##*/}
      picked_copy=$league_copy
    fi
  done
}

# Deletes the arrivals of NAME in DIR older than the one picked: the door takes the newest.
# One that came after it, while this ran, stays for the next time.
clear_older() { # DIR NAME
  for path in "$1"/*; do
    [ -f "$path" ] || continue
    league_name "${path##*/}" || continue
    [ "$league_base" = "$2" ] && [ "${path##*/}" != "$picked" ] || continue
    arrived_after "$path" "$league_copy" "$1/$picked" "$picked_copy" && continue
    rm -f -- "$path"
    say "deleted ${path##*/}, an older arrival of $2, from $1"
  done
}

# The newest arrival of NAME in the inbox DIR moves into the door directory, the older ones
# go; picked is empty when none came. (Never called as a condition: a failed copy must
# stop the script before the inbox's file goes.)
take_newest() { # DIR NAME
  pick_newest "$1" "$2"
  [ -z "$picked" ] && return 0
  clear_older "$1" "$2"
  move_in "$1/$picked" "$2"
}

# A directory the script reads or writes beside the mailer: made when it is not there, in
# the group of the directory above it when that one is setgid (as "share" leaves it).
shared_dir() { # DIR
  mkdir -p -- "$1" 2>/dev/null || true
  [ -d "$1" ] && [ -w "$1" ] ||
    die "cannot write in $1; as root run: $0 share $(id -un) $1"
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
  touch -- "$1"
  grep -qxF -- "^$2" "$1" || printf '^%s\n' "$2" >>"$1"
}

# A copy of a door file in the spool of an address, attached to it.
attach_copy() { # ADDRESS FLAVOUR FILE NAME
  flow=$(flow_file "$1" "$2")
  spool=$outbound/pip-rush/$(basename "${flow%.*}")
  shared_dir "$spool"
  cp -- "$3" "$spool/.$4.new"
  # The copy keeps the door file's time, which the mailer carries along: the receiving end
  # tells the newer of two arrivals by it.
  touch -r "$3" -- "$spool/.$4.new"
  # The mailer's user reads it, whatever the door file's own mode.
  chmod 0664 "$spool/.$4.new"
  mv -- "$spool/.$4.new" "$spool/$4"
  attach "$flow" "$spool/$4"
}

# Moves a file into the door directory under the name given, replacing the door's file of
# that name whatever its case.
move_in() { # FROM NAME
  cp -- "$1" "$door/.$2.new"
  chmod 0644 "$door/.$2.new"
  mv -- "$door/.$2.new" "$door/$2"
  for path in "$door"/*; do
    [ -f "$path" ] && [ "${path##*/}" != "$2" ] || continue
    upper_name "${path##*/}" || continue
    [ "$upper" != "$2" ] || rm -f -- "$path"
  done
  rm -f -- "$1"
}

# The files the merging BBS sends back to every member. IBBS.CHP goes with every merge: the
# run that merges last month's late node files into that month's archive names its champion
# anew, and a member whose own month close named one from the master file it had then gets
# the league's with the next merge.
returned="MASTER.PR WHOSWHO.DAT TIMESTMP.DAT IBBS.CHP"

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
  for path in "$door"/*; do
    [ -f "$path" ] || continue
    league_name "${path##*/}" && [ "$league_copy" -eq 0 ] || continue
    case $league_base in PR-*) ;; *) continue ;; esac
    attach_copy "$1" flo "$path" "$league_base"
    say "attached $league_base for $1"
    sent=$((sent + 1))
    # A node file the month close kept is done with once its copy waits in the outbound:
    # the door never writes it again, and the next month's would be sent beside it.
    case $league_base in
      PR-*-*.DAT)
        rm -f -- "$path"
        say "removed $league_base from $door: its month is closed, and its copy is attached"
        ;;
    esac
  done
  [ "$sent" -gt 0 ] || say "no node score file to send"
}

merge() {
  [ $# -ge 1 ] || usage
  for member in "$@"; do
    number=$(echo "$member" | cut -d, -f1)
    inbox=$(echo "$member" | cut -d, -f3-)
    echo "$number" | grep -Eqx '[1-9][0-9]*' || die "not a member number: $member"
    [ -n "$inbox" ] || die "no inbox: $member"
    shared_dir "$inbox"
  done
  for member in "$@"; do
    number=$(echo "$member" | cut -d, -f1)
    inbox=$(echo "$member" | cut -d, -f3-)
    # Only the member's own node files are taken from his inbox: this month's, and those
    # his month close kept, one name for each month.
    names="PR-$number.DAT"
    for month in 1 2 3 4 5 6 7 8 9 10 11 12; do names="$names PR-$number-$month.DAT"; done
    for name in $names; do
      take_newest "$inbox" "$name"
      [ -z "$picked" ] || say "took $name from $inbox"
    done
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
    for name in $returned; do
      found=$(find_name "$door" "$name")
      [ -z "$found" ] || attach_copy "$address" flo "$door/$found" "$name"
    done
    say "attached the league files for $address"
  done
}

receive() {
  [ $# -eq 1 ] || usage
  inbox=$1
  shared_dir "$inbox"
  for name in $returned; do
    take_newest "$inbox" "$name"
    [ -z "$picked" ] || say "received $name"
  done
}

# Run as root: the group both users share, given to the directories, which are made
# setgid (what is made in them gets that group) and group-writable.
share() {
  [ $# -ge 2 ] || usage
  [ "$(id -u)" -eq 0 ] || die "share is for root: sudo $0 share $*"
  user=$1
  shift
  group=${FTN_GROUP:-ftn}
  mailer=${FTN_USER:-ftn}
  id -u -- "$user" >/dev/null 2>&1 || die "no such user: $user"
  getent group "$group" >/dev/null || groupadd --system -- "$group"
  for member in "$user" "$mailer"; do
    id -u -- "$member" >/dev/null 2>&1 || continue
    id -Gn -- "$member" | tr ' ' '\n' | grep -qxF -- "$group" ||
      { usermod -a -G "$group" -- "$member" && say "added $member to group $group"; }
  done
  for dir in "$@"; do
    mkdir -p -- "$dir"
    chgrp -- "$group" "$dir"
    chmod -- 2775 "$dir"
    say "$dir: group $group, setgid, group-writable"
  done
}

[ $# -ge 2 ] || usage
command=$1
if [ "$command" = share ]; then
  shift
  share "$@"
  exit 0
fi
door=$2
shift 2
[ -d "$door" ] || die "no door directory: $door"
door=$(cd "$door" && pwd)
case $command in
  send | merge)
    [ $# -ge 1 ] || usage
    outbound=$1
    shift
    shared_dir "$outbound"
    # The mailer reads the attach lines from its own working directory: whole paths.
    outbound=$(cd "$outbound" && pwd)
    "$command" "$@"
    ;;
  receive) receive "$@" ;;
  *) usage ;;
esac
