#!/usr/bin/env bash
# The converter speaks English, and German where the user's Windows is
# German. Wine takes the user's interface language from the locale of the
# Unix process, and only from one the C library can load: a German one is
# made for the test in a folder of its own (LOCPATH), so the machine needs
# no German locale installed, only the definitions (Debian's locales).
# Usage: user_language.sh CONVERTER EMULATOR...
set -euo pipefail
converter=$1
shift
emulator=("$@")

if [ ! -e /usr/share/i18n/locales/de_DE ] || ! command -v localedef >/dev/null; then
  echo "skipped: no German locale definition to make one from (Debian's locales package)"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/vorlent-user-language.XXXXXX")
trap 'rm -rf "$work"' EXIT
localedef -i de_DE -f UTF-8 "$work/de_DE.UTF-8"

missing=no-such-file.bmp
english=$(env -u LC_ALL -u LC_MESSAGES LANG=C "${emulator[@]}" "$converter" "$missing" 2>&1 >/dev/null |
  tr -d '\r' | grep -F "$missing" || true)
german=$(env -u LC_ALL -u LC_MESSAGES LOCPATH="$work" LANG=de_DE.UTF-8 "${emulator[@]}" "$converter" "$missing" 2>&1 \
  >/dev/null | tr -d '\r' | grep -F "$missing" || true)
status=0
if [ "$english" != "$missing: no such file" ]; then
  echo "English Windows: expected '$missing: no such file', got '$english'"
  status=1
fi
if [ "$german" != "$missing: Datei nicht gefunden. (no such file)" ]; then
  echo "German Windows: expected '$missing: Datei nicht gefunden. (no such file)', got '$german'"
  status=1
fi
[ $status -ne 0 ] || echo "English and German Windows each get their own language"
exit $status
