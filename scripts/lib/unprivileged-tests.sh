#!/usr/bin/env bash
# Runs the tests that need an unprivileged user (root may write read-only
# files, natively and under Wine, so a read-only source or older output
# proves nothing to it) as "nobody", with setpriv.
# Usage: unprivileged-tests.sh native TEST_BINARY [REPORT]
#        unprivileged-tests.sh wine TEST_EXE [REPORT]
# REPORT, when given, receives GoogleTest's XML report of the run (none when
# the run is skipped). For wine, WINELOADER and WINESERVER name the Wine to
# use (wine_use in wine.sh).
set -euo pipefail
kind=$1
binary=$2
report=${3:-}
filter='ReadOnlySource.*:ReadOnlyOutput.*'

if [ "$(id -u)" -ne 0 ]; then
  echo "unprivileged tests: this run is unprivileged already; the ordinary test run covered them"
  exit 0
fi
if ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1 || ! getent group nogroup >/dev/null; then
  echo "unprivileged tests: skipped, setpriv or the user nobody/nogroup is missing"
  exit 0
fi
if ! setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null; then
  # A user namespace that maps only its root (the 32-bit suite under qemu)
  # has no id to give nobody.
  if [ "$(awk 'END { print NR, $3 }' /proc/self/uid_map)" = "1 1" ]; then
    echo "unprivileged tests: skipped, this user namespace maps no id for nobody"
  else
    echo "unprivileged tests: skipped, this system does not let root switch to nobody"
  fi
  exit 0
fi

# Everything the user needs lives in a folder it owns: a copy of the test
# program (the build folder may not be reachable for it), its home and,
# under Wine, its own prefix.
work=$(mktemp -d /tmp/vorlent-unprivileged.XXXXXX)
as_nobody() {
  setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work" TMPDIR="$work" "$@"
}
cleanup() {
  if [ "$kind" = wine ]; then as_nobody env WINEPREFIX="$work/prefix" "$WINESERVER" -k >/dev/null 2>&1 || true; fi
  if [ -n "$report" ] && [ -f "$work/report.xml" ]; then cp "$work/report.xml" "$report"; fi
  rm -rf "$work"
}
trap cleanup EXIT
cp "$binary" "$work/"
chown -R nobody:nogroup "$work"
program="$work/$(basename "$binary")"

case $kind in
  native)
    as_nobody env ASAN_OPTIONS=allocator_may_return_null=1 "$program" --gtest_filter="$filter" \
      --gtest_output="xml:$work/report.xml"
    ;;
  wine)
    # shellcheck source=scripts/lib/wine.sh
    . "$(dirname "$0")/wine.sh"
    unset DISPLAY
    if ! wine_prefix_start "$work/prefix" "$work" as_nobody; then
      echo "unprivileged tests: skipped, Wine does not start for nobody:"
      tail -5 "$work/wineboot.log"
      exit 0
    fi
    # Wine reaches the Linux file system through drive Z:.
    as_nobody "$WINELOADER" "$program" --gtest_filter="$filter" --gtest_output="xml:Z:$work/report.xml" \
      >"$work/test.log" 2>&1 && status=0 || status=$?
    cat "$work/test.log"
    exit "$status"
    ;;
  *)
    echo "usage: $0 native|wine PROGRAM [REPORT]" >&2
    exit 2
    ;;
esac
