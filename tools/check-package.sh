#!/usr/bin/env bash
# Usage: check-package.sh DEB. Checks the package's dependencies and contents, unpacks it into a
# scratch root and validates its desktop entry there.
set -euo pipefail
deb=$1
fail() { echo "check-package: $*" >&2; exit 1; }

info=$(dpkg-deb --info "$deb")
depends=$(printf '%s\n' "$info" | sed -n 's/^ Depends: //p')
echo "Depends: $depends"
for need in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins fonts-ipafont-mincho; do
  [[ ",$depends," == *"$need"* ]] || fail "missing dependency $need"
done

contents=$(dpkg-deb --contents "$deb")
for path in ./usr/bin/korrivel ./usr/bin/korrivel-desktop ./usr/share/applications/korrivel.desktop \
            ./usr/share/icons/hicolor/32x32/apps/korrivel.png; do
  grep -qF " $path" <<<"$contents" || fail "missing $path"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/korrivel.desktop"
[ -x "$root/usr/bin/korrivel" ] || fail "korrivel is not executable"

# The menu entry's launcher makes the settings folder and starts the program there.
home="$root/home"
mkdir -p "$home"
cat >"$root/usr/bin/korrivel" <<'PROBE'
#!/bin/sh
pwd > "$HOME/started-in"
PROBE
chmod +x "$root/usr/bin/korrivel"
HOME="$home" XDG_CONFIG_HOME= "$root/usr/bin/korrivel-desktop"
[ "$(cat "$home/started-in")" = "$home/.config/korrivel" ] || fail "started in $(cat "$home/started-in")"
echo "package ok: $deb"
