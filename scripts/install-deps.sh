#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the reader need.
# Idempotent: asks apt only for what is missing, and says nothing when all is there.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config git
  zlib1g-dev libgtest-dev libgmock-dev libxml2-dev libsqlite3-dev libsodium-dev libchm-dev libzip-dev
  qt6-base-dev qt6-base-dev-tools libqt6printsupport6 libqt6svg6 qt6-translations-l10n
  qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin
  libgl-dev libxkbcommon-dev
  xvfb xauth xdotool libxcb1-dev fonts-noto-cjk
  clang libclang-rt-14-dev clang-format
  shared-mime-info desktop-file-utils
  lintian appstream file
  python3.11-doc # a real site of HTML pages for the tool's search test (12 MB)
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
