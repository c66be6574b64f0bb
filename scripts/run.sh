#!/usr/bin/env bash
# Installs what is needed, builds Pluvix and starts it. Arguments are passed to the program
# (a project file name opens that project).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
exec build/release/src/pluvix "$@"
