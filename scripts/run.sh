#!/usr/bin/env bash
# Builds everything and runs the tool: natively the converter's help, then
# the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

scripts/install-deps.sh all

cmake -S . -B build/native >/dev/null
cmake --build build/native -j "$jobs"
cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build build/win32 -j "$jobs"

build/native/cli/vorlent-convert --help
