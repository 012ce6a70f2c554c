#!/usr/bin/env python3
"""Refreshes the table of docs/ROBUSTNESS.md from the logs of a fuzz run.

fuzz_table.py BUILD_FUZZ_DIR docs/ROBUSTNESS.md

Each row's "Reads" and "Checks" stay as the document has them; the figures (executions,
coverage at the start and the end, features, corpus, peak memory) come from
BUILD_FUZZ_DIR/fuzz-logs/<target>.log. A target without a row gets one to fill in.
"""
import os
import re
import sys

COLUMNS = "| Target | Reads | Checks | Executions | Coverage (edges) | Features | Corpus | Peak RSS (MB) |"


def figures(log):
    text = open(log, errors="replace").read()
    start = re.search(r"INITED cov: (\d+)", text)
    done = re.findall(r"DONE +cov: (\d+) ft: (\d+) corp: (\d+)/(\S+)", text)
    stat = dict(re.findall(r"stat::(\w+): +(\d+)", text))
    if not done or "number_of_executed_units" not in stat:
        sys.exit(f"{log}: the run did not end normally")
    cov, ft, units, size = done[-1]
    runs, per_s = int(stat["number_of_executed_units"]), int(stat["average_exec_per_sec"])
    return [f"{runs:,} ({per_s:,}/s)", f"{start.group(1) if start else '?'} → {cov}", ft,
            f"{units} ({size})", stat["peak_rss_mb"]]


def main():
    build, doc = sys.argv[1], sys.argv[2]
    lines = open(doc).read().split("\n")
    head = lines.index(COLUMNS)
    end = head + 2
    while end < len(lines) and lines[end].startswith("| `"):
        end += 1
    known = {}
    for row in lines[head + 2:end]:
        cells = [c.strip() for c in row.strip("|").split("|")]
        known[cells[0].strip("`")] = cells[1:3]
    logs = os.path.join(build, "fuzz-logs")
    targets = sorted(name[:-4] for name in os.listdir(logs) if name.endswith(".log"))
    order = [t for t in (k[len("fuzz_"):] for k in known) if t in targets]
    order += [t for t in targets if t not in order]
    rows = []
    for target in order:
        reads, checks = known.get("fuzz_" + target, ["?", "?"])
        cells = [f"`fuzz_{target}`", reads, checks] + figures(os.path.join(logs, target + ".log"))
        rows.append("| " + " | ".join(cells) + " |")
    lines[head + 2:end] = rows
    open(doc, "w").write("\n".join(lines))


if __name__ == "__main__":
    main()
