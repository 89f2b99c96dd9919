#!/bin/sh
# The default exclusions on real windows, under xvfb-run with openbox: the capture service, with a settings
# file that names no windows, takes no capture while Firefox's private window is in front (its title ends in
# "Mozilla Firefox Private Browsing") nor while KeePassXC is (class keepassxc/KeePassXC), and captures again
# with a plain window in front. Skipped (77) when firefox-esr or keepassxc is not installed.
#   private_windows.sh QNVIEW_CAPTURE TEXT_WINDOW
set -eu

capture=$1
window=$2
command -v firefox-esr >/dev/null && command -v keepassxc >/dev/null || {
    echo "SKIP: firefox-esr or keepassxc is not installed (tools/install-deps installs them)"
    exit 77
}

work=$(cd "$(mktemp -d)" && pwd -P)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    sleep 0.5
    for pid in $pids; do kill -9 "$pid" 2>/dev/null || true; done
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
# The browser and the password manager are not ours to check for leaks.
unset LD_PRELOAD
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Korvex"
openbox --sm-disable >/dev/null 2>&1 &
pids="$pids $!"
printf '[General]\nintervalSeconds=5\nrecognitionPaused=true\n' >"$XDG_CONFIG_HOME/Korvex/qnview-capture.conf"
store="$work/store"
captures() { find "$store" -name '*.jpg' 2>/dev/null | wc -l; }
front_title() { xdotool getactivewindow getwindowname 2>/dev/null || true; }
front_class() { xprop -id "$(xdotool getactivewindow 2>/dev/null)" WM_CLASS 2>/dev/null || true; }

# wait_front PATTERN WHAT: waits (at most 60 s) until the title or class of the window in front holds PATTERN.
wait_front() {
    i=0
    until front_title | grep -q "$1" || front_class | grep -q "$1"; do
        i=$((i + 1))
        [ "$i" -lt 300 ] || fail "$2 never came to the front (front: $(front_title)): $(tail -n 5 "$work"/*.log)"
        sleep 0.2
    done
}

# not_captured WORD: the log names the word (at most 30 s: a loaded machine may start the service late),
# then two more capture times pass with no capture.
not_captured() {
    before=$(captures)
    i=0
    until grep -q "Not captured: the window in front matches \"$1\"" "$work/log"; do
        i=$((i + 1))
        [ "$i" -lt 60 ] || fail "\"$1\" is not named"
        sleep 0.5
    done
    sleep 11
    [ "$(captures)" -eq "$before" ] || fail "captured with a window matching \"$1\" in front"
}

printf '<!DOCTYPE html><title>Plain page</title><p>A page in a private window.\n' >"$work/page.html"
mkdir -p "$work/firefox"
started=$(date +%s)
firefox-esr --no-remote --profile "$work/firefox" --private-window "file://$work/page.html" \
    >"$work/firefox.log" 2>&1 &
pids="$pids $!"
wait_front "Private Browsing" "Firefox's private window"
echo "Firefox's private window in front after $(($(date +%s) - started)) s: $(front_title)"
"$capture" --store "$store" 2>"$work/log" &
pids="$pids $!"
not_captured "Private Browsing"

keepassxc >"$work/keepassxc.log" 2>&1 &
pids="$pids $!"
wait_front "KeePassXC" "KeePassXC"
not_captured "KeePassXC"

"$window" "Plain Editor" demo &
pids="$pids $!"
wait_front "Plain Editor" "a plain window"
i=0
until [ "$(captures)" -gt 0 ]; do
    i=$((i + 1))
    [ "$i" -lt 60 ] || fail "no capture with a plain window in front"
    sleep 0.5
done
echo PASS
