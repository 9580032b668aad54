#!/usr/bin/env bash
# Times the command-line run of a small job (200 files) alone in its program folder and beside four
# big jobs in its job group (50,000 folders each): what the group costs the small job's run, in
# wall-clock and processor seconds and peak resident size. Each time is the best of several turns,
# each turn five unchanged runs in a row (a run takes about a tenth of a second, which /usr/bin/time
# tells in hundredths), taken in turns with the other setups (the first backup is made before).
#
# usage: bench/job_group/run.sh [EXECUTABLE] [WORK_FOLDER]
# BASELINE=EXECUTABLE (another build) is timed in the same turns; FILES and BIG_FOLDERS change the
# sizes; RUNS the turns (default 7).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../common/timing.sh"
exe="$(realpath "${1:-$here/../../build/src/tamrel-backup}")"
baseline="${BASELINE:+$(realpath "$BASELINE")}"
files="${FILES:-200}"
big="${BIG_FOLDERS:-50000}"
runs="${RUNS:-7}"
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 1; }
source "$here/../common/work.sh"
FS=none setup_work "${2:-}" tamrel-group
work_parts=(group-bench)
dir="$work/group-bench"
rm -rf "$dir"
mkdir -p "$dir"
python3 "$here/generate.py" "$dir" "$files" "$big"

progs=(program)
[ -n "$baseline" ] && progs+=(baseline)
for s in alone group; do
    cp "$exe" "$dir/$s/program/tamrel-backup"
    if [ -n "$baseline" ]; then
        cp -r "$dir/$s/program" "$dir/$s/baseline"
        cp "$baseline" "$dir/$s/baseline/tamrel-backup"
    fi
done
cmd() { echo env QT_QPA_PLATFORM=offscreen "$dir/$1/$2/tamrel-backup" Liten; }
# The first backups, so every timed run is an unchanged one.
for p in "${progs[@]}"; do for s in alone group; do $(cmd "$s" "$p") >/dev/null 2>&1 || true; done; done

declare -A wall=() cpu=() peak=()
for i in $(seq "$runs"); do
    for p in "${progs[@]}"; do
        for s in alone group; do
            c=$(cmd "$s" "$p")
            measure bash -c "for i in 1 2 3 4 5; do $c || exit 1; done"
            wall[$s $p]=$(min "${wall[$s $p]:-999999}" "$WALL")
            cpu[$s $p]=$(min "${cpu[$s $p]:-999999}" "$CPU")
            k=$(peak_kb $(cmd "$s" "$p"))
            peak[$s $p]=$(( ${peak[$s $p]:-999999999} < ${k:-0} ? ${peak[$s $p]:-999999999} : ${k:-0} ))
        done
    done
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg); $files files alone, and beside four jobs of $big folders each"
for p in "${progs[@]}"; do
    printf '%-9s a run alone %5.3f s (processor %5.3f s, %3d MB)   in the group %5.3f s (processor %5.3f s, %3d MB)   group/alone: wall %4.2f, processor %4.2f, peak %4.2f\n' \
        "$p" "$(ratio "${wall[alone $p]}" 5)" "$(ratio "${cpu[alone $p]}" 5)" $((${peak[alone $p]} / 1024)) \
        "$(ratio "${wall[group $p]}" 5)" "$(ratio "${cpu[group $p]}" 5)" $((${peak[group $p]} / 1024)) \
        "$(ratio "${wall[group $p]}" "${wall[alone $p]}")" "$(ratio "${cpu[group $p]}" "${cpu[alone $p]}")" \
        "$(ratio "${peak[group $p]}" "${peak[alone $p]}")"
done
for s in alone group; do tail -n 1 "$dir/$s/program/log.txt" | tr -d '\r' | sed "s/^/    $s log: /"; done
