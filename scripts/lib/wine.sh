# shellcheck shell=bash
# Sourced by the scripts that run Windows programs: the one place that knows
# how to start Wine. windows_arch_plan (windows-arch.sh) says which Wine this
# machine can run; wine_use picks it.
#   wine_use ARCH              exports WINEARCH, WINELOADER (the loader that
#                              starts programs) and WINESERVER for ARCH
#   wine_prefix_start PREFIX LOGS [RUNNER...]
#                              exports WINEPREFIX, WINEDEBUG and
#                              WINEDLLOVERRIDES and makes a fresh prefix at
#                              PREFIX, with the logs of its start in the
#                              folder LOGS; RUNNER (such as a command that
#                              switches user) starts each step
#   wine_session_begin [DPI]   a private X display (DISPLAY) and a fresh
#                              prefix, at DPI dots per inch (default 96)
#   wine_session_end
#   wine_session_logs          prints the end of every log of the session

wine_use() {
  case $1 in
    i686)
      export WINEARCH=win32 WINELOADER=/usr/lib/wine/wine WINESERVER=/usr/lib/wine/wineserver32
      ;;
    x86_64)
      export WINEARCH=win64 WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
      ;;
    *)
      echo "wine_use: unknown build $1" >&2
      return 1
      ;;
  esac
}

wine_prefix_start() {
  local prefix=$1 logs=$2
  shift 2
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  "$@" mkdir -p "$WINEPREFIX" || return 1
  # The server first, its output away from any pipe, so that reading a
  # program's output never waits for the server to end.
  "$@" "$WINESERVER" -p >"$logs/wineserver.log" 2>&1 || return 1
  "$@" "$WINELOADER" wineboot -i >"$logs/wineboot.log" 2>&1 || return 1
  # Wine draws the caption buttons with the Marlett font; a prefix that
  # cannot find it shows them as letters.
  local marlett=/usr/share/wine/fonts/marlett.ttf
  if [ -f "$marlett" ]; then "$@" cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/"; fi
}

wine_session_begin() {
  local dpi=${1:-96}
  WINE_SESSION_DIR=$(mktemp -d /tmp/vorlent-wine.XXXXXX)

  # Xvfb picks a free display number and writes it to the descriptor.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WINE_SESSION_DIR/display" \
    >"$WINE_SESSION_DIR/xvfb.log" 2>&1 &
  WINE_SESSION_XVFB=$!
  local tries=0
  until [ -s "$WINE_SESSION_DIR/display" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$WINE_SESSION_XVFB" 2>/dev/null; then
      echo "wine session: Xvfb did not start" >&2
      wine_session_logs
      return 1
    fi
    sleep 0.1
  done
  DISPLAY=":$(head -n1 "$WINE_SESSION_DIR/display")"
  export DISPLAY

  if ! wine_prefix_start "$WINE_SESSION_DIR/prefix" "$WINE_SESSION_DIR"; then
    echo "wine session: Wine did not start ($WINELOADER, $WINESERVER)" >&2
    wine_session_logs
    return 1
  fi
  if [ "$dpi" != 96 ]; then
    "$WINELOADER" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
      >>"$WINE_SESSION_DIR/wineboot.log" 2>&1
    "$WINESERVER" -k
    "$WINESERVER" -p >>"$WINE_SESSION_DIR/wineserver.log" 2>&1
    # Start the prefix's services again here, with their output in the log:
    # started by a test, they would hold its output pipe open.
    "$WINELOADER" wineboot >>"$WINE_SESSION_DIR/wineboot.log" 2>&1
  fi
}

wine_session_logs() {
  [ -n "${WINE_SESSION_DIR:-}" ] || return 0
  local log
  for log in "$WINE_SESSION_DIR"/*.log; do
    [ -s "$log" ] || continue
    echo "--- the end of $(basename "$log"):" >&2
    tail -n 15 "$log" >&2
  done
}

wine_session_end() {
  [ -n "${WINE_SESSION_DIR:-}" ] || return 0
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -w >/dev/null 2>&1 || true
  kill "$WINE_SESSION_XVFB" >/dev/null 2>&1 || true
  wait "$WINE_SESSION_XVFB" 2>/dev/null || true
  rm -rf "$WINE_SESSION_DIR"
  unset WINE_SESSION_DIR WINE_SESSION_XVFB
}
