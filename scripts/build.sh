#!/usr/bin/env bash
# Configures and builds the project through its CMake presets, warnings as errors.
# Usage: scripts/build.sh [--asan | --release]
# Build folders: build/ (normal), build-asan/ (AddressSanitizer + UndefinedBehaviorSanitizer),
# build-release/ (for benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."

preset=default
case "${1:-}" in
  --asan) preset=asan ;;
  --release) preset=release ;;
  "") ;;
  *) echo "usage: $0 [--asan | --release]" >&2; exit 2 ;;
esac

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
