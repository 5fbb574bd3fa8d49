#!/usr/bin/env bash
# Unpacks the source of a Debian package, with Debian's patches applied,
# into FOLDER, for a build that compiles a library itself (see
# cmake/debian_source_library.cmake): the Windows builds and the 32-bit
# native build, for which Debian ships no such library. The source comes
# from the package registry through `apt-get source` (the deb-src entry that
# scripts/install-deps.sh adds); nothing of it is kept in the repository.
# Does nothing when FOLDER already holds the unpacked source.
# Usage: debian-source.sh PACKAGE FOLDER
set -euo pipefail
package=${1:?"usage: debian-source.sh PACKAGE FOLDER"}
folder=${2:?"usage: debian-source.sh PACKAGE FOLDER"}
[ -f "$folder/.unpacked" ] && exit 0

download=$(mktemp -d)
trap 'rm -rf "$download"' EXIT
# The download runs as whoever runs this, not as apt's own sandbox user: in
# the private user namespace the 32-bit build runs in (scripts/lib/native32.sh)
# apt could not switch to it.
if ! (cd "$download" && apt-get -o APT::Sandbox::User="$(id -un)" source --download-only "$package") \
  >"$download/log" 2>&1; then
  echo "debian-source.sh: apt-get source $package failed (is there a deb-src entry? scripts/install-deps.sh adds it):" >&2
  tail -5 "$download/log" >&2
  exit 1
fi
rm -rf "$folder"
mkdir -p "$(dirname "$folder")"
# apt has checked what it fetched against the registry's signed lists;
# dpkg-source checks the files against the .dsc (it cannot check the .dsc's
# own signature without the maintainers' keys, and says so in its log).
if ! dpkg-source -x "$download"/"$package"_*.dsc "$download/unpacked" >"$download/log" 2>&1; then
  echo "debian-source.sh: dpkg-source could not unpack $package:" >&2
  tail -5 "$download/log" >&2
  exit 1
fi
mv "$download/unpacked" "$folder"
# The version, for whoever wants to know which source a build compiled.
basename "$download"/"$package"_*.dsc .dsc >"$folder/.unpacked"
