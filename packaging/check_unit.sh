#!/bin/sh
# The capture service's systemd user unit as systemd reads it:
#   check_unit.sh SYSTEMD_ANALYZE UNIT BUILT_PROGRAM INSTALLED_PROGRAM
# systemd-analyze verify checks its keys and values, that what it is bound to exists (graphical-session.target
# among the user units systemd ships) and that its program exists: a copy of UNIT names BUILT_PROGRAM in
# place of INSTALLED_PROGRAM, which is not installed here.
set -eu
analyze=$1
unit=$2
built=$3
installed=$4

grep -qxF "ExecStart=$installed" "$unit" || { echo "FAIL: $unit does not start $installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed "s|^ExecStart=$installed\$|ExecStart=$built|" "$unit" >"$work/qnview-capture.service"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The manual page it names is installed with the package, not here.
out=$("$analyze" --user --man=no verify "$work/qnview-capture.service" 2>&1) || { echo "FAIL: $out" >&2; exit 1; }
# verify warns without failing about keys it does not know and about what it cannot find.
if [ -n "$out" ]; then
    echo "FAIL: systemd-analyze verify: $out" >&2
    exit 1
fi
echo "PASS"
