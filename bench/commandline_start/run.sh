#!/usr/bin/env bash
# The start of a short command-line run: an unchanged run of a job of 20 small files, where nearly
# all the time is the program's start and end. Each program is started three ways in turns
# (directly, as the grandchild of a shell, as the child of /usr/bin/time; see starts.py): this
# build as cron or a timer starts it (no display named), this build on Qt's offscreen platform, and
# BASELINE=EXECUTABLE (another build) on the offscreen platform, the only way a build that needs a
# display runs without one.
#
# usage: bench/commandline_start/run.sh [EXECUTABLE] [WORK_FOLDER]
# TURNS=N (default 20) starts of each; COUNT=1 also counts the instructions of one run of each with
# callgrind (valgrind), a figure that other work on the machine does not move; LIFE=1 also takes,
# with perf, each program's own time from its exec to its exit, which a slow parent does not add to.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exe="$(realpath "${1:-$here/../../build/src/tamrel-backup}")"
baseline="${BASELINE:+$(realpath "$BASELINE")}"
turns="${TURNS:-20}"
FS=none
source "$here/../common/timing.sh"
source "$here/../common/work.sh"
setup_work "${2:-}" tamrel-start
work_parts=(start)
dir="$work/start"
rm -rf "$dir"
mkdir -p "$dir/program"
python3 "$here/../backup_vs_rsync/generate_tree.py" "$dir/tree" 20 2 20000 "$dir/program" "$dir/backup" Bench \
    >/dev/null
cp "$exe" "$dir/program/tamrel-backup"
programs=("this build, no display=cron=$dir/program/tamrel-backup"
    "this build, offscreen=offscreen=$dir/program/tamrel-backup")
if [ -n "$baseline" ]; then
    cp -r "$dir/program" "$dir/baseline"
    cp "$baseline" "$dir/baseline/tamrel-backup"
    programs+=("before, offscreen=offscreen=$dir/baseline/tamrel-backup")
fi
# The first backup, so every timed run is the same unchanged run.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$dir/program/tamrel-backup" Bench >/dev/null 2>&1
[ -z "$baseline" ] || QT_QPA_PLATFORM=offscreen "$dir/baseline/tamrel-backup" Bench >/dev/null 2>&1

echo "work folder: $work; load: $(cut -d' ' -f1-3 /proc/loadavg); $turns starts of each, in turns"
if [ "${LIFE:-0}" = 1 ] && command -v perf >/dev/null; then
    perf record -q -o "$dir/life.data" -e sched:sched_process_exec -e sched:sched_process_exit -- \
        python3 "$here/starts.py" "$turns" "${programs[@]}" -- Bench
    perf script -i "$dir/life.data" 2>/dev/null | python3 "$here/starts.py" --lifetimes "${programs[@]}"
else
    python3 "$here/starts.py" "$turns" "${programs[@]}" -- Bench
fi
if [ "${COUNT:-0}" = 1 ] && command -v valgrind >/dev/null; then
    for entry in "${programs[@]}"; do
        label=${entry%%=*}
        rest=${entry#*=}
        kind=${rest%%=*}
        program=${rest#*=}
        out=$(mktemp)
        if [ "$kind" = cron ]; then
            env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM valgrind --tool=callgrind \
                --callgrind-out-file=/dev/null "$program" Bench >/dev/null 2>"$out" || true
        else
            QT_QPA_PLATFORM=$kind valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" Bench \
                >/dev/null 2>"$out" || true
        fi
        printf '%-34s instructions: %s\n' "$label" "$(sed -n 's/.*refs: *//p' "$out")"
        rm -f "$out"
    done
fi
tail -n 3 "$dir/program/log.txt" | tr -d '\r' | sed 's/^/    log: /'
