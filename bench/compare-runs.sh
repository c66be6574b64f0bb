#!/bin/bash
# Whether two builds of pvx give the same results byte for byte: runs both on each project with each
# model and compares everything the run writes - the results CSV, the peaks, the run log, the
# summary with its water balances (the run time and the date left out) and the .ts1 time series of
# pipes, channels and sub-catchments at 0.1-minute steps.
#
#   bench/compare-runs.sh <pvx before> <pvx after> <model list> <project.pvx>...
#   e.g. bench/compare-runs.sh /tmp/pvx.main build/release/tools/pvx/pvx "lite full" res/examples/Example.pvx
#
# THREADS (default 1) is the number of threads of both runs: above 1 the storms run in parallel on
# working copies.
#
# Exit code 0 when every file is the same, 1 (with the differing files named) when not.
set -u
before=${1:?pvx before}
after=${2:?pvx after}
models=${3:?models, e.g. "lite full"}
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
norm() { sed -e 's/time: [0-9.]* s//' -e 's/run at [0-9:]* on [0-9/]*//' "$1"; }
# Both builds run the project from the same path: the .ts1 files name it.
run() {   # pvx project model folder
    mkdir -p "$4/ts1"
    cp "$2" "$work/project.pvx"
    "$1" run "$work/project.pvx" --model "$3" --threads "${THREADS:-1}" --out "$4/out.csv" --peaks "$4/peaks.csv" \
        --log "$4/log.rtf" --ts1 "$4/ts1" --ts1-step 0.1 >"$4/summary.txt" 2>&1
    echo "exit $?" >>"$4/summary.txt"
    rm "$work/project.pvx"
}
status=0
for project in "$@"; do
    for model in $models; do
        a="$work/a"
        b="$work/b"
        rm -rf "$a" "$b"
        run "$before" "$project" "$model" "$a"
        run "$after" "$project" "$model" "$b"
        files=0
        while IFS= read -r f; do
            files=$((files + 1))
            if [ "$f" = ./summary.txt ] || [ "$f" = ./log.rtf ]; then
                cmp -s <(norm "$a/$f") <(norm "$b/$f") || { echo "differs: $project $model $f"; status=1; }
            else
                cmp -s "$a/$f" "$b/$f" || { echo "differs: $project $model $f"; status=1; }
            fi
        done < <(cd "$a" && find . -type f | sort)
        echo "$project, $model model: $files files compared"
    done
done
exit $status
