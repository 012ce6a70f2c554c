#!/usr/bin/env python3
"""Runs the door's benchmarks and prints one table of figures against their goals.

bench_report.py BUILD_DIR OUTPUT.md

The Google Benchmark binary measures the door as a process on pseudo-terminals and sockets
(bench/); hyperfine times whole runs where a process is the unit. The table, with the
machine it came from, goes to stdout and to OUTPUT.md (`make bench` writes BUILD_DIR/PERFORMANCE.md,
`make bench WRITE_DOC=1` docs/PERFORMANCE.md).
"""
import datetime
import json
import os
import platform
import shutil
import subprocess
import sys
import tempfile

BPS = (2400, 9600, 33600)
SCREENS = [("opening", "Opening screen"), ("title", "The shipped title picture"),
           ("menu", "Opening menu"), ("standings", "Standings page of 30 players"),
           ("past_months", "Past months' page of 30 players"), ("game", "Game screen"),
           ("throw", "A throw"), ("move", "A move"), ("calendar", "Calendar"),
           ("exit", "The exit (from the last answer to the program's end)")]
GAME_SCREEN_GOAL = 3000  # bytes
IDLE_CASES = [("local_prompt", "at a prompt, local"), ("local_game", "in the game, local"),
              ("socket_prompt", "at a prompt, socket"), ("socket_game", "in the game, socket")]


PLAYER_COUNTS = (1000, 10000, 32767)
PLAYER_OPERATIONS = [("BM_SignIn", "sign-in of the last player"), ("BM_MonthClose", "month close"),
                     ("BM_Standings", "standings (every record ranked)"),
                     ("BM_Bulletins", "bulletins written")]
# Through the real program: the operation's counter, its label, the reference's counter and
# what the reference is.
DOOR_OPERATIONS = [("sign_in_new", "sign-in of a new player", "cp"),
                   ("sign_in_existing", "sign-in of the file's last player", "cp"),
                   ("standings", "standings page", "cp"),
                   ("close", "month close (on the way to the menu)", "dd_fsync")]
REFERENCES = {"cp": "cp of the file", "dd_fsync": "dd conv=fsync of the file"}
FULL_SIZE = 32767  # the goals below hold at this size
OPERATION_TIMES = 3  # an operation's time against its reference's
VISIT_MEMORY_GOAL = 6  # MB
CLOSE_VISIT_MEMORY_GOAL = 8  # MB
NODE_SIZES = (1000, 32767)
NODE_SPREAD_GOAL = 100  # ms, at the full size
NODE_LAST_GOAL = 500  # ms, at 1,000 players
CLOSE_ALONE = "BM_MonthCloseAlone"
LEAGUE_RECORDS = (1000, 10000, 100000)
LEAGUE_GOAL_MS = 1000  # the most records
LEAGUE_FLAT = 1.5  # a record's time, against the row with fewer records
CLOSE_MEMORY_GOAL = 32  # MB


def run_benches(build, only=None):
    """Each benchmark by its name without arguments ("BM_DoorIdle") and, for one of several
    sizes, by the name with its sizes ("BM_SignIn/1000", "BM_SixteenDoorsToTheMenu/1000/0").
    Without `only`, every benchmark but the month close meant for a process of its own."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([os.path.join(build, "benches"), "--benchmark_out=" + out.name,
                        "--benchmark_out_format=json",
                        "--benchmark_filter=" + (only or "-" + CLOSE_ALONE)],
                       check=True, stdout=sys.stderr)
        data = json.load(open(out.name))
    results = {}
    for bench in data["benchmarks"]:
        parts = bench["name"].split("/")
        if bench.get("error_occurred"):
            sys.exit(f"{bench['name']}: {bench.get('error_message')}")
        results[parts[0]] = bench
        sizes = [part for part in parts[1:] if part.isdigit()]
        if sizes:
            results["/".join([parts[0]] + sizes)] = bench
    return results


def milliseconds(bench):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[bench["time_unit"]]
    return bench["real_time"] * scale


def door_dir(build):
    """A door directory for a caller whose line is already gone (standard input at its end)."""
    path = tempfile.mkdtemp(prefix="pip-rush-hyperfine-")
    for name in ("PIP-RUSH.SLB", "PIP-RUSH.HPS"):
        source = os.path.join(build, "data", name)
        if os.path.exists(source):
            shutil.copy(source, path)
    config = ["STDIO", "N", "The Dice Den", "Ann Sysop", "DOOR.SYS", "", "LOG", "BULL.ASC",
              "BULL.ANS", "Synchronet", "Roll well!", "3", "2", "20"]
    door_sys = ["COM1:", "19200", "8", "1", "19200", "Y", "Y", "Y", "Y", "JOHN DOE",
                "Springfield, ST", "555-555-0100", "555-555-0101", "SECRET", "110", "12",
                "03-31-1996", "3600", "60", "GR"] + [""] * 32
    for name, lines in (("PIP-RUSH.CFG", config), ("DOOR.SYS", door_sys)):
        with open(os.path.join(path, name), "w", newline="") as f:
            f.write("".join(line + "\r\n" for line in lines))
    return path


def run_hyperfine(build):
    path = door_dir(build)
    door = os.path.abspath(os.path.join(build, "pip-rush"))
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run(["hyperfine", "-N", "--warmup", "5", "--runs", "50",
                        "--export-json", out.name, door, "/bin/true"],
                       check=True, cwd=path, stdout=sys.stderr)
        data = json.load(open(out.name))
    shutil.rmtree(path, ignore_errors=True)
    return {r["command"]: r for r in data["results"]}, door


def machine():
    model = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
                  if line.startswith("model name")), platform.machine())
    memory = next((int(line.split()[1]) for line in open("/proc/meminfo")
                   if line.startswith("MemTotal")), 0)
    system = platform.system() + " " + platform.release()
    if os.path.exists("/etc/os-release"):
        for line in open("/etc/os-release"):
            if line.startswith("PRETTY_NAME="):
                system = line.split("=", 1)[1].strip().strip('"') + ", " + system
    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True,
                            text=True).stdout.strip() or "unknown"
    load = open("/proc/loadavg").read().split()[0]
    return (f"{model}, {os.cpu_count()} logical CPUs, {memory / 1048576:.1f} GB; {system}; "
            f"load average {load} at the start; commit {commit}; "
            f"{datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC")


def verdict(met, why=""):
    return "met" if met else "**MISSED**" + (f" ({why})" if why else "")


def times_less(busy, cpu):
    return f"{busy / cpu:,.0f}× less" if cpu > 0 else "∞: not one nanosecond used"


def rows(benches, hyper, door, close_alone):
    out = []
    idle = benches["BM_DoorIdle"]
    busy, wall = idle["busy_poll.cpu_s"], idle["wall_s"]
    for key, label in IDLE_CASES:
        cpu = idle[key + ".cpu_s"]
        share = cpu / wall * 100
        met = (cpu == 0 or busy / cpu >= 1000) and share < 0.1
        out.append((f"CPU waiting {wall:.0f} s {label}", f"{cpu * 1e6:,.0f} µs ({share:.4f}% of a core)",
                    f"busy-polling loop: {busy:.2f} s", times_less(busy, cpu),
                    "≥ 1,000× less, < 0.1% of a core", verdict(met)))
    echo = benches["BM_KeyToEcho"]
    for p in ("p50", "p99"):
        door_ms, loop_ms = echo[f"door.{p}_ms"], echo[f"loopback.{p}_ms"]
        out.append((f"Key to echo over a socket, {p} of 1,000 keys", f"{door_ms:.3f} ms",
                    f"loopback round trip {p}: {loop_ms:.3f} ms", f"{door_ms / loop_ms:.1f}×",
                    "p99 < 1 ms" if p == "p99" else "—",
                    verdict(door_ms < 1.0) if p == "p99" else "—"))
    whole = echo["door_whole.p99_ms"]
    out.append(("Key to the whole answer (its last packet), p99", f"{whole:.3f} ms",
                f"loopback round trip p99: {echo['loopback.p99_ms']:.3f} ms",
                f"{whole / echo['loopback.p99_ms']:.1f}×", "—", "—"))
    writes = echo["door.writes_per_key"]
    out.append(("Writes to the caller per key in the game (a cursor move)", f"{writes:.1f}", "—", "—",
                "≤ 2", verdict(writes <= 2)))
    start = benches["BM_DoorStart"]
    first, true_ms = start["door.first_screen_byte_ms"], start["bin_true.ms"]
    out.append(("Door start to the first byte of the caller's screen (median of 20)",
                f"{first:.2f} ms (telnet negotiation at {start['door.first_byte_ms']:.2f} ms)",
                f"/bin/true started the same way, to its end: {true_ms:.2f} ms",
                f"{first / true_ms:.1f}×", "< 20 ms", verdict(first < 20)))
    run, true_run = hyper[door], hyper["/bin/true"]
    out.append(("A whole run for a caller already gone (hyperfine, 50 runs)",
                f"{run['mean'] * 1000:.2f} ± {run['stddev'] * 1000:.2f} ms",
                f"/bin/true: {true_run['mean'] * 1000:.2f} ± {true_run['stddev'] * 1000:.2f} ms",
                f"{run['mean'] / true_run['mean']:.1f}×", "—", "—"))
    screens = benches["BM_BytesPerScreen"]
    for key, label in SCREENS:
        sent, calls, console = screens[key + ".bytes"], screens[key + ".writes"], screens[key + ".console_bytes"]
        times = " / ".join(f"{sent * 10 / bps:.2f} s" for bps in BPS)
        goals, misses = ["console ≤ 2× caller"], []
        if console > 2 * sent:
            misses.append(f"console {console / sent:.1f}×")
        if key == "game":
            goals.insert(0, "< 3 KB")
            if sent >= GAME_SCREEN_GOAL:
                misses.insert(0, f"{sent:,.0f} B")
            elif misses:
                misses.append("< 3 KB met")
        out.append((f"Bytes to the caller: {label.lower()}",
                     f"{sent:,.0f} B in {calls:,.0f} writes; {times} at 2,400 / 9,600 / 33,600 bps",
                     f"sysop's console: {console:,.0f} B", f"console {console / sent:.1f}× caller",
                     "; ".join(goals), verdict(not misses, ", ".join(misses))))
    peak = screens["peak_kb"] / 1024
    out.append(("Peak memory (VmHWM) through a played hand, 30 players", f"{peak:.1f} MB", "—", "—",
                "< 16 MB", verdict(peak < 16)))
    out += door_player_file_rows(benches)
    out += node_rows(benches)
    out += player_file_rows(benches, close_alone)
    out += league_rows(benches)
    return out


def door_player_file_rows(benches):
    """The player file's operations through the real program, each against a plain copy of
    the file timed in the same run; the peak memory of whole visits."""
    out = []
    for count in PLAYER_COUNTS:
        bench = benches[f"BM_PlayerFileThroughTheDoor/{count}"]
        full = count == FULL_SIZE
        for key, label, reference in DOOR_OPERATIONS:
            ms, ref = bench[key + "_ms"], bench[reference + "_ms"]
            ratio = ms / ref
            out.append((f"Player file of {count:,} players, real program: {label}", f"{ms:.2f} ms",
                        f"{REFERENCES[reference]} ({bench['file_MB']:.1f} MB): {ref:.2f} ms",
                        f"{ratio:.1f}×", f"≤ {OPERATION_TIMES}× the reference" if full else "—",
                        verdict(ratio <= OPERATION_TIMES, f"{ratio:.1f}×") if full else "—"))
        for key, label, goal in (("visit_peak_MB", "peak memory (ru_maxrss) through a visit",
                                  VISIT_MEMORY_GOAL),
                                 ("close_peak_MB", "peak memory (ru_maxrss) of a visit that closes the month",
                                  CLOSE_VISIT_MEMORY_GOAL)):
            mb = bench[key]
            out.append((f"Player file of {count:,} players, real program: {label}", f"{mb:.1f} MB",
                        f"the file: {bench['file_MB']:.1f} MB", f"{mb / bench['file_MB']:.1f}× the file",
                        f"< {goal} MB" if full else "—",
                        verdict(mb < goal, f"{mb:.1f} MB") if full else "—"))
    return out


def node_rows(benches):
    out = []
    for count in NODE_SIZES:
        for new_day, day in ((0, "an ordinary day"), (1, "a new day")):
            bench = benches[f"BM_SixteenDoorsToTheMenu/{count}/{new_day}"]
            spread, last, alone = bench["spread_ms"], bench["last_ms"], bench["alone_ms"]
            if count == FULL_SIZE:
                goal, met = f"spread < {NODE_SPREAD_GOAL} ms", spread < NODE_SPREAD_GOAL
                why = f"spread {spread:.0f} ms"
            else:
                goal, met = f"last < {NODE_LAST_GOAL / 1000:g} s", last < NODE_LAST_GOAL
                why = f"last {last:.0f} ms"
            out.append((f"16 real doors taking one key each at once, {count:,} players, {day}:"
                        " arrival at the opening menu",
                        f"spread {spread:.1f} ms; the last {last:.1f} ms after the first key",
                        f"one door alone: {alone:.1f} ms", f"last {last / alone:.1f}× alone",
                        goal, verdict(met, why)))
    return out


def player_file_rows(benches, close_alone):
    """The player file's operations measured in-process: the door's own code on real files in
    a benchmark's process, warm, without the program around it."""
    out = []
    for key, label in PLAYER_OPERATIONS:
        for count in PLAYER_COUNTS:
            ms = milliseconds(benches[f"{key}/{count}"])
            goal_ms = 300 if key == "BM_MonthClose" and count == PLAYER_COUNTS[-1] else 100
            out.append((f"Player file of {count:,} players, in-process: {label}", f"{ms:.2f} ms",
                        "—", "—", f"< {goal_ms / 1000:g} s", verdict(ms < goal_ms)))
    nodes = milliseconds(benches["BM_SixteenCallersAtOnce"])
    out.append(("16 node processes signing in at once (1,000 players), in-process, to the last"
                " signed in", f"{nodes:.1f} ms", "—", "—", "< 0.5 s", verdict(nodes < 500)))
    peak = close_alone["process_peak_MB"]
    file_mb = PLAYER_COUNTS[-1] * 504 / 1048576
    out.append((f"Peak memory (VmHWM) of a month close of {PLAYER_COUNTS[-1]:,}"
                " players, in-process, in a process of its own",
                f"{peak:.1f} MB ({milliseconds(close_alone):.0f} ms)",
                f"the file: {file_mb:.1f} MB; the process before the close: "
                f"{close_alone['peak_before_close_MB']:.1f} MB", f"{peak / file_mb:.1f}× the file",
                f"< {CLOSE_MEMORY_GOAL} MB", verdict(peak < CLOSE_MEMORY_GOAL, f"{peak:.1f} MB")))
    return out


def league_rows(benches):
    """A record's time is the whole run's over its records: it must not grow from one row to
    the next (it falls while the process's start weighs more than the records)."""
    out = []
    before = None
    for count in LEAGUE_RECORDS:
        bench = benches[f"BM_LeagueMerge/{count}"]
        door, copy = bench["door_ms"], bench["copy_ms"]
        per = door * 1000 / count
        goals, misses = [], []
        if before is not None:
            goals.append(f"a record ≤ {LEAGUE_FLAT:g}× the row above's")
            if per > LEAGUE_FLAT * before:
                misses.append(f"{per / before:.1f}×")
        if count == LEAGUE_RECORDS[-1]:
            goals.insert(0, f"< {LEAGUE_GOAL_MS / 1000:g} s")
            if door >= LEAGUE_GOAL_MS:
                misses.insert(0, f"{door / 1000:.2f} s")
        before = per
        out.append((f"League merge (`pip-rush IBBS`) of {count:,} records from 100 members"
                    f" ({bench['node_files_MB']:.1f} MB), half new to the master",
                    f"{door:.1f} ms, {per:.2f} µs a record",
                    f"cat of the node files and the master into one file: {copy:.1f} ms",
                    f"{door / copy:.1f}×", "; ".join(goals) or "—",
                    verdict(not misses, ", ".join(misses)) if goals else "—"))
    return out


def table(found):
    lines = ["| Measure | Figure | Measured alongside | Ratio | Goal | Verdict |",
             "|---|---|---|---|---|---|"]
    lines += ["| " + " | ".join(row) + " |" for row in found]
    return "\n".join(lines)


HEADER = """# Performance

Written by `make bench` (tools/bench_report.py); rerun it to measure your own machine. Every
row is measured in the same run as what it is compared with.

- CPU while waiting: the door brought to the opening menu and to the board of a fresh hand,
  locally (the LOCAL switch, on a pseudo-terminal) and for a caller on a socket; the four wait
  side by side, with a child that polls a descriptor without waiting (`poll(fd, 1, 0)` in a
  loop) over the same seconds. CPU is the process's own clock (user and system).
- Key to echo: a cursor key on the board sent on the caller's socket, timed to the first
  packet of the answer and to its last; the door is let settle (asleep in its wait, nothing
  more to send) between keys. The loopback round trip is one byte through a child process that only echoes
  it, over the same kind of socket.
- Bytes and writes: the caller's line is a sequenced-packet Unix socket. To the door it is a
  byte stream like any socket (it runs telnet on it), but every `send()` arrives as one packet,
  so reading the socket packet by packet counts the door's writes exactly, whether the output
  layer sends a byte at a time or a screen at once. Bytes are those on the line, telnet
  commands included; the seconds are the bytes at 10 bits each (8N1). The sysop's console
  bytes are what the door wrote to its pseudo-terminal over the same step.
  The steps are those of a visit (the bench's door runs in mid-April under libfaketime, so
  that a second visit is offered the calendar) in a door directory of 30 players this month
  and 30 in March's archive, so that the standings and the past months' pages are full; a
  throw's bytes depend on the dice, doubles adding their question. The title picture is the
  shipped PIP-RUSH.ANS, from the opening screen's key to the pause after the picture. The exit
  is counted from the last answer ("N", no standings) to the end of the program, the closing
  lines left on the sysop's own screen included.
- Peak memory through a played hand: VmHWM of the door's process at the end of a played hand,
  before it leaves, in the screens' door directory of 30 players.
- Door start: fork and exec to the first packet on the caller's socket (and to the first byte
  of the screen, after telnet's negotiation), no title picture; /bin/true is started by the
  same code on the same terminal and socket and timed to its end.
- Player file, real program (bench/door_players_bench.cpp): a file of April of 1,000, 10,000
  or 32,767 players, every figure a fresh door process with its caller on a socket, under
  libfaketime. The sign-ins are timed from the key at the opening screen to the last packet
  of the opening menu (the day's maintenance check, the sign-in and the menu on the way): of
  a new caller, who takes the file's last place (so the file holds one player less before),
  and of the file's last player; the standings page from its key to its last packet; the
  month close from the key at the opening screen of a first of May to the menu. Beside each,
  in the same run and on the same file: `cp` of the file to a new one, and for the close
  `dd bs=1M conv=fsync`, each a process started and timed to its end; the fastest of 3 each.
  The peak memory is wait4's ru_maxrss of the door's process, which is started from a small
  launcher of its own (a child forked from the benchmark's large process would carry that
  process's memory in its figure): a whole visit of a new caller (sign-in, standings page, a
  hand, the exit with the record saved and the bulletins written), and a visit that closes
  the month, ended at its menu. The goals hold at 32,767 players.
- Player file, in-process (bench/standings_bench.cpp): the door's own code on the same files
  in the benchmark's process, warm; the sign-in is of the last player, the month close runs
  the maintenance on the first of May over a file of April, the standings rank every record.
  The peak memory of a close is measured in a process of its own that does nothing else: its
  file is written record by record, never held whole.
- 16 doors at once (bench/door_nodes_bench.cpp): sixteen real doors of one multi-node
  directory, each a fresh process with its own caller on a socket and its own DOOR.SYS, all at
  their first "press any key"; one key is sent to each right after the other, and each node's
  arrival at the opening menu (its packet that completes the menu) is taken as it comes, in
  one poll over all their lines. The spread is the last arrival less the first; one door alone
  is the same directory with one node, from its key to its menu; the median of 3 runs each.
  The player file holds 16 players less than the size named, and the sixteen callers are new
  to it. On an ordinary day the day's maintenance is done; on a new day the first node to
  sign in runs the day step. In-process, 16 forked processes run the door's maintenance and
  sign-in code on real files, released together.
- League merge: the real program's "IBBS" run in a door directory with a league of 100
  members, each with a node file of 10, 100 or 1,000 players, into a master file that holds
  every second player from an earlier merge; from the start of the process to its end,
  against `sh -c "cat PR-*.DAT MASTER.PR > ALL.DAT"` started the same way in the same run
  (the fastest of 5 each). A record's time is the whole run's over its records.
- Whole run (hyperfine): the door in a directory whose caller is on standard input at its
  end, so it starts, reads its files, finds the caller gone and runs its exit; `-N`, 5 warm-up
  runs, 50 timed.

"""


def main():
    build, output = sys.argv[1], sys.argv[2]
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    where = machine()
    benches = run_benches(build)
    close_alone = run_benches(build, f"^{CLOSE_ALONE}/")[CLOSE_ALONE]
    hyper, door = run_hyperfine(build)
    found = rows(benches, hyper, door, close_alone)
    text = table(found)
    print(text)
    missed = [row[0] for row in found if row[5].startswith("**MISSED**")]
    note = ("Goals missed: " + "; ".join(missed) + "." if missed else "Every goal is met.")
    if any(name.startswith("Peak memory (VmHWM) of a month close") for name in missed):
        note += (" The month close holds the player file read whole and its sorted copy built"
                 " beside it, with the month's results: two copies of the file come to 31.5 MB"
                 " at 32,767 players before anything else, so the goal needs a close that"
                 " writes its sorted file without holding both copies.")
    with open(output, "w") as f:
        f.write(HEADER + f"Machine: {where}.\n\n" + text + "\n\n" + note + "\n")
    print("\n" + note)


if __name__ == "__main__":
    main()
