# Sourced by the scripts that run Windows programs: a private X display and a
# fresh Wine prefix, both removed again by wine_session_end.
#   wine_session_begin [DPI]   exports DISPLAY, WINEPREFIX, WINEDEBUG
#   wine_session_end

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
    if [ $tries -gt 100 ]; then echo "Xvfb did not start" >&2; return 1; fi
    sleep 0.1
  done
  export DISPLAY=":$(head -n1 "$WINE_SESSION_DIR/display")"

  # The server first, its output away from any pipe, so that reading a
  # program's output never waits for the server to end.
  mkdir -p "$WINEPREFIX"
  wineserver -p >"$WINE_SESSION_DIR/wineserver.log" 2>&1
  wineboot -i >"$WINE_SESSION_DIR/wineboot.log" 2>&1
  if [ "$dpi" != 96 ]; then
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
      >>"$WINE_SESSION_DIR/wineboot.log" 2>&1
    wineserver -k
    wineserver -p >>"$WINE_SESSION_DIR/wineserver.log" 2>&1
    # Start the prefix's services again here, with their output in the log:
    # started by a test, they would hold its output pipe open.
    wineboot >>"$WINE_SESSION_DIR/wineboot.log" 2>&1
  fi
}

wine_session_end() {
  [ -n "${WINE_SESSION_DIR:-}" ] || return 0
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  kill "$WINE_SESSION_XVFB" >/dev/null 2>&1 || true
  wait "$WINE_SESSION_XVFB" 2>/dev/null || true
  rm -rf "$WINE_SESSION_DIR"
  unset WINE_SESSION_DIR WINE_SESSION_XVFB
}
