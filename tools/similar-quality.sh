#!/usr/bin/env bash
# Measures how well "Similar photos" finds copies: makes labelled variants of every photo in a
# folder (and two other shots of its scene, panned and zoomed, that must stay apart from it), scans
# them with tallowmere-scan --match similar and prints the pair precision (grouped pairs that show
# one photo / all grouped pairs) and, for each kind of variant, the recall (variants grouped with
# their photo / all variants).
#
#   tools/similar-quality.sh [--build DIR] [--work DIR] [--check] [--precision P] SOURCE_FOLDER [THRESHOLD]
#
# SOURCE_FOLDER  photos (JPEG, PNG, WebP, TIFF, HEIC); drawings and gradients measure little
# THRESHOLD      the similarity in percent (default 90)
# --build        the build whose app/tallowmere-scan runs (default build/tests)
# --work         where the variants are made (default a temporary folder, removed at the end)
# --check        exit 1 when the precision is below P, the recall of copies, conversions,
#                re-encodes, size changes and turns below 0.95, or that of the centred crops and
#                the colour changes below 0.90 (crops from a corner are only reported)
# --precision    the least precision that --check accepts (default 0.99)
# Needs ImageMagick, heif-enc (libheif-examples), cwebp (webp), exiftool (libimage-exiftool-perl).
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$REPO/build/tests
WORK=
CHECK=0
PRECISION=0.99
usage() { sed -n '2,18p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 2; }
while [ $# -gt 0 ]; do
    case "$1" in
        --build) BUILD=$2; shift 2 ;;
        --work) WORK=$2; shift 2 ;;
        --check) CHECK=1; shift ;;
        --precision) PRECISION=$2; shift 2 ;;
        -*) usage ;;
        *) break ;;
    esac
done
[ $# -ge 1 ] && [ $# -le 2 ] || usage
SOURCE=$1
THRESHOLD=${2:-90}
SCAN=$BUILD/app/tallowmere-scan
[ -x "$SCAN" ] || { echo "missing $SCAN" >&2; exit 1; }
[ -d "$SOURCE" ] || { echo "not a folder: $SOURCE" >&2; exit 1; }
for tool in convert heif-enc cwebp exiftool python3; do
    command -v "$tool" > /dev/null || { echo "missing $tool" >&2; exit 1; }
done

SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
[ -n "$WORK" ] || WORK=$SCRATCH/work
rm -rf "$WORK/photos"
mkdir -p "$WORK/photos"

# Every variant of one photo in a folder of its own, named after its kind; orig.jpg is the photo
# itself, its long side brought down to 1600 pixels so that the variants are quick to make.
make_variants() {
    local source=$1 dir=$2
    convert() { command convert -quiet "$@"; }
    mkdir -p "$dir"
    cd "$dir"
    if ! convert "$source" -auto-orient -resize '1600x1600>' -quality 92 orig.jpg; then
        echo "skipped, ImageMagick cannot read it: $source" >&2
        cd .. && rm -rf "$dir"
        return 0
    fi
    # Copies, rewritten metadata, conversions.
    cp orig.jpg copy.jpg
    exiftool -q -q -all= -Artist='Someone Else' -ImageDescription='Edited' \
        -DateTimeOriginal='2021:06:01 12:00:00' -Comment='saved again' -o meta.jpg orig.jpg
    convert orig.jpg png.png
    heif-enc -q 60 orig.jpg -o heic.heic > /dev/null
    # With a stored thumbnail (480 pixels long, or three quarters of a smaller photo).
    local long
    long=$(identify -quiet -format '%[fx:max(w,h)]' orig.jpg)
    heif-enc -q 60 -t $((long > 640 ? 480 : long * 3 / 4)) orig.jpg -o heicthumb.heic > /dev/null
    cwebp -quiet -q 80 orig.jpg -o webp.webp
    # Re-encodes and size changes.
    for q in 60 75 95; do convert orig.jpg -quality "$q" "q$q.jpg"; done
    for s in 25 50 75; do convert orig.jpg -resize "$s%" -quality 85 "size$s.jpg"; done
    # Turns: by the orientation tag alone (the pixels of the photo, shown turned), by the pixels, and
    # pixels turned back by a tag (shown upright); a mirrored copy.
    exiftool -q -q -n -Orientation=6 -o tag6.jpg orig.jpg
    exiftool -q -q -n -Orientation=3 -o tag3.jpg orig.jpg
    convert orig.jpg -rotate 90 -quality 90 turn90.jpg
    convert orig.jpg -rotate 180 -quality 90 turn180.jpg
    convert orig.jpg -flop -quality 90 mirror.jpg
    convert orig.jpg -rotate -90 -quality 90 upright-src.jpg
    exiftool -q -q -n -Orientation=6 -o upright.jpg upright-src.jpg
    rm upright-src.jpg
    # Slight crops and colour changes.
    convert orig.jpg -gravity center -crop 98%x98%+0+0 +repage -quality 90 crop2.jpg
    convert orig.jpg -gravity northwest -crop 95%x95%+0+0 +repage -quality 90 crop5.jpg
    convert orig.jpg -modulate 110,100,100 -quality 90 bright.jpg
    convert orig.jpg -modulate 100,125,100 -quality 90 saturated.jpg
    convert orig.jpg -modulate 100,100,96 -quality 90 hue.jpg
    # Other shots of the same scene, which must stay apart from it: panned by 30 %, zoomed in twice.
    mkdir -p "$dir-panned" "$dir-zoomed"
    convert orig.jpg -gravity east -crop 70%x100%+0+0 +repage -quality 90 "$dir-panned/orig.jpg"
    convert orig.jpg -gravity center -crop 50%x50%+0+0 +repage -resize 200% -quality 90 "$dir-zoomed/orig.jpg"
}
export -f make_variants

echo "Making the variants of the photos in $SOURCE ..."
sources=()
while IFS= read -r -d '' f; do sources+=("$f"); done < <(find "$SOURCE" -maxdepth 1 -type f \( -iname '*.jpg' \
    -o -iname '*.jpeg' -o -iname '*.png' -o -iname '*.webp' -o -iname '*.tif' -o -iname '*.tiff' -o -iname '*.heic' \) \
    -print0 | sort -z)
for n in "${!sources[@]}"; do printf '%s\0%s/p%03d\0' "${sources[n]}" "$WORK/photos" "$n"; done |
    xargs -0 -n 2 -P "$(nproc)" bash -euo pipefail -c 'make_variants "$0" "$1"'
photos=$(find "$WORK/photos" -mindepth 1 -maxdepth 1 -type d ! -name '*-panned' ! -name '*-zoomed' | wc -l)
[ "$photos" -ge 2 ] || { echo "need at least two photos in $SOURCE" >&2; exit 1; }

start=$(date +%s%N)
XDG_CACHE_HOME=$SCRATCH "$SCAN" --no-cache --match similar --similarity "$THRESHOLD" --json "$WORK/photos" \
    > "$SCRATCH/groups.json"
ms=$(( ($(date +%s%N) - start) / 1000000 ))
printf "Scanned %d files made from %d photos in %d.%03d s at %d %%\n" "$(find "$WORK/photos" -type f | wc -l)" \
    "$photos" $((ms / 1000)) $((ms % 1000)) "$THRESHOLD"

python3 - "$WORK/photos" "$SCRATCH/groups.json" "$CHECK" "$PRECISION" << 'EOF'
import collections, itertools, json, os, sys

root, groups_file, check, least_precision = sys.argv[1], sys.argv[2], sys.argv[3] == "1", float(sys.argv[4])
KINDS = [  # (row, the kinds of variant in it, the least recall that --check accepts)
    ("byte copy", ["copy"], 0.95),
    ("rewritten metadata", ["meta"], 0.95),
    ("PNG, HEIC, WebP", ["png", "heic", "heicthumb", "webp"], 0.95),
    ("re-encoded, quality 60-95", ["q60", "q75", "q95"], 0.95),
    ("sizes 25-75 %", ["size25", "size50", "size75"], 0.95),
    ("turned or mirrored", ["tag6", "tag3", "turn90", "turn180", "upright", "mirror"], 0.95),
    ("cropped 2 %, centred", ["crop2"], 0.90),
    ("colours changed", ["bright", "saturated", "hue"], 0.90),
    ("cropped 5 %, from a corner", ["crop5"], 0.0),
]
APART = {"crop2", "bright", "saturated", "hue", "crop5"}
ASSERTED = {k for _, kinds, _ in KINDS for k in kinds if k not in APART} | {"orig"}

def label(path):  # (photo, kind)
    rel = os.path.relpath(path, root)
    return os.path.dirname(rel), os.path.splitext(os.path.basename(rel))[0]

files = [os.path.join(d, f) for d, _, names in os.walk(root) for f in names]
group_of = {}
grouped_pairs = 0
false_pairs = collections.Counter()  # (photo, photo): pairs of their files grouped together
for number, group in enumerate(json.load(open(groups_file))["groups"]):
    members = [label(p) for p in group["files"]]
    for path in group["files"]:
        group_of[label(path)] = number
    for a, b in itertools.combinations(members, 2):
        grouped_pairs += 1
        if a[0] != b[0]:
            false_pairs[tuple(sorted((a[0], b[0])))] += 1

def together(a, b):
    return a in group_of and group_of.get(a) == group_of.get(b)

labels = sorted(label(p) for p in files)
photos = sorted({p for p, _ in labels})
false_total = sum(false_pairs.values())
precision = 1 - false_total / grouped_pairs if grouped_pairs else 1.0
print(f"pair precision {precision:.4f} ({false_total} of {grouped_pairs} grouped pairs show different photos)")
for (a, b), count in sorted(false_pairs.items()):
    print(f"  grouped together: {a} and {b}, {count} pairs of their files")
print(f"{'variants':28} {'found with the original':>24} {'recall':>7}")
failed = []
for row, kinds, bar in KINDS:
    variants = [(p, k) for p, k in labels if k in kinds]
    found = [v for v in variants if together((v[0], "orig"), v)]
    recall = len(found) / len(variants) if variants else 1.0
    print(f"{row:28} {len(found):>13} of {len(variants):<8} {recall:>7.3f}{'  (apart)' if APART & set(kinds) else ''}")
    for missed in sorted(set(variants) - set(found)):
        print(f"  missed: {missed[0]}/{missed[1]}")
    if recall < bar:
        failed.append(f"recall of {row} {recall:.3f} < {bar}")
# Every pair of the same photo among the asserted kinds, the original included, in one group.
pairs = [(a, b) for p in photos for a, b in itertools.combinations(
    [(q, k) for q, k in labels if q == p and k in ASSERTED], 2)]
recall = sum(together(a, b) for a, b in pairs) / len(pairs)
print(f"recall of copies, conversions, re-encodes, sizes and turns (every pair): {recall:.4f} of {len(pairs)} pairs")
if precision < least_precision:
    failed.append(f"precision {precision:.4f} < {least_precision}")
if recall < 0.95:
    failed.append(f"recall {recall:.4f} < 0.95")
if check and failed:
    print("FAILED: " + "; ".join(failed))
    sys.exit(1)
EOF
