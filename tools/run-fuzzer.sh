#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: run-fuzzer.sh FUZZER SECONDS. Fails on a crash, a leak, a slow unit or too much memory.
set -euo pipefail
fuzzer=$1
seconds=$2
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/tests/data/reading/* "$work/"
# Crashing inputs land beside the fuzzer, in the build folder it was built in.
artifacts="$(cd "$(dirname "$fuzzer")" && pwd)/artifacts"
mkdir -p "$artifacts"
ASAN_OPTIONS=detect_leaks=1 "$fuzzer" "$work" \
    -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$artifacts/"
