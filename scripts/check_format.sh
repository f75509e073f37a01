#!/usr/bin/env bash
# Fails, naming each place, when a C++ source of the tree is not in the house style (.clang-format).
# test.sh runs it before building; `clang-format -i FILE` mends a file it names.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
else
    find . -path ./build -prune -o -path ./node_modules -prune -o \
        \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run -Werror
fi
