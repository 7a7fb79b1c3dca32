#!/usr/bin/env python3
"""Runs the machine checks of the sum's error bounds (the derivations in calc/sum/*.md).

    python3 proofs/run.py [--plant] [--jobs N] [SECTION ...]

Without --plant every goal must be proved (exit 1 otherwise). With --plant each section's goals
are made with its planted error (README.md lists them) and at least one goal of each section must
then fail: a planted error that no goal catches fails the run. Sections run in parallel over N
processes (nproc by default)."""

import argparse
import concurrent.futures
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import common  # noqa: E402

GOAL_SECONDS = 60  # a goal Gappa has not proved by then counts as not proved
PLANTED_SECONDS = 4
PLANTED_SAMPLE = 12

GAPPA_MODULES = [
    "filter_s2", "filter_s3", "filter_s4", "filter_s8", "rounding",
    "lanes_s3",
]
# Checks that are a command each: (section, planted error, argv without and with the plant).
COMMANDS = [
    ("lanes-4", "an exponent range one too wide", [sys.executable, os.path.join(HERE, "lanes_s4.py")]),
    ("small-format", "ties to odd in the scaled-down format", [sys.executable, os.path.join(HERE, "small_format.py")]),
    ("why3", "the factor's 32u turned 31u, the remainder's r + 3 turned r + 2", ["bash", os.path.join(HERE, "why3", "prove.sh")]),
]


def run_gappa(text, flags, seconds):
    try:
        r = subprocess.run(["gappa", *flags], input=text, capture_output=True, text=True,
                           timeout=seconds)
    except subprocess.TimeoutExpired:
        return False, f"no answer within {seconds} s"
    return r.returncode == 0, r.stderr


def run_command(argv, plant):
    r = subprocess.run(argv + (["--plant"] if plant else []), capture_output=True, text=True)
    return r.returncode == 0, r.stdout + r.stderr


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--plant", action="store_true")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--verbose", action="store_true")
    ap.add_argument("sections", nargs="*")
    args = ap.parse_args()
    want = set(args.sections)

    start = time.monotonic()
    modules = [__import__(m) for m in GAPPA_MODULES]
    goals = []
    plants = {}
    for m in modules:
        subs = m.SECTIONS if hasattr(m, "SECTIONS") else [(m.SECTION, m.PLANT, m.goals)]
        for sub in subs:
            section, plant_text, make = sub
            if want and section not in want:
                continue
            plants[section] = plant_text
            made = list(make(plant=args.plant))
            if args.plant and len(made) > PLANTED_SAMPLE:
                # a planted error is shown by a spread sample: unprovable goals take Gappa longest
                step = len(made) / PLANTED_SAMPLE
                made = [made[int(n * step)] for n in range(PLANTED_SAMPLE)]
            goals.extend(made)
    commands = [c for c in COMMANDS if not want or c[0] in want]

    results = {}
    failures = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {pool.submit(run_command, argv, args.plant): (section, plant_text)
                   for section, plant_text, argv in commands}
        seconds = PLANTED_SECONDS if args.plant else GOAL_SECONDS
        gfutures = {pool.submit(run_gappa, g.text, g.flags, seconds): g for g in goals}
        for f in concurrent.futures.as_completed(gfutures):
            g = gfutures[f]
            ok, err = f.result()
            proved, total = results.get(g.section, (0, 0))
            results[g.section] = (proved + ok, total + 1)
            if not ok:
                failures.setdefault(g.section, []).append((g.box, err.strip().splitlines()[-2:]))
        for f in concurrent.futures.as_completed(futures):
            section, plant_text = futures[f]
            plants[section] = plant_text
            ok, out = f.result()
            results[section] = (int(ok), 1)
            if not ok:
                failures.setdefault(section, []).append(("", out.strip().splitlines()[-3:]))
            elif args.verbose or not args.plant:
                for line in out.strip().splitlines()[-2:]:
                    print(f"  {section}: {line}")

    bad = False
    for section in sorted(results):
        proved, total = results[section]
        if args.plant:
            caught = total - proved
            print(f"{section}: planted '{plants[section]}': caught by {caught} of {total}")
            bad |= caught == 0
        else:
            print(f"{section}: {proved} of {total} proved")
            bad |= proved != total
            for box, lines in failures.get(section, [])[:5]:
                print(f"  not proved: {box}: {' '.join(lines)}")
    print(f"{len(goals) + len(commands)} checks in {time.monotonic() - start:.1f} s on {args.jobs} processes")
    if args.plant:
        print("every planted error caught" if not bad else "a planted error went uncaught")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
