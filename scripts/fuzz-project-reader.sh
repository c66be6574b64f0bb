#!/usr/bin/env bash
# Fuzzes the project reader with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   scripts/fuzz-project-reader.sh [seconds] [more libFuzzer options...]
#
# seconds defaults to 1800. Environment: FUZZ_JOBS (build jobs, default 3), FUZZ_WORKERS (fuzzing
# processes, default 1; with more than one a crash does not end the run, every crash is kept).
#
# A separate build in build/fuzz, with clang; the normal build stays with g++. The corpus grows in
# build/fuzz/corpus and is seeded every time from generated projects of a few sizes and from the
# kept regression inputs (tests/data/fuzz-regressions). Inputs that crash, leak, hang (10 s) or
# allocate too much are written to fuzz/crashes/. Minimise one with
#   build/fuzz/fuzz/project_reader_fuzz -minimize_crash=1 -runs=20000 -exact_artifact_path=out fuzz/crashes/<file>
# then keep it under tests/data/fuzz-regressions/, where tests/app/FuzzRegressionTest.cpp replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-1800}
if [ $# -gt 0 ]; then shift; fi
jobs=${FUZZ_JOBS:-3}
workers=${FUZZ_WORKERS:-1}

# Only this build uses clang: libFuzzer and the sanitizers' runtimes come with clang's compiler-rt
# (libclang-rt-14-dev), and the model library's OpenMP loops need clang's OpenMP runtime
# (libomp-14-dev). They are installed here, when missing, so that the normal build's dependencies
# stay as they are.
missing=()
command -v clang++ >/dev/null 2>&1 || missing+=(clang)
for p in libclang-rt-14-dev libomp-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${missing[@]}"
fi

build=build/fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DPLUVIX_BUILD_UI=OFF -DPLUVIX_BUILD_BENCH=OFF -DPLUVIX_BUILD_FUZZ=ON >/dev/null
cmake --build "$build" --target project_reader_fuzz pvx -j "$jobs"

fuzzer="$build/fuzz/project_reader_fuzz"
pvx="$build/tools/pvx/pvx"

# Seeds: generated projects of a few sizes (written without marker files or a user's settings) and
# every kept regression input.
corpus="$build/corpus"
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$corpus" "$seeds" "$build/seed-data" fuzz/crashes
for nodes in 0 1 2 3 6 12; do
  PLUVIX_DATA_DIR="$build/seed-data" ASAN_OPTIONS=detect_leaks=0 \
    "$pvx" project-write "$nodes" "$seeds/generated-$nodes.pvx" >/dev/null 2>&1
done
if compgen -G "tests/data/fuzz-regressions/*" >/dev/null; then
  cp tests/data/fuzz-regressions/* "$seeds/"
fi

# Inputs up to twice the largest seed: long enough to grow every part of a small project.
largest=$(find "$seeds" -type f -printf '%s\n' | sort -n | tail -1)
max_len=$(( largest * 2 ))

options=(
  -max_total_time="$seconds" -max_len="$max_len" -timeout=10
  -rss_limit_mb=2048 -malloc_limit_mb=1024
  -artifact_prefix=fuzz/crashes/ -print_final_stats=1
)
if [ "$workers" -gt 1 ]; then
  options+=(-fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
fi
echo "fuzzing for $seconds s, max_len $max_len, seeds $(ls "$seeds" | wc -l)"
exec "$fuzzer" "${options[@]}" "$@" "$corpus" "$seeds"
