#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build/tests -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLOWMERE_TESTS=ON -DTALLOWMERE_SANITIZE=ON >/dev/null
cmake --build build/tests
cd build/tests
ctest --output-on-failure --parallel 2
