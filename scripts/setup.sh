#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the system need.
# Idempotent: packages already present are left alone, apt is only asked for the missing ones.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  lld  # the linker (CMakeLists.txt: JUX_LLD)
  clang-format  # the formatting check of CI (scripts/check-format.sh)
  qt6-base-dev qt6-base-dev-tools
  libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-liberation2
  xdg-utils
  qt6-translations-l10n  # Qt's own dialogs (file, colour, print) in German
  poppler-utils  # pdftotext: the tests read back the protocol printed to a PDF file
  libboost-stacktrace-dev  # the crash reporter's stacks: names and lines through libbacktrace
  dbus-daemon  # a private bus for the tests of the mDNS host list
  systemd  # systemd-analyze, which checks the unit that juxAdmin --install writes
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "setup: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
