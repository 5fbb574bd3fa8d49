#!/usr/bin/env bash
# Installs, with apt-get, whatever the named parts of the build and the tests
# need and is missing; nothing else.
# Usage: install-deps.sh [PART...]
#   user          (the default) what building the release converter needs:
#                 the compiler, cmake, make and the -dev packages of the
#                 libraries it links (libspng, giflib, libjpeg-turbo,
#                 libimagequant, zlib)
#                 and of the JSON header it reads descriptions with
#   dev           what the developers' work adds: GoogleTest, the benchmark,
#                 clang, clang-format, shellcheck, bindfs and fuse3 for the
#                 FUSE tests, strace for the order of flushes and renames,
#                 Pillow for the drawing scripts, and dpkg-dev
#   native        user and dev: the native build, its tests, the format and
#                 shell checks of the test run, and the benchmark
#   windows       the Windows cross build of the product (i686)
#   wine-i686     running the i686 build under 32-bit Wine with a private X server
#   wine-x86_64   building the x86_64 build and running it under 64-bit Wine
#   native32      the 32-bit native build of the tests (GoogleTest from source)
#   fuzz32        a 32-bit native build, for fuzzing with a size_t of 32 bits
#   reduce-bench  bench/reduce_bench.py: pngquant, numpy and Pillow for
#                 /usr/bin/python3, and /usr/bin/time
# For the 32-bit parts qemu-user-static comes too, only where the kernel
# refuses 32-bit programs (scripts/lib/native32.sh runs them under it there).
# The parts that compile the libraries from Debian's source
# packages (Windows, the 32-bit builds, the fuzzer; see
# cmake/debian_source_library.cmake) get dpkg-dev and a deb-src entry for
# the registry the machine already uses.
set -euo pipefail
# shellcheck source=scripts/lib/windows-arch.sh
. "$(dirname "$0")/lib/windows-arch.sh"

# qemu-user-static where this machine needs it to run 32-bit programs.
qemu_if_needed=()
runs_32bit_programs || qemu_if_needed=(qemu-user-static)

user_packages=(cmake make g++ libspng-dev libimagequant-dev libgif-dev libjpeg62-turbo-dev nlohmann-json3-dev
  zlib1g-dev)
dev_packages=(clang libgtest-dev libbenchmark-dev python3 python3-pil dpkg-dev bindfs fuse3 strace clang-format
  shellcheck)

[ $# -gt 0 ] || set -- user
wanted=()
for part in "$@"; do
  case $part in
    user) wanted+=("${user_packages[@]}") ;;
    dev) wanted+=("${dev_packages[@]}") ;;
    native) wanted+=("${user_packages[@]}" "${dev_packages[@]}") ;;
    windows) wanted+=(g++-mingw-w64-i686 mingw-w64-i686-dev googletest libz-mingw-w64-dev nlohmann-json3-dev dpkg-dev) ;;
    wine-i686)
      wanted+=(wine wine32:i386 xvfb xauth x11-utils fonts-wine imagemagick locales
        libx11-6:i386 libxext6:i386 libxcursor1:i386 libxi6:i386 libxrandr2:i386 libxrender1:i386
        libxinerama1:i386 libxcomposite1:i386 libxfixes3:i386 libxxf86vm1:i386 libfreetype6:i386
        libfontconfig1:i386)
      ;;
    wine-x86_64)
      wanted+=(g++-mingw-w64-x86-64 mingw-w64-x86-64-dev googletest libz-mingw-w64-dev nlohmann-json3-dev dpkg-dev
        wine wine64 xvfb xauth x11-utils fonts-wine imagemagick locales
        libx11-6 libxext6 libxcursor1 libxi6 libxrandr2 libxrender1
        libxinerama1 libxcomposite1 libxfixes3 libxxf86vm1 libfreetype6 libfontconfig1)
      ;;
    # g++-multilib brings the 32-bit C++ library of the system's own compiler.
    fuzz32) wanted+=(clang g++-multilib libc6-dev-i386 linux-libc-dev:i386 zlib1g-dev:i386 nlohmann-json3-dev dpkg-dev "${qemu_if_needed[@]}") ;;
    native32) wanted+=(cmake make g++-multilib libc6-dev-i386 googletest zlib1g-dev:i386 nlohmann-json3-dev dpkg-dev "${qemu_if_needed[@]}") ;;
    reduce-bench) wanted+=(pngquant python3-numpy python3-pil time) ;;
    *)
      echo "usage: $0 [user|dev|native|windows|wine-i686|wine-x86_64|native32|fuzz32|reduce-bench]..." >&2
      exit 2
      ;;
  esac
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

# A deb-src entry beside the first deb822 entry of Debian's registry, for
# `apt-get source` (scripts/lib/debian-source.sh); added once, then kept,
# for the parts that bring dpkg-dev to use it: a user's build leaves the
# machine's sources alone.
deb_src_file=/etc/apt/sources.list.d/vorlent-deb-src.sources
if printf '%s\n' "${wanted[@]}" | grep -qx dpkg-dev &&
  ! grep -rqsE '^(Types: .*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  uri=$(grep -rhsE '^URIs: ' /etc/apt/sources.list.d/*.sources | head -n1 | sed 's/^URIs: //')
  suite=$(grep -rhsE '^Suites: ' /etc/apt/sources.list.d/*.sources | head -n1 | sed 's/^Suites: //' | cut -d' ' -f1)
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "${uri:-http://deb.debian.org/debian}" "${suite:-bookworm}" | $sudo tee "$deb_src_file" >/dev/null
  $sudo apt-get update -qq
fi

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if printf '%s\n' "${missing[@]}" | grep -q ':i386'; then
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  echo "install-deps: apt-get failed; the end of its output:" >&2
  tail -20 "$log" >&2
  exit 1
fi
