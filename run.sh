#!/usr/bin/env bash
# Builds the project and starts the emulated handheld.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
handheld_install_deps

cmake --preset default >/dev/null
cmake --build --preset default
exec build/default/device/handheld help
