#!/usr/bin/env bash
# Times tallowmere-scan against jdupes, fdupes, rdfind, rmlint and find on generated photo trees
# (warm cache, best of N runs) and prints the figures with the ratios the speed targets name.
#
#   tools/bench-peers.sh [--work DIR] [--build DIR] [--runs N] [--trees "small large"]
#                        [--small-files N] [--large-files N] [--check] [--check-only]
#
# --work     where the trees live (default /tmp/tallowmere-bench); made on first use
# --build    a Release build with -DTALLOWMERE_BENCH=ON (default: <repo>/build-bench)
# --check    also compare tallowmere-scan --json with each tree's planted truth, at every accuracy
# Peers are asked to look at what tallowmere-scan looks at here: hidden, read-only and empty files,
# symbolic links not followed. Every tool runs from a scratch folder so none writes into the repo.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WORK=/tmp/tallowmere-bench
BUILD=$REPO/build-bench
RUNS=3
TREES="small large"
SMALL_FILES=150000
LARGE_FILES=2000
CHECK=0
TIMING=1
# Every extension the generator writes, so the scan covers the same files as the peers.
FORMATS='*.JPG;*.JPEG;*.JPE;*.PNG;*.TIF;*.TIFF;*.CR2;*.TXT;*.XMP;'

usage() { sed -n '2,13p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 2; }

while [ $# -gt 0 ]; do
    case "$1" in
        --work) WORK=$2; shift 2 ;;
        --build) BUILD=$2; shift 2 ;;
        --runs) RUNS=$2; shift 2 ;;
        --trees) TREES=$2; shift 2 ;;
        --small-files) SMALL_FILES=$2; shift 2 ;;
        --large-files) LARGE_FILES=$2; shift 2 ;;
        --check) CHECK=1; shift ;;
        --check-only) CHECK=1; TIMING=0; shift ;;
        *) usage ;;
    esac
done

BUILD=$(cd "$BUILD" && pwd)  # the peers run from a scratch folder
GENTREE=$BUILD/bench/tallowmere-gentree
BENCH=$BUILD/bench/tallowmere-bench
MEMPROBE=$BUILD/bench/tallowmere-memprobe
SCAN=""
for candidate in "$BUILD/scan/tallowmere-scan" "$BUILD/app/tallowmere-scan" "$BUILD/tallowmere-scan"; do
    if [ -x "$candidate" ]; then SCAN=$candidate; break; fi
done
for tool in "$GENTREE" "$BENCH" "$SCAN"; do
    [ -n "$tool" ] && [ -x "$tool" ] || { echo "missing build output in $BUILD (tallowmere-scan, bench/)" >&2; exit 1; }
done
for tool in hyperfine jdupes fdupes rdfind rmlint jq python3; do
    command -v "$tool" > /dev/null || { echo "missing $tool" >&2; exit 1; }
done

mkdir -p "$WORK"
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/tallowmere-peers.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
cd "$SCRATCH"
RESULTS=$SCRATCH/results.tsv
: > "$RESULTS"

ensure_tree() {  # name kind files seed
    local tree=$WORK/$1
    if [ ! -d "$tree" ]; then
        echo "== generating $tree ($2, $3 files, seed $4)"
        "$GENTREE" --seed "$4" --kind "$2" --files "$3" "$tree"
    fi
}

warm_cache() {
    echo "== warming the cache: $1"
    find "$1" -type f -print0 | xargs -0 cat > /dev/null
}

# Files listed in groups, and groups, from one untimed run of each tool (a sanity column).
count_fdupes_style() {  # file: blocks separated by empty lines
    awk 'NF { files++; if (!inblock) groups++; inblock = 1; next } { inblock = 0 } END { printf "%d/%d", files, groups }' "$1"
}
count_json() {
    python3 -B -c "
import json, sys
sys.path.insert(0, '$REPO/bench')
import check_truth
groups = check_truth.groups_from_json(json.load(open(sys.argv[1], encoding='utf-8', errors='surrogateescape')))
print(f'{sum(len(g) for g in groups)}/{len(groups)}', end='')" "$1"
}

scan_command() {  # accuracy tree
    echo "$SCAN --accuracy $1 --hidden --read-only --zero-byte --max-results 0 --formats '$FORMATS' $2"
}

# label, command (hyperfine splits it like a shell would, without starting one), count function
run_tool() {
    local tree_name=$1 label=$2 command=$3 found=$4
    local json=$SCRATCH/$tree_name-$label.json
    if ! hyperfine -N --style none --runs "$RUNS" --export-json "$json" "$command" > "$SCRATCH/hyperfine.log" 2>&1; then
        echo "   $label FAILED: $command" >&2
        tail -5 "$SCRATCH/hyperfine.log" >&2
        printf '%s\t%s\tFAILED\t%s\n' "$tree_name" "$label" "$found" >> "$RESULTS"
        return
    fi
    local best
    best=$(jq -r '.results[0].min' "$json")
    printf '   %-16s %8.3f s  (found %s files/groups)\n' "$label" "$best" "$found"
    printf '%s\t%s\t%s\t%s\n' "$tree_name" "$label" "$best" "$found" >> "$RESULTS"
}

# The collection phase alone: the scanner's own phase timings when it has them, else the benchmark.
collection_seconds() {  # tree
    if "$SCAN" --help 2>&1 | grep -q -- '--timings'; then
        local best="" run seconds
        for run in $(seq "$RUNS"); do
            seconds=$("$SCAN" --timings --accuracy low --hidden --read-only --zero-byte --max-results 0 \
                          --formats "$FORMATS" "$1" 2>&1 > /dev/null \
                      | awk 'tolower($0) ~ /collect/ { for (i = 1; i <= NF; i++) if ($i ~ /^[0-9.]+(s|ms)?$/) { v = $i; unit = ($i ~ /ms$/) ? 1000 : 1; sub(/m?s$/, "", v); print v / unit; exit } }')
            [ -n "$seconds" ] || break
            if [ -z "$best" ] || awk "BEGIN { exit !($seconds < $best) }"; then best=$seconds; fi
        done
        if [ -n "$best" ]; then echo "$best scanner--timings"; return; fi
    fi
    "$BENCH" --tree="$1" --benchmark_filter='BM_CollectFiles' --benchmark_min_time=2 \
             --benchmark_format=json 2> /dev/null \
        | jq -r '[.benchmarks[] | select(.run_type == "iteration") | .real_time] | min / 1000 | tostring + " benchmark"'
}

time_tree() {  # name
    local name=$1 tree=$WORK/$1
    warm_cache "$tree"
    echo "== timing on $tree (best of $RUNS); load average now: $(cut -d' ' -f1-3 /proc/loadavg)"
    local accuracy out
    for accuracy in high low; do
        out=$SCRATCH/tallowmere-$accuracy.json
        eval "$(scan_command "$accuracy" "$tree") --json" > "$out"
        run_tool "$name" "tallowmere-$accuracy" "$(scan_command "$accuracy" "$tree")" "$(count_json "$out")"
    done
    jdupes -r -q -z "$tree" > "$SCRATCH/jdupes.out" || true
    run_tool "$name" jdupes "jdupes -r -q -z $tree" "$(count_fdupes_style "$SCRATCH/jdupes.out")"
    fdupes -r -q "$tree" > "$SCRATCH/fdupes.out" || true
    run_tool "$name" fdupes "fdupes -r -q $tree" "$(count_fdupes_style "$SCRATCH/fdupes.out")"
    rdfind -ignoreempty false -dryrun true -outputname "$SCRATCH/rdfind.out" "$tree" > /dev/null || true
    run_tool "$name" rdfind "rdfind -ignoreempty false -dryrun true -outputname $SCRATCH/rdfind.out $tree" \
        "$(grep -vc '^#' "$SCRATCH/rdfind.out" || true)/-"
    rmlint -T df --size 0 --hidden -F -o "fdupes:$SCRATCH/rmlint.out" "$tree" > /dev/null || true
    run_tool "$name" rmlint "rmlint -T df --size 0 --hidden -F -o fdupes:/dev/null $tree" \
        "$(count_fdupes_style "$SCRATCH/rmlint.out")"
    run_tool "$name" find "find $tree -type f -printf '%s\n'" "$(find "$tree" -type f -printf . | wc -c)/-"
    local collection
    collection=$(collection_seconds "$tree")
    printf '   %-16s %8.3f s  (%s)\n' "collection" "${collection% *}" "${collection#* }"
    printf '%s\t%s\t%s\t-\n' "$name" "collection" "${collection% *}" >> "$RESULTS"
}

check_tree() {  # name
    local tree=$WORK/$1
    echo "== correctness on $tree: every file, hidden, read-only and empty ones included"
    python3 "$REPO/bench/check_truth.py" --scanner "$SCAN" --tree "$tree" --accuracy all \
        --hidden --read-only --zero-byte --max-results-zero --formats "$FORMATS" || CHECK_FAILED=1
    echo "== correctness on $tree: default formats, no hidden, read-only or empty files"
    python3 "$REPO/bench/check_truth.py" --scanner "$SCAN" --tree "$tree" --accuracy all --max-results-zero \
        || CHECK_FAILED=1
}

print_table() {
    echo
    echo "tree    tool               seconds  vs fastest peer  found (files/groups)"
    awk -F'\t' '
        { tree[NR] = $1; tool[NR] = $2; secs[NR] = $3; found[NR] = $4
          if ($2 ~ /^(jdupes|fdupes|rdfind|rmlint)$/ && $3 != "FAILED" && (!($1 in best) || $3 < best[$1])) {
              best[$1] = $3; bestTool[$1] = $2 }
          if ($2 == "find") find[$1] = $3
          if ($2 == "collection") collect[$1] = $3
          if ($2 == "tallowmere-high") high[$1] = $3
          if ($2 == "tallowmere-low") low[$1] = $3 }
        END {
          for (i = 1; i <= NR; i++) {
              ok = secs[i] != "FAILED"
              ratio = (ok && best[tree[i]] > 0) ? sprintf("%.2fx", secs[i] / best[tree[i]]) : "-"
              printf "%-7s %-16s %9s  %15s  %s\n", tree[i], tool[i], ok ? sprintf("%.3f", secs[i]) : secs[i], ratio, found[i] }
          print ""
          for (t in best) {
              need = (t == "small") ? 2 : 5
              printf "%s: fastest peer %s %.3f s\n", t, bestTool[t], best[t]
              if (t in high) printf "  High: %.3f s, %.2fx faster than the fastest peer (target: faster than every peer) %s\n", high[t], best[t] / high[t], (high[t] < best[t]) ? "MET" : "MISSED"
              if (t in low) printf "  Low:  %.3f s, %.2fx faster than the fastest peer (target: %dx) %s\n", low[t], best[t] / low[t], need, (best[t] / low[t] >= need) ? "MET" : "MISSED"
              if ((t in collect) && (t in find)) printf "  collection %.3f s vs find %.3f s: %.2fx (target: at most 1.5x) %s\n", collect[t], find[t], collect[t] / find[t], (collect[t] <= 1.5 * find[t]) ? "MET" : "MISSED"
          }
        }' "$RESULTS"
}

ensure_tree small small "$SMALL_FILES" 1
ensure_tree large large "$LARGE_FILES" 2
echo "tallowmere-scan: $SCAN"
echo "peers: $(jdupes -v | head -1); fdupes $(fdupes --version | awk '{print $2}'); $(rdfind -v); rmlint $(rmlint --version 2>&1 | awk 'NR==1 {print $2}'); $(hyperfine --version)"

CHECK_FAILED=0
if [ "$CHECK" = 1 ]; then
    for name in $TREES; do check_tree "$name"; done
fi
if [ "$TIMING" = 1 ]; then
    for name in $TREES; do time_tree "$name"; done
    print_table
    echo
    echo "== Sort of 900,000 entries, peak memory of 1,000,000 collected files"
    "$BENCH" --benchmark_filter='BM_Sort' 2> /dev/null | grep '^BM_'
    "$MEMPROBE"
fi
exit "$CHECK_FAILED"
