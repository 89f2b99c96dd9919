#!/bin/bash
# Runs a command on a real GNOME or KDE Plasma desktop of its own, headless, as wayland_session.sh does
# with sway (gnome_session.sh and kde_session.sh call this):
#   desktop_session.sh gnome|kde COMMAND [ARGS...]
# Both releases' desktops: Debian 12's GNOME Shell 43 and KWin 5.27, Debian 13's GNOME Shell 48 and KWin 6.
# GNOME: GNOME Shell (--headless --virtual-monitor, software rendering) with xdg-desktop-portal and its
# GNOME back end, the screenshot permission granted as after a first "Allow" (GNOME_SESSION_ASK=1: not,
# as on a new account). GNOME's screen saver proxy (org.gnome.ScreenSaver, started on demand) is not
# started: on a real session gnome-settings-daemon starts it, here a program has to cope without it.
# KDE: KWin (--virtual, software rendering) with its lock screen, xdg-desktop-portal and its KDE back end;
# no plasmashell (so no panel and no tray). Both: one 1920 x 1080 output, no Xwayland.
#
# What a bare compositor lacks here, and what this does about it:
#  - a system bus: a private one stands in (DBUS_SYSTEM_BUS_ADDRESS, COMMAND sees it too), carrying
#    tests/support/desktop_standins.py: GNOME's display manager (GNOME Shell offers a lock screen only when
#    org.gnome.DisplayManager answers) or logind (KWin's lock screen is unlocked by logind's Unlock signal,
#    and sets the session's LockedHint through it).
#  - GNOME: without a systemd user session the shell spawns ibus-daemon itself, through a JavaScript
#    child_setup that can deadlock it at start; ibus is not installed, so a copy of the shell's
#    misc/ibusManager.js that skips the spawn when ibus-daemon is missing goes first (GNOME_SHELL_JS).
#    (GNOME 48 spawns it without JavaScript: not needed there.) The shell starts in the overview: it is
#    closed. Animations are off, so a lock is at once. GNOME 48's portal picks its back ends by
#    gnome-portals.conf (gnome-session-common's, also written into the user's configuration here). Its lock
#    screen also needs /run/systemd/seats (tools/debian13 makes it in the Debian 13 tree's own /run).
#  - KDE: /usr/bin/kwin_wayland carries a file capability that the machine may not allow (exec then fails):
#    a copy without it runs. xdg-desktop-portal-kde builds a QML dialog even for a non-interactive
#    screenshot, which needs three pieces of plasma-workspace (whose package would pull in ~170 more):
#    tools/install-deps puts them into /usr/local/share/qnview-tests/plasma. The back end writes into
#    ~/Pictures and refuses when it is missing. Every process runs in a session of its own (setsid):
#    KWin 5.27's locker may signal its whole process group. Auto-lock is off.
#  - KWin 6: no --no-kactivities any more; it crashes at start in a KDE session without plasma-integration
#    (tools/install-deps installs it); it grants its restricted interfaces by .desktop file only through
#    the applications menu's index, so plasma-workspace's plasma-applications.menu (taken with the pieces
#    above) goes into the user's configuration, with XDG_MENU_PREFIX=plasma-; and it starts the portal
#    itself, so the bus's activation environment is set before it starts. Without a GPU render node
#    (/dev/dri) it composites with QPainter, and its screenshot service (org.kde.KWin.ScreenShot2) does not
#    exist: the tests then check what can be checked without pictures.
#  - the services the bus starts (the portals) inherit the bus's environment, updated with the
#    compositor's socket (dbus-update-activation-environment).
#
# As root the desktop, its buses and COMMAND run as an unprivileged uid of their own; the desktop's
# processes see it in a copy of /etc/passwd through nss_wrapper (COMMAND does not: sanitizer-built programs
# must not have a library preloaded). Arguments that name files are replaced by copies that uid can read;
# the shell functions of tests/support/e2e_common.sh and picture_checks.sh are staged in the folder of
# those copies.
# COMMAND sees WAYLAND_DISPLAY, XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS,
# XDG_SESSION_TYPE=wayland, XDG_CURRENT_DESKTOP (GNOME or KDE), QT_QPA_PLATFORM=wayland, HOME,
# WAYLAND_SESSION_WORK (an empty folder it owns) and DESKTOP_CONTROL (tests/support/desktop_control.py,
# run so that the desktop lets it take screenshots and send input). The exit status is COMMAND's.
# GNOME_SESSION_EXTENSION=FOLDER: a GNOME Shell extension (a folder named by its uuid) installed for the
# desktop's user and turned on before the shell starts, as after a person turned it on and logged in again;
# with GNOME_SESSION_EXTENSION_OFF=1 installed only, as a package installs it, for the person to turn on.
# Every process started here carries a marker in its environment; at the end each one is stopped by its
# process id, and nothing else.
set -eu

desktop=${1:-}
case "$desktop" in gnome | kde) shift ;; *) desktop="" ;; esac
[ -n "$desktop" ] && [ $# -ge 1 ] || { echo "usage: $0 gnome|kde COMMAND [ARGS...]" >&2; exit 2; }
support=$(cd "$(dirname "$0")" && pwd -P)
# choose_uid, write_users, stage, stage_helpers, stage_suppressions, remove_work
. "$support/session_common.sh"
# A machine without the desktop skips the test (ctest's SKIP_RETURN_CODE).
case "$desktop" in
gnome) needed=gnome-shell ;;
kde) needed=kwin_wayland ;;
esac
command -v "$needed" >/dev/null ||
    { echo "desktop_session: $needed is not installed (WITH_TESTS=1 tools/install-deps)" >&2; exit 77; }
# The desktop's major version: GNOME Shell 43 or 48, KWin 5 or 6.
case "$desktop" in
gnome) major=$(gnome-shell --version 2>/dev/null | sed -n 's/^GNOME Shell \([0-9]*\).*/\1/p') ;;
# (kwin_wayland itself may not run here: see its file capability below)
kde) major=$(dpkg-query -W -f='${Version}' kwin-wayland 2>/dev/null | sed -n 's/^\([0-9]*:\)\{0,1\}\([0-9]*\)\..*/\2/p') ;;
esac
[ -n "$major" ] || { echo "desktop_session: the version of $needed is not known" >&2; exit 1; }
plasma_pieces=${QNVIEW_PLASMA_PIECES:-/usr/local/share/qnview-tests/plasma}

work=$(cd "$(mktemp -d /tmp/desktop-session.XXXXXX)" && pwd -P)
chmod 755 "$work"
marker="QNVIEW_DESKTOP_SESSION=$work"

choose_uid 47570
drop=()
[ "$uid" -eq "$(id -u)" ] || drop=(setpriv --reuid="$uid" --regid="$uid" --clear-groups)

runtime="$work/runtime"
home="$work/home"
mkdir -m 700 "$runtime" "$home" "$work/work"
mkdir -p "$work/portals" "$work/logs" "$work/bin" "$work/stage" "$home/.config" "$home/Pictures" \
    "$home/.local/share/applications"
write_users "$home"

# The environment of the desktop's processes; COMMAND's is the same without nss_wrapper.
base_env=(PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 XDG_RUNTIME_DIR="$runtime"
    XDG_CONFIG_HOME="$home/.config" XDG_SESSION_TYPE=wayland XDG_DESKTOP_PORTAL_DIR="$work/portals"
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$runtime/system_bus_socket" NO_AT_BRIDGE=1 GTK_A11Y=none
    GTK_USE_PORTAL=0 GIO_USE_VFS=local "$marker")
if [ "$desktop" = gnome ]; then
    base_env+=(XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome)
else
    base_env+=(XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE KDE_SESSION_VERSION="$major" KDE_FULL_SESSION=true)
    [ "$major" -ge 6 ] && base_env+=(XDG_MENU_PREFIX=plasma-)
fi
desktop_env=("${base_env[@]}")
[ -n "$nss_wrapper" ] && desktop_env+=(LD_PRELOAD="$nss_wrapper" NSS_WRAPPER_PASSWD="$work/passwd"
    NSS_WRAPPER_GROUP="$work/group")

# as_desktop CMD...: runs CMD as the desktop's uid in the desktop's environment.
as_desktop() { "${drop[@]}" env -i -C / "${desktop_env[@]}" "$@"; }
# in_background NAME CMD...: the same in the background and in a session of its own, log logs/NAME.log.
in_background() {
    local name=$1
    shift
    "${drop[@]}" setsid env -i -C / "${desktop_env[@]}" "$@" >"$work/logs/$name.log" 2>&1 </dev/null &
    eval "${name//-/_}_pid=$!"
}

# Every process whose environment carries the marker (this script's own does not).
marked_pids() {
    local d
    for d in /proc/[0-9]*; do
        tr '\0' '\n' 2>/dev/null <"$d/environ" | grep -qxF "$marker" && echo "${d#/proc/}"
    done 2>/dev/null || true
}

stop() {
    local pids i
    pids=$(marked_pids)
    [ -n "$pids" ] && kill $pids 2>/dev/null || true
    for i in $(seq 30); do
        pids=$(marked_pids)
        [ -z "$pids" ] && break
        sleep 0.1
    done
    [ -n "$pids" ] && kill -9 $pids 2>/dev/null || true
    remove_work "$runtime"
}
trap stop EXIT
trap 'exit 130' INT TERM

# fail WHAT LOG: the desktop did not come up.
fail() {
    echo "desktop_session ($desktop): $1" >&2
    [ -f "${2:-}" ] && tail -n 25 "$2" >&2
    exit 1
}

# wait_for SECONDS CMD...: until CMD succeeds.
wait_for() {
    local end=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.1
    done
}

bus_conf() {
    cat <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:path=$1</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
}
bus_conf "$runtime/bus" >"$work/session-bus.conf"
bus_conf "$runtime/system_bus_socket" >"$work/system-bus.conf"

# The arguments that name files, this folder's tools and the leak suppressions, as copies the uid can read.
count=$#
for arg; do
    [ -f "$arg" ] && arg=$(stage "$arg")
    set -- "$@" "$arg"
done
shift "$count"
stage_suppressions
stage_helpers "$support"
control=$(stage "$support/desktop_control.py")
standins=$(stage "$support/desktop_standins.py")
# KWin lets a program take screenshots and send input by what its .desktop file lists, found through the
# program's executable: the tools run under a copy of python of their own, granted just those two.
tools_python="$work/bin/desktop-tools-python"
cp "$(readlink -f /usr/bin/python3)" "$tools_python"
cat >"$home/.local/share/applications/qnview-test-tools.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=QnView test tools
Exec=$tools_python
NoDisplay=true
X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
EOF
printf '#!/bin/sh\nexec %s %s "$@"\n' "$tools_python" "$control" >"$work/bin/desktop-control"
chmod 755 "$work/bin" "$work/bin/desktop-control"

gnome_files() {
    if [ -n "${GNOME_SESSION_EXTENSION:-}" ]; then
        mkdir -p "$home/.local/share/gnome-shell/extensions"
        cp -r "$GNOME_SESSION_EXTENSION" "$home/.local/share/gnome-shell/extensions/"
    fi
    # GNOME 43's shell has a portal file of its own; GNOME 48's back end holds all it needs.
    for portal in gnome gnome-shell; do
        [ ! -f "/usr/share/xdg-desktop-portal/portals/$portal.portal" ] ||
            cp "/usr/share/xdg-desktop-portal/portals/$portal.portal" "$work/portals/"
    done
    mkdir -p "$home/.config/xdg-desktop-portal"
    printf '[preferred]\ndefault=gnome;gtk;\n' >"$home/.config/xdg-desktop-portal/gnome-portals.conf"
    # A shell whose ibusManager.js has no such _spawn() (a later one) runs with its own.
    mkdir -p "$work/shell-js/misc"
    gresource extract /usr/lib/gnome-shell/libgnome-shell.so /org/gnome/shell/misc/ibusManager.js \
        >"$work/shell-js/misc/ibusManager.js.orig" 2>/dev/null || true
    python3 - "$work/shell-js/misc/ibusManager.js.orig" "$work/shell-js/misc/ibusManager.js" <<'EOF'
import sys
s = open(sys.argv[1]).read()
old = "    _spawn(extraArgs = []) {\n"
if s.count(old) == 1:
    open(sys.argv[2], 'w').write(s.replace(old, old + "        if (!GLib.find_program_in_path('ibus-daemon'))\n"
                                           "            return;\n"))
EOF
}

kde_files() {
    cp /usr/share/xdg-desktop-portal/portals/kde.portal "$work/portals/"
    [ -f "$plasma_pieces/qml/org/kde/plasma/workspace/dialogs/qmldir" ] ||
        fail "the pieces of plasma-workspace are missing in $plasma_pieces (run tools/install-deps)"
    cp /usr/bin/kwin_wayland "$work/bin/kwin_wayland" # without its file capability
    if [ "$major" -ge 6 ]; then
        [ -f "$plasma_pieces/menus/plasma-applications.menu" ] ||
            fail "plasma-applications.menu is missing in $plasma_pieces (run WITH_TESTS=1 tools/install-deps)"
        mkdir -p "$home/.config/menus"
        cp "$plasma_pieces/menus/plasma-applications.menu" "$home/.config/menus/"
    fi
    printf '[KDE]\nAnimationDurationFactor=0\n' >"$home/.config/kdeglobals"
    printf '[Daemon]\nAutolock=false\nLockOnResume=false\n' >"$home/.config/kscreenlockerrc"
}

"${desktop}_files"
if [ "$(id -u)" -eq 0 ]; then chown -R "$uid:$uid" "$work"; fi
unset DISPLAY WAYLAND_DISPLAY

# The system bus and the stand-in on it.
in_background system-bus dbus-daemon --config-file="$work/system-bus.conf" --nofork --nopidfile
wait_for 5 test -S "$runtime/system_bus_socket" || fail "the system bus did not start" "$work/logs/system-bus.log"
if [ "$desktop" = gnome ]; then standin=gdm; else standin=logind; fi
in_background standin python3 "$standins" "$standin"
wait_for 10 grep -qx ready "$work/logs/standin.log" || fail "the $standin stand-in did not start" "$work/logs/standin.log"

# The session bus: what it starts inherits its environment.
desktop_env+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus")
in_background session-bus dbus-daemon --config-file="$work/session-bus.conf" --nofork --nopidfile
wait_for 5 test -S "$runtime/bus" || fail "the session bus did not start" "$work/logs/session-bus.log"

gdbus_call() { as_desktop timeout 10 gdbus call --session "$@"; }

start_gnome() {
    as_desktop gsettings set org.gnome.desktop.interface enable-animations false
    as_desktop gsettings set org.gnome.desktop.session idle-delay 0 # no blank screen after 5 minutes
    if [ -n "${GNOME_SESSION_EXTENSION:-}" ] && [ "${GNOME_SESSION_EXTENSION_OFF:-0}" != 1 ]; then
        as_desktop gsettings set org.gnome.shell enabled-extensions "['$(basename "$GNOME_SESSION_EXTENSION")']"
    fi
    local js=()
    [ -f "$work/shell-js/misc/ibusManager.js" ] && js=(GNOME_SHELL_JS="$work/shell-js:resource:///org/gnome/shell")
    "${drop[@]}" setsid env -i -C / "${desktop_env[@]}" "${js[@]}" gnome-shell --wayland --headless --no-x11 \
        --virtual-monitor 1920x1080 >"$work/logs/compositor.log" 2>&1 </dev/null &
    # A shell stuck at start owns its name but answers nothing: wait for an answer.
    wait_for 60 gdbus_call --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Properties.Get org.gnome.Shell ShellVersion ||
        fail "GNOME Shell does not answer" "$work/logs/compositor.log"
    socket=$(cd "$runtime" && ls wayland-? 2>/dev/null | head -n 1)
    [ -n "$socket" ] || fail "GNOME Shell made no Wayland socket" "$work/logs/compositor.log"
    as_desktop dbus-update-activation-environment WAYLAND_DISPLAY="$socket"
    # The overview the shell starts in opens once its start animation ends: close it until it stays closed.
    local i
    for i in $(seq 50); do
        gdbus_call --dest org.gnome.Shell --object-path /org/gnome/Shell --method org.freedesktop.DBus.Properties.Set \
            org.gnome.Shell OverviewActive '<false>' >/dev/null 2>&1 || true
        sleep 0.2
        [ "$i" -ge 5 ] && gdbus_call --dest org.gnome.Shell --object-path /org/gnome/Shell \
            --method org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive 2>/dev/null | grep -q false && break
    done
    local store=(--dest org.freedesktop.impl.portal.PermissionStore --object-path /org/freedesktop/impl/portal/PermissionStore)
    if [ "${GNOME_SESSION_ASK:-0}" = 1 ]; then
        gdbus_call "${store[@]}" --method org.freedesktop.impl.portal.PermissionStore.DeletePermission \
            screenshot screenshot '' >/dev/null 2>&1 || true
    else
        gdbus_call "${store[@]}" --method org.freedesktop.impl.portal.PermissionStore.SetPermission \
            screenshot true screenshot '' "['yes']" >/dev/null
    fi
}

start_kde() {
    local activities=(--no-kactivities)
    if [ "$major" -ge 6 ]; then
        # KWin 6 starts the portal (and its back end) itself, with the bus's environment of that moment.
        activities=()
        kde_activation_env
    fi
    in_background compositor "$work/bin/kwin_wayland" --virtual --width 1920 --height 1080 --socket wayland-0 \
        "${activities[@]}"
    wait_for 60 sh -c "test -S '$runtime/wayland-0' && kill -0 $compositor_pid" ||
        fail "KWin did not start" "$work/logs/compositor.log"
    wait_for 60 gdbus_call --dest org.kde.KWin --object-path /KWin --method org.freedesktop.DBus.Properties.Get \
        org.kde.KWin showingDesktop || fail "KWin does not answer" "$work/logs/compositor.log"
    socket=wayland-0
    [ "$major" -ge 6 ] || kde_activation_env
}

# What the portal's KDE back end needs: the display, Qt on Wayland, the pieces of plasma-workspace (Qt 5
# reads QML2_IMPORT_PATH, Qt 6 QML_IMPORT_PATH).
kde_activation_env() {
    as_desktop dbus-update-activation-environment WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=wayland \
        QML2_IMPORT_PATH="$plasma_pieces/qml" QML_IMPORT_PATH="$plasma_pieces/qml" QT_PLUGIN_PATH="$plasma_pieces/plugins"
}

"start_$desktop"
desktop_env+=(WAYLAND_DISPLAY="$socket")

# The portal is running by the time a desktop session's programs start; here it is started on demand.
wait_for 60 gdbus_call --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
    --method org.freedesktop.DBus.Properties.Get org.freedesktop.portal.Screenshot version ||
    fail "the desktop portal offers no Screenshot" "$work/logs/session-bus.log"

command_env=("${base_env[@]}" DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus" WAYLAND_DISPLAY="$socket"
    QT_QPA_PLATFORM=wayland WAYLAND_SESSION_WORK="$work/work" DESKTOP_CONTROL="$work/bin/desktop-control")
# Qt's Wayland platform loads Mesa's EGL driver, which libEGL unloads before exit: only a full unwind lets
# a leak report inside it reach its suppression (tests/lsan.supp) instead of ending in an unknown module.
[ -n "${ASAN_OPTIONS:-}" ] && ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
for v in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS QNVIEW_TRACE QT_LOGGING_RULES; do
    [ -n "${!v:-}" ] && command_env+=("$v=${!v}")
done
status=0
"${drop[@]}" env -i "${command_env[@]}" "$@" || status=$?
exit "$status"
