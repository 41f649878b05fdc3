#!/usr/bin/env python3
"""Checks tallowmere-scan's groups on a generated tree against the tree's truth file.

usage: check_truth.py --scanner BIN --tree DIR [--truth FILE] [--accuracy low|moderate|high|all]
                      [--hidden] [--read-only] [--zero-byte] [--formats "*.JPG;*.PNG;"]
                      [--quotient double|exact|either]

From the truth it computes the groups a correct scan must list: files of one size are equal when
their bytes agree at the deciding positions (sampled positions then the first D' bytes, or the
whole file below the accuracy value); groups are the classes of equal files with two or more
members; links, hidden, read-only and empty files only as the options say. Exit status 0 when the
scanner lists exactly those groups, 1 otherwise.
"""

import argparse
import json
import math
import os
import subprocess
import sys
from collections import defaultdict

ACCURACY = {"low": 50, "moderate": 5000, "high": 30000}
DEFAULT_FORMATS = ("*.BMP;*.EXR;*.GIF;*.ICO;*.ICON;*.J2C;*.J2K;*.JP2;*.JPE;*.JPEG;*.JPG;*.PBM;*.PCT;"
                   "*.PICT;*.PIC;*.PNG;*.PSD;*.PDD;*.TGA;*.TIF;*.TIFF;*.WBMP;*.HEIC;*.HEIF;*.AVIF;*.WEBP;")


def unescape(text):
    out = bytearray()
    i = 0
    raw = text.encode("ascii")
    while i < len(raw):
        if raw[i] == ord("%"):
            out.append(int(raw[i + 1:i + 3], 16))
            i += 3
        else:
            out.append(raw[i])
            i += 1
    return bytes(out)


def read_truth(path):
    files = []
    with open(path, "rb") as f:
        for line in f:
            if line.startswith(b"#"):
                continue
            content, flip, size, fmt, flags, rel = line.rstrip(b"\n").decode("ascii").split("\t")
            files.append({"content": content, "flip": int(flip), "size": int(size), "format": fmt,
                          "flags": flags, "rel": unescape(rel)})
    return files


def extension_matches(name, extensions):
    dot = name.rfind(b".")
    return dot >= 0 and name[dot + 1:].upper() in extensions


def deciding_exact(p, size, accuracy):
    """True when byte p decides equality, with the sampling quotient computed exactly."""
    if accuracy > size or p <= accuracy:
        return True
    n = -(-p * accuracy // size)  # smallest n with S*n/A >= p
    return n <= accuracy and size * n // accuracy == p


def deciding_double(p, size, accuracy):
    if accuracy > size or p <= accuracy:
        return True
    quotient = size / accuracy
    guess = int(p / quotient)
    for n in range(max(1, guess - 2), min(accuracy, guess + 2) + 1):
        if min(size, max(1, math.floor(quotient * n))) == p:
            return True
    return False


def expected_groups(truth, accuracy, args):
    """Returns (groups as frozensets of relative paths, relative paths whose class is ambiguous)."""
    extensions = {p.strip()[2:].upper().encode() for p in args.formats.split(";") if p.strip().startswith("*.")}
    classes = defaultdict(list)
    ambiguous_keys = set()
    for f in truth:
        if "L" in f["flags"]:
            continue
        if "H" in f["flags"] and not args.hidden:
            continue
        if "R" in f["flags"] and not args.read_only:
            continue
        if not extension_matches(os.path.basename(f["rel"]), extensions):
            continue
        if f["size"] == 0:
            if args.zero_byte:
                classes[("zero",)].append(f["rel"])
            continue
        flip = f["flip"]
        exact = flip != 0 and deciding_exact(flip, f["size"], accuracy)
        double = flip != 0 and deciding_double(flip, f["size"], accuracy)
        if exact != double and args.quotient == "either":
            ambiguous_keys.add((f["size"], f["content"]))
        deciding = double if args.quotient == "double" else exact
        classes[(f["size"], f["content"], flip if deciding else 0)].append(f["rel"])
    groups = set()
    ambiguous = set()
    for key, members in classes.items():
        if key[:2] in ambiguous_keys:
            ambiguous.update(members)
        elif len(members) >= 2:
            groups.add(frozenset(members))
    return groups, ambiguous


def path_bytes(value):
    return value.encode("utf-8", "surrogateescape")


def groups_from_json(document):
    """Accepts a list of groups or {"groups": [...]}; a group is a list of files or {"files": [...]};
    a file is a path or {"path": ...}."""
    groups = document.get("groups", document) if isinstance(document, dict) else document
    result = []
    for group in groups:
        files = group.get("files", group.get("members")) if isinstance(group, dict) else group
        result.append([path_bytes(f if isinstance(f, str) else f.get("path", f.get("fullPath"))) for f in files])
    return result


def run_scanner(args, accuracy_name):
    command = [args.scanner, "--json", "--accuracy", accuracy_name, "--formats", args.formats]
    command += ["--hidden"] if args.hidden else []
    command += ["--read-only"] if args.read_only else []
    command += ["--zero-byte"] if args.zero_byte else []
    command += ["--max-results", "0"] if args.max_results_zero else []
    command.append(args.tree)
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if done.returncode != 0:
        sys.exit(f"scanner failed ({done.returncode}): {' '.join(command)}\n{done.stderr.decode(errors='replace')}")
    return json.loads(done.stdout.decode("utf-8", "surrogateescape"))


def show(rel, by_rel):
    f = by_rel.get(rel)
    info = f"content {f['content']} flip {f['flip']} size {f['size']} {f['flags']}" if f else "not in truth"
    return f"    {rel!r}  ({info})"


def check(args, truth, accuracy_name):
    accuracy = ACCURACY[accuracy_name]
    expected, ambiguous = expected_groups(truth, accuracy, args)
    root = path_bytes(os.path.abspath(args.tree)).rstrip(b"/") + b"/"
    lossy = {rel.decode("utf-8", "replace"): rel for f in truth for rel in [f["rel"]]}
    by_rel = {f["rel"]: f for f in truth}

    def relative(full):
        if not full.startswith(root):
            return full
        rel = full[len(root):]
        return rel if rel in by_rel else lossy.get(rel.decode("utf-8", "replace"), rel)

    actual_lists = [[relative(p) for p in g] for g in groups_from_json(run_scanner(args, accuracy_name))]
    problems = []
    seen = defaultdict(int)
    for g in actual_lists:
        for rel in g:
            seen[rel] += 1
            f = by_rel.get(rel)
            if f is not None and "L" in f["flags"]:
                problems.append(f"symbolic link listed: {rel!r}")
    problems += [f"file in {n} groups: {rel!r}" for rel, n in seen.items() if n > 1]
    actual = {frozenset(g) for g in actual_lists if not (set(g) & ambiguous)}
    missing = sorted(expected - actual, key=lambda g: sorted(g))
    false = sorted(actual - expected, key=lambda g: sorted(g))
    for title, groups in (("missed or split", missing), ("false or merged", false)):
        for g in groups[:8]:
            problems.append(f"{title} group of {len(g)}:\n" + "\n".join(show(rel, by_rel) for rel in sorted(g)))
        if len(groups) > 8:
            problems.append(f"... {len(groups) - 8} more {title} groups")
    status = "OK" if not problems else f"{len(missing)} missed, {len(false)} false"
    print(f"accuracy {accuracy_name}: expected {len(expected)} groups "
          f"({sum(len(g) for g in expected)} files), listed {len(actual_lists)}; "
          f"{len(ambiguous)} files left out as rounding-dependent: {status}")
    for p in problems:
        print("  " + p)
    return not problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--scanner", required=True)
    parser.add_argument("--tree", required=True)
    parser.add_argument("--truth")
    parser.add_argument("--accuracy", default="all", choices=["low", "moderate", "high", "all"])
    parser.add_argument("--hidden", action="store_true")
    parser.add_argument("--read-only", action="store_true")
    parser.add_argument("--zero-byte", action="store_true")
    parser.add_argument("--max-results-zero", action="store_true", help="pass --max-results 0")
    parser.add_argument("--formats", default=DEFAULT_FORMATS)
    parser.add_argument("--quotient", default="exact", choices=["double", "exact", "either"],
                        help="how the sampling step S / D' is computed: exactly (the engine's choice), in "
                             "double precision, or either (files whose class depends on it are left out)")
    args = parser.parse_args()
    truth_path = args.truth or os.path.abspath(args.tree).rstrip("/") + ".truth"
    truth = read_truth(truth_path)
    names = ["low", "moderate", "high"] if args.accuracy == "all" else [args.accuracy]
    results = [check(args, truth, name) for name in names]
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    main()
