#!/usr/bin/env bash
# Fresh machine to running system: installs packages and builds the deliverables into build/bin.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh
echo "built: $(ls build/bin 2>/dev/null | tr '\n' ' ')"
