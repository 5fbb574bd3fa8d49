#!/usr/bin/env bash
# Runs the quick start of README.md as a user would, line by line, on a
# fresh folder of pictures, and fails unless every line converts and every
# picture the user had keeps its exact bytes.
# Usage: run_quick_start.sh README VORLENT_CONVERT VORLENT_FIXTURES
set -euo pipefail
readme=$1
# shellcheck disable=SC2034 # used by the lines run through eval below
convert=$2
fixtures=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlent-quick-start.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir art
"$fixtures" transparency-ball pic.png
"$fixtures" transparency-ball art/ball.png
"$fixtures" gradient art/gradient.png
"$fixtures" gradient photo.png
find . -type f -exec sha256sum {} + | sort -k2 >"$work.before"

# The lines of the block after "Then:" in the quick start, comments off.
mapfile -t lines < <(awk '
  /^## Quick start/ { quick = 1 }
  quick && /^Then:/ { then = 1; next }
  then && /^    vorlent-convert / { sub(/^    /, ""); sub(/[[:space:]]+#.*$/, ""); print; next }
  then && /^[^ ]/ { exit }
' "$readme")
[ ${#lines[@]} -ge 3 ] || { echo "found no quick start lines in $readme" >&2; exit 1; }

for line in "${lines[@]}"; do
  echo "\$ $line"
  status=0
  # The words of the line, the program replaced by the one under test; the
  # shell expands the patterns as a user's would.
  eval "\"\$convert\" ${line#vorlent-convert }" || status=$?
  # Every line converts: a picture of more colours than the table holds is
  # reduced, not left with holes (exit status 3 is --exact's alone).
  if [ $status -ne 0 ]; then
    echo "exit status $status from: $line" >&2
    exit 1
  fi
done

if ! sha256sum --quiet -c "$work.before"; then
  echo "the quick start changed a picture the user had" >&2
  exit 1
fi
rm -f "$work.before"
echo "quick start: ${#lines[@]} lines ran; every original kept its bytes"
find . -type f | sort
