#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: build-package.sh OUT_DIR
# Builds the Debian source and binary packages from this work tree with dpkg-buildpackage in
# OUT_DIR (so that nothing lands beside the checkout), the suite run by the build, then holds
# both to lintian (no error, no warning), and checks what lintian cannot see: the menu entry
# starts the program in ~/.config/korrivel; as root also that the installed package passes its
# own test (autopkgtest) and that purging it leaves nothing behind. JOBS: the build's jobs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
version=$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)
fail() { echo "build-package: $*" >&2; exit 1; }

rm -rf "$out/korrivel-$version" "$out"/korrivel_*
mkdir -p "$out/korrivel-$version"
# The work tree as it stands, without build folders or git's own.
tar -C "$here" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$out/korrivel-$version" -xf -
# The source package and the binary one; the build runs the suite (DEB_BUILD_OPTIONS=nocheck
# skips it).
echo "build-package: dpkg-buildpackage in $out/korrivel-$version: the source, the build, the suite"
(cd "$out/korrivel-$version" && dpkg-buildpackage -us -uc -j"${JOBS:-$(nproc)}")
deb=$(ls "$out"/korrivel_"$version"_*.deb)
changes=$(ls "$out"/korrivel_"$version"_*.changes)
grep -q "korrivel_$version.dsc" "$changes" || fail "$changes holds no source package"

echo "build-package: lintian --pedantic on $(basename "$changes"): $(sed -n 's/^ [0-9a-f]\{32\} [0-9]* [^ ]* [^ ]* //p' "$changes" | tr '\n' ' ')"
# Debian 12's lintian knows the Standards-Version of its own day only: for a newer one it can
# only say that it is older, a warning of its age and not of the package's; that one tag is left
# out there, and the line says so.
standards=$(sed -n 's/^Standards-Version: *//p' "$here/debian/control")
older=()
if ! grep -qF "\"$standards." /usr/share/lintian/data/debian-policy/releases.json 2>/dev/null; then
    echo "build-package: this lintian knows no Standards-Version $standards, it is older:" \
        "its newer-standards-version is left out"
    older=(--suppress-tags newer-standards-version)
fi
lintian --fail-on error,warning --info --display-info --pedantic "${older[@]}" "$changes" |
    tee "$out/lintian.txt"
if [ -s "$out/lintian.txt" ]; then
    echo "lintian: no error, no warning (the tags above are the lesser ones)"
else
    echo "lintian: no tag at all, the source package and the binary ones"
fi

# The menu entry's command, run from a scratch copy of the package, ends in the settings folder.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/org.korrivel.korrivel.desktop"
appstreamcli validate --pedantic --no-net "$root/usr/share/metainfo/org.korrivel.korrivel.metainfo.xml"
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/org.korrivel.korrivel.desktop")
[ "$exec_line" = "korrivel --config-folder" ] || fail "menu entry runs '$exec_line'"
mkdir -p "$root/home"
(cd / && HOME="$root/home" XDG_CONFIG_HOME='' QT_QPA_PLATFORM=offscreen \
    timeout 3 "$root/usr/bin/korrivel" --config-folder >/dev/null 2>&1) || true
[ -d "$root/home/.config/korrivel" ] || fail "the menu entry did not make ~/.config/korrivel"
for path in usr/bin/korrivel usr/share/man/man1/korrivel.1.gz \
            usr/share/doc/korrivel/copyright usr/share/doc/korrivel/README.md \
            usr/share/icons/hicolor/scalable/apps/org.korrivel.korrivel.svg; do
    [ -e "$root/$path" ] || fail "missing /$path"
done
for size in 16 22 24 32 48 64 128 256; do
    [ -e "$root/usr/share/icons/hicolor/${size}x$size/apps/org.korrivel.korrivel.png" ] ||
        fail "missing the ${size} px icon"
done
if readelf -d "$root/usr/bin/korrivel" | grep -qE 'RUNPATH|RPATH'; then
    fail "the installed binary has a RUNPATH"
fi

# The installed package's own test (debian/tests), run by autopkgtest on this system; then
# purged: nothing of it stays.
if [ "$(id -u)" -eq 0 ] && [ -z "${KORRIVEL_NO_INSTALL:-}" ]; then
    echo "build-package: autopkgtest installs the package here and runs debian/tests (a minute)"
    rm -rf "$out/autopkgtest"
    autopkgtest --output-dir "$out/autopkgtest" "$changes" -- null ||
        fail "autopkgtest failed (its logs are in $out/autopkgtest)"
    echo "autopkgtest: passed"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >/dev/null
    mapfile -t files < <(dpkg -L korrivel | grep -v '^/\.$')
    DEBIAN_FRONTEND=noninteractive apt-get purge -y korrivel >/dev/null
    for f in "${files[@]}"; do
        [ -d "$f" ] || [ ! -e "$f" ] || fail "$f is left after purge"
    done
    dpkg -s korrivel >/dev/null 2>&1 && fail "korrivel is still known to dpkg"
    echo "installed and purged: nothing left"
elif [ -n "${KORRIVEL_NO_INSTALL:-}" ]; then
    echo "autopkgtest, install and purge skipped: KORRIVEL_NO_INSTALL is set"
else
    echo "autopkgtest, install and purge skipped: they need root (run make package as root to have them)"
fi
echo "package ok: $deb"
