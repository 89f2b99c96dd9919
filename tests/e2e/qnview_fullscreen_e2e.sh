#!/bin/sh
# Full screen on the real program, on an X server (run under xvfb-run): F11 makes the window cover the
# whole screen, F11 again gives it back its bounds, and the program still closes with exit code 0.
#   qnview_fullscreen_e2e.sh QNVIEW MKSTORE XCLOSE
set -eu

qnview=$1
mkstore=$2
xclose=$3

work=$(cd "$(mktemp -d)" && pwd -P)
viewer=""
cleanup() {
    [ -n "$viewer" ] && kill -9 "$viewer" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
export DBUS_SESSION_BUS_ADDRESS=disabled:
app="$work/app"
mkdir "$app"
cp "$qnview" "$app/qnview"
title="Veyra - Screen Log"

fail() {
    echo "FAIL (fullscreen): $*" >&2
    exit 1
}

# The visible main window (at most 30 s of waiting).
main_window() {
    timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1
}

# "X Y WIDTH HEIGHT" of the main window on the screen.
geometry() {
    xdotool getwindowgeometry --shell "$(main_window)" |
        awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}'
}

# Waits (at most 30 s) until the main window's geometry is $1.
wait_geometry() {
    i=0
    until [ "$(geometry)" = "$1" ]; do
        i=$((i + 1))
        [ "$i" -le 300 ] || fail "window at $(geometry), expected $1"
        sleep 0.1
    done
}

press_f11() {
    xdotool windowfocus --sync "$(main_window)" key F11
}

"$mkstore" --out "$app/scrnsav" --days 2 --captures 3 --interval 60 --seed 1 --today "$(date +%F)" >/dev/null
"$app/qnview" &
viewer=$!
main_window >/dev/null || fail "no main window"
windowed=$(geometry)
screen=$(xdotool getdisplaygeometry)

press_f11
wait_geometry "0 0 $screen"
press_f11
wait_geometry "$windowed"
# Twice more: entering again saves the bounds anew, and they come back again.
press_f11
wait_geometry "0 0 $screen"
press_f11
wait_geometry "$windowed"

"$xclose" "$title" || fail "no window to close"
code=0
timeout 30 sh -c "while kill -0 $viewer 2>/dev/null; do sleep 0.1; done" || fail "the program did not end"
wait "$viewer" || code=$?
viewer=""
[ "$code" -eq 0 ] || fail "exit code $code"
echo "PASS (fullscreen)"
