#!/usr/bin/env bash
# Fuzzes the project reader (or another reader target) with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer.
#
#   scripts/fuzz-project-reader.sh [seconds] [more libFuzzer options...]
#
# seconds defaults to 1800. Environment: FUZZ_TARGET (project_reader_fuzz, the default;
# project_save_reopen_fuzz; database_reader_fuzz; one of the readers of outside files listed in
# fuzz/ReaderTargets.cmake: okrim_fuzz, mif_set_fuzz, xml_file_fuzz, merge_file_fuzz, dxf_file_fuzz,
# shapefile_set_fuzz, spreadsheet_paste_fuzz, settings_file_fuzz, mod_file_fuzz, text_import_fuzz;
# or "readers", every reader of outside files in turn, each for the seconds given), FUZZ_JOBS (build
# jobs, default 3), FUZZ_WORKERS (fuzzing processes, default 1; with more than one a crash does not
# end the run, every crash is kept; the reader targets always go on after a crash, so that each has
# its whole time).
#
# The readers of outside files are seeded from fuzz/seeds/<target> and their kept findings
# (tests/data/fuzz-regressions-<target>), which the test fuzz_replay_<target> of every build replays.
#
# A separate build in build/fuzz, with clang; the normal build stays with g++. The corpus grows in
# build/fuzz/corpus and is seeded every time from generated projects of a few sizes and from the
# kept regression inputs (tests/data/fuzz-regressions, and for the data base reader
# tests/data/fuzz-regressions-database). Inputs that crash, leak, hang (10 s) or allocate too much are
# written to fuzz/crashes/ with the target's name in front. Minimise one with
#   build/fuzz/fuzz/<target> -minimize_crash=1 -runs=20000 -exact_artifact_path=out fuzz/crashes/<file>
# then keep it under tests/data/fuzz-regressions/ (or -database/), where
# tests/app/FuzzRegressionTest.cpp replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-1800}
if [ $# -gt 0 ]; then shift; fi
jobs=${FUZZ_JOBS:-3}
workers=${FUZZ_WORKERS:-1}
target=${FUZZ_TARGET:-project_reader_fuzz}
readers="okrim_fuzz mif_set_fuzz xml_file_fuzz merge_file_fuzz dxf_file_fuzz shapefile_set_fuzz
  spreadsheet_paste_fuzz settings_file_fuzz mod_file_fuzz text_import_fuzz"
if [ "$target" = readers ]; then
  for reader in $readers; do
    FUZZ_TARGET=$reader "$0" "$seconds" "$@" || exit $?
  done
  exit 0
fi
is_reader=0
for reader in $readers; do
  if [ "$target" = "$reader" ]; then is_reader=1; fi
done
case "$target" in
  project_reader_fuzz|project_save_reopen_fuzz|database_reader_fuzz) ;;
  *) if [ $is_reader = 0 ]; then echo "unknown FUZZ_TARGET $target" >&2; exit 2; fi ;;
esac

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
cmake --build "$build" --target "$target" pvx -j "$jobs"

fuzzer="$build/fuzz/$target"
pvx="$build/tools/pvx/pvx"

# Seeds. Readers of outside files: their seeds and kept findings. Project targets: generated projects of a few sizes (written without marker files or a
# user's settings), project files of many format versions written item by item from the file layout,
# each with a network of every element kind, storms, models, background and long sections in the
# record layouts of its version (one of the newest also with results), and every kept regression
# input. The data base reader: the default data base and its kept regression inputs.
corpus="$build/corpus-$target"
seeds="$build/seeds-$target"
rm -rf "$seeds"
mkdir -p "$corpus" "$seeds" "$build/seed-data" fuzz/crashes
run_pvx() { PLUVIX_DATA_DIR="$build/seed-data" ASAN_OPTIONS=detect_leaks=0 "$pvx" "$@" >/dev/null 2>&1; }
if [ $is_reader = 1 ]; then
  cp fuzz/seeds/"$target"/* "$seeds/" 2>/dev/null || true
  if [ "$target" = settings_file_fuzz ]; then
    PLUVIX_FUZZ_WRITE_SEED="$seeds/fresh-start.cfg" ASAN_OPTIONS=detect_leaks=0 "$fuzzer" >/dev/null 2>&1
  fi
  if compgen -G "tests/data/fuzz-regressions-$target/*" >/dev/null; then
    cp tests/data/fuzz-regressions-"$target"/* "$seeds/"
  fi
elif [ "$target" = database_reader_fuzz ]; then
  run_pvx db-from-text res/database/Pluvix.db1.txt "$seeds/Pluvix.db1"
  if compgen -G "tests/data/fuzz-regressions-database/*" >/dev/null; then
    cp tests/data/fuzz-regressions-database/* "$seeds/"
  fi
else
  for nodes in 0 1 2 3 6 12; do
    run_pvx project-write "$nodes" "$seeds/generated-$nodes.pvx"
  done
  for version in 1.05 1.3 98.58 99.0 99.4 2000.2 2001.10 2002.05 2005.2 2010.05 2016.04 2016.051 2017.02 2019.06 2020.012 2020.05; do
    run_pvx project-fixture "$version" "$seeds/fixture-$version.pvx"
  done
  run_pvx project-fixture 2020.05 "$seeds/fixture-2020.05-results.pvx" results
  if compgen -G "tests/data/fuzz-regressions/*" >/dev/null; then
    cp tests/data/fuzz-regressions/* "$seeds/"
  fi
fi

# Inputs up to twice the largest seed: long enough to grow every part of a small project.
largest=$(find "$seeds" -type f -printf '%s\n' | sort -n | tail -1)
max_len=$(( largest * 2 ))

options=(
  -max_total_time="$seconds" -max_len="$max_len" -timeout=10
  -rss_limit_mb=2048 -malloc_limit_mb=1024
  -artifact_prefix="fuzz/crashes/$target-" -print_final_stats=1
)
if [ "$workers" -gt 1 ] || [ $is_reader = 1 ]; then
  options+=(-fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
fi
echo "fuzzing $target for $seconds s, max_len $max_len, seeds $(ls "$seeds" | wc -l)"
exec "$fuzzer" "${options[@]}" "$@" "$corpus" "$seeds"
