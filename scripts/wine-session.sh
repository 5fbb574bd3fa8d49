# Sourced by the scripts that run Windows programs: a private X display and a
# fresh Wine prefix, both removed again by wine_session_end. Call wine_use
# (scripts/windows-arch.sh) first: it says which Wine to start.
#   wine_session_begin [DPI]   exports DISPLAY, WINEPREFIX, WINEDEBUG
#   wine_session_end
#   wine_session_logs          prints the end of every log of the session

wine_session_begin() {
  local dpi=${1:-96}
  WINE_SESSION_DIR=$(mktemp -d /tmp/vorlent-wine.XXXXXX)
  export WINEPREFIX=$WINE_SESSION_DIR/prefix
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="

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
  export DISPLAY=":$(head -n1 "$WINE_SESSION_DIR/display")"

  # The server first, its output away from any pipe, so that reading a
  # program's output never waits for the server to end.
  mkdir -p "$WINEPREFIX"
  if ! "$WINESERVER" -p >"$WINE_SESSION_DIR/wineserver.log" 2>&1 ||
    ! "$WINE" wineboot -i >"$WINE_SESSION_DIR/wineboot.log" 2>&1; then
    echo "wine session: Wine did not start ($WINE, $WINESERVER)" >&2
    wine_session_logs
    return 1
  fi
  # Wine draws the caption buttons with the Marlett font; a prefix that
  # cannot find it shows them as letters.
  local marlett=/usr/share/wine/fonts/marlett.ttf
  [ -f "$marlett" ] && cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/"
  if [ "$dpi" != 96 ]; then
    "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
      >>"$WINE_SESSION_DIR/wineboot.log" 2>&1
    "$WINESERVER" -k
    "$WINESERVER" -p >>"$WINE_SESSION_DIR/wineserver.log" 2>&1
    # Start the prefix's services again here, with their output in the log:
    # started by a test, they would hold its output pipe open.
    "$WINE" wineboot >>"$WINE_SESSION_DIR/wineboot.log" 2>&1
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
