#!/usr/bin/env bash
# Builds everything and starts Vorlent.exe under Wine.
#
# With a display (DISPLAY set) the program runs there, in your usual Wine
# prefix, until you close its window. Without one it runs on a private X
# server in a fresh prefix: the script waits for the window, saves a picture
# of it to build/vorlent-window.png, closes the program and cleans up.
#
# The program is the i686 build; on a machine whose kernel refuses 32-bit
# programs the x86_64 build of the same sources runs under 64-bit Wine
# instead, and the script says so (scripts/lib/windows-arch.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

. scripts/lib/windows-arch.sh
. scripts/lib/wine.sh
# The window needs one Wine only: the first build the test plan would take.
windows_arch_plan
arch=${WINDOWS_TEST_ARCHES%% *}

scripts/install-deps.sh native windows "wine-$arch"

echo "== building"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs" >/dev/null
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs" >/dev/null
build=build/win32
if [ "$arch" = x86_64 ]; then
  build=build/win64
  cmake --preset win64 >/dev/null
  cmake --build --preset win64 -j "$jobs" --target Vorlent >/dev/null
fi
exe=$build/app/Vorlent.exe
case $arch in
  i686) echo "Running $exe, the 32-bit program." ;;
  x86_64)
    echo "Running $exe, the x86_64 build of the same sources: ${WINDOWS_ARCH_REASON#*: }."
    echo "The 32-bit program is build/win32/app/Vorlent.exe."
    ;;
esac
wine_use "$arch"

if [ -n "${DISPLAY:-}" ]; then
  echo "The output goes to drive C: of your Wine prefix:"
  echo "  ${WINEPREFIX:-$HOME/.wine}/drive_c/windows/desktop/workdir/Out.BAM"
  unset WINEARCH  # an existing prefix keeps the architecture it has
  exec "$WINELOADER" "$exe"
fi

finish() {
  local status=$?
  if [ $status -ne 0 ]; then
    [ -s "${WINE_SESSION_DIR:-/nonexistent}/vorlent.log" ] && tail -n 20 "$WINE_SESSION_DIR/vorlent.log" >&2
    wine_session_logs
  fi
  wine_session_end
  exit $status
}
trap finish EXIT
wine_session_begin 96
# No window manager runs on the private server: Wine draws the frames.
"$WINELOADER" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
"$WINELOADER" "$exe" >"$WINE_SESSION_DIR/vorlent.log" 2>&1 &

# The whole listing first, then the search: a grep that stops at the first
# match must not cut the listing short and fail it. The hidden application
# window bears the program's name too; the main window is the largest one.
# A line of the listing ends in "WIDTHxHEIGHT+X+Y  +ABSX+ABSY".
window=""
for ((tries = 0; tries < 300; tries++)); do
  listing=$(xwininfo -root -tree 2>/dev/null || true)
  window=$(grep '"Vorlent"' <<<"$listing" |
    sed -n 's/.* \([0-9]\+\)x\([0-9]\+\)+-\?[0-9]\++-\?[0-9]\+ \++\(-\?[0-9]\+\)+\(-\?[0-9]\+\)$/\1 \2 \3 \4/p' |
    sort -k1,1nr -k2,2nr | sed -n 1p || true)
  if [ -n "$window" ] && [ "${window%% *}" -gt 1 ]; then break; fi
  window=""
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "Vorlent's window did not appear" >&2
  exit 1
fi
sleep 1 # let it paint
read -r width height left top <<<"$window"
margin=20
import -window root -crop "$((width + 2 * margin))x$((height + 2 * margin))+$((left - margin))+$((top - margin))" \
  +repage build/vorlent-window.png
echo "Vorlent's window, as it opened at ($left, $top), $width x $height: $root/build/vorlent-window.png"
