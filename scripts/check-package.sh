#!/usr/bin/env bash
# Packs a tree that is built already (default build-test, the tests' own build: no second build), checks
# the package with lintian and its AppStream metadata with appstreamcli, installs it on this machine with
# apt-get, starts the installed reader on an X server of its own on the installed help book until its
# first page is on the screen, runs the installed `wdx info` on that book and removes the package again.
# Needs root (apt-get), as on the CI machine. Usage: check-package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build-test}")
SECONDS=0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

rm -f "$build"/wdxreader3_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(echo "$build"/wdxreader3_*.deb)
[ -f "$deb" ] || { echo "package: cpack made no package"; exit 1; }
echo "package: built $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB) in ${SECONDS}s"
dpkg-deb --field "$deb" Package Version Depends

# Errors fail the check; warnings and notes are shown.
step=$SECONDS
lintian --fail-on error "$deb"
echo "package: lintian without errors ($((SECONDS - step))s)"

export DEBIAN_FRONTEND=noninteractive
trap '$SUDO apt-get remove --purge -y -qq wdxreader3 >/dev/null 2>&1 || true' EXIT
step=$SECONDS
$SUDO apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
echo "package: installed ($((SECONDS - step))s)"
dpkg -L wdxreader3 | while read -r file; do if [ -f "$file" ]; then echo "  $file"; fi; done

appstreamcli validate --no-net /usr/share/metainfo/com.example.wdxreader3.metainfo.xml
desktop-file-validate /usr/share/applications/wdxreader3.desktop
echo "package: appstreamcli validate and desktop-file-validate passed"

book=/usr/share/WDXReader3/WDXReader3.wdx
/usr/bin/wdx info "$book"

# The installed reader on a screen of its own, as a user starts it; the screen shows the help book's first
# page when the colour of its navigation strip (its style sheet's, nowhere in the reader's own window)
# covers a strip of it. The reader's log says which page loaded.
scratch=$(mktemp -d)
log="$build/package-reader.log"
shot="$build/screenshots/package-first-page.png"
mkdir -p "$(dirname "$shot")"
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
export WDXREADER3_HOME="$scratch/home" WDXREADER3_DEBUG=1 WDXREADER3_OFFLINE=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
# The test build is made with the sanitizers; the engine's own code trips these checks.
export ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0:alloc_dealloc_mismatch=0
shown=0
step=$SECONDS
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  /usr/bin/WDXReader3 "$1" 2>"$2" & reader=$!
  "$3" "#eef4fb" 5000 120 "$4"; seen=$?
  kill $reader 2>/dev/null; wait $reader 2>/dev/null
  exit $seen' _ "$book" "$log" "$build/tests/screen_probe" "$shot" || shown=$?
grep -a "DocumentComplete" "$log" | sed 's/^/  /' || true
# The reader ran as installed: it found no per-user registration to write over the package's.
if [ -e "$XDG_DATA_HOME/applications/wdxreader3.desktop" ]; then
  echo "package: the installed reader wrote a per-user desktop entry over the package's"; exit 1
fi
rm -rf "$scratch"
if [ "$shown" -ne 0 ] || ! grep -aqF "DocumentComplete] wdx://reader/01-index.htm WDXReader3 帮助" "$log"; then
  echo "package: the installed reader did not show the help book's first page (log: $log, screen: $shot)"
  exit 1
fi
echo "package: the installed reader showed the help book's first page ($shot, $((SECONDS - step))s)"

step=$SECONDS
$SUDO apt-get remove --purge -y -qq wdxreader3 >/dev/null
trap - EXIT
if [ -e /usr/bin/WDXReader3 ] || dpkg-query -W wdxreader3 >/dev/null 2>&1; then
  echo "package: still installed after its removal"; exit 1
fi
echo "package: removed ($((SECONDS - step))s); the check took ${SECONDS}s"
