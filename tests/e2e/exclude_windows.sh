#!/bin/sh
# The capture service with a window whose title holds one of the excluded words in front: no capture is
# taken and the log names the word; with another window in front, capturing goes on and each capture
# records that window, whose title --search then finds; when that window's title changes to hold an
# excluded word, capturing stops again. One run per way the window in front is known:
#   exclude_windows.sh x11 QNVIEW_CAPTURE TEXT_WINDOW   under xvfb-run, with openbox as window manager
#   exclude_windows.sh sway QNVIEW_CAPTURE TEXT_WINDOW  under tests/support/wayland_session.sh (the desktop
#                                                       portal takes the pictures)
#   exclude_windows.sh kde QNVIEW_CAPTURE TEXT_WINDOW   under tests/support/kde_session.sh: the service's KWin
#                                                       script, unloaded when the service ends
#   exclude_windows.sh gnome QNVIEW_CAPTURE TEXT_WINDOW under tests/support/gnome_session.sh with the GNOME
#                                                       Shell extension turned on (GNOME_SESSION_EXTENSION)
# On X11 the window's title then grows past what a cut read would see.
# sway says which window is in front by itself (swaymsg); on KDE and GNOME (whose extension tells the
# capture service alone) a new window is taken to come to the front. A KWin that cannot take screenshots
# (without OpenGL: no org.kde.KWin.ScreenShot2) stores nothing: there the service's screenshot requests
# (read off the session bus) tell whether it would capture, and what it says is checked instead of what it
# stored.
set -eu

way=$1
capture=$2
window=$3

work=$(cd "$(mktemp -d)" && pwd -P)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL ($way): $*" >&2
    [ -f "$work/log" ] && sed 's/^/  log: /' "$work/log" >&2
    exit 1
}

case $way in
x11)
    export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
    export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11 DBUS_SESSION_BUS_ADDRESS=disabled:
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    mkdir -p "$HOME"
    openbox --sm-disable >/dev/null 2>&1 &
    pids="$pids $!"
    ;;
sway | kde | gnome) ;; # the session's own environment
*) fail "unknown way" ;;
esac
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/Korvex"
printf '[General]\nintervalSeconds=5\nrecognitionPaused=true\nexcludeWindows=Incognito, Secret Ledger\n' \
    >"$XDG_CONFIG_HOME/Korvex/qnview-capture.conf"
store="$work/store"
opened=""
shots=1
if [ "$way" = kde ] && ! gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.kde.KWin.ScreenShot2 | grep -q true; then
    shots=0
    dbus-monitor --session "type='method_call',interface='org.freedesktop.portal.Screenshot',member='Screenshot'" \
        >"$work/requests.log" 2>&1 &
    pids="$pids $!"
    sleep 1
fi

# The captures stored so far; without screenshots, the service's requests for one.
captures() {
    if [ "$shots" -eq 1 ]; then
        find "$store" -name '*.jpg' 2>/dev/null | wc -l
    else
        grep -c 'interface=org.freedesktop.portal.Screenshot; member=Screenshot$' "$work/requests.log" || true
    fi
}

# The title of the window in front, as the desktop's own tools tell it.
front_title() {
    case $way in
    x11) xdotool getactivewindow getwindowname 2>/dev/null ;;
    sway) swaymsg -t get_tree | tr ',' '\n' |
        awk '/"focused": true/ { f = 1 } f && /"name":/ { sub(/.*"name": "/, ""); sub(/"$/, ""); print; exit }' ;;
    kde | gnome) echo "$opened" ;;
    esac
}

# Asks the desktop to bring the window titled $1 to the front, as a task bar does.
bring_to_front() {
    case $way in
    x11) xdotool search --name "^$1\$" windowactivate >/dev/null 2>&1 || true ;;
    sway) swaymsg "[title=\"^$1\$\"] focus" >/dev/null 2>&1 || true ;;
    esac
}

# open_window TITLE [INPUT]: opens a window (reading its later titles from INPUT) and waits (at most 20 s)
# until the desktop has it in front.
open_window() {
    "$window" "$1" demo <"${2:-/dev/null}" &
    pids="$pids $!"
    if [ "$way" = kde ] || [ "$way" = gnome ]; then
        sleep 3 # mapped and activated
        opened=$1
    fi
    i=0
    until [ "$(front_title)" = "$1" ]; do
        i=$((i + 1))
        [ "$i" -lt 100 ] || fail "\"$1\" never came to the front"
        sleep 0.2
        bring_to_front "$1"
    done
}

# wait_count TEXT N: waits (at most 30 s) until the log holds TEXT on N lines.
wait_count() {
    i=0
    until [ "$(grep -cF -- "$1" "$work/log")" -ge "$2" ]; do
        i=$((i + 1))
        [ "$i" -lt 60 ] || fail "\"$1\" is not logged $2 times"
        sleep 0.5
    done
}

open_window "Secret ledger - Notes"
"$capture" --store "$store" 2>"$work/log" &
service_pid=$!
pids="$pids $service_pid"
# The first capture time names the word (a loaded machine may start the service late); two more capture
# times (every 5 s) pass with the excluded window in front.
wait_count 'Not captured: the window in front matches "Secret Ledger"' 1
sleep 11
[ "$(captures)" -eq 0 ] || fail "$(captures) captures taken with an excluded window in front"

# Its later titles come through a pipe held open here (read and write, so that opening it waits for no one).
mkfifo "$work/titles"
exec 3<>"$work/titles"
open_window "Plain Editor" "$work/titles"
i=0
until [ "$(captures)" -gt 0 ]; do
    i=$((i + 1))
    [ "$i" -lt 60 ] || fail "no capture with another window in front"
    sleep 0.5
done
if [ "$shots" -eq 1 ]; then
    grep -q "Capturing again" "$work/log" || fail "the end of the exclusion is not logged"
    # The window goes into the index beside the capture, on the recognition thread.
    i=0
    until "$capture" --store "$store" --search "Plain Editor" >"$work/found" 2>&1 &&
        grep -q "	title	Plain Editor\$" "$work/found"; do
        i=$((i + 1))
        [ "$i" -lt 40 ] || fail "the capture's window title is not found: $(cat "$work/found")"
        sleep 0.5
    done
    "$capture" --store "$store" --search "Secret" >"$work/found" 2>&1 && fail "an excluded window is in the index"
else
    i=0
    until grep -q 'KDE Plasma cannot take screenshots on this machine' "$work/log"; do
        i=$((i + 1))
        [ "$i" -lt 20 ] || fail "the service did not say that the compositor cannot take screenshots"
        sleep 0.5
    done
    echo "kde: no screenshots on this compositor; the service asked for one with \"Plain Editor\" in front" \
        "and said so (no capture to look up in the index)"
fi

echo "Incognito - Browser" >&3
i=0
until grep -q 'Not captured: the window in front matches "Incognito"' "$work/log"; do
    i=$((i + 1))
    [ "$i" -lt 60 ] || fail "a window retitled to hold an excluded word is still captured"
    sleep 0.5
done
if [ "$shots" -eq 0 ]; then
    sleep 1 # a request already under way
    asked=$(captures)
    sleep 11
    [ "$(captures)" -eq "$asked" ] || fail "screenshots asked for with an excluded window in front"
fi

# Titles are read whole: a window whose long title ends in an excluded word is kept out, and one whose title
# is longer than any the service reads (64 KiB) is kept out as a window that cannot be known. Qt's Wayland
# windows cut their titles short themselves: X11 only.
if [ "$way" = x11 ]; then
    echo "Plain Editor" >&3
    wait_count "Capturing again" 2
    echo "$(head -c 20000 /dev/zero | tr '\0' 'x') Secret Ledger" >&3
    wait_count 'Not captured: the window in front matches "Secret Ledger"' 2
    echo "Plain Editor" >&3
    wait_count "Capturing again" 3
    head -c 70000 /dev/zero | tr '\0' 'y' >&3
    echo >&3
    wait_count "Not captured: the window in front has a title too long to read whole" 1
    before=$(captures)
    sleep 11
    [ "$(captures)" -eq "$before" ] || fail "$(($(captures) - before)) captures of a window whose title is too long"
fi

if [ "$way" = kde ]; then
    kill "$service_pid"
    wait "$service_pid" || fail "the service did not end cleanly"
    gdbus call --session --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.isScriptLoaded qnview-capture-front-window | grep -q false ||
        fail "the KWin script is still loaded after the service ended"
fi
echo PASS
