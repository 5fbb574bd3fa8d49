#!/usr/bin/env bash
# The converter interrupted (SIGINT, as a terminal's Ctrl+C reaches a
# program under Wine) at moments spread over its first 150 ms, from before
# its own code runs: every run that did not write its whole output must end
# with a failing status. Wine itself sometimes leaves an interrupted process
# hanging (about one run in a hundred, with its main thread gone and another
# waiting on a lock, whether the program's handler ran or not): such a run
# is ended after 20 s and counted apart, since it says nothing about the
# status the program gives.
# Usage: early_interrupts.sh CONVERTER EMULATOR...
set -euo pipefail
converter=$1
shift
emulator=("$@")
runs=100
width=3000
height=3000

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlent-early-interrupts.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A black bitmap of 3000 x 3000, 24 bits: large enough that a conversion
# takes a while.
python3 - "$work/in.bmp" "$width" "$height" <<'PY'
import struct, sys
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
stride = (w * 3 + 3) // 4 * 4
with open(path, "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 54 + stride * h, 0, 0, 54))
    f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, stride * h, 2835, 2835, 0, 0))
    f.truncate(54 + stride * h)
PY
complete=$((1064 + width * height))
failed=0
interrupted=0
hung=0
for run in $(seq 0 $((runs - 1))); do
  rm -f "$work/out.bam"
  "${emulator[@]}" "$converter" -o "$work/out.bam" "$work/in.bmp" >/dev/null 2>&1 &
  pid=$!
  sleep "$(awk -v r="$run" -v n="$runs" 'BEGIN { printf "%.3f", 0.15 * r / n }')"
  kill -INT "$pid" 2>/dev/null || true
  waited=0
  while kill -0 "$pid" 2>/dev/null && [ $waited -lt 200 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "run $run: Wine left the interrupted process hanging; ended" >&2
    hung=$((hung + 1))
    continue
  fi
  status=0
  wait "$pid" || status=$?
  size=$(stat -c %s "$work/out.bam" 2>/dev/null || echo 0)
  if [ "$status" -ne 0 ]; then
    interrupted=$((interrupted + 1))
  elif [ "$size" -ne "$complete" ]; then
    echo "run $run: exit status 0 without its output (size $size)" >&2
    failed=$((failed + 1))
  fi
done
echo "early interrupts: $runs runs, $interrupted ended by the interrupt with a failing status, $hung left hanging by" \
  "Wine, $failed with status 0 and no output"
[ "$failed" -eq 0 ] && [ "$interrupted" -gt 0 ]
