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
# Sources that the build compiles (the layering probe is meant not to compile).
mapfile -t sources < <(git ls-files '*.cpp' | grep -v '^tests/layering/')
run-clang-tidy -quiet -p "$build" -j "$(nproc)" "${sources[@]/#/$PWD/}" >"$build/clang-tidy.log" 2>&1 || true
if grep -E '(warning|error):' "$build/clang-tidy.log" | grep -v 'warnings generated' >/dev/null; then
    grep -E -A3 '(warning|error):' "$build/clang-tidy.log" | head -200
    echo "clang-tidy: findings above" >&2
    exit 1
fi
echo "clang-tidy: no findings in ${#sources[@]} files"
