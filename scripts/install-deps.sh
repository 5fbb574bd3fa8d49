#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests need and is
# missing. Usage: install-deps.sh [native|windows|all|fuzz32]
set -euo pipefail

what=${1:-all}
native=(cmake make g++ clang libgtest-dev libbenchmark-dev)
windows=(g++-mingw-w64-i686 mingw-w64-i686-dev googletest wine wine32:i386 xvfb xauth x11-utils fonts-wine imagemagick
  libx11-6:i386 libxext6:i386 libxcursor1:i386 libxi6:i386 libxrandr2:i386 libxrender1:i386
  libxinerama1:i386 libxcomposite1:i386 libxfixes3:i386 libxxf86vm1:i386 libfreetype6:i386
  libfontconfig1:i386)
# A 32-bit native build, for fuzzing with a size_t of 32 bits.
fuzz32=(libc6-dev-i386 lib32stdc++-12-dev linux-libc-dev:i386)

wanted=()
case $what in
  native) wanted=("${native[@]}") ;;
  windows) wanted=("${native[@]}" "${windows[@]}") ;;
  all) wanted=("${native[@]}" "${windows[@]}") ;;
  fuzz32) wanted=("${native[@]}" "${fuzz32[@]}") ;;
  *) echo "usage: $0 [native|windows|all|fuzz32]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "Installing: ${missing[*]}"
if printf '%s\n' "${missing[@]}" | grep -q ':i386'; then
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
