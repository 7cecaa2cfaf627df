#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: bench/check_cost.sh BUILD_DIR. Prints what one check costs and which system calls it
# makes on the watched file.
set -euo pipefail
bin="$1/bench/check_cost"
"$bin"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
watched="$work/watched.log"
head -c 1024 /dev/zero >"$watched"
strace -f -y -qq -e trace=file,read,readv,pread64,mmap -o "$work/trace" "$bin" --once "$watched"
calls=$(sed -n '/check-begins/,/check-ends/p' "$work/trace" | grep -F "$watched" || true)
echo "system calls of one check on the watched file:"
if [ -n "$calls" ]; then
  echo "$calls" | sed -E 's/^[0-9]+ +//; s/^/  /'
else
  echo "  (none)"
fi
count=$(printf '%s\n' "$calls" | grep -c . || true)
bad=$(printf '%s\n' "$calls" | grep -cE '(^| )(open|openat|read|readv|pread64|mmap)\(' || true)
echo "calls: $count; of them opens, reads or maps: $bad"

# A stat that takes 5 s, as on a slow network share: strace delays the watched file's stat
# (and only its) by 5 s while a 1 ms timer on the window thread keeps count.
echo "a check whose stat takes 5 s (strace delay injection):"
strace -f -qq --seccomp-bpf -P "$watched" -e trace=newfstatat,statx,stat -e inject=newfstatat:delay_enter=5000000 \
  -o /dev/null "$bin" --blocked "$watched" | sed 's/^/  /'
