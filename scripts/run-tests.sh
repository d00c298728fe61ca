#!/usr/bin/env bash
# Fresh machine to green tests: installs packages, builds, runs every test under CTest.
# Usage: scripts/run-tests.sh [--asan | --asan-core]
#   --asan       the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)
#   --asan-core  under the sanitizers only the tests of the platform layer, the protocol, the
#                client, the service and the integration tests (and what they start), as CI
#                runs them
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
# Many tests spend their time waiting (for timers, for the programs they start), not computing:
# twice as many at once as there are cores keep the cores busy.
tests=$((2 * jobs))

case "${1:-}" in
  "")
    scripts/build.sh
    ctest --preset default -j "$tests"
    ;;
  --asan)
    scripts/build.sh --asan
    ctest --preset asan -j "$tests"
    ;;
  --asan-core)
    core='^(platform|protocol|client|service|register|integration)_'
    cmake --preset asan >/dev/null
    # A test's binary is the target of its name (a variant runs another test's binary); building
    # those targets builds what the tests start, their dependencies.
    mapfile -t targets < <(comm -12 \
      <(ctest --preset asan -N -R "$core" | sed -n 's/^ *Test *#[0-9]*: //p' | sort -u) \
      <(ninja -C build-asan -t targets all | sed 's/:.*//' | sort -u))
    cmake --build --preset asan -j "$jobs" --target "${targets[@]}"
    ctest --preset asan -j "$tests" -R "$core"
    ;;
  *)
    echo "usage: $0 [--asan | --asan-core]" >&2
    exit 2
    ;;
esac
