#!/bin/sh
# Memory and parallel efficiency of the basic model's storm loop, through "pvx run" on the generated
# dendritic networks of "pvx bench-project" (storms of 187.5 minutes run at 0.05-minute steps).
#
#   bench/run-scale.sh memory     <build dir>            peak memory for 8, 32 and 64 storms on 100
#                                                        and 300 pits, storms one by one and in
#                                                        ensembles of ten, and the bytes per pit and
#                                                        storm between the storm counts
#   bench/run-scale.sh efficiency <build dir> [threads]  64 storms on 100 pits on one thread and on
#                                                        threads (default 8): processor time, wall
#                                                        time, parallel efficiency (wall on one /
#                                                        (threads x wall on threads)); the two runs'
#                                                        results must be the same byte for byte
#   bench/run-scale.sh machine    [copies]               the machine's own scaling: processor time of
#                                                        an arithmetic loop and of random reads over
#                                                        4 and 64 MB, alone and as copies (default 8)
#                                                        side by side (1.000 = no cost of sharing)
#
# PITS and STORMS (space-separated lists) change the sizes. Run it on a quiet machine: the figures
# of a machine shared with builds are not reliable. Peak memory is the maximum resident set size of
# the run (GNU time); processor time is user + system time of the whole process.
set -eu
what=${1:?memory, efficiency or machine}
build=${2:-}
pvx="$build/tools/pvx/pvx"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs pvx with the arguments; prints "rss_kB user_s system_s wall_s" of the run.
measure() {
    /usr/bin/time -f "%M %U %S %e" -o "$work/time" "$pvx" "$@" >"$work/out" 2>"$work/err" || {
        echo "pvx $* failed:" >&2
        tail -5 "$work/err" >&2
        exit 1
    }
    cat "$work/time"
}

case "$what" in
memory)
    for kind in storms ensembles; do
        for pits in ${PITS:-100 300}; do
            previous=""
            for storms in ${STORMS:-8 32 64}; do
                if [ "$kind" = ensembles ]; then
                    "$pvx" bench-project "$pits" "$storms" "$work/p.pvx" ensembles >/dev/null
                else
                    "$pvx" bench-project "$pits" "$storms" "$work/p.pvx" >/dev/null
                fi
                set -- $(measure run "$work/p.pvx" --model basic --threads "${THREADS:-1}")
                rss=$1
                line="$kind pits $pits storms $storms: peak $((rss / 1024)) MB, processor $(echo "$2 + $3" | bc) s, wall $4 s"
                if [ -n "$previous" ]; then
                    set -- $previous
                    line="$line, $((((rss - $1) * 1024) / ((storms - $2) * pits))) bytes per pit per storm since $2 storms"
                fi
                echo "$line"
                previous="$rss $storms"
            done
        done
    done
    ;;
efficiency)
    threads=${3:-8}
    pits=${PITS:-100}
    storms=${STORMS:-64}
    "$pvx" bench-project "$pits" "$storms" "$work/p.pvx" >/dev/null
    set -- $(OMP_NUM_THREADS=1 measure run "$work/p.pvx" --model basic --threads 1 --out "$work/one.csv")
    one_cpu=$(echo "$2 + $3" | bc)
    one_wall=$4
    set -- $(OMP_NUM_THREADS=$threads measure run "$work/p.pvx" --model basic --threads "$threads" --out "$work/many.csv")
    many_cpu=$(echo "$2 + $3" | bc)
    many_wall=$4
    cmp -s "$work/one.csv" "$work/many.csv" || { echo "the results differ between 1 and $threads threads" >&2; exit 1; }
    echo "$storms storms on $pits pits, $(nproc) cores"
    echo "1 thread:  processor $one_cpu s, wall $one_wall s"
    echo "$threads threads: processor $many_cpu s, wall $many_wall s"
    echo "processor time on $threads threads / on 1: $(echo "scale=3; $many_cpu / $one_cpu" | bc)"
    echo "parallel efficiency: $(echo "scale=3; $one_wall / ($threads * $many_wall)" | bc)"
    ;;
machine)
    copies=${2:-8}
    build=""
    cc -O2 -o "$work/probe" "$(dirname "$0")/machine_probe.c"
    # Processor time (user + system) of one run, then the mean of copies runs side by side.
    probe() {
        /usr/bin/time -f "%U %S" -o "$work/alone" "$work/probe" "$@" >/dev/null
        alone=$(awk '{print $1 + $2}' "$work/alone")
        i=0
        while [ $i -lt "$copies" ]; do
            /usr/bin/time -f "%U %S" -o "$work/copy$i" "$work/probe" "$@" >/dev/null &
            i=$((i + 1))
        done
        wait
        together=$(cat "$work"/copy* | awk '{t += $1 + $2} END {print t / NR}')
        rm -f "$work"/copy*
        echo "$*: alone $alone s, $copies side by side $together s each: $(echo "scale=3; $together / $alone" | bc)"
    }
    echo "$(nproc) cores"
    probe arithmetic 1500000000
    probe reads 4 256
    probe reads 64 16
    ;;
*)
    echo "memory, efficiency or machine" >&2
    exit 2
    ;;
esac
