#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: run-clang-tidy.sh BUILD_DIR. Runs clang-tidy with .clang-tidy over every tracked
# C++ source, using BUILD_DIR's compile_commands.json; fails on any finding.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
cd "$(dirname "$0")/.."
[ -f "$build/compile_commands.json" ] || { echo "no compile_commands.json in $build" >&2; exit 2; }
# A missing analyser writes no findings either: that is a failure, never a pass.
for tool in run-clang-tidy clang-tidy; do
    command -v "$tool" >/dev/null ||
        { echo "clang-tidy: $tool is not installed (not on PATH)" >&2; exit 2; }
done
# Sources that the build compiles (the layering probe is meant not to compile).
# A git that cannot read the checkout (one owned by another user) lists nothing: that is an
# error, not a run that checks no file, or every file of the build.
listed=$(git ls-files '*.cpp') || { echo "clang-tidy: git cannot list the sources here" >&2; exit 2; }
mapfile -t sources < <(grep -v '^tests/layering/' <<<"$listed")
[ -n "$listed" ] || { echo "clang-tidy: git lists no sources here" >&2; exit 2; }
log="$build/clang-tidy.log"
. tools/progress.sh
echo "clang-tidy: checking ${#sources[@]} files, $(nproc) at a time (a few minutes); log in $log"
# run-clang-tidy writes each file's command line to the log once it is checked.
checked() { echo "clang-tidy: $(grep -cE 'clang-tidy[^ ]* .*-p=' "$log" || true) of ${#sources[@]} files checked"; }
: >"$log"
progress_start 10 checked
status=0
PYTHONUNBUFFERED=1 run-clang-tidy -quiet -p "$build" -j "$(nproc)" "${sources[@]/#/$PWD/}" >"$log" 2>&1 || status=$?
progress_stop
if grep -E '(warning|error):' "$log" | grep -v 'warnings generated' >/dev/null; then
    grep -E -A3 '(warning|error):' "$log" | head -200
    echo "clang-tidy: findings above" >&2
    exit 1
fi
# Findings are errors (.clang-tidy), so the driver's status says nothing more of them; without
# any, a non-zero status is the run itself failing (clang-tidy missing or crashing).
if [ "$status" -ne 0 ]; then
    tail -20 "$log"
    echo "clang-tidy: run-clang-tidy failed (exit status $status) with no findings;" \
        "its output is in $log" >&2
    exit 2
fi
echo "clang-tidy: no findings in ${#sources[@]} files"
