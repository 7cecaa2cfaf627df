#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: run-tests.sh PRESET JOBS. The suite under CTest, then a last line saying how many of
# its tests were skipped and why: run without root, the executables labelled root (cases that
# act as other users or change owners) end at once and CTest reports them as skipped, never as
# passed. Fails when CTest does.
set -uo pipefail
preset=${1:?preset}
jobs=${2:-1}
cd "$(dirname "$0")/.."
log=$(mktemp)
trap 'rm -f "$log"' EXIT
ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
skipped=$(grep -c '\*\*\*Skipped' "$log")
total=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
if [ "$skipped" -eq 0 ]; then
    echo "make test: no test skipped (${total:-?} run)"
elif [ "$(id -u)" -ne 0 ]; then
    echo "make test: $skipped of ${total:-?} tests skipped: they need root (they act as other" \
        "users and change owners); the full suite runs as root, as CI runs it"
else
    echo "make test: $skipped of ${total:-?} tests skipped (see \"Skipped\" above)"
fi
exit "$status"
