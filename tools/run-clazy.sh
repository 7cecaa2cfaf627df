#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: run-clazy.sh BUILD_DIR. Runs clazy's checks of levels 0, 1 and 2 (the Qt-specific
# ones clang-tidy has not) over every tracked C++ source, using BUILD_DIR's
# compile_commands.json, with warnings from the project's own headers and none from Qt's;
# fails on any finding.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
cd "$(dirname "$0")/.."
[ -f "$build/compile_commands.json" ] || { echo "no compile_commands.json in $build" >&2; exit 2; }
# A missing analyser writes no findings either: that is a failure, never a pass.
command -v clazy-standalone >/dev/null ||
    { echo "clazy: clazy-standalone is not installed (not on PATH)" >&2; exit 2; }
# Sources that the build compiles (the layering probe is meant not to compile).
# A git that cannot read the checkout (one owned by another user) lists nothing: that is an
# error, not a run that checks no file, or every file of the build.
listed=$(git ls-files '*.cpp') || { echo "clazy: git cannot list the sources here" >&2; exit 2; }
mapfile -t sources < <(grep -v '^tests/layering/' <<<"$listed")
[ -n "$listed" ] || { echo "clazy: git lists no sources here" >&2; exit 2; }
log="$build/clazy.log"
# In the tests, literals are test data and QTest makes the test objects: clazy's advice on
# string allocations and parent arguments is for the program, not for them.
run_clazy() {
    local checks=$1
    shift
    printf '%s\n' "$@" |
        xargs -P "$(nproc)" -n 4 clazy-standalone -p "$build" --checks="$checks" \
            --extra-arg=-Wno-error --extra-arg=-ferror-limit=0 \
            --header-filter="^$PWD/(src|tests|bench|tools|fuzz)/" --ignore-dirs='^/usr/' ||
        echo "clazy-standalone failed (xargs exit status $?)"
}
mapfile -t program < <(printf '%s\n' "${sources[@]}" | grep -v '^tests/')
mapfile -t tests < <(printf '%s\n' "${sources[@]}" | grep '^tests/')
{
    run_clazy level0,level1,level2 "${program[@]/#/$PWD/}"
    run_clazy level0,level1,level2,no-qstring-allocations,no-ctor-missing-parent-argument \
        "${tests[@]/#/$PWD/}"
} >"$log" 2>&1
if grep -E '(warning|error):' "$log" >/dev/null; then
    grep -E -A3 '(warning|error):' "$log" | head -200
    echo "clazy: findings above" >&2
    exit 1
fi
# Without findings, a run that failed (clazy-standalone missing, a crash, an unusable
# compile_commands.json) is a failure too.
if grep -q '^clazy-standalone failed' "$log"; then
    tail -20 "$log"
    echo "clazy: clazy-standalone failed with no findings; its output is in $log" >&2
    exit 2
fi
echo "clazy: no findings in ${#sources[@]} files"
