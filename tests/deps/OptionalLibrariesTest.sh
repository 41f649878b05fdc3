#!/usr/bin/env bash
# The build asks only for libraries it uses: the whole project (window, tests, benchmarks)
# configures where pkg-config finds every installed library except liburing, which no source
# uses, and the dependency installer does not ask for it.
# Usage: OptionalLibrariesTest.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
unused=(liburing)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A pkg-config search path with every module of the system's but the unused ones.
mkdir "$work/pkgconfig"
IFS=: read -r -a search <<<"$(pkg-config --variable pc_path pkg-config)"
for folder in "${search[@]}"; do
  for module in "$folder"/*.pc; do
    [[ -e $module ]] || continue
    name=$(basename "$module" .pc)
    for library in "${unused[@]}"; do [[ $name == "$library" ]] && continue 2; done
    [[ -e $work/pkgconfig/$name.pc ]] || ln -s "$module" "$work/pkgconfig/$name.pc"
  done
done

if ! PKG_CONFIG_LIBDIR=$work/pkgconfig PKG_CONFIG_PATH='' cmake -S "$source_dir" -B "$work/build" -G Ninja \
     -DTALLOWMERE_TESTS=ON -DTALLOWMERE_BENCH=ON >"$work/configure.log" 2>&1; then
  cat "$work/configure.log" >&2
  fail "the project does not configure without ${unused[*]}"
fi

for library in "${unused[@]}"; do
  ! grep -q -- "$library" "$source_dir/tools/install-deps.sh" || fail "tools/install-deps.sh asks for $library"
done
echo "configures without ${unused[*]}"
