# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Sourced by the checks that run for minutes with little to print: `progress_start SECONDS
# COMMAND...` runs COMMAND (which prints one line of how far the check is) every SECONDS
# seconds in the background, so that a long wait never looks like a hang; `progress_stop`
# ends it. It also ends by itself within a second of the script that started it.
progress_pid=""
progress_start() {
    local every=$1 parent=$$
    shift
    (
        local waited=0
        while kill -0 "$parent" 2>/dev/null; do
            sleep 1
            waited=$((waited + 1))
            [ $((waited % every)) -ne 0 ] || "$@" || true
        done
    ) &
    progress_pid=$!
}
progress_stop() {
    [ -z "$progress_pid" ] || kill "$progress_pid" 2>/dev/null || true
    [ -z "$progress_pid" ] || wait "$progress_pid" 2>/dev/null || true
    progress_pid=""
}
