# Helpers of the whole-program scripts run on a desktop of their own (sourced by tests/e2e/wayland_e2e.sh
# desktop_e2e.sh and kde_portal_late.sh; wayland_session.sh and desktop_session.sh stage it beside them). The
# script sets work (its folder, where the programs' *.err and *.log files go), QNVIEW_TRACE (when a viewer
# runs), pids (the processes it started) and fail_label (what a failure and a figure name) before calling
# them.

# Stops every process the script started (its trap on EXIT).
cleanup() {
    for pid in $pids; do kill -9 "$pid" 2>/dev/null || true; done
}

# Ends the script as failed: why, then the end of every log and the viewer's trace.
fail() {
    echo "FAIL ($fail_label): $*" >&2
    for log in "$work"/*.err "$work"/*.log "${QNVIEW_TRACE:-}"; do
        [ -f "$log" ] && sed "s|^|  $(basename "$log"): |" "$log" | tail -n 30 >&2
    done
    exit 1
}

# Waits (at most 30 s) until the viewer's trace holds the line $1.
wait_trace() {
    timeout 30 sh -c "until grep -qxF -- '$1' '$QNVIEW_TRACE' 2>/dev/null; do sleep 0.1; done" ||
        fail "no trace line \"$1\""
}

# A line of the run's figures.
say() { echo "$fail_label: $*"; }
now() { date +%s.%N; }
# Seconds since the moment $1 (from now), to a tenth.
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

# No copy of the screen left by the portal's back end (GNOME: ~/Pictures/Screenshot*.png or
# ~/Screenshot*.png; KDE: ~/Pictures/Screenshot_<date>_<time>.png).
no_portal_files() {
    left=$(ls "$HOME"/Pictures/Screenshot*.png "$HOME"/Screenshot*.png 2>/dev/null || true)
    [ -z "$left" ] || fail "the portal's copies of the screen were left: $left"
}

# Whether the desktop's compositor can take screenshots at all: KWin without OpenGL (KWin 6 on a machine
# without a GPU render node composites with QPainter) offers no org.kde.KWin.ScreenShot2.
compositor_screenshots() {
    [ "${XDG_CURRENT_DESKTOP:-}" = KDE ] || return 0
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.kde.KWin.ScreenShot2 | grep -q true
}
# What the capture service says on such a compositor.
no_screenshots_text='KDE Plasma cannot take screenshots on this machine: its compositor runs without OpenGL'
