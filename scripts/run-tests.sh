#!/usr/bin/env bash
# Fresh machine to green tests: installs packages, builds, runs every test under CTest.
# Usage: scripts/run-tests.sh [--asan]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh "$@"

preset=default
[ "${1:-}" = "--asan" ] && preset=asan
jobs=$(nproc 2>/dev/null || echo 2)
ctest --preset "$preset" -j "$jobs"
