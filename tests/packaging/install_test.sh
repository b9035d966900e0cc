#!/usr/bin/env bash
# Usage: install_test.sh BUILD_DIR WITH_CARTLOOM(0|1) VERSION PACKAGE_VERSION APPSTREAM_ID_PREFIX
#                        HARDENING(full|nofortify|off)
set -euo pipefail
build="$1"
with_cartloom="$2"
version="$3"
package_version="$4"
id_prefix="$5"
hardening="$6"
source="$(cd "$(dirname "$0")/../.." && pwd)"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

DESTDIR="$stage/root" cmake --install "$build" --prefix /usr >/dev/null
root="$stage/root/usr"

programs=(tidewick)
[ "$with_cartloom" = 1 ] && programs+=(cartloom)
# The files of each program's package.
files_of() {
  local p="$1"
  echo "bin/$p share/man/man1/$p.1.gz share/doc/$p/copyright share/doc/$p/changelog.Debian.gz"
  echo "share/lintian/overrides/$p share/metainfo/$id_prefix.$p.metainfo.xml"
  if [ "$p" = cartloom ]; then
    echo "share/applications/cartloom.desktop share/icons/hicolor/scalable/apps/cartloom.svg"
  fi
}
for p in "${programs[@]}"; do
  for f in $(files_of "$p"); do
    [ -f "$root/$f" ] || fail "missing /usr/$f in the staged install"
  done
  [ -x "$root/bin/$p" ] || fail "$p is not executable"
done

# The installed program runs on its own.
"$root/bin/tidewick" '/?' | grep -q "Syntax: Tidewick" || fail "installed tidewick /? failed"

# The man pages render without a single warning, carry the project's version and say what a
# user needs.
declare -A words=(
  [tidewick]="/p /u --help --version --dat CARTDAT TWKPORT LINKSIM LINKSIM_OPTS PORTIO EXAMPLES 128"
  [cartloom]="--help --version Write Verify Backup CARTDAT LINKSIM LINKSIM_OPTS PORTIO ppdev cap_sys_rawio lp 128"
)
declare -A sections=([tidewick]="EXIT STATUS" [cartloom]="PORT ACCESS AND PERMISSIONS")
for p in "${programs[@]}"; do
  man="$root/share/man/man1/$p.1.gz"
  warnings="$(MANWIDTH=80 man --warnings -l "$man" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man -l $p.1.gz warns: $warnings"
  warnings="$(zcat "$man" | groff -man -ww -z 2>&1)"
  [ -z "$warnings" ] || fail "groff warns on $p.1: $warnings"
  zcat "$man" | sed -n 1p | grep -qF "\"$p $version\"" || fail "$p.1 does not show version $version"
  # No hyphenation, so that every word can be found whole.
  page="$(MANWIDTH=80 man --nh -l "$man" 2>/dev/null)"
  for word in ${words[$p]} "${sections[$p]}"; do
    grep -qF -- "$word" <<<"$page" || fail "the man page $p.1 does not mention $word"
  done
  # Every word of the simulator's options, as the simulator itself lists them.
  for option in base= spp nolinker nocart stuck= erase-hang erase-timeout= unplug-after= \
      program-reads= erase-reads= stats=; do
    grep -qF -- "$option" <<<"$page" || fail "the man page $p.1 does not mention $option"
  done
  zcat "$root/share/doc/$p/changelog.Debian.gz" | sed -n 1p | grep -qF "$p ($package_version)" ||
    fail "the changelog of $p does not start with version $package_version"
  grep -q "^License: Expat" "$root/share/doc/$p/copyright" || fail "$p's copyright names no licence"
done

# The changelog, the man pages and the metainfo carry the date of the source: SOURCE_DATE_EPOCH
# when set, else the last commit's (a tree without history has neither to compare with).
epoch="${SOURCE_DATE_EPOCH:-$(git -C "$source" log -1 --format=%ct 2>/dev/null || true)}"
if [ -n "$epoch" ]; then
  day="$(date -u -d "@$epoch" +%Y-%m-%d)"
  for p in "${programs[@]}"; do
    trailer="$(zcat "$root/share/doc/$p/changelog.Debian.gz" | grep '^ -- ')"
    [ "${trailer##*>  }" = "$(LC_ALL=C date -u -R -d "@$epoch")" ] ||
      fail "$p's changelog is not dated from the source ($epoch): $trailer"
    zcat "$root/share/man/man1/$p.1.gz" | sed -n 1p | grep -qF "\"$day\"" ||
      fail "$p.1 is not dated $day"
    grep -qF "date=\"$day\"" "$root/share/metainfo/$id_prefix.$p.metainfo.xml" ||
      fail "$p's metainfo release is not dated $day"
  done
fi
# SOURCE_DATE_EPOCH wins over the history.
SOURCE_DATE_EPOCH=86400 cmake -DSOURCE_DIR="$source" -DOUT_DIR="$stage/dated" -DPROGRAMS=tidewick \
  -DAPPSTREAM_ID_PREFIX=x -DPACKAGE_VERSION="$package_version" -DPACKAGE_MAINTAINER="M <m@x.invalid>" \
  -P "$source/packaging/dated_files.cmake"
grep -qx " -- M <m@x.invalid>  Fri, 02 Jan 1970 00:00:00 +0000" "$stage/dated/tidewick/changelog" ||
  fail "SOURCE_DATE_EPOCH=86400 did not date the changelog: $(tail -1 "$stage/dated/tidewick/changelog")"

# The AppStream metainfo: valid, naming the program it describes, and for the window its desktop
# entry and the README's screenshot.
for p in "${programs[@]}"; do
  metainfo="$root/share/metainfo/$id_prefix.$p.metainfo.xml"
  out="$(appstreamcli validate --no-net "$metainfo" 2>&1)" || fail "appstreamcli: $out"
  grep -qF "<id>$id_prefix.$p</id>" "$metainfo" || fail "$p's metainfo has another id"
  grep -qF "<binary>$p</binary>" "$metainfo" || fail "$p's metainfo does not provide $p"
done
if [ "$with_cartloom" = 1 ]; then
  metainfo="$root/share/metainfo/$id_prefix.cartloom.metainfo.xml"
  grep -qF '<component type="desktop-application">' "$metainfo" || fail "cartloom is no desktop app"
  grep -qF '<launchable type="desktop-id">cartloom.desktop</launchable>' "$metainfo" ||
    fail "cartloom's metainfo does not launch its desktop entry"
  picture="$(sed -n 's|.*<image[^>]*>.*/\(docs/[^<]*\)</image>.*|\1|p' "$metainfo")"
  grep -qF "]($picture)" "$source/README.md" && [ -f "$source/$picture" ] ||
    fail "cartloom's screenshot ($picture) is not the README's picture"
fi
grep -qF '<component type="console-application">' \
  "$root/share/metainfo/$id_prefix.tidewick.metainfo.xml" || fail "tidewick is no console app"

if [ "$with_cartloom" = 1 ]; then
  desktop="$root/share/applications/cartloom.desktop"
  grep -qx "Exec=cartloom" "$desktop" || fail "the desktop entry does not start cartloom"
  grep -qx "Icon=cartloom" "$desktop" || fail "the desktop entry does not name the icon"
  if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop"; fi
  grep -q "<svg" "$root/share/icons/hicolor/scalable/apps/cartloom.svg" || fail "icon is no SVG"

  # The window, as a desktop sees it on X11: the class the entry names, and an icon.
  wmclass="$(sed -n 's/^StartupWMClass=//p' "$desktop")"
  [ -n "$wmclass" ] || fail "the desktop entry names no StartupWMClass"
  cat >"$stage/window.sh" <<EOF
LINKSIM="$stage/cart.bin" QT_QPA_PLATFORM=xcb "$root/bin/cartloom" 2>/dev/null & pid=\$!
for _ in \$(seq 100); do
  id="\$(xwininfo -root -tree | awk '/"CARTLOOM Version 1.2"/ { print \$1; exit }')"
  [ -n "\$id" ] && break
  sleep 0.1
done
[ -n "\$id" ] && xprop -id "\$id" WM_CLASS _NET_WM_ICON | head -3
kill \$pid
wait \$pid || true
EOF
  props="$(xvfb-run -a bash "$stage/window.sh")"
  grep -q '^WM_CLASS' <<<"$props" || fail "the window did not appear: $props"
  grep -qF "WM_CLASS(STRING) = \"cartloom\", \"$wmclass\"" <<<"$props" ||
    fail "the window class is not the entry's $wmclass: $props"
  grep -q '^_NET_WM_ICON(CARDINAL) =' <<<"$props" || fail "the window has no icon: $props"
fi

# One Debian package per program, each with its own files, of the project's version; lintian
# finds nothing to warn about.
(cd "$build" && cpack -G DEB -B "$stage/pkg" >"$stage/cpack.log" 2>&1) ||
  fail "cpack could not build the .debs: $(cat "$stage/cpack.log")"
debs=()
for p in "${programs[@]}"; do
  deb="$stage/pkg/${p}_${package_version}_$(dpkg --print-architecture).deb"
  [ -f "$deb" ] || fail "no package $p: $(ls "$stage/pkg")"
  debs+=("$deb")
  contents="$(dpkg-deb -c "$deb")"
  for f in $(files_of "$p"); do
    grep -qF "./usr/$f" <<<"$contents" || fail "the $p package lacks /usr/$f"
  done
  for other in "${programs[@]}"; do
    [ "$other" = "$p" ] && continue
    ! grep -qF "./usr/bin/$other" <<<"$contents" || fail "the $p package holds $other"
  done
  [ "$(dpkg-deb -f "$deb" Version)" = "$package_version" ] ||
    fail "$p is not version $package_version"
  [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "$p has no extended description"
done
! dpkg-deb -f "${debs[0]}" Depends | grep -qi qt || fail "tidewick depends on Qt"
# The checksums and the DAT reader come from the system's libraries, which shlibdeps names.
for deb in "${debs[@]}"; do
  depends="$(dpkg-deb -f "$deb" Depends)"
  for lib in zlib1g libnettle8 libxml2; do
    grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || fail "$(basename "$deb") does not depend on $lib: $depends"
  done
done
if [ "$with_cartloom" = 1 ]; then
  [ "$(dpkg-deb -f "${debs[0]}" Suggests)" = cartloom ] || fail "tidewick does not suggest cartloom"
  [ "$(dpkg-deb -f "${debs[1]}" Suggests)" = tidewick ] || fail "cartloom does not suggest tidewick"
fi
out="$(lintian -I --pedantic --fail-on error,warning "${debs[@]}" 2>&1)" || fail "lintian: $out"

# The packaged programs are hardened as Debian builds its own: stack protector, fortified
# functions, PIE, RELRO and immediate binding. Debian 12's build flags have no control-flow
# protection, so that line of hardening-check is not asked for; nor are fortified functions
# where this build cannot have them (not optimised, or beside the sanitizers).
if [ "$hardening" != off ]; then
  command -v hardening-check >/dev/null || fail "hardening-check missing (install devscripts)"
  skip=(--nocfprotection)
  [ "$hardening" = full ] || skip+=(--nofortify)
  for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$stage/unpacked"; done
  for p in "${programs[@]}"; do
    report="$(hardening-check "${skip[@]}" "$stage/unpacked/usr/bin/$p" 2>&1)" ||
      fail "hardening-check on the packaged $p: $report"
  done
  tags="$(grep -o 'hardening-[a-z-]*' <<<"$out" || true)"
  [ "$hardening" = full ] || tags="$(grep -vx hardening-no-fortify-functions <<<"$tags" || true)"
  [ -z "$tags" ] || fail "lintian finds the packages not hardened: $out"
fi
echo "install and package: ok"
