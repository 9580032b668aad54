#!/usr/bin/env python3
"""Times command-line runs of a program started three ways, in turns: directly (spawned by this
script), as the grandchild of a shell (sh -c '... ; exit $?', so the shell forks instead of
replacing itself), and as the child of /usr/bin/time. Prints, per program and way, the best and the
median wall-clock milliseconds and processor milliseconds (user + system, the program's alone for
the direct start, the shell's or time's included otherwise: a few milliseconds).

usage: starts.py TURNS LABEL=ENV=EXECUTABLE... -- ARGUMENT...
where ENV is "cron" (no display and no platform named, as cron or a timer starts it) or a Qt
platform name (offscreen, minimal).

       starts.py --lifetimes LABEL=ENV=EXECUTABLE... < PERF_SCRIPT_OUTPUT
reads the exec and exit events that `perf record -e sched:sched_process_exec -e
sched:sched_process_exit` took of a timing run of the same programs and prints each program's own
time from its exec to its exit, per way it was started: what the program itself takes, without its
parent's start and end.
"""
import os
import re
import statistics
import sys
import time

HIDDEN = ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")


def spawn(argv, env):
    quiet = [(os.POSIX_SPAWN_OPEN, fd, os.devnull, os.O_WRONLY, 0) for fd in (1, 2)]
    quiet.append((os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0))
    t0 = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=quiet)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - t0
    if os.waitstatus_to_exitcode(status) != 0:
        print(f"note: {' '.join(argv)} ended with {os.waitstatus_to_exitcode(status)}", file=sys.stderr)
    return wall * 1000, (usage.ru_utime + usage.ru_stime) * 1000


def ways_of(programs, arguments):
    """(label, way) -> (argv, environment), in the order each turn starts them."""
    ways = {}
    for entry in programs:
        label, env_kind, exe = entry.split("=", 2)
        env = {k: v for k, v in os.environ.items() if k not in HIDDEN}
        if env_kind != "cron":
            env["QT_QPA_PLATFORM"] = env_kind
        quoted = " ".join("'" + a.replace("'", "'\\''") + "'" for a in [exe] + arguments)
        ways[(label, "direct")] = ([exe] + arguments, env)
        ways[(label, "sh -c")] = (["/bin/sh", "-c", quoted + "; exit $?"], env)
        ways[(label, "/usr/bin/time")] = (["/usr/bin/time", "-o", os.devnull, exe] + arguments, env)
    return ways


def lifetimes(programs):
    # The programs are started in a fixed order, so the n-th exec of one is the n-th way of its turn.
    keys = list(ways_of(programs, []).keys())
    paths = {os.path.realpath(entry.split("=", 2)[2]) for entry in programs}
    started, order, times = {}, 0, {k: [] for k in keys}
    event = re.compile(r"\s(\d+)\s+\[\d+\]\s+([\d.]+): sched:(\w+): (.*)")
    for line in sys.stdin:
        m = event.search(line)
        if not m:
            continue
        pid, at, kind, rest = int(m.group(1)), float(m.group(2)), m.group(3), m.group(4)
        if kind == "sched_process_exec":
            name = re.search(r"filename=(\S+)", rest)
            if name and os.path.realpath(name.group(1)) in paths:
                started[pid] = (at, keys[order % len(keys)])
                order += 1
        elif kind == "sched_process_exit" and pid in started and "group_dead=true" in rest:
            at0, key = started.pop(pid)
            times[key].append((at - at0) * 1000)
    for (label, way), runs in times.items():
        if runs:
            print(
                f"{label:34s} {way:14s} exec to exit best {min(runs):6.1f} ms, "
                f"median {statistics.median(runs):6.1f} ms"
            )


def main():
    if sys.argv[1] == "--lifetimes":
        lifetimes(sys.argv[2:])
        return
    turns = int(sys.argv[1])
    rest = sys.argv[2:]
    split = rest.index("--") if "--" in rest else len(rest)
    ways = ways_of(rest[:split], rest[split + 1 :])
    results = {k: [] for k in ways}
    for _ in range(turns):
        for k, (argv, env) in ways.items():
            results[k].append(spawn(argv, env))
    for (label, way), runs in results.items():
        wall = [w for w, _ in runs]
        cpu = [c for _, c in runs]
        print(
            f"{label:34s} {way:14s} wall best {min(wall):6.1f} ms, median {statistics.median(wall):6.1f} ms"
            f"   processor best {min(cpu):5.1f} ms, median {statistics.median(cpu):5.1f} ms"
        )


main()
