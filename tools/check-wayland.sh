#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: check-wayland.sh BUILD_DIR [ROW...]   (or ROWS="ROW..." in the environment)
#
# Shows what the alert does on the desktops users run while another program holds the keyboard.
# Each row starts its desktop headless with a session bus of its own and prints one line of
# what it measured (tools/wayland/row.sh runs a row and says what each scenario does; a file
# per desktop beside it). The rows:
#   sway, sway-xwayland     sway 1.7, the program on Qt's Wayland plugin or through sway's
#                           Xwayland; kwin: kwin_wayland; plasma: kwin with plasmashell;
#   kwin, plasma, gnome,    gnome: gnome-shell; weston: weston's X11 backend in Xvfb. Typing
#   weston                  across two alerts' openings, a pause, the notice, a held key.
#   sway-xwayland-stall,    typing across the alert's opening while the compositor stops for
#   weston-xwayland-stall   800 ms as the alert maps (STALL_MS=N: for N ms)
#   sway-chord, sway-xwayland-chord, gnome-chord, weston-xwayland-chord, sway-tiling-chord
#                           a key held across the opening, Return during the hold and at once
#                           after the release; then the editor 確認 starts must come up over
#                           the alert (sway-tiling: sway as it comes, its windows tiled)
#   gnome-xwayland-stacking typing across the opening: is the alert above the terminal?
# Every row but typing's then turns to the alert and, after a 2 s pause, Return on 確認 must
# start exactly one editor.
# Without rows, every row that this release can run; the ones it cannot are named, with why.
# Ends with "N rows run, M skipped: why" and fails when a row went wrong or did not run.
# RUNS=N runs each row N times; PARALLEL=N rows at a time (4: a row waits a minute or two for
# its alerts, and timing is what they measure); SHOTS=1 keeps screenshots, WAYLAND_LOG=1 the
# program's Wayland messages, KEEP=1 every row's folder. Desktops refuse to run as root: as
# root, every row runs as nobody.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
all_rows=(sway sway-xwayland kwin plasma gnome weston
    sway-xwayland-stall weston-xwayland-stall
    sway-chord sway-xwayland-chord gnome-chord weston-xwayland-chord sway-tiling-chord
    gnome-xwayland-stacking)

# Why ROW cannot run on this release, if it cannot (nothing printed when it can).
cannot_run_here() {
    local release
    release=$(. /etc/os-release && echo "${ID:-}-${VERSION_ID:-}")
    case $release:$1 in
    debian-13:kwin | debian-13:plasma)
        echo "kwin 6 offered the key tool no org_kde_kwin_fake_input of version 4 on a fresh Debian 13"
        ;;
    debian-13:gnome*)
        echo "gnome-shell 48's Eval did not answer on a fresh Debian 13 (its log ending \"Error registering session with GDM\")"
        ;;
    esac
}

build=$(cd "${1:?build folder}" && pwd)
shift
rows=("$@")
[ ${#rows[@]} -gt 0 ] || read -ra rows <<<"${ROWS:-}"
left_out=()
if [ ${#rows[@]} -eq 0 ]; then
    for row in "${all_rows[@]}"; do
        why=$(cannot_run_here "$row")
        if [ -z "$why" ]; then rows+=("$row"); else left_out+=("$row: $why"); fi
    done
fi
for row in "${rows[@]}"; do
    case " ${all_rows[*]} " in *" $row "*) ;; *)
        echo "no row $row; the rows: ${all_rows[*]}" >&2
        exit 2
        ;;
    esac
done
for entry in "${left_out[@]}"; do
    echo "${entry%%:*}: not in this release's default rows (ROWS=${entry%%:*} tries it):${entry#*:}"
done
program="$build/src/app/korrivel"
[ -x "$program" ] || {
    echo "no program at $program" >&2
    exit 2
}
for tool in dbus-daemon dbus-send python3; do
    command -v "$tool" >/dev/null || {
        echo "$tool is not installed" >&2
        exit 2
    }
done
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    # nobody runs the program from the build folder.
    "${as_user[@]}" test -x "$program" || {
        echo "nobody cannot run $program" >&2
        exit 2
    }
fi

runs=${RUNS:-1}
parallel=${PARALLEL:-4}
works=()
running=0
row_pids=()
echo "check-wayland: ${rows[*]}, $parallel at a time, each on a desktop of its own (minutes)"
# shellcheck source=tools/progress.sh
. "$here/progress.sh"
started=$SECONDS
# shellcheck disable=SC2317 # called by progress_start
elapsed() { echo "check-wayland: $((SECONDS - started)) s so far"; }
progress_start 20 elapsed
for row in "${rows[@]}"; do
    for _ in $(seq "$runs"); do
        if [ "$running" -ge "$parallel" ]; then
            wait -n || true
            running=$((running - 1))
        fi
        work=$(mktemp -d)
        chmod 755 "$work"
        [ "$(id -u)" -ne 0 ] || chown 65534:65534 "$work"
        (
            status=0
            "${as_user[@]}" env -i PATH="$PATH" LANG=C.UTF-8 SHOTS="${SHOTS:-}" WAYLAND_LOG="${WAYLAND_LOG:-}" STALL_MS="${STALL_MS:-800}" \
                "$here/wayland/row.sh" "$row" "$work" "$program" >"$work.out" 2>&1 || status=$?
            echo "$status" >"$work.status"
        ) &
        row_pids+=("$!")
        running=$((running + 1))
        works+=("$row:$work")
    done
done
# The rows alone: the line of progress runs until they are done.
wait "${row_pids[@]}" 2>/dev/null || true
progress_stop

ran=0
skipped=()
failed=()
for entry in "${works[@]}"; do
    row=${entry%%:*}
    work=${entry#*:}
    cat "$work.out"
    status=$(cat "$work.status" 2>/dev/null || echo 1)
    case $status in
    0) ran=$((ran + 1)) ;;
    77) skipped+=("$row: $(sed -n "s/^$row skipped: //p" "$work.out" | tail -1)") ;;
    *)
        ran=$((ran + 1))
        failed+=("$row")
        ;;
    esac
    if [ -n "${KEEP:-}" ]; then echo "  (logs in $work)"; else rm -rf "$work" "$work.out" "$work.status"; fi
done
summary="$ran rows run, ${#skipped[@]} skipped"
[ ${#skipped[@]} -eq 0 ] || summary="$summary: $(printf '%s; ' "${skipped[@]}" | sed 's/; $//')"
[ ${#failed[@]} -eq 0 ] || summary="$summary; ${#failed[@]} wrong: ${failed[*]}"
[ ${#left_out[@]} -eq 0 ] || summary="$summary; ${#left_out[@]} not run on this release"
echo "$summary"
[ ${#skipped[@]} -eq 0 ] && [ ${#failed[@]} -eq 0 ]
