#!/bin/sh
# Runs a command on a headless Wayland desktop of its own, as xvfb-run does for X11:
#   wayland_session.sh [--no-portal] COMMAND [ARGS...]
# The desktop is sway on wlroots' headless back end with the pixman renderer (no GPU), one 1920 x 1080
# output, no Xwayland; beside it a private session bus whose on-demand services include the desktop portal
# with only the wlroots and GTK back ends (--no-portal: a bus that starts no service at all).
#
# sway refuses to run as root and the session bus refuses root clients, so as root the desktop, the bus
# and COMMAND run as an unprivileged uid of their own (with no entry in /etc/passwd: nss_wrapper gives the
# bus and the services it starts one). Arguments that name files are replaced by copies that uid can
# read (the build tree may lie under root's private home): pass every program and script a test needs
# as an argument. The shell functions of tests/support/e2e_common.sh and picture_checks.sh are staged
# too, in the folder of the staged copies.
#
# COMMAND sees WAYLAND_DISPLAY, SWAYSOCK (for swaymsg), XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS, XDG_SESSION_TYPE=wayland,
# XDG_CURRENT_DESKTOP=sway, QT_QPA_PLATFORM=wayland, QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none (see below), DISPLAY unset, HOME and WAYLAND_SESSION_WORK (an empty
# folder it owns, removed afterwards). The exit status is COMMAND's. Everything started here is stopped
# by the process ids recorded here: the compositor, the bus, and every process connected to the bus.
set -eu
# choose_uid, write_users, stage, stage_helpers, stage_suppressions, remove_work
. "$(dirname "$0")/session_common.sh"

portal=1
if [ "${1:-}" = --no-portal ]; then
    portal=0
    shift
fi
[ $# -ge 1 ] || { echo "usage: $0 [--no-portal] COMMAND [ARGS...]" >&2; exit 2; }

work=$(cd "$(mktemp -d /tmp/wayland-session.XXXXXX)" && pwd -P)
chmod 755 "$work"

# The uid everything runs as: this user, or as root the first free uid from 47470 up.
choose_uid 47470
drop=""
[ "$uid" -eq "$(id -u)" ] || drop="setpriv --reuid=$uid --regid=$uid --clear-groups"

runtime="$work/runtime"
export HOME="$work/home"
export WAYLAND_SESSION_WORK="$work/work"
mkdir -m 700 "$runtime" "$HOME" "$WAYLAND_SESSION_WORK"
mkdir "$work/portals" "$work/services"
cp /usr/share/xdg-desktop-portal/portals/wlr.portal /usr/share/xdg-desktop-portal/portals/gtk.portal \
    "$work/portals/" 2>/dev/null || true

# Copies of the system's users and groups plus this uid, for the bus and its services only: the
# sanitizer-built programs under test must not have a library preloaded before their runtime.
write_users "$HOME"

cat >"$work/sway.conf" <<EOF
output HEADLESS-1 mode 1920x1080 position 0 0
xwayland disable
EOF

if [ "$portal" -eq 1 ]; then
    servicedirs="<standard_session_servicedirs/>"
else
    servicedirs="<servicedir>$work/services</servicedir>"
fi
cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:path=$runtime/bus</listen>
  $servicedirs
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
# Every argument naming a file (the script, the programs) is run from a copy, and so is the leak
# suppressions file: the build tree may lie in a folder the unprivileged uid cannot enter (root's home).
mkdir "$work/stage"
stage_helpers "$(dirname "$0")"
count=$#
for arg; do
    [ -f "$arg" ] && arg=$(stage "$arg")
    set -- "$@" "$arg"
done
shift "$count"
stage_suppressions
if [ "$(id -u)" -eq 0 ]; then chown -R "$uid:$uid" "$work"; fi

sway_pid=""
pipewire_pid=""
bus_pid=""
export XDG_RUNTIME_DIR="$runtime"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"

# The process ids of every connection on the bus but the bus itself.
bus_peers() {
    $drop dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListNames \
        2>/dev/null | sed -n 's/^ *string "\(:[^"]*\)"$/\1/p' | while read -r name; do
        $drop dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null |
            sed -n 's/^ *uint32 \([0-9]*\)$/\1/p'
    done
}

stop() {
    peers=""
    [ -n "$bus_pid" ] && peers=$(bus_peers || true)
    for pid in $peers $pipewire_pid $bus_pid $sway_pid; do kill "$pid" 2>/dev/null || true; done
    sleep 0.3
    for pid in $peers $pipewire_pid $bus_pid $sway_pid; do kill -9 "$pid" 2>/dev/null || true; done
    remove_work "$runtime"
}
trap stop EXIT
trap 'exit 130' INT TERM

# The compositor; its socket's name is whatever it chose in the runtime folder.
unset DISPLAY WAYLAND_DISPLAY
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    $drop sway --config "$work/sway.conf" >"$work/sway.log" 2>&1 &
sway_pid=$!
i=0
until socket=$(ls "$runtime" 2>/dev/null | grep -x 'wayland-[0-9]*' | head -n 1) && [ -n "$socket" ]; do
    i=$((i + 1))
    if [ "$i" -gt 150 ] || ! kill -0 "$sway_pid" 2>/dev/null; then
        echo "wayland_session: sway did not start:" >&2
        cat "$work/sway.log" >&2
        exit 1
    fi
    sleep 0.1
done
export WAYLAND_DISPLAY="$socket"
SWAYSOCK=$(ls "$runtime"/sway-ipc.*.sock 2>/dev/null | head -n 1 || true)
export SWAYSOCK
export XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland XDG_DESKTOP_PORTAL_DIR="$work/portals"
# No accessibility bus: GTK's portal back end would start one, with a bus daemon of its own.
export NO_AT_BRIDGE=1 GTK_A11Y=none

# Waits (at most 5 s) for the socket $1 of process $2; when it dies or the time is up, prints its log $3
# under the name $4 and ends the session.
wait_socket() {
    i=0
    until [ -S "$1" ]; do
        i=$((i + 1))
        if [ "$i" -gt 100 ] || ! kill -0 "$2" 2>/dev/null; then
            echo "wayland_session: $4 did not start:" >&2
            cat "$3" >&2
            exit 1
        fi
        sleep 0.05
    done
}

# The bus, with the desktop's environment set first: the services it starts inherit it.
if [ -n "$nss_wrapper" ]; then
    LD_PRELOAD="$nss_wrapper" NSS_WRAPPER_PASSWD="$work/passwd" NSS_WRAPPER_GROUP="$work/group" \
        $drop dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile >"$work/bus.log" 2>&1 &
else
    $drop dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile >"$work/bus.log" 2>&1 &
fi
bus_pid=$!
wait_socket "$runtime/bus" "$bus_pid" "$work/bus.log" "the session bus"

# PipeWire: the wlroots portal back end will not start without it (its screen-cast half needs it).
$drop pipewire >"$work/pipewire.log" 2>&1 &
pipewire_pid=$!
wait_socket "$runtime/pipewire-0" "$pipewire_pid" "$work/pipewire.log" PipeWire

# The desktop portal is running by the time a desktop session's programs start; here it is started on
# demand, which on a loaded machine can take longer than a program gives its first request.
if [ "$portal" -eq 1 ]; then
    for attempt in 1 2; do
        $drop dbus-send --session --print-reply --reply-timeout=30000 --dest=org.freedesktop.portal.Desktop \
            /org/freedesktop/portal/desktop org.freedesktop.DBus.Properties.Get \
            string:org.freedesktop.portal.Screenshot string:version >/dev/null 2>&1 && break
    done
fi

export QT_QPA_PLATFORM=wayland
# Qt's Wayland platform loads Mesa's EGL driver, which libEGL unloads before exit: only a full unwind lets
# a leak report inside it reach its suppression (tests/lsan.supp), which names the Qt frame below the driver.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
fi
status=0
$drop "$@" || status=$?
exit "$status"
