#!/bin/sh
# The capture service under a window manager that names the window in front (run under xvfb-run): with
# a window whose title holds one of the excluded words in front, no capture is taken and the log names
# the word; with another window in front, capturing goes on.
#   exclude_windows.sh QNVIEW_CAPTURE XWINDOW
set -eu

capture=$1
xwindow=$2

work=$(cd "$(mktemp -d)" && pwd -P)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/log" ] && sed 's/^/  log: /' "$work/log" >&2
    exit 1
}

export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11 DBUS_SESSION_BUS_ADDRESS=disabled:
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Korvex"
printf '[General]\nintervalSeconds=5\nrecognitionPaused=true\nexcludeWindows=Incognito, Secret Ledger\n' \
    >"$XDG_CONFIG_HOME/Korvex/qnview-capture.conf"
store="$work/store"

openbox --sm-disable >/dev/null 2>&1 &
pids="$pids $!"

captures() {
    find "$store" -name '*.jpg' 2>/dev/null | wc -l
}

# open TITLE: opens a window and waits (at most 20 s) until the window manager has it in front, asking
# for it as a task bar does while the window manager is still starting.
open_window() {
    "$xwindow" "$1" demo &
    pids="$pids $!"
    i=0
    until [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "$1" ]; do
        i=$((i + 1))
        [ "$i" -lt 100 ] || fail "\"$1\" never came to the front"
        sleep 0.2
        xdotool search --name "^$1\$" windowactivate >/dev/null 2>&1 || true
    done
}

open_window "Secret ledger - Notes"
"$capture" --store "$store" 2>"$work/log" &
pids="$pids $!"
# Three capture times (every 5 s) with the excluded window in front.
sleep 16
[ "$(captures)" -eq 0 ] || fail "$(captures) captures taken with an excluded window in front"
grep -q 'Not captured: the window in front matches "Secret Ledger"' "$work/log" || fail "the word is not named"

open_window "Plain Editor"
i=0
until [ "$(captures)" -gt 0 ]; do
    i=$((i + 1))
    [ "$i" -lt 60 ] || fail "no capture with another window in front"
    sleep 0.5
done
grep -q "Capturing again" "$work/log" || fail "the end of the exclusion is not logged"
echo PASS
