#!/usr/bin/env python3
"""Registers a test program's tests with CTest, the quick ones in batches.

Under the sanitizers a test program takes about half a second to start and
end (the checker maps its tables, registers every global, scans the heap for
leaks at exit), more than most tests take to run. So a test that ran in under
QUICK seconds in the normal build (CTest's run times, COSTS) runs with its
quick neighbours in the program's order, one process a batch of up to
BATCH_SECONDS of those times and BATCH_TESTS tests. Every other test, and
every test when the times are not known, runs in a process of its own under
the name gtest_discover_tests gives it. Each test still runs: a batch fails
when one of its tests fails (or, under CI, skips), and its output names it.

Each test and batch carries its normal run time as its CTest cost, so that a
fresh build starts the longest first, as the normal build's times would.

usage: batch_tests.py PROGRAM COSTS OUT PROPERTIES
  PROGRAM     the test program
  COSTS       CTest's run times of the normal build (CTestCostData.txt)
  OUT         the CTest script to write: add_test and set_tests_properties
  PROPERTIES  the properties every test gets (its folder, environment, time
              limit), as CMake arguments
"""
import os
import re
import subprocess
import sys

QUICK = 0.5
BATCH_SECONDS = 3.0
BATCH_TESTS = 16


def listed_tests(program):
    """The program's tests in its order: (GoogleTest's name, CTest's name)."""
    # Listing checks no leaks: the print library some programs load is one
    # the leak checker cannot trace at exit.
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    out = subprocess.run([program, "--gtest_list_tests"], check=True, capture_output=True, text=True,
                         cwd=os.path.dirname(program), env=env).stdout
    tests, suite = [], None
    for line in out.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = re.sub(r"\.( *#.*)?$", "", line)
            continue
        if suite is None:
            continue
        listed = line.strip()
        test = re.sub(r" +#.*", "", listed)
        # As gtest_discover_tests names it: a parameter numbered by GoogleTest
        # is named by its value, a parameter named by the test keeps its
        # comment.
        shown = re.sub(r"/[0-9]+[ #]+GetParam\(\) = ", "/", listed) if "#" in listed else test
        tests.append((f"{suite}.{test}", re.sub(r"^DISABLED_", "", suite) + "." + re.sub(r"^DISABLED_", "", shown)))
    return tests


def run_times(costs):
    """Each test's run time in seconds by its GoogleTest name, from CTest's
    cost file: a line a test, its CTest name, how many runs the time is of,
    and the time. A name never run has no time."""
    times = {}
    try:
        with open(costs, encoding="utf-8") as f:
            for line in f:
                if line.startswith("---"):
                    break  # the tests that failed follow
                fields = line.split()
                if len(fields) < 3 or fields[-2] == "0":
                    continue
                name = re.sub(r" +#.*", "", line.rsplit(None, 2)[0])
                times[name] = max(times.get(name, 0.0), float(fields[-1]))
    except (OSError, ValueError):
        pass
    return times


def disabled(test):
    return test.startswith("DISABLED_") or ".DISABLED_" in test


def batches(tests, times):
    """The processes to start: the tests each runs, and their normal time."""
    runs, batch, seconds = [], [], 0.0
    for test in tests:
        t = times.get(test[0])
        if disabled(test[0]) or t is None or t >= QUICK:
            runs.append(([test], t or 0.0))
            continue
        if batch and (seconds + t > BATCH_SECONDS or len(batch) >= BATCH_TESTS):
            runs.append((batch, seconds))
            batch, seconds = [], 0.0
        batch.append(test)
        seconds += t
    if batch:
        runs.append((batch, seconds))
    return runs


def bracket(text):
    return "[==[" + text + "]==]"


def main():
    program, costs, out, properties = sys.argv[1:5]
    name = os.path.basename(program)
    lines = []
    count = 0
    for run, seconds in batches(listed_tests(program), run_times(costs)):
        if len(run) == 1:
            title = run[0][1]
        else:
            count += 1
            title = f"{name} batch {count}: {run[0][0]} and {len(run) - 1} more"
        names = ":".join(test for test, _ in run)
        lines.append(f"add_test({bracket(title)} {bracket(program)} {bracket('--gtest_filter=' + names)}"
                     f" --gtest_also_run_disabled_tests)")
        lines.append(f"set_tests_properties({bracket(title)} PROPERTIES {properties} COST {seconds:.3f})")
        if len(run) == 1:
            # A test alone may be reported skipped; a batch is not, so that a
            # skip never hides a failure beside it.
            lines.append(f"set_tests_properties({bracket(title)} PROPERTIES"
                         r" SKIP_REGULAR_EXPRESSION [==[\[  SKIPPED \]]==])")
            if disabled(run[0][0]):
                lines.append(f"set_tests_properties({bracket(title)} PROPERTIES DISABLED TRUE)")
    with open(out + ".part", "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main()
