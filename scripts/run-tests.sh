#!/usr/bin/env bash
# Fresh machine to green tests: installs packages, builds, runs every test under CTest.
# Usage: scripts/run-tests.sh [--asan]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh "$@"

dir=build
[ "${1:-}" = "--asan" ] && dir=build-asan
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
