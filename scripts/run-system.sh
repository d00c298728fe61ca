#!/usr/bin/env bash
# Fresh machine to running system: installs packages, builds the deliverables into build/bin and
# runs the service juxAdmin in the foreground; Ctrl+C stops it.
#   JUX_ADMIN_PORT     its TCP port (default 8585)
#   JUX_ADMIN_LOG_DIR  folder of its log juxAdminReport.txt (default build/log, so no root needed)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh
echo "built: $(ls build/bin 2>/dev/null | tr '\n' ' ')"

export JUX_ADMIN_PORT="${JUX_ADMIN_PORT:-8585}"
export JUX_ADMIN_LOG_DIR="${JUX_ADMIN_LOG_DIR:-$PWD/build/log}"
mkdir -p "$JUX_ADMIN_LOG_DIR"
echo "juxAdmin: port $JUX_ADMIN_PORT, log $JUX_ADMIN_LOG_DIR/juxAdminReport.txt; Ctrl+C stops it"
# exec: the service itself gets Ctrl+C (SIGINT), stops cleanly, and its exit code is the script's
exec build/bin/juxAdmin
