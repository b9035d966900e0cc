#!/usr/bin/env bash
# Installs the Debian 12 packages one purpose needs, when any is missing.
# Usage: scripts/install-deps.sh [PURPOSE...]
#   build    build and run cartloom, tidewick and mkimage
#   test     build, plus what the tests add (GoogleTest, Xvfb, man, dpkg-dev, lintian, ...)
#   windows  what the Windows build and its Wine cases need (MinGW-w64, Wine)
#   all      all of these (the default)
set -euo pipefail

# zlib (CRC32), nettle (SHA-1) and libxml2 (the DAT files) for the checksum lines of both programs.
build=(cmake ninja-build g++ qt6-base-dev libgl-dev zlib1g-dev nettle-dev libxml2-dev)
# Window tests render with a known font under Xvfb / offscreen; the packaging test renders the
# man pages, builds the .debs and runs lintian on them, validates the AppStream metainfo, checks
# the programs' hardening (hardening-check, in devscripts) and reads the window's X properties;
# python3's zlib and hashlib check the printed checksums.
test=("${build[@]}" libgtest-dev libgmock-dev libbenchmark-dev
      fonts-dejavu-core xvfb xauth x11-utils xdotool
      man-db groff-base dpkg-dev lintian appstream devscripts util-linux libcap2-bin python3)
# The -win32 thread-model compilers: their runtime imports nothing newer than Windows XP has.
# wine64 runs no 32-bit program: the deliverable, cartloom.exe and tidewick.exe for i686, needs
# wine32 from the i386 architecture; the window's cases drive it in Xvfb with xdotool. zlib for
# the CRC32 (SHA-1 comes from Windows itself; Debian has no MinGW XML parser); python3 checks the
# checksums the Wine cases print.
windows=(cmake ninja-build g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 wine64 wine32:i386
         xvfb xauth xdotool libz-mingw-w64-dev python3)

usage() { sed -n '3,7s/^# \{0,1\}//p' "$0"; exit 2; }
[ $# -gt 0 ] || set -- all
packages=()
for purpose in "$@"; do
  case "$purpose" in
    build) packages+=("${build[@]}") ;;
    test) packages+=("${test[@]}") ;;
    windows) packages+=("${windows[@]}") ;;
    all) packages+=("${test[@]}" "${windows[@]}") ;;
    *) echo "install-deps.sh: unknown purpose '$purpose'" >&2; usage ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# A package of another architecture (wine32:i386) is found only once dpkg knows that one.
for p in "${missing[@]}"; do
  arch="${p#*:}"
  [ "$arch" != "$p" ] || continue
  dpkg --print-foreign-architectures | grep -qx "$arch" || $sudo dpkg --add-architecture "$arch"
done
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
