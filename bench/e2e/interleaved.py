#!/usr/bin/env python3
"""Runs commands round by round, each once a round in the same order, and prints the
median wall time and peak resident memory of each: the rounds interleave the commands, so
that a change in the machine's load falls on all of them alike.

usage: interleaved.py ROUNDS JOBS.json OUT.json
JOBS.json is a list of {"name": ..., "cmd": [...]}; OUT.json receives, by name, the median
seconds, the median peak in KiB, and every time and every peak of the rounds in order."""
import json
import os
import statistics
import subprocess
import sys
import time


def run_once(cmd):
    start = time.perf_counter()
    child = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    err = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    if child.returncode != 0:
        sys.exit("failed (%d): %s\n%s" % (child.returncode, " ".join(cmd), err))
    return seconds, usage.ru_maxrss


def main():
    rounds = int(sys.argv[1])
    jobs = json.load(open(sys.argv[2]))
    times = {job["name"]: [] for job in jobs}
    peaks = {job["name"]: [] for job in jobs}
    for job in jobs:  # one warm-up each: files in the page cache, libraries loaded
        run_once(job["cmd"])
    for _ in range(rounds):
        for job in jobs:
            seconds, peak = run_once(job["cmd"])
            times[job["name"]].append(seconds)
            peaks[job["name"]].append(peak)
    result = {name: {"median": statistics.median(times[name]),
                     "peak_kib": statistics.median(peaks[name]),
                     "times": times[name], "peaks_kib": peaks[name]} for name in times}
    json.dump(result, open(sys.argv[3], "w"), indent=1)


if __name__ == "__main__":
    main()
