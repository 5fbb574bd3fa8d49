#!/usr/bin/env bash
# Builds everything and starts Vorlent.exe under Wine.
#
# With a display (DISPLAY set) the program runs there, in your usual Wine
# prefix, until you close its window. Without one it runs on a private X
# server in a fresh prefix: the script waits for the window, saves a picture
# of it to build/vorlent-window.png, closes the program and cleans up.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

scripts/install-deps.sh all

cmake -S . -B build/native >/dev/null
cmake --build build/native -j "$jobs"
cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build build/win32 -j "$jobs"

exe=build/win32/app/Vorlent.exe
if [ -n "${DISPLAY:-}" ]; then
  echo "Starting $exe; the output goes to drive C: of your Wine prefix:"
  echo "  ${WINEPREFIX:-$HOME/.wine}/drive_c/windows/desktop/workdir/Out.BAM"
  exec wine "$exe"
fi

. scripts/wine-session.sh
trap wine_session_end EXIT
wine_session_begin
# No window manager runs on the private server: Wine draws the frames.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
wine "$exe" >"$WINE_SESSION_DIR/vorlent.log" 2>&1 &

tries=0
until xwininfo -root -tree 2>/dev/null | grep -q '"Vorlent"'; do
  tries=$((tries + 1))
  if [ $tries -gt 300 ]; then echo "Vorlent's window did not appear" >&2; exit 1; fi
  sleep 0.1
done
sleep 1  # let it paint
# The window opens at (192, 107), 140 x 100 pixels; a margin around it.
import -window root -crop 180x140+172+87 +repage build/vorlent-window.png
echo "Vorlent's window, as it opened: $root/build/vorlent-window.png"
