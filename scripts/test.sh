#!/usr/bin/env bash
# Builds and runs every test: natively under AddressSanitizer and UBSan, the
# native suite again as a 32-bit program with UBSan (under qemu where the
# kernel refuses 32-bit programs; scripts/lib/native32.sh decides, and says
# why), then the Windows suites under Wine with their own display and prefix.
# The i686 build (the product) is always built; its suites run where this
# machine runs 32-bit programs, an x86_64 build's under 64-bit Wine where it
# does not (scripts/lib/windows-arch.sh decides, and says why). Every build is
# a preset of CMakePresets.json. First of all, the sources' format and the
# scripts are checked.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
logs=$root/build/test-logs
rm -rf "$logs"
mkdir -p "$logs"

. scripts/lib/windows-arch.sh
. scripts/lib/native32.sh
. scripts/lib/wine.sh
. scripts/lib/small-disk.sh

# scripts/lib/on-fuse.sh, run by the native test suites, writes here whether its
# FUSE part ran, or why not.
export VORLENT_FUSE_REPORT=$logs/fuse-report.txt

# Takes down a FUSE mount of scripts/lib/on-fuse.sh that a killed test left.
fuse_leftovers_end() {
  local mount
  while read -r mount; do
    fusermount3 -u "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null || true
    rm -rf "$(dirname "$mount")" 2>/dev/null || true
  done < <(awk '$2 ~ "^/tmp/vorlent-fuse\\.[^/]*/mnt$" { print $2 }' /proc/mounts 2>/dev/null)
}

# What the run did, for the summary at its end.
step=""
step_log=""
tests_passed=0
tests_failed=0
tests_skipped=0
done_parts=()
skipped_parts=()

joined() {
  local result=""
  for part in "$@"; do result+="${result:+; }$part"; done
  echo "${result:-nothing}"
}

finish() {
  local status=$?
  if [ $status -ne 0 ] && [ -n "$step" ]; then
    echo "FAILED: $step (exit status $status)" >&2
    if [ -n "$step_log" ] && [ -s "$step_log" ]; then
      echo "--- the end of its log ($step_log):" >&2
      tail -n 40 "$step_log" >&2
    fi
    wine_session_logs
  fi
  wine_session_end
  small_disk_end
  fuse_leftovers_end
  echo "== summary"
  echo "Ran: $(joined "${done_parts[@]}")."
  [ -z "${NATIVE32_REASON:-}" ] || echo "32-bit native suite: $NATIVE32_REASON."
  if [ -s "$VORLENT_FUSE_REPORT" ]; then
    sed 's/^/FUSE part (output safety on a file system without unnamed files), /' "$VORLENT_FUSE_REPORT"
  else
    echo "FUSE part: did not run (no native suite reached it)."
  fi
  [ ${#skipped_parts[@]} -eq 0 ] || echo "Skipped: $(joined "${skipped_parts[@]}")."
  [ $status -eq 0 ] || echo "Stopped at: $step."
  echo "tests: $tests_passed passed, $tests_failed failed, $tests_skipped skipped"
  exit $status
}
trap finish EXIT

begin_step() {
  step=$1
  step_log=$logs/$(echo "$1" | tr -c 'A-Za-z0-9\n' '-').log
  : >"$step_log"
  echo "== $1"
}

# Runs a command with its output in the step's log, which is printed after
# (through a file: a Wine server may hold a pipe open long after its program).
logged() {
  local status=0
  "$@" >>"$step_log" 2>&1 || status=$?
  cat "$step_log"
  return $status
}

# Adds the cases of an XML report (CTest's JUnit report or GoogleTest's) to
# the run's counts; a run that wrote none adds nothing.
add_counts() {
  [ -s "$1" ] || return 0
  local passed failed skipped
  read -r passed failed skipped < <(python3 scripts/lib/count-tests.py "$1")
  tests_passed=$((tests_passed + passed))
  tests_failed=$((tests_failed + failed))
  tests_skipped=$((tests_skipped + skipped))
}

# Runs a test preset with ctest, through RUNNER when given (native32_run),
# and adds its counts, from CTest's own report, to the run's.
# Usage: run_ctest PRESET [RUNNER] [CTEST_OPTION...]
run_ctest() {
  local preset=$1 status=0
  shift
  local runner=()
  if [ "${1:-}" = native32_run ]; then
    runner=("$1")
    shift
  fi
  local report=$logs/$preset.xml
  rm -f "$report"
  logged "${runner[@]}" ctest --preset "$preset" --output-junit "$report" "$@" || status=$?
  add_counts "$report"
  return $status
}

# A GoogleTest program run by unprivileged-tests.sh (the COMMAND that starts
# it, to which the report's file is added): counts its cases from its report,
# and names a skip after LABEL.
# Usage: run_unprivileged LABEL COMMAND...
run_unprivileged() {
  local label=$1 status=0
  shift
  local report
  report=$logs/unprivileged-$(echo "$label" | tr -c 'A-Za-z0-9\n' '-').xml
  rm -f "$report"
  logged "$@" "$report" || status=$?
  add_counts "$report"
  if grep -q '^unprivileged tests: skipped' "$step_log"; then
    skipped_parts+=("$(grep '^unprivileged tests: skipped' "$step_log" | head -n1 | sed 's/^unprivileged tests: skipped, //') ($label)")
  fi
  return $status
}

begin_step "choosing the Windows build to test"
windows_arch_plan
echo "Windows suites: $WINDOWS_ARCH_REASON"
deps=(native windows)
for arch in $WINDOWS_TEST_ARCHES; do deps+=("wine-$arch"); done

begin_step "choosing how to run the 32-bit native suite"
# Taken before anything is installed or run: the 32-bit suite must leave the
# machine's binfmt_misc as it found it.
binfmt_before=$(binfmt_state)
native32_plan
echo "32-bit native suite: $NATIVE32_REASON"
[ "$NATIVE32_WAY" = none ] || deps+=(native32)

begin_step "installing what is missing"
scripts/install-deps.sh "${deps[@]}"

begin_step "format of the C++ sources, shellcheck of the scripts"
logged scripts/check-sources.sh
done_parts+=("format and shell checks")

begin_step "starting a 32-bit program the way chosen"
native32_check
echo "32-bit native suite: $NATIVE32_REASON"

begin_step "mounting a small disk for the full-disk test"
small_disk_begin
[ -n "${VORLENT_SMALL_DISK:-}" ] || skipped_parts+=("the full-disk test (no small file system could be mounted)")

begin_step "native build (AddressSanitizer, UBSan)"
cmake --preset native-asan >"$step_log" 2>&1
logged cmake --build --preset native-asan -j "$jobs" >/dev/null
begin_step "native tests"
run_ctest native-asan -j "$jobs"
begin_step "native tests that need an unprivileged user"
run_unprivileged native scripts/lib/unprivileged-tests.sh native build/native-asan/tests/vorlent_tests
done_parts+=("native tests under ASan and UBSan")

if [ "$NATIVE32_WAY" = none ]; then
  skipped_parts+=("the 32-bit native suite ($NATIVE32_REASON)")
else
  native32_started=$SECONDS
  # Without AddressSanitizer, whose runtime hangs at the start of a 32-bit
  # program under qemu. The build runs the way its tests do, since test
  # discovery starts the test program.
  begin_step "32-bit native build (UBSan)"
  native32_run cmake --preset native32 >"$step_log" 2>&1
  logged native32_run cmake --build --preset native32 -j "$jobs" >/dev/null
  begin_step "32-bit native tests"
  run_ctest native32 native32_run -j "$jobs"
  begin_step "32-bit native tests that need an unprivileged user"
  run_unprivileged "32-bit native" native32_run scripts/lib/unprivileged-tests.sh native build/native32/tests/vorlent_tests
  begin_step "checking that the machine's binfmt_misc is as it was"
  binfmt_after=$(binfmt_state)
  if [ "$binfmt_after" != "$binfmt_before" ]; then
    printf 'before:\n%s\nafter:\n%s\n' "$binfmt_before" "$binfmt_after" >"$step_log"
    false
  fi
  done_parts+=("32-bit native tests with UBSan in $((SECONDS - native32_started)) s, the machine's binfmt_misc left as it was")
fi

begin_step "i686 Windows build (the product)"
cmake --preset win32 >"$step_log" 2>&1
logged cmake --build --preset win32 -j "$jobs" >/dev/null
done_parts+=("i686 build")

for arch in $WINDOWS_TEST_ARCHES; do
  case $arch in
    i686) preset=win32 ;;
    x86_64) preset=win64 ;;
  esac
  if [ "$arch" = x86_64 ]; then
    begin_step "x86_64 Windows build (for 64-bit Wine)"
    cmake --preset "$preset" >"$step_log" 2>&1
    logged cmake --build --preset "$preset" -j "$jobs" >/dev/null
  fi
  wine_use "$arch"

  begin_step "$arch Windows tests under Wine"
  wine_session_begin
  run_ctest "$preset"
  begin_step "$arch Windows tests that need an unprivileged user, under Wine"
  run_unprivileged wine scripts/lib/unprivileged-tests.sh wine "build/$preset/tests/vorlent_tests.exe"

  begin_step "$arch window tests at 120 dots per inch, in a prefix of their own"
  wine_session_end
  wine_session_begin 120
  run_ctest "$preset-dpi120"
  wine_session_end
  done_parts+=("$arch Windows suites under Wine ($WINDOWS_ARCH_REASON)")
done
step=""
