#!/usr/bin/env bash
# Installs what is missing, builds, and starts the reader (its help book when no book is named).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DWDX_TESTS=OFF -DWDX_BENCH=OFF
# The browser engine refuses to start its sandbox as root (containers, CI machines).
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
if [ -x build/app/WDXReader3 ]; then
  if [ $# -eq 0 ]; then set -- "$PWD/build/WDXReader3.wdx"; fi
  exec build/app/WDXReader3 "$@"
fi
exec build/app/wdx "$@"
