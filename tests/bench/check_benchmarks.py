#!/usr/bin/env python3
"""Runs every benchmark program and checks the goals written in the
benchmarks' own sources.

A goal is a comment line in tests/bench/<program>.cpp:

    // goal: BM_SaveScore <= 1.5 x Floor_WriteFsync        (a ratio to a floor)
    // goal: BM_OpenScoreFresh/real_time peak_per_held <= 1.2  (a counter)
    // goal: DrawOnImage/1 <= 3 ms                          (a time)
    // goal: DrawOnImage/1 cpu_time <= 2.5 x Floor_Paint/1  (a ratio of CPU times)
    // goal not met yet: BM_OpenTextScore <= 15 x Floor_ReadFile/text

A ratio divides the two benchmarks' wall times (real_time), unless the goal
names cpu_time: the time the benchmark's thread ran, which a machine busy
with other work does not swell (for work that waits on nothing, such as
drawing). A benchmark that times another process (manual time) reports that
process's own CPU time as its wall time.

A goal marked "not met yet" is one the program still falls short of: its
figure is measured and printed beside the goal like any other, but does not
fail the check, so the shortfall stays in sight without hiding the others.

Each benchmark runs long enough for a steady figure (a benchmark that first
has to touch fresh memory or images warms up in its own source), and several
times over, the runs of a program's benchmarks interleaved in random order
(unless the program needs its own order), so a goal's benchmark and its floor
meet the same moments of a busy machine; the figure is the median of those
runs. Ratios and counters are measured in one run of one
program, so they hold on any machine: the check fails when one is past its
goal, a ratio by more than twice the spread of its two figures' runs (their
coefficients of variation added), which a busy moment can give. Times depend on the machine and are printed beside their goal only. The
check also fails when a program does not run to its end or a benchmark reports
an error.

usage: check_benchmarks.py BIN_DIR SOURCE_DIR
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

# Seconds each run of a benchmark lasts at least, and runs of each benchmark.
MIN_TIME = 0.2
REPETITIONS = 3
# The player's benchmark plays in real time: only its fastest speed runs here,
# once.
FILTERS = {"bench_player": "/500"}
ONE_RUN = {"bench_player"}
# Programs whose benchmarks must run in the order they are registered (the
# first import of a process comes first).
IN_ORDER = {"bench_midi"}
# The times a ratio goal may name in place of a counter.
TIME_FIELDS = {"cpu_time", "real_time"}
UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}
GOAL = re.compile(
    r"^\s*//\s*goal(?P<open>\s+not met yet)?:\s*(?P<name>\S+)(?:\s+(?P<counter>[A-Za-z_]\w*))?\s*<=\s*"
    r"(?P<value>[0-9.]+)\s*(?:(?P<ms>ms)|x\s+(?P<floor>\S+))?\s*$")


def goals_of(source):
    found = []
    with open(source, encoding="utf-8") as f:
        for line in f:
            m = GOAL.match(line)
            if m:
                found.append(m.groupdict())
            elif re.match(r"^\s*//\s*goal(\s+not met yet)?:", line):
                raise SystemExit(f"{source}: a goal line that cannot be read: {line.strip()}")
    return found


def run(program, out_json, has_goals):
    name = os.path.basename(program)
    # A program without goals runs once, only to show it runs to its end.
    repetitions = REPETITIONS if has_goals and name not in ONE_RUN else 1
    interleave = "false" if name in IN_ORDER else "true"
    args = [program, f"--benchmark_min_time={MIN_TIME}", f"--benchmark_repetitions={repetitions}",
            f"--benchmark_enable_random_interleaving={interleave}", "--benchmark_display_aggregates_only=true",
            "--benchmark_format=console", f"--benchmark_out={out_json}", "--benchmark_out_format=json"]
    if name in FILTERS:
        args.append(f"--benchmark_filter={FILTERS[name]}")
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout


def plain_name(name):
    """A benchmark's name as its goals write it: without the run time and
    warm-up time or repetitions its source may set."""
    return re.sub(r"/(?:min_time|min_warmup_time|repeats):[0-9.]+", "", name)


def figures_of(benchmarks):
    """The figure of each benchmark by its name: the median of its runs where
    it ran more than once, else its one run; and the spread of its runs (their
    coefficient of variation, 0 for a single run)."""
    runs, medians, spreads = {}, {}, {}
    for b in benchmarks:
        name = plain_name(b.get("run_name", b["name"]))
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[name] = b
            elif b.get("aggregate_name") == "cv":
                spreads[name] = abs(float(b.get("real_time", 0.0)))
                spreads[name + " cpu_time"] = abs(float(b.get("cpu_time", 0.0)))
        else:
            runs.setdefault(name, b)
    runs.update(medians)
    return runs, spreads


def main():
    bin_dir, source_dir = sys.argv[1], sys.argv[2]
    bench_src = os.path.join(source_dir, "tests", "bench")
    programs = sorted(f[:-4] for f in os.listdir(bench_src)
                      if f.startswith("bench_") and f.endswith(".cpp"))
    faults = []
    checked = 0
    started = time.monotonic()
    with tempfile.TemporaryDirectory() as tmp:
        for name in programs:
            exe = os.path.join(bin_dir, name)
            if not os.access(exe, os.X_OK):
                faults.append(f"{name}: not built")
                continue
            out_json = os.path.join(tmp, name + ".json")
            goals = goals_of(os.path.join(bench_src, name + ".cpp"))
            began = time.monotonic()
            rc, text = run(exe, out_json, bool(goals))
            print(f"== {name} ({time.monotonic() - began:.0f} s)\n{text.rstrip()}")
            if rc != 0 or not os.path.exists(out_json):
                faults.append(f"{name}: exited with {rc}")
                continue
            with open(out_json, encoding="utf-8") as f:
                benchmarks = json.load(f)["benchmarks"]
            for b in benchmarks:
                if b.get("error_occurred"):
                    faults.append(f"{name}: {b['name']}: {b.get('error_message', 'error')}")
            results, spreads = figures_of(benchmarks)

            def ms(bench, field="real_time"):
                return bench[field] * UNIT_MS[bench.get("time_unit", "ns")]

            for g in goals:
                bench = results.get(g["name"])
                if bench is None:
                    if name in FILTERS:
                        continue
                    faults.append(f"{name}: the goal names {g['name']}, which did not run")
                    continue
                goal = float(g["value"])
                if g["ms"]:
                    print(f"   {g['name']}: {ms(bench):.2f} ms (goal {goal:g} ms, not checked here)")
                    continue
                timed = g["counter"] in TIME_FIELDS
                if timed and not g["floor"]:
                    faults.append(f"{name}: the goal on {g['name']} names {g['counter']} without a floor")
                    continue
                if g["counter"] and not timed:
                    if g["counter"] not in bench:
                        faults.append(f"{name}: {g['name']} has no counter {g['counter']}")
                        continue
                    got, what = float(bench[g["counter"]]), g["counter"]
                else:
                    field = g["counter"] if timed else "real_time"
                    floor = results.get(g["floor"])
                    if floor is None or ms(floor, field) <= 0:
                        faults.append(f"{name}: the floor {g['floor']} did not run")
                        continue
                    got = ms(bench, field) / ms(floor, field)
                    what = f"x {g['floor']}" + (f" ({field})" if timed else "")
                # A ratio is past its goal when it stands past it by more than
                # twice the spread of the runs of the two figures it divides.
                suffix = " cpu_time" if g["counter"] == "cpu_time" else ""
                noise = 0.0 if g["counter"] and not timed else 2 * (
                    spreads.get(g["name"] + suffix, 0.0) + spreads.get(g["floor"] + suffix, 0.0))
                checked += 1
                past = got > goal * (1 + noise)
                verdict = "PAST THE GOAL" if past else ("ok" if got <= goal else "at the goal within the runs' spread")
                if g["open"]:
                    verdict += " (not met yet)"
                print(f"   {g['name']}: {got:.3f} {what} (goal {goal:g}, spread {100 * noise:.1f} %): {verdict}")
                if past and not g["open"]:
                    faults.append(f"{name}: {g['name']} is {got:.3f} {what}, past its goal {goal:g}")
    for f in faults:
        print("benchmark fault: " + f)
    print(f"benchmarks: {len(programs)} programs run, {checked} ratio goals checked, {len(faults)} faults, "
          f"{time.monotonic() - started:.0f} s")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
