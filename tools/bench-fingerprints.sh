#!/usr/bin/env bash
# Times the similar-photo search of tallowmere-scan against findimagedupes (Debian's similar-picture
# finder) on the same 12-megapixel camera-like JPEGs, in the page cache, in one run; then a first
# scan with an empty cache (XDG_CACHE_HOME a fresh folder) and a rescan of the unchanged folder.
#
#   tools/bench-fingerprints.sh [--build DIR] [--photos N] [--work DIR]
#
# --build   a build with the window layer (the picture helper is built with it); default build/tests
# --photos  how many photos (default 60): a third are near copies of others (resized, re-encoded)
# Installs findimagedupes with apt-get when it is missing and the script runs as root.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$REPO/build/tests
PHOTOS=60
WORK=/tmp/tallowmere-bench/fingerprints
while [ $# -gt 0 ]; do
    case "$1" in
        --build) BUILD=$2; shift 2 ;;
        --photos) PHOTOS=$2; shift 2 ;;
        --work) WORK=$2; shift 2 ;;
        *) sed -n '2,9p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done
SCAN=$BUILD/app/tallowmere-scan
[ -x "$SCAN" ] || { echo "missing $SCAN" >&2; exit 1; }
if ! command -v findimagedupes > /dev/null; then
    [ "$(id -u)" = 0 ] && apt-get install -y findimagedupes > /dev/null || { echo "missing findimagedupes" >&2; exit 1; }
fi

# 4000 x 3000 photos: a few drawn scenes, each saved at other qualities and sizes.
mkdir -p "$WORK"
if [ "$(find "$WORK" -name '*.jpg' | wc -l)" -lt "$PHOTOS" ]; then
    rm -f "$WORK"/*.jpg
    scenes=$(( (PHOTOS + 2) / 3 ))
    for s in $(seq 1 "$scenes"); do
        convert -seed "$s" -size 1000x750 plasma: -resize 4000x3000! -attenuate 0.3 +noise Gaussian \
            -quality 92 "$WORK/scene$s.jpg"
    done
    n=0
    for f in "$WORK"/scene*.jpg; do
        n=$((n + 1)); [ $(( scenes + n * 2 )) -le "$PHOTOS" ] || break
        convert "$f" -quality 70 "$WORK/${n}-requality.jpg"
        convert "$f" -resize 3000x2250 -quality 85 "$WORK/${n}-smaller.jpg"
    done
fi
count=$(find "$WORK" -name '*.jpg' | wc -l)
cat "$WORK"/*.jpg > /dev/null  # into the page cache

SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
start=$(date +%s.%N)
XDG_CACHE_HOME=$SCRATCH "$SCAN" --no-cache --match similar --formats '*.JPG;' --json "$WORK" > "$SCRATCH/ours.json"
ours=$(echo "$(date +%s.%N) - $start" | bc)
start=$(date +%s.%N)
(cd "$SCRATCH" && findimagedupes -t 90% "$WORK" > "$SCRATCH/theirs.txt" 2> /dev/null || true)
theirs=$(echo "$(date +%s.%N) - $start" | bc)
groups=$(python3 -c "import json,sys; print(len(json.load(open(sys.argv[1]))['groups']))" "$SCRATCH/ours.json")
printf '%d photos of 12 MP: tallowmere-scan --match similar %.2f s (%.1f photos/s, %d groups); findimagedupes %.2f s (%d groups); %.1fx faster\n' \
    "$count" "$ours" "$(echo "$count / $ours" | bc -l)" "$groups" "$theirs" "$(wc -l < "$SCRATCH/theirs.txt")" \
    "$(echo "$theirs / $ours" | bc -l)"

# The memory of fingerprints: the first scan fills an empty cache, the rescan decodes nothing.
timed_scan() {
    local name=$1 began
    began=$(date +%s.%N)
    XDG_CACHE_HOME=$SCRATCH/cache "$SCAN" --match similar --formats '*.JPG;' --json --timings "$WORK" \
        > "$SCRATCH/$name.json" 2> "$SCRATCH/$name.err"
    echo "$(date +%s.%N) - $began" | bc
}
decoded_in() { sed -n 's/^photos decoded //p' "$SCRATCH/$1.err"; }
first=$(timed_scan first)
rescan=$(timed_scan rescan)
cmp -s "$SCRATCH/first.json" "$SCRATCH/rescan.json" || { echo "the rescan found other groups" >&2; exit 1; }
cmp -s "$SCRATCH/ours.json" "$SCRATCH/first.json" || { echo "the cache changed the groups" >&2; exit 1; }
printf 'first scan, empty cache %.2f s (%s decoded); rescan of the unchanged folder %.3f s (%s decoded) = %.1f %% of the first (target 25 %%); cache %d bytes\n' \
    "$first" "$(decoded_in first)" "$rescan" "$(decoded_in rescan)" "$(echo "100 * $rescan / $first" | bc -l)" \
    "$(du -cb "$SCRATCH"/cache/Tallowmere/contents.sqlite* | tail -1 | cut -f1)"
