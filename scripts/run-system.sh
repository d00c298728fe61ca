#!/usr/bin/env bash
# Fresh machine to running system: installs packages, builds the deliverables into build/bin, runs
# the service juxAdmin and opens the admin window juxAdminGUI connected to it; Ctrl+C stops both.
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) the window runs offscreen once, is
# written to build/screenshots/ when it has connected (at scale 1 and 1.25), and the service runs on.
#   JUX_ADMIN_PORT     the service's TCP port (default 8585)
#   JUX_ADMIN_LOG_DIR  folder of its log juxAdminReport.txt (default build/log, so no root needed)
#   JUX_ADMIN_HOST     the host the window connects to (default: this computer)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh
echo "built: $(ls build/bin 2>/dev/null | tr '\n' ' ')"

export JUX_ADMIN_PORT="${JUX_ADMIN_PORT:-8585}"
export JUX_ADMIN_LOG_DIR="${JUX_ADMIN_LOG_DIR:-$PWD/build/log}"
mkdir -p "$JUX_ADMIN_LOG_DIR"

build/bin/juxAdmin &
service=$!
gui=""
stop_all() {
  [ -n "$gui" ] && kill "$gui" 2>/dev/null || true
  kill -INT "$service" 2>/dev/null || true
}
trap stop_all INT TERM

# The window connects at once: wait until the service listens (at most 10 s).
for _ in $(seq 1 100); do
  if ! kill -0 "$service" 2>/dev/null; then
    wait "$service" || exit $?
    exit 1
  fi
  if (exec 3<>"/dev/tcp/127.0.0.1/$JUX_ADMIN_PORT") 2>/dev/null; then break; fi
  sleep 0.1
done
echo "juxAdmin: port $JUX_ADMIN_PORT, log $JUX_ADMIN_LOG_DIR/juxAdminReport.txt"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  build/bin/juxAdminGUI &
  gui=$!
  echo "juxAdminGUI: the admin window is open; Ctrl+C stops it and the service"
else
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): the admin window cannot be shown."
  mkdir -p build/screenshots
  for scale in 1 1.25; do
    shot="$PWD/build/screenshots/juxAdminGUI-scale-$scale.png"
    if QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$scale build/bin/juxAdminGUI --screenshot "$shot"
    then
      echo "screenshot of the connected window (scale $scale): $shot"
    else
      echo "the window did not connect in time; its screenshot (scale $scale): $shot" >&2
    fi
  done
  echo "juxAdmin runs on; Ctrl+C stops it"
fi

# The service's exit code is the script's.
wait "$service"
