#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the tree: exactly the expected files, the
# helper where the window looks for it, a valid desktop entry and AppStream metainfo whose names
# match the installed files, no run path into the build tree, and an installed window that finds
# the installed command-line scanner. The build tree must keep the same layout of the programs.
# Usage: InstallTreeTest.sh BUILD_DIR HELPER_DIR   (HELPER_DIR relative to the programs' folder)
set -euo pipefail
build=$1
helper_dir=$2
app_id=example.tallowmere.Tallowmere

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
  bin/tallowmere
  bin/tallowmere-scan
  libexec/tallowmere/tallowmere-decode
  share/applications/$app_id.desktop
  share/icons/hicolor/scalable/apps/$app_id.svg
  share/metainfo/$app_id.metainfo.xml
)
actual=$(cd "$prefix" && find . -mindepth 1 ! -type d | sed 's|^\./||' | sort)
diff -u <(printf '%s\n' "${expected[@]}" | sort) <(echo "$actual") || fail "installed files differ from the expected list"

for program in bin/tallowmere bin/tallowmere-scan libexec/tallowmere/tallowmere-decode; do
  [[ -f $prefix/$program && -x $prefix/$program ]] || fail "$program is not an executable file"
  if readelf -d "$prefix/$program" | grep -E 'RPATH|RUNPATH' | grep -qF "$build"; then
    fail "$program has a run path into the build tree"
  fi
done
[[ -x $prefix/bin/$helper_dir/tallowmere-decode ]] || fail "the window's helper folder bin/$helper_dir has no tallowmere-decode"
# The build tree has the same layout, so the window run from it finds its helpers too.
[[ -x $build/app/tallowmere-scan ]] || fail "the build tree has no tallowmere-scan next to the window"
[[ -x $build/app/$helper_dir/tallowmere-decode ]] || fail "the build tree has no tallowmere-decode in app/$helper_dir"

desktop=$prefix/share/applications/$app_id.desktop
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[[ -z $report ]] || fail "desktop-file-validate: $report"
grep -qx 'Exec=tallowmere' "$desktop" || fail "the desktop entry does not start the installed window"
grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry does not name the installed icon"

metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >/dev/null || { appstreamcli validate --no-net "$metainfo"; fail "appstreamcli validate"; }
grep -qF "<id>$app_id</id>" "$metainfo" || fail "the metainfo id is not $app_id"
grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" || fail "the metainfo does not launch the installed desktop entry"

grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg" || fail "the icon is not an SVG picture"

# Without a display the installed window hands over to the installed scanner, which prints its help.
help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/tallowmere" --help 2>&1) ||
  fail "the installed window without a display: $help"
grep -q '^Usage: tallowmere-scan' <<<"$help" || fail "the installed window did not run the installed scanner: $help"
echo "install tree OK"
