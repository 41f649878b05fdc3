#!/usr/bin/env bash
# Installs what is missing, builds Tallowmere optimised and starts it. Folders given as arguments
# are scanned by the command-line scanner when no display is available.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release
exec build/release/app/tallowmere "$@"
