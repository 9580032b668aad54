#!/usr/bin/env bash
# Times the command-line backup run against rsync -a and cp -a on the same generated trees: the
# first backup into an empty folder, an unchanged second run, and a mirror run that deletes a file
# beside every hundredth copy (against rsync -a --delete). On the folder-heavy trees the job runs twice
# over, with the rescan of the folder structure before each run off and on.
#
# usage: bench/backup_vs_rsync/run.sh [EXECUTABLE] [WORK_FOLDER]
# TREES="files20k folders50k" picks the trees (files200k and folders100k are the others); BASELINE=EXECUTABLE (another
# build) is timed in the same turns; KEEP_LOGS=FOLDER keeps log.txt of the last run of each kind.
# This build is started as cron or a timer starts it, with no display named (PLATFORM=offscreen
# starts it on Qt's offscreen platform instead); BASELINE on the offscreen platform
# (BASELINE_PLATFORM), as a build that needs a display runs without one. The mirror pass is also
# timed with the program and rsync each started from a shell (sh -c, a grandchild of time).
# Each first backup goes into a file system of its own, made just before it (FS, IMAGES: see
# bench/common/work.sh); the work folder goes on every exit.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../common/timing.sh"
exe="$(realpath "${1:-$here/../../build/src/tamrel-backup}")"
baseline="${BASELINE:+$(realpath "$BASELINE")}"
trees="${TREES:-files20k folders50k}"
command -v rsync >/dev/null || { echo "rsync is needed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 1; }
source "$here/../common/work.sh"
setup_work "${2:-}" tamrel-bench
# start PROGRAM: the command that starts the build PROGRAM (program or baseline) as chosen above.
start() {
    local platform=${PLATFORM:-}
    [ "$1" = baseline ] && platform=${BASELINE_PLATFORM:-offscreen}
    if [ -n "$platform" ]; then
        echo "env QT_QPA_PLATFORM=$platform"
    else
        echo "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM"
    fi
}
work_parts=($trees)

bench() { # slug name files folders bytes with-watch(0|1)
    local slug=$1 name=$2 files=$3 folders=$4 bytes=$5 watch=$6
    local dir="$work/$slug"
    # The job Bench; with the rescan on it is the same job in a second program folder,
    # <program>Watch, since two jobs of one program folder may not share a backup.
    local jobs=(Bench) labels=("") j
    if [ "$watch" = 1 ]; then
        jobs=(Bench BenchWatch)
        labels=(", rescan off" ", rescan on")
    fi
    rm -rf "$dir"
    mkdir -p "$dir/program"
    local second=()
    [ "$watch" = 1 ] && second=("$dir/programWatch")
    python3 "$here/generate_tree.py" "$dir/tree" "$files" "$folders" "$bytes" "$dir/program" "$dir/backup" \
        Bench "${second[@]}"
    local progs=(program) v
    for v in "${jobs[@]}"; do cp "$exe" "$dir/program${v#Bench}/tamrel-backup"; done
    if [ -n "$baseline" ]; then
        for v in "${jobs[@]}"; do
            cp -r "$dir/program${v#Bench}" "$dir/baseline${v#Bench}"
            cp "$baseline" "$dir/baseline${v#Bench}/tamrel-backup"
        done
        progs+=(baseline)
    fi
    # Warm the page cache alike for every program.
    find "$dir/tree" -type f -exec cat {} + >/dev/null
    sync

    keep() {
        [ -n "${KEEP_LOGS:-}" ] || return 0
        mkdir -p "$KEEP_LOGS"
        cp "$dir/$1/log.txt" "$KEEP_LOGS/$slug-$1-$2-$3.txt"
    }
    # Each figure is the best of several runs, taken in turns, so load from elsewhere on the
    # machine weighs on every program alike. Wall-clock and processor seconds (user + system) are
    # kept apart: on a machine busy with other work a program of several threads gets a bigger
    # share of it than a single-threaded one, which the processor seconds show.
    local -A wall=() cpu=()
    best() { # key command...
        local key=$1
        shift
        measure "$@"
        wall[$key]=$(min "${wall[$key]:-999999}" "$WALL")
        cpu[$key]=$(min "${cpu[$key]:-999999}" "$CPU")
    }
    local i p j
    for i in 1 2 3; do
        for p in "${progs[@]}"; do
            for j in "${jobs[@]}"; do
                fresh "$dir/backup" "$bytes" "$files"
                best "first $p $j" $(start "$p") "$dir/$p${j#Bench}/tamrel-backup" Bench
                keep "$p" "$j" first
                sync
            done
        done
        fresh "$dir/rsync" "$bytes" "$files"
        best "first rsync" rsync -a "$dir/tree/" "$dir/rsync/"
        sync
        fresh "$dir/cp" "$bytes" "$files"
        best "first cp" cp -a "$dir/tree/." "$dir/cp/"
        sync
    done
    # The unchanged runs go over the last first backup's file system.
    for i in 1 2 3 4 5; do
        for p in "${progs[@]}"; do
            for j in "${jobs[@]}"; do
                best "unchanged $p $j" $(start "$p") "$dir/$p${j#Bench}/tamrel-backup" Bench
                keep "$p" "$j" unchanged
            done
        done
        best "unchanged rsync" rsync -a "$dir/tree/" "$dir/rsync/"
    done
    # The mirror pass: beside every hundredth copy the backup holds a file the source does not
    # have (the source's folders stay as they are: an emptied one would be taken for a disk that
    # is not there), and each program deletes them. Before each turn they are put back from a
    # stash, so every turn deletes the same.
    # The first file lies in the tree's top folder, so its copy tells where the tree's copy is.
    local gone="$dir/gone" prefix
    prefix=$(dirname "$(find "$dir/backup" -name fil000000.dat -print -quit)")
    (cd "$dir/tree" && find . -type f | sort | awk 'NR % 100 == 1' >"$dir/gone.list")
    rsync -a --files-from="$dir/gone.list" "$dir/tree/" "$gone/"
    find "$gone" -type f -exec mv {} {}.gammal \;
    for i in 1 2 3; do
        for p in "${progs[@]}"; do
            cp -a "$gone/." "$prefix/"
            best "mirror $p" $(start "$p") "$dir/$p/tamrel-backup" "${jobs[0]},1"
            keep "$p" "${jobs[0]}" mirror
            # The shell forks (the command is not its last), so the program is its child.
            cp -a "$gone/." "$prefix/"
            best "mirror sh $p" sh -c '$0 "$1" "$2"; exit $?' "$(start "$p")" "$dir/$p/tamrel-backup" "${jobs[0]},1"
        done
        cp -a "$gone/." "$dir/rsync/"
        best "mirror rsync" rsync -a --delete "$dir/tree/" "$dir/rsync/"
        cp -a "$gone/." "$dir/rsync/"
        best "mirror sh rsync" sh -c 'rsync -a --delete "$0" "$1"; exit $?' "$dir/tree/" "$dir/rsync/"
    done
    local mirror_peak
    cp -a "$gone/." "$prefix/"
    mirror_peak=$(peak_kb $(start program) "$dir/program/tamrel-backup" "${jobs[0]},1")
    local peak first_peak copied
    peak=$(peak_kb $(start program) "$dir/program/tamrel-backup" Bench)
    fresh "$dir/backup" "$bytes" "$files"
    first_peak=$(peak_kb $(start program) "$dir/program/tamrel-backup" Bench)
    copied=$(find "$dir/backup" -type f | wc -l)
    local f k
    for p in "${progs[@]}"; do
        for i in "${!jobs[@]}"; do
            j=${jobs[$i]}
            f="first $p $j"
            k="unchanged $p $j"
            printf '%-44s first: %6.2f s, rsync %6.2f s (%4.2f), cp -a %6.2f s (%4.2f)   unchanged: %6.2f s, rsync %6.2f s (%4.2f)\n' \
                "$name${labels[$i]}${baseline:+, $p}" "${wall[$f]}" "${wall[first rsync]}" "$(ratio "${wall[$f]}" "${wall[first rsync]}")" \
                "${wall[first cp]}" "$(ratio "${wall[$f]}" "${wall[first cp]}")" \
                "${wall[$k]}" "${wall[unchanged rsync]}" "$(ratio "${wall[$k]}" "${wall[unchanged rsync]}")"
            printf '%-44s   processor seconds: %6.2f, rsync %6.2f (%4.2f), cp -a %6.2f (%4.2f)   unchanged: %6.2f, rsync %6.2f (%4.2f)\n' \
                "" "${cpu[$f]}" "${cpu[first rsync]}" "$(ratio "${cpu[$f]}" "${cpu[first rsync]}")" \
                "${cpu[first cp]}" "$(ratio "${cpu[$f]}" "${cpu[first cp]}")" \
                "${cpu[$k]}" "${cpu[unchanged rsync]}" "$(ratio "${cpu[$k]}" "${cpu[unchanged rsync]}")"
        done
    done
    for p in "${progs[@]}"; do
        printf '%-44s mirror, %s files to delete: %6.2f s, rsync --delete %6.2f s (%4.2f)   processor seconds: %6.2f, rsync %6.2f (%4.2f)\n' \
            "$name${baseline:+, $p}" "$(wc -l <"$dir/gone.list")" "${wall[mirror $p]}" "${wall[mirror rsync]}" \
            "$(ratio "${wall[mirror $p]}" "${wall[mirror rsync]}")" "${cpu[mirror $p]}" "${cpu[mirror rsync]}" \
            "$(ratio "${cpu[mirror $p]}" "${cpu[mirror rsync]}")"
        printf '%-44s   the same, each started from a shell: %6.2f s, rsync --delete %6.2f s (%4.2f)   processor seconds: %6.2f, rsync %6.2f\n' \
            "" "${wall[mirror sh $p]}" "${wall[mirror sh rsync]}" "$(ratio "${wall[mirror sh $p]}" "${wall[mirror sh rsync]}")" \
            "${cpu[mirror sh $p]}" "${cpu[mirror sh rsync]}"
    done
    echo "    peak resident size: first backup $((${first_peak:-0} / 1024)) MB, unchanged run $((${peak:-0} / 1024)) MB, mirror run $((${mirror_peak:-0} / 1024)) MB; $copied files in backup"
    tail -n 3 "$dir/program/log.txt" | tr -d '\r' | sed 's/^/    log: /'
    unmount_below "$dir"
    rm -rf "$dir"
}

echo "work folder: $work; target file systems: $fs; load: $(cut -d' ' -f1-3 /proc/loadavg)"
for t in $trees; do
    case "$t" in
    files20k) bench files20k "20k files in 1,000 folders, 1 GB" 20000 1000 1000000000 0 ;;
    files200k) bench files200k "200k small files in 1,000 folders" 200000 1000 200000000 0 ;;
    folders50k) bench folders50k "50k folders, 1 small file each" 50000 50000 50000000 1 ;;
    folders100k) bench folders100k "100k folders, 1 small file each" 100000 100000 100000000 1 ;;
    *) echo "unknown tree: $t" >&2; exit 1 ;;
    esac
done
