#!/usr/bin/env bash
# Runs the fuzz targets at length and keeps what they learn in the tree's corpus.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# Builds the fuzz preset (clang's libFuzzer with ASan and UBSan, build/fuzz), then runs each TARGET
# (every fuzz/*_fuzz.cpp by default) for SECONDS (60 by default), one after another, starting from
# its corpus in fuzz/corpus/TARGET. Afterwards the corpus is minimised with -merge=1: it keeps the
# smallest set of inputs that covers what the old corpus and the new finds covered together (an
# input kept as it was keeps its name). Extra libFuzzer flags come from FUZZ_ARGS, for example
# FUZZ_ARGS=-runs=1000000 to stop a target after a million executions.
#
# A crash, a leak or a timeout stops the script with the target's report; the input that caused it
# is in build/fuzz/artifacts/TARGET/ and replays with `build/fuzz/fuzz/TARGET FILE`.
# Each finished target prints one line: executions, executions per second, coverage (cov: edges,
# ft: features) and corpus size.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in fuzz/*_fuzz.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi
for target in "${targets[@]}"; do
    if [ ! -f "fuzz/$target.cpp" ]; then
        echo "fuzz.sh: no fuzz target $target (fuzz/$target.cpp)" >&2
        exit 2
    fi
done

source scripts/deps.sh
handheld_install_deps
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
read -r -a extra <<<"${FUZZ_ARGS:-}"

for target in "${targets[@]}"; do
    binary=build/fuzz/fuzz/$target
    corpus=fuzz/corpus/$target
    artifacts=build/fuzz/artifacts/$target
    found=$work/$target-found
    merged=$work/$target-merged
    log=$work/$target.log
    mkdir -p "$corpus" "$artifacts" "$found" "$merged"

    echo "=== $target: ${seconds}s"
    if ! "$binary" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "${extra[@]}" "$found" "$corpus" >"$log" 2>&1; then
        tail -n 60 "$log" >&2
        echo "fuzz.sh: $target failed; the input is in $artifacts/" >&2
        exit 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    coverage=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)

    # Minimise: the merge writes the inputs it keeps, named by their SHA-1, into an empty folder.
    "$binary" -merge=1 "$merged" "$corpus" "$found" >"$log" 2>&1 || {
        tail -n 30 "$log" >&2
        echo "fuzz.sh: merging the corpus of $target failed" >&2
        exit 1
    }
    for kept in "$corpus"/*; do
        [ -f "$kept" ] || continue
        hash=$(sha1sum "$kept" | cut -d' ' -f1)
        if [ -f "$merged/$hash" ]; then
            rm "$merged/$hash"
        else
            rm "$kept"
        fi
    done
    mv "$merged"/* "$corpus"/ 2>/dev/null || true
    echo "$target: $runs runs, $speed exec/s, $coverage, corpus $(find "$corpus" -type f | wc -l) files"
done
