#!/usr/bin/env bash
# Installs what is needed, builds Pluvix and runs every test:
#  1. the optimised build with the user interface: every test, the window tests offscreen;
#  2. the model library built with AddressSanitizer and UndefinedBehaviorSanitizer: its tests again,
#     but for the few whole runs of many minutes there (CMakePresets.json names them); smaller runs
#     of the same models are among the rest.
# Any failing test or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)

cmake --preset release
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"

cmake --preset sanitizers
cmake --build --preset sanitizers -j "$jobs"
ctest --preset sanitizers -j "$jobs"
