#!/usr/bin/env bash
# Builds and runs every test, in the default and in the sanitizer (ASan + UBSan) build, then runs
# each fuzz target for a few seconds (the fuzz build: clang's libFuzzer; scripts/fuzz.sh runs them
# at length). Installs what is missing on a fresh Debian machine. Exits non-zero on any failure.
#
#   ./test.sh              all three builds
#   ./test.sh default      one build (default, asan or fuzz)
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
handheld_install_deps
# playwright-core for the page's browser tests, as package-lock.json pins it.
if [ ! -e node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund
fi

presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(default asan fuzz)

status=0
echo "=== format"
if ! scripts/check_format.sh; then
    echo "Sources above are not formatted: clang-format -i FILE" >&2
    status=1
fi
for preset in "${presets[@]}"; do
    echo "=== $preset: configure and build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    echo "=== $preset: test"
    if ! ctest --preset "$preset" -j "$(nproc)"; then
        status=1
    fi
done
exit $status
