#!/usr/bin/env bash
# Builds and runs every test: natively under AddressSanitizer and UBSan, then
# the 32-bit Windows build under Wine with its own display and prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

scripts/install-deps.sh all

# A small file system for the full-disk test, mounted when this run may.
. scripts/small-disk.sh
trap small_disk_end EXIT
small_disk_begin

echo "== native build and tests (AddressSanitizer, UBSan)"
cmake -S . -B build/native-asan -DVORLENT_SANITIZE=ON >/dev/null
cmake --build build/native-asan -j "$jobs"
ctest --test-dir build/native-asan -j "$jobs" --output-on-failure
echo "== native tests that need an unprivileged user"
scripts/unprivileged-tests.sh native build/native-asan/tests/vorlent_tests

echo "== 32-bit Windows build and tests under Wine"
cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build build/win32 -j "$jobs"
. scripts/wine-session.sh
trap 'wine_session_end; small_disk_end' EXIT
wine_session_begin
ctest --test-dir build/win32 --output-on-failure -LE dpi120
echo "== Windows tests that need an unprivileged user, under Wine"
scripts/unprivileged-tests.sh wine build/win32/tests/vorlent_tests.exe

echo "== window tests at 120 dots per inch, in a prefix of their own"
wine_session_end
wine_session_begin 120
ctest --test-dir build/win32 --output-on-failure -L dpi120
