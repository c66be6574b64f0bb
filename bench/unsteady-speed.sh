#!/bin/sh
# Speed and memory of the full unsteady model on the generated networks of 100, 500 and 2,000 pits
# (each pit drains to one of the 8 before it; a triangular inflow of 0 -> 0.03 -> 0 m3/s at 0, 30
# and 60 minutes at every pit; one storm, run 187.5 minutes, one core), each size in a process of
# its own so that its peak resident memory is its own:
#   - the whole run as "pvx run --model full" makes it (BM_FullStorm): processor time of the run per
#     engine link and sub-step, trials per sub-step, sub-steps at the trial limit, peak memory;
#   - the engine alone on the same kind of network (BM_UnsteadyEngineStorm, drops of 50 mm).
#
#   bench/unsteady-speed.sh <pluvix_bench> [sizes]      e.g. build/release/bench/pluvix_bench
#
# Prints one line per run with the benchmark's counters, and the machine's cores and load before
# each. Figures taken while the machine is busy are noisy: say so beside them.
set -eu
bench=${1:?pluvix_bench program}
sizes=${2:-"100 500 2000"}
echo "cores $(nproc), $(uptime | sed 's/.*load/load/')"
for pits in $sizes; do
    for filter in "BM_FullStorm/$pits/" "BM_UnsteadyEngineStorm/pits:$pits/drop_mm:50/"; do
        echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
        "$bench" --benchmark_filter="^$filter" --benchmark_format=console 2>/dev/null | grep "^BM_" |
            sed -e 's/  */ /g'
    done
done
