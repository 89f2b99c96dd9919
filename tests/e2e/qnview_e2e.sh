#!/bin/sh
# Whole-program runs of qnview on an X server (run under xvfb-run). Each run copies the program into a
# fresh folder with its store beside it, and uses a private runtime folder, so runs never meet.
#   qnview_e2e.sh SCENARIO QNVIEW MKSTORE CAPTURE_PEER XCLOSE [XDIGEST [QNVIEW_CAPTURE]]
#   (XDIGEST: for fullscreen, or TEXT_WINDOW for recognise; QNVIEW_CAPTURE: for find, copy-text, recognise,
#   pause, archived, service-archives, service-budget and take-out)
# Scenarios: single-instance, today, hostile, empty-yes, empty-no, empty-yes-no-service, hung-service,
# fullscreen, film, live, refresh, trash, find, find-title, day-summary, copy-text, recognise, pause, archived,
# service-archives, service-budget, take-out, stretch, start-offer, installed
# (which installs the build named by $QNVIEW_BUILD_DIR with $CMAKE_COMMAND).
set -eu

scenario=$1
qnview=$2
mkstore=$3
peer=$4
xclose=$5
xdigest=${6:-}
text_window=${6:-} # the sixth program is xdigest for fullscreen, text_window for recognise
service=${7:-}

work=$(cd "$(mktemp -d)" && pwd -P)
pids=""
cleanup() {
    for pid in $pids; do kill -9 "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# A home of its own: a copied program with no store beside it reads the user's data folder.
export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
mkdir "$HOME"
export QT_QPA_PLATFORM=xcb
export DBUS_SESSION_BUS_ADDRESS=disabled:
export QNVIEW_TRACE="$work/trace"
app="$work/app"
mkdir "$app"
cp "$qnview" "$app/qnview"
today=$(date +%F)
title="Veyra - Screen Log"

fail() {
    echo "FAIL ($scenario): $*" >&2
    [ -f "$QNVIEW_TRACE" ] && sed 's/^/  trace: /' "$QNVIEW_TRACE" >&2
    exit 1
}

start_viewer() {
    "$app/qnview" &
    viewer=$!
    pids="$pids $viewer"
}

# Waits (at most 30 s) until a visible window has exactly the title $1.
wait_window() {
    timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" >/dev/null || fail "no window \"$1\""
}

visible_windows() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l
}

# Waits (at most 30 s) for the child process $1 to end and checks its exit code is 0.
expect_exit_0() {
    (
        sleep 30 &
        s=$!
        trap 'kill $s 2>/dev/null; exit 0' TERM
        wait $s
        kill -9 "$1" 2>/dev/null
    ) >/dev/null 2>&1 &
    watchdog=$!
    code=0
    wait "$1" || code=$?
    kill "$watchdog" 2>/dev/null || true
    [ "$code" -eq 0 ] || fail "process $1: exit code $code"
}

# Waits (at most 30 s) until the trace holds the line $1.
wait_trace() {
    timeout 30 sh -c "until grep -qxF -- '$1' '$QNVIEW_TRACE' 2>/dev/null; do sleep 0.1; done" ||
        fail "no trace line \"$1\""
}

close_viewer() {
    "$xclose" "$title" || fail "no window to close"
    expect_exit_0 "$viewer"
    [ "$(tail -n 1 "$QNVIEW_TRACE")" = close ] || fail "the close handler did not run"
}

make_store() {
    "$mkstore" --out "$app/scrnsav" --days 2 --captures 3 --interval 60 --seed 1 --today "$today" >/dev/null
}

# Answers the empty-store prompt with key $1 (y or n) and checks the program ends without its window.
answer_prompt() {
    start_viewer
    wait_window Information
    [ "$(visible_windows "$title")" -eq 0 ] || fail "main window shown before the answer"
    box=$(xdotool search --onlyvisible --name '^Information$' | head -n 1)
    xdotool windowfocus --sync "$box" key "$1"
    expect_exit_0 "$viewer"
}

start_peer() {
    "$peer" "$@" &
    peer_pid=$!
    pids="$pids $peer_pid"
    timeout 10 sh -c "until [ -S '$XDG_RUNTIME_DIR/TKorvexSvr' ]; do sleep 0.05; done" || fail "peer not listening"
}

# "X Y WIDTH HEIGHT" of the visible main window on the screen.
geometry() {
    win=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
    xdotool getwindowgeometry --shell "$win" |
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
    press_key F11
}

press_key() {
    win=$(xdotool search --onlyvisible --name "^$title\$" | head -n 1)
    xdotool windowfocus --sync "$win" key "$1"
}

# A digest of the screen's top 30 rows, where full screen's panel shows when it is not slid away.
top_strip() {
    "$xdigest" 0 0 "${screen% *}" 30 || fail "cannot read the screen"
}

# In full screen, with the panel slid away, the pointer on the screen's top row must bring it back, whatever
# widget lies under the pointer there. $1 names the page for the failure message.
check_top_row_reveal() {
    press_f11
    wait_geometry "0 0 $screen"
    xdotool mousemove 400 15 # over the panel: it stays
    sleep 1
    shown=$(top_strip)
    xdotool mousemove 400 300 # below it: the panel slides away within about two seconds
    sleep 3
    [ "$(top_strip)" != "$shown" ] || fail "the panel did not slide away on the $1 page"
    xdotool mousemove 400 0
    i=0
    until [ "$(top_strip)" = "$shown" ]; do
        i=$((i + 1))
        [ "$i" -le 50 ] || fail "the screen's top row did not reveal the panel on the $1 page"
        sleep 0.1
    done
    press_f11
    wait_geometry "$windowed"
}

# Clicks the tool bar's first button, Next.
click_next() {
    win=$(xdotool search --onlyvisible --name "^$title\$" | head -n 1)
    xdotool mousemove --window "$win" 27 41 click 1
}

# Waits for the confirmation box over the main window and answers it with key $1 (y or n).
answer_box() {
    timeout 30 sh -c "until [ \$(xdotool search --onlyvisible --name '^$title\$' | wc -l) -ge 2 ]; do sleep 0.1; done" ||
        fail "no confirmation box"
    box=$(xdotool search --onlyvisible --name "^$title\$" | tail -n 1)
    xdotool windowfocus --sync "$box" key "$1"
    timeout 30 sh -c "until [ \$(xdotool search --onlyvisible --name '^$title\$' | wc -l) -eq 1 ]; do sleep 0.1; done" ||
        fail "the confirmation box did not close"
}

# Starts the viewer on today, then Ctrl+F, the words $1 and Enter: waits for the capture $2 to be shown.
find_in_viewer() {
    start_viewer
    wait_window "$title"
    wait_trace "change 1 $app/scrnsav/$today"
    press_key ctrl+f
    xdotool type --delay 30 "$1"
    xdotool key Return
    wait_trace "change 2 $2"
}

# same_picture, has_detail, video_frames
. "$(dirname "$0")/../support/picture_checks.sh"
# line_box, line_words, all_lines_sorted
. "$(dirname "$0")/../support/text_lines.sh"

# Ctrl+C on the window, then the clipboard's PNG into file $1 (at most 10 s for it to be offered). The
# clipboard is first given other content, so that only this copy can answer (xclip, owning it, answers any
# type with its text: what comes back must be a PNG).
copy_picture() {
    echo before | xclip -selection clipboard
    press_key ctrl+c
    png="[ \"\$(head -c 8 '$1' | od -An -tx1 | tr -d ' \\n')\" = 89504e470d0a1a0a ]"
    timeout 10 sh -c "until xclip -selection clipboard -t image/png -o >'$1' 2>/dev/null && $png; do sleep 0.1; done" ||
        fail "no PNG on the clipboard after Ctrl+C"
}

# Review > Save Picture As... (Ctrl+Shift+S), the file name $1 typed into the file dialog.
save_as() {
    press_key ctrl+shift+s
    wait_window "Save picture as"
    xdotool key ctrl+a
    xdotool type --delay 10 "$1"
    xdotool key Return
}

# Review > Export... (Ctrl+E) of the day selected, into file $1; waits (at most 60 s) for the file.
export_day() {
    press_key ctrl+e
    wait_window Export
    xdotool key ctrl+a
    xdotool type --delay 10 "$1"
    xdotool key Return
    timeout 60 sh -c "until [ -f '$1' ]; do sleep 0.1; done" || fail "Export... wrote no $1"
}

# The last capture of day $1, by name.
last_capture() {
    ls "$app/scrnsav/$1" | grep '\.jpg$' | tail -n 1
}

case "$scenario" in
single-instance)
    make_store
    start_viewer
    first=$viewer
    wait_window "$title"
    code=0
    timeout 30 "$app/qnview" || code=$?
    [ "$code" -eq 0 ] || fail "second instance: exit code $code"
    kill -0 "$first" || fail "first instance ended"
    [ "$(visible_windows "$title")" -eq 1 ] || fail "a second window appeared"
    kill -9 "$first"
    wait "$first" || true
    # The lock died with its holder: the next start runs normally.
    start_viewer
    wait_window "$title"
    close_viewer
    ;;
today)
    make_store
    start_viewer
    wait_window "$title"
    wait_trace "change 1 $app/scrnsav/$today"
    close_viewer
    ;;
hostile)
    "$mkstore" --hostile --out "$app/scrnsav" --today "$today" >/dev/null
    start_viewer
    wait_window "$title"
    wait_trace "change 1 $app/scrnsav/$today"
    # The damaged captures do not stop the fill; one error box names them once the fill is done.
    timeout 30 sh -c "until grep -q '^error ' '$QNVIEW_TRACE'; do sleep 0.1; done" || fail "no error reported"
    grep -qF "JPEG error #53 in $app/scrnsav/$today/09-20-00.jpg" "$QNVIEW_TRACE" || fail "the garbage capture is not named"
    grep -qF "Cannot open file $app/scrnsav/$today/10-00-01.jpg" "$QNVIEW_TRACE" || fail "the 6 GiB file is not named"
    [ "$(grep -c '^error' "$QNVIEW_TRACE")" -eq 1 ] || fail "more than one error reported"
    timeout 30 sh -c "until [ \$(xdotool search --onlyvisible --name '^$title\$' | wc -l) -ge 2 ]; do sleep 0.1; done" ||
        fail "no error box"
    box=$(xdotool search --onlyvisible --name "^$title\$" | tail -n 1)
    xdotool windowfocus --sync "$box" key Return
    timeout 30 sh -c "until [ \$(xdotool search --onlyvisible --name '^$title\$' | wc -l) -eq 1 ]; do sleep 0.1; done" ||
        fail "the error box did not close"
    close_viewer
    ;;
empty-yes | empty-no)
    sock="$XDG_RUNTIME_DIR/TKorvexSvr"
    start_peer record "$sock" "$work/received"
    if [ "$scenario" = empty-yes ]; then
        answer_prompt y
        expected='WM_KORVEXSETQN 0 0'
    else
        answer_prompt n
        # The peer takes the first connection it finds queued: ours, if the viewer sent nothing.
        "$peer" send "$sock" nothing-sent || fail "peer gone"
        expected=nothing-sent
    fi
    expect_exit_0 "$peer_pid"
    printf '%s\n' "$expected" | cmp -s - "$work/received" || fail "peer received: $(cat "$work/received")"
    ;;
empty-yes-no-service)
    answer_prompt y
    ;;
hung-service)
    start_peer hang "$XDG_RUNTIME_DIR/TKorvexSvr"
    answer_prompt y
    ;;
fullscreen)
    # F11 makes the window cover the whole screen and F11 again gives it back its bounds; twice, since
    # entering again saves the bounds anew.
    make_store
    start_viewer
    wait_window "$title"
    windowed=$(geometry)
    screen=$(xdotool getdisplaygeometry)
    for round in 1 2; do
        press_f11
        wait_geometry "0 0 $screen"
        press_f11
        wait_geometry "$windowed"
    done
    check_top_row_reveal thumbnail
    # The keyboard is in the tree again: Down selects today's first capture, which the picture page shows.
    press_key Down
    timeout 30 sh -c "until grep -q '^change 2 ' '$QNVIEW_TRACE'; do sleep 0.1; done" || fail "Down selected no capture"
    check_top_row_reveal picture
    close_viewer
    ;;
recognise)
    # A window shows three lines of words and the capture service runs with a 5 s interval: while it runs,
    # --search finds every word in a capture of today, and Find in the viewer started on the store then
    # shows the newest capture that holds one.
    words="walrus marmalade trombone periscope quarantine lantern saxophone glacier tapestry"
    "$text_window" Words "walrus marmalade trombone" "periscope quarantine lantern" \
        "saxophone glacier tapestry" &
    pids="$pids $!"
    wait_window Words
    mkdir -p "$HOME/.config/Korvex"
    printf '[General]\nintervalSeconds=5\n' >"$HOME/.config/Korvex/qnview-capture.conf"
    "$service" --store "$app/scrnsav" 2>"$work/service" &
    service_pid=$!
    pids="$pids $service_pid"
    # The first capture is written 5 s after the start; Tesseract's start and one reading of a screen of
    # three lines take a few seconds on its one idle-priority thread, and up to ten times that under the
    # sanitizers on a busy machine: 120 s holds that with room, while the code that never reads fails it.
    deadline=$(($(date +%s) + 120))
    for word in $words; do
        until "$service" --search "$word" --store "$app/scrnsav" >"$work/hits" 2>"$work/search"; do
            [ "$(date +%s)" -lt "$deadline" ] ||
                fail "the running service did not index \"$word\": $(cat "$work/search" "$work/service")"
            sleep 1
        done
        cut -f 2 "$work/hits" | grep -q "^$today " || fail "\"$word\" found in no capture of today"
    done
    kill -TERM "$service_pid"
    wait "$service_pid" || fail "the service did not end cleanly on SIGTERM"
    "$service" --search tapestry --store "$app/scrnsav" >"$work/hits" || fail "the hits are gone"
    newest=$(head -n 1 "$work/hits" | cut -f 1)
    find_in_viewer tapestry "$newest"
    close_viewer
    ;;
installed)
    # The programs as installed into a prefix of their own: the first start finds no store and asks;
    # "Yes" starts the capture service with its settings open; its first capture creates the store in
    # the user's data folder, and the next start of the viewer shows that day.
    prefix="$work/prefix"
    "$CMAKE_COMMAND" --install "$QNVIEW_BUILD_DIR" --prefix "$prefix" >/dev/null || fail "cmake --install"
    app="$prefix/bin"
    store="$HOME/.local/share/qnview/scrnsav"
    mkdir -p "$HOME/.config/Korvex"
    printf '[General]\nintervalSeconds=5\n' >"$HOME/.config/Korvex/qnview-capture.conf"
    answer_prompt y
    settings=$(timeout 30 xdotool search --sync --onlyvisible --name '^QnView Capture Settings$' | head -n 1) ||
        fail "the capture service did not open its settings"
    service=$(xdotool getwindowpid "$settings")
    pids="$pids $service"
    timeout 30 sh -c "until ls '$store/$today/'*.jpg >/dev/null 2>&1; do sleep 0.2; done" ||
        fail "no capture in $store/$today"
    [ ! -e "$app/scrnsav" ] || fail "a store was made beside the installed program"
    start_viewer
    wait_window "$title"
    wait_trace "change 1 $store/$today"
    close_viewer
    kill "$service"
    ;;
film)
    # The keys on the real window: "]" three times takes the show to 0.25 s, which the settings keep; Space
    # plays it through the day's captures in tree order, and each step changes what the screen shows.
    export XDG_CONFIG_HOME="$work/config"
    make_store
    start_viewer
    wait_window "$title"
    wait_trace "change 1 $app/scrnsav/$today"
    win=$(xdotool search --onlyvisible --name "^$title\$" | head -n 1)
    xdotool windowfocus --sync "$win" key bracketright bracketright bracketright
    timeout 10 sh -c "until grep -qx 'Period=250' '$XDG_CONFIG_HOME/Korvex/qnview.conf' 2>/dev/null; do sleep 0.1; done" ||
        fail "the period of 0.25 s was not kept"
    screen() { import -window root "$work/$1.png"; }
    steps() { grep -c '^change 2 ' "$QNVIEW_TRACE" || true; }
    screen thumbnails
    xdotool key space
    timeout 30 sh -c "until [ \$(grep -c '^change 2 ' '$QNVIEW_TRACE') -ge 4 ]; do sleep 0.05; done" ||
        fail "the show did not step"
    xdotool key space
    sleep 0.5
    shown=$(steps)
    screen stopped
    sleep 0.6
    [ "$(steps)" -eq "$shown" ] || fail "the show went on after Space"
    grep '^change 2 ' "$QNVIEW_TRACE" | head -n 4 | cut -d' ' -f3- >"$work/played"
    first_day=$(ls "$app/scrnsav" | head -n 1)
    first_capture=$(ls "$app/scrnsav/$first_day" | head -n 1)
    # Today's captures, then round to the first capture of the first day, as Next goes.
    printf '%s\n' "$app/scrnsav/$today"/*.jpg "$app/scrnsav/$first_day/$first_capture" |
        cmp -s - "$work/played" || fail "played out of order: $(cat "$work/played")"
    # One more step shows another picture; the screen shows it.
    xdotool key space
    timeout 30 sh -c "until [ \$(grep -c '^change 2 ' '$QNVIEW_TRACE') -gt $shown ]; do sleep 0.05; done" ||
        fail "the show did not start again"
    xdotool key space
    sleep 0.5
    screen stepped
    differs() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true)" != 0 ]; }
    differs thumbnails stopped || fail "the screen did not change when the show played"
    differs stopped stepped || fail "the screen did not change with a step"
    close_viewer
    ;;
live)
    # A capture written under a temporary name and renamed becomes a tile of the day shown and a node of the
    # tree; Next from the last capture reaches it; a new day folder joins the tree.
    make_store
    start_viewer
    wait_window "$title"
    wait_trace "change 1 $app/scrnsav/$today"
    last=$(last_capture "$today")
    for step in 1 2 3; do click_next; done
    wait_trace "change 2 $app/scrnsav/$today/$last"
    cp "$app/scrnsav/$today/$last" "$app/scrnsav/$today/23-59-59.jpg.part"
    sleep 1
    grep -q "23-59-59" "$QNVIEW_TRACE" && fail "a file still being written was taken for a capture"
    mv "$app/scrnsav/$today/23-59-59.jpg.part" "$app/scrnsav/$today/23-59-59.jpg"
    wait_trace "store capture+ $today/23-59-59.jpg"
    wait_trace "tile $app/scrnsav/$today/23-59-59.jpg"
    click_next
    wait_trace "change 2 $app/scrnsav/$today/23-59-59.jpg"
    mkdir "$app/scrnsav/2999-01-01"
    cp "$app/scrnsav/$today/$last" "$app/scrnsav/2999-01-01/08-00-00.jpg"
    wait_trace "store day+ 2999-01-01"
    wait_trace "store capture+ 2999-01-01/08-00-00.jpg"
    close_viewer
    ;;
refresh)
    # A capture removed from a day no one writes to any more leaves the tree at F5.
    "$mkstore" --out "$app/scrnsav" --days 3 --captures 3 --interval 60 --seed 1 --today "$today" >/dev/null
    start_viewer
    wait_window "$title"
    wait_trace "change 1 $app/scrnsav/$today"
    old=$(ls "$app/scrnsav" | head -n 1)
    gone=$(last_capture "$old")
    rm "$app/scrnsav/$old/$gone"
    sleep 1.5
    grep -q "store capture- $old/$gone" "$QNVIEW_TRACE" && fail "the old day was watched"
    press_key F5
    wait_trace "store capture- $old/$gone"
    close_viewer
    ;;
trash)
    # Delete moves the selected day, then a capture, into the trash after a confirmation answered No first.
    export XDG_DATA_HOME="$work/data"
    make_store
    start_viewer
    wait_window "$title"
    wait_trace "change 1 $app/scrnsav/$today"
    press_key Delete
    answer_box n
    [ -d "$app/scrnsav/$today" ] || fail "the day moved on No"
    press_key Delete
    answer_box y
    wait_trace "trash $app/scrnsav/$today"
    wait_trace "store day- $today"
    [ -d "$XDG_DATA_HOME/Trash/files/$today" ] || fail "the day is not in the trash"
    [ -d "$app/scrnsav/$today" ] && fail "the day is still in the store"
    yesterday=$(ls "$app/scrnsav" | tail -n 1)
    wait_trace "change 1 $app/scrnsav/$yesterday"
    click_next
    first=$(ls "$app/scrnsav/$yesterday" | grep '\.jpg$' | head -n 1)
    wait_trace "change 2 $app/scrnsav/$yesterday/$first"
    press_key Delete
    answer_box y
    wait_trace "store capture- $yesterday/$first"
    [ -f "$XDG_DATA_HOME/Trash/files/$first" ] || fail "the capture is not in the trash"
    close_viewer
    ;;
find)
    # Three small captures of real words, indexed by the capture service's --index; in the viewer, Ctrl+F and
    # a word drawn only on the last capture, then Enter, show that capture.
    "$mkstore" --out "$app/scrnsav" --text "$work/words" --days 1 --captures 3 --width 640 --height 360 \
        --seed 1 --today "$today" >/dev/null
    "$service" --index --store "$app/scrnsav" 2>"$work/indexing" || fail "--index: $(cat "$work/indexing")"
    last=$(last_capture "$today")
    word=$(awk -F '\t' '{ n = split($2, w, " "); for (i = 1; i <= n; i++) if (NR < 3) seen[w[i]] = 1; else if (!(w[i] in seen)) { print w[i]; exit } }' "$work/words")
    [ -n "$word" ] || fail "no word drawn on the last capture only"
    find_in_viewer "$word" "$app/scrnsav/$today/$last"
    close_viewer
    ;;
find-title)
    # Today's captures with the window in front at each recorded in the store's index by mkstore; Ctrl+F
    # and a word of the title of the window in front only at the last capture show that capture.
    printf 'mailer\tInbox - Quarterly report\t2\neditor\tnotes about tapestry\t1\n' >"$work/windows"
    "$mkstore" --out "$app/scrnsav" --days 1 --captures 3 --interval 60 --width 320 --height 240 --seed 1 \
        --today "$today" --windows "$work/windows" >/dev/null
    find_in_viewer tapestry "$app/scrnsav/$today/$(last_capture "$today")"
    [ "$(visible_windows "$title")" -eq 1 ] || fail "a message box over the capture found"
    close_viewer
    ;;
day-summary)
    # Review > Day Summary... by its keys, over a capture of today: four captures in the mail window, then two
    # in the editor. The summary's first row (the longest, mail) chosen with Enter shows today's thumbnail
    # page with mail's first capture in view; Down and Enter do the same for the editor.
    printf 'mailer\tInbox\t4\neditor\tnotes.txt\t2\n' >"$work/windows"
    "$mkstore" --out "$app/scrnsav" --days 2 --captures 6 --interval 60 --width 320 --height 240 --seed 1 \
        --today "$today" --windows "$work/windows" >/dev/null
    start_viewer
    wait_window "$title"
    wait_trace "change 1 $app/scrnsav/$today"
    click_next
    wait_trace "change 2 $app/scrnsav/$today/08-00-00.jpg"
    press_key alt+r
    xdotool key u
    wait_window "Day Summary of $today"
    summary=$(xdotool search --onlyvisible --name "^Day Summary of $today\$" | head -n 1)
    xdotool windowfocus --sync "$summary" key Return
    wait_trace "summary mailer $app/scrnsav/$today/08-00-00.jpg"
    [ "$(grep -cxF "change 1 $app/scrnsav/$today" "$QNVIEW_TRACE")" -eq 2 ] || fail "today's thumbnail page was not shown"
    xdotool windowfocus --sync "$summary" key Down Return
    wait_trace "summary editor $app/scrnsav/$today/08-04-00.jpg"
    close_viewer
    ;;
copy-text)
    # One capture of real words as large as the screen, indexed by the capture service's --index. In full
    # screen the picture page shows it at its own size from the screen's top-left corner, so a line's box in
    # the index is where it lies on the screen: a drag along the line with the mouse and Ctrl+C put its words
    # on the clipboard, as do a triple-click (a double-click its first word). Review > Copy All Text (its menu
    # item, then Ctrl+Shift+C) copies every line read.
    "$mkstore" --out "$app/scrnsav" --text "$work/words" --days 1 --captures 1 --width 1280 --height 1024 \
        --seed 3 --today "$today" >/dev/null
    "$service" --index --store "$app/scrnsav" 2>"$work/indexing" || fail "--index: $(cat "$work/indexing")"
    index="$app/scrnsav/.qnview-index.sqlite"
    # A line of three words or more, clear of the full-screen panel at the top and of the timeline below.
    set -- $(line_box "$index" 80 900)
    [ $# -eq 4 ] || fail "no line of three words in the index: $(cat "$work/indexing")"
    words=$(line_words "$index" "$@")
    clipboard() { timeout 5 xclip -selection clipboard -o 2>/dev/null || true; }
    set_clipboard() {
        printf '%s' "$1" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
        pids="$pids $!"
        timeout 5 sh -c "until [ \"\$(xclip -selection clipboard -o 2>/dev/null)\" = '$1' ]; do sleep 0.1; done" ||
            fail "cannot set the clipboard"
    }
    wait_clipboard() {
        i=0
        until [ "$(clipboard)" = "$1" ]; do
            i=$((i + 1))
            [ "$i" -le 100 ] || fail "$2: the clipboard holds \"$(clipboard)\", not \"$1\""
            sleep 0.1
        done
    }
    start_viewer
    wait_window "$title"
    wait_trace "change 1 $app/scrnsav/$today"
    click_next
    wait_trace "change 2 $app/scrnsav/$today/$(last_capture "$today")"
    screen=$(xdotool getdisplaygeometry)
    windowed=$(geometry)
    press_key F11
    wait_geometry "0 0 $screen"
    y=$((($2 + $4) / 2))
    xdotool mousemove $(($1 + 2)) "$y" sleep 0.3 mousedown 1 mousemove $(($1 + ($3 - $1) / 2)) "$y" \
        mousemove $(($3 - 2)) "$y" mouseup 1
    set_clipboard before
    press_key ctrl+c
    wait_clipboard "$words" "Ctrl+C after a drag along the line"
    # A double-click on the line's first word selects the word, a triple-click the line. The pause keeps the
    # double-click apart from the clicks that follow (Qt's interval is 400 ms).
    xdotool mousemove $(($1 + 2)) "$y" click --repeat 2 --delay 80 1
    press_key ctrl+c
    wait_clipboard "${words%% *}" "Ctrl+C after a double-click on the line's first word"
    sleep 0.6
    xdotool click --repeat 3 --delay 80 1
    set_clipboard before
    press_key ctrl+c
    wait_clipboard "$words" "Ctrl+C after a triple-click on the line"
    press_key F11
    wait_geometry "$windowed"
    all_lines_sorted "$index" >"$work/read"
    set_clipboard before
    press_key alt+r
    xdotool key t
    i=0
    until clipboard | sort | cmp -s - "$work/read"; do
        i=$((i + 1))
        [ "$i" -le 100 ] || fail "Review > Copy All Text copied \"$(clipboard)\""
        sleep 0.1
    done
    all=$(clipboard)
    set_clipboard before
    press_key ctrl+shift+c
    wait_clipboard "$all" "Ctrl+Shift+C"
    close_viewer
    ;;
archived)
    # Three days of real words, indexed, then the oldest archived by qnview-capture --archive: its JPEG files
    # are gone, and in the viewer, Ctrl+F and a word drawn only on its last capture show that capture. The
    # window in front at each capture stays in the index through the archiving.
    printf 'ledger\tQuarterly ledger\t2\n' >"$work/windows"
    "$mkstore" --out "$app/scrnsav" --text "$work/words" --days 3 --captures 2 --width 640 --height 360 \
        --seed 2 --today "$today" --windows "$work/windows" >/dev/null
    "$service" --index --store "$app/scrnsav" 2>"$work/indexing" || fail "--index: $(cat "$work/indexing")"
    old=$(ls "$app/scrnsav" | head -n 1)
    last=$(last_capture "$old")
    "$service" --archive --older-than 1 --store "$app/scrnsav" 2>"$work/archiving" ||
        fail "--archive: $(cat "$work/archiving")"
    [ -f "$app/scrnsav/$old/archive.mkv" ] || fail "no archive: $(cat "$work/archiving")"
    ! ls "$app/scrnsav/$old"/*.jpg >/dev/null 2>&1 || fail "JPEG files left in the archived day"
    ls "$app/scrnsav/$today"/*.jpg >/dev/null || fail "today was archived"
    "$service" --search ledger --store "$app/scrnsav" >"$work/titles" || fail "no window title found"
    awk -F '\t' -v day="/$old/" 'index($1, day) && $3 == "title" && $4 == "Quarterly ledger" { found = 1 }
        END { exit !found }' "$work/titles" ||
        fail "the archived day's window title is gone: $(cat "$work/titles")"
    word=$(awk -F '\t' -v day="$old/$last" '
        { n = split($2, w, " "); delete once; for (i = 1; i <= n; i++) if (!(w[i] in once)) { once[w[i]] = 1; count[w[i]]++ }
          if ($1 == day) mine = $2 }
        END { n = split(mine, w, " "); for (i = 1; i <= n; i++) if (count[w[i]] == 1) { print w[i]; exit } }' "$work/words")
    [ -n "$word" ] || fail "no word drawn on the archived day's last capture only"
    find_in_viewer "$word" "$app/scrnsav/$old/$last"
    [ "$(visible_windows "$title")" -eq 1 ] || fail "a message box over the archived capture"
    close_viewer
    ;;
service-archives)
    # The running service, set to archive days older than 2, archives the two oldest of five days on its own
    # while it captures today: owner-only videos in place of their JPEG files; the three newest days stay.
    "$mkstore" --out "$app/scrnsav" --days 5 --captures 3 --width 640 --height 360 --today "$today" >/dev/null
    mkdir -p "$HOME/.config/Korvex"
    printf '[General]\nintervalSeconds=5\narchiveAfterDays=2\n' >"$HOME/.config/Korvex/qnview-capture.conf"
    # Its settings window is on the bare screen: a screen of one colour would be no capture.
    "$service" --settings --store "$app/scrnsav" 2>"$work/service-log" &
    service_pid=$!
    pids="$pids $service_pid"
    set -- $(ls "$app/scrnsav")
    [ $# -eq 5 ] || fail "mkstore wrote $# days"
    # Archiving starts with the first turn of the capture timer, on an idle-priority thread: seconds here,
    # more under the sanitizers on a busy machine.
    archived="[ -f '$app/scrnsav/$1/archive.mkv' ] && [ -f '$app/scrnsav/$2/archive.mkv' ] &&
              ! ls '$app/scrnsav/$1'/*.jpg '$app/scrnsav/$2'/*.jpg >/dev/null 2>&1"
    timeout 90 sh -c "until $archived; do sleep 0.5; done" ||
        fail "$1 and $2 were not archived: $(cat "$work/service-log")"
    for old in "$1" "$2"; do
        [ "$(stat -c %a "$app/scrnsav/$old/archive.mkv" "$app/scrnsav/$old/archive.frames" | sort -u)" = 600 ] ||
            fail "the archive of $old is not owner-only"
    done
    for kept in "$3" "$4" "$5"; do
        [ ! -e "$app/scrnsav/$kept/archive.mkv" ] || fail "$kept was archived"
    done
    timeout 30 sh -c "until [ \$(ls '$app/scrnsav/$today' | grep -c '\.jpg\$') -gt 3 ]; do sleep 0.2; done" ||
        fail "no capture of today: $(cat "$work/service-log")"
    kill -TERM "$service_pid"
    wait "$service_pid" || fail "the service ended badly: $(cat "$work/service-log")"
    ;;
start-offer)
    # "Start at login" is on (its autostart entry is there) but no service runs, as after a crash: the
    # viewer's status bar offers to start it. A click on "Start capture service" starts the qnview-capture
    # beside the viewer; the section says it is starting, then shows its state, and the button is gone.
    make_store
    cp "$service" "$app/qnview-capture"
    mkdir -p "$HOME/.config/Korvex" "$HOME/.config/autostart"
    printf '[General]\nintervalSeconds=5\n' >"$HOME/.config/Korvex/qnview-capture.conf"
    printf '[Desktop Entry]\nType=Application\nName=QnView Capture\nExec="%s"\n' "$app/qnview-capture" \
        >"$HOME/.config/autostart/qnview-capture.desktop"
    start_viewer
    wait_window "$title"
    wait_trace "change 1 $app/scrnsav/$today"
    [ ! -S "$XDG_RUNTIME_DIR/TKorvexSvr" ] || fail "a service runs already"
    # The button is the status bar's last widget, left of the size grip.
    set -- $(geometry)
    xdotool mousemove $(($1 + $3 - 70)) $(($2 + $4 - 10)) click 1
    wait_trace "capture-service starting"
    wait_trace "capture-service capturing"
    started=$(pgrep -x -f "$app/qnview-capture") || fail "no service runs"
    pids="$pids $started"
    close_viewer
    kill "$started"
    ;;
service-budget)
    # A budget of 1 GB over three days whose oldest takes 1.1 GB: the running service deletes that day for
    # good (nothing goes to the trash), with its windows in the text index and its thumbnail pack, and
    # captures today; the two newer days stay. The day's room is taken by one file allocated at once (fallocate), not written.
    printf 'mailer\tInbox - Quarterly report\t3\n' >"$work/windows"
    "$mkstore" --out "$app/scrnsav" --days 3 --captures 3 --width 320 --height 240 --today "$today" \
        --windows "$work/windows" >/dev/null
    set -- $(ls "$app/scrnsav")
    [ $# -eq 3 ] || fail "mkstore wrote $# days"
    fallocate -l 1100M "$app/scrnsav/$1/padding" || fail "cannot take 1.1 GB for $1"
    "$service" --store "$app/scrnsav" --search Quarterly 2>&1 | grep -q "/$1/" || fail "$1 is not in the index"
    # The viewer's thumbnail packs of two of the days, where its cache keeps them for this store.
    packs="$HOME/.cache/qnview/$(printf '%s' "$(realpath "$app/scrnsav")" | sha256sum | cut -c1-32)"
    mkdir -p "$packs"
    echo pack >"$packs/$1.pack"
    echo pack >"$packs/$2.pack"
    mkdir -p "$HOME/.config/Korvex"
    printf '[General]\nintervalSeconds=5\narchiveAfterDays=0\nkeepGigabytes=1\nrecognitionPaused=true\n' \
        >"$HOME/.config/Korvex/qnview-capture.conf"
    # Its settings window is on the bare screen: a screen of one colour would be no capture.
    "$service" --settings --store "$app/scrnsav" 2>"$work/service-log" &
    service_pid=$!
    pids="$pids $service_pid"
    timeout 60 sh -c "while [ -e '$app/scrnsav/$1' ]; do sleep 0.2; done" ||
        fail "$1 was not deleted: $(cat "$work/service-log")"
    [ -d "$app/scrnsav/$2" ] && [ -d "$app/scrnsav/$3" ] || fail "a newer day went too: $(ls "$app/scrnsav")"
    # The deletion is logged once the deleting thread has handed its result back.
    logged="deleted the days past the store's limits: $1\$"
    timeout 10 sh -c "until grep -q \"\$0\" '$work/service-log'; do sleep 0.2; done" "$logged" ||
        fail "the deletion is not logged: $(cat "$work/service-log")"
    [ -z "$(find "$HOME" -path '*Trash*' -type f 2>/dev/null)" ] || fail "something went to the trash"
    [ ! -e "$packs/$1.pack" ] || fail "the thumbnail pack of $1 is still there"
    [ -e "$packs/$2.pack" ] || fail "the thumbnail pack of $2 went too"
    timeout 30 sh -c "until [ \$(ls '$app/scrnsav/$today' | grep -c '\.jpg\$') -gt 3 ]; do sleep 0.2; done" ||
        fail "no capture of today: $(cat "$work/service-log")"
    found=$("$service" --store "$app/scrnsav" --search Quarterly 2>&1) || true
    ! printf '%s\n' "$found" | grep -q "/$1/" || fail "the index still holds $1: $found"
    printf '%s\n' "$found" | grep -q "/$2/" || fail "the index lost $2: $found"
    kill -TERM "$service_pid"
    wait "$service_pid" || fail "the service ended badly: $(cat "$work/service-log")"
    ;;
pause)
    # The real capture service, capturing every 5 s into the viewer's store; the viewer's Program menu, by
    # its keys, pauses it: the status bar's section follows, and no capture comes while paused. Resume brings
    # the captures back; Pause for 15 minutes shows its end.
    make_store
    mkdir -p "$HOME/.config/Korvex"
    printf '[General]\nintervalSeconds=5\n' >"$HOME/.config/Korvex/qnview-capture.conf"
    "$service" --store "$app/scrnsav" 2>"$work/service-log" &
    service_pid=$!
    pids="$pids $service_pid"
    timeout 30 sh -c "until [ -S '$XDG_RUNTIME_DIR/TKorvexSvr' ]; do sleep 0.1; done" ||
        fail "the service does not listen: $(cat "$work/service-log")"
    captures() { ls "$app/scrnsav/$today" | grep -c '\.jpg$'; }
    start_viewer
    wait_window "$title"
    wait_trace "capture-service capturing"
    press_key alt+p
    xdotool key p
    wait_trace "capture-service paused"
    sleep 1 # a capture being written when the pause came
    paused=$(captures)
    sleep 12
    [ "$(captures)" -eq "$paused" ] || fail "captured while paused"
    press_key alt+p
    xdotool key u
    timeout 30 sh -c "until [ \$(grep -cx 'capture-service capturing' '$QNVIEW_TRACE') -ge 2 ]; do sleep 0.1; done" ||
        fail "Resume did not show"
    timeout 30 sh -c "until [ \$(ls '$app/scrnsav/$today' | grep -c '\.jpg\$') -gt $paused ]; do sleep 0.2; done" ||
        fail "no capture after Resume"
    press_key alt+p
    xdotool key 1
    wait_trace "capture-service paused-until"
    close_viewer
    kill "$service_pid"
    wait "$service_pid" || fail "the service ended badly: $(cat "$work/service-log")"
    ;;
take-out)
    # Three days of captures, the oldest archived as video by qnview-capture --archive. On today's first
    # capture: Ctrl+C puts it on the clipboard as PNG at its full size; Review > Save Picture As... writes its
    # JPEG bytes unchanged when JPEG is chosen and a PNG of it otherwise, and refuses a place in the store;
    # Review > Export... writes the day as a video of one frame a capture. On the archived day, the same
    # Ctrl+C and Export... take its captures from its video.
    "$mkstore" --out "$app/scrnsav" --days 3 --captures 3 --width 640 --height 360 --seed 1 --today "$today" >/dev/null
    old=$(ls "$app/scrnsav" | head -n 1)
    "$service" --archive --older-than 1 --store "$app/scrnsav" 2>"$work/archiving" ||
        fail "--archive: $(cat "$work/archiving")"
    [ -f "$app/scrnsav/$old/archive.mkv" ] || fail "no archive: $(cat "$work/archiving")"
    first=$(ls "$app/scrnsav/$today" | head -n 1)
    out="$work/out"
    mkdir "$out"
    start_viewer
    wait_window "$title"
    wait_trace "change 1 $app/scrnsav/$today"
    press_key Right
    wait_trace "change 2 $app/scrnsav/$today/$first"
    copy_picture "$work/clip.png"
    same_picture "$work/clip.png" "$app/scrnsav/$today/$first" || fail "the clipboard holds another picture"
    save_as "$out/copy.jpg"
    timeout 10 sh -c "until [ -f '$out/copy.jpg' ]; do sleep 0.1; done" || fail "no copy saved"
    cmp -s "$out/copy.jpg" "$app/scrnsav/$today/$first" || fail "the JPEG saved is not the capture's bytes"
    [ "$(stat -c %a "$out/copy.jpg")" = 600 ] || fail "the copy saved is open to others"
    save_as "$out/copy.png"
    timeout 10 sh -c "until [ -f '$out/copy.png' ]; do sleep 0.1; done" || fail "no PNG saved"
    [ "$(identify -format %m "$out/copy.png")" = PNG ] || fail "the PNG saved is no PNG"
    same_picture "$out/copy.png" "$app/scrnsav/$today/$first" || fail "the PNG saved shows another picture"
    save_as "$app/scrnsav/$today/copy.png"
    timeout 10 sh -c "until [ \$(xdotool search --onlyvisible --name '^$title\$' | wc -l) -eq 2 ]; do sleep 0.1; done" ||
        fail "no message refusing a copy inside the store"
    xdotool key Return
    [ ! -e "$app/scrnsav/$today/copy.png" ] || fail "a copy was written inside the store"
    export_day "$out/today.mp4"
    [ "$(video_frames "$out/today.mp4")" = 3 ] || fail "the video of today has $(video_frames "$out/today.mp4") frames"
    [ "$(stat -c %a "$out/today.mp4")" = 600 ] || fail "the video is open to others"
    # The same name typed again: the viewer asks before replacing the file. Cancel (the default) keeps it
    # and the dialog; Replace writes the export over it, which keeps the file's permissions.
    cp "$out/today.mp4" "$work/today.mp4"
    chmod 640 "$out/today.mp4"
    inode=$(stat -c %i "$out/today.mp4")
    press_key ctrl+e
    wait_window Export
    xdotool key ctrl+a
    xdotool type --delay 10 "$out/today.mp4"
    xdotool key Return
    wait_window "Replace the file."
    xdotool key Return
    timeout 10 sh -c "until [ \$(xdotool search --onlyvisible --name '^Replace the file.\$' | wc -l) -eq 0 ]; do sleep 0.1; done" ||
        fail "the question did not close"
    wait_window Export
    [ "$(stat -c %i "$out/today.mp4")" = "$inode" ] && cmp -s "$out/today.mp4" "$work/today.mp4" ||
        fail "the file was replaced though Cancel was chosen"
    xdotool key Return
    wait_window "Replace the file."
    xdotool key alt+r
    timeout 60 sh -c "until [ \$(stat -c %i '$out/today.mp4') != $inode ] && [ \$(ls -A '$out' | wc -l) -eq 3 ]; do sleep 0.1; done" ||
        fail "Replace did not write the export over the file"
    [ "$(video_frames "$out/today.mp4")" = 3 ] || fail "the video replaced has $(video_frames "$out/today.mp4") frames"
    [ "$(stat -c %a "$out/today.mp4")" = 640 ] || fail "the file replaced went from 640 to $(stat -c %a "$out/today.mp4")"
    [ "$(ls -A "$out" | wc -l)" -eq 3 ] || fail "files left beside the copies: $(ls -A "$out")"
    # The archived day, the first in the tree: the tree has the keys, Page Up takes it to the top, Down to
    # the first day, Right opens it and goes to its first capture.
    press_key Page_Up
    press_key Down
    wait_trace "change 1 $app/scrnsav/$old"
    for attempt in 1 2 3; do
        press_key Right
        timeout 3 sh -c "until grep -q '^change 2 $app/scrnsav/$old/' '$QNVIEW_TRACE'; do sleep 0.1; done" && break
    done
    grep -q "^change 2 $app/scrnsav/$old/" "$QNVIEW_TRACE" || fail "no capture of $old reached"
    copy_picture "$work/archived.png"
    [ "$(identify -format '%wx%h' "$work/archived.png")" = 640x360 ] || fail "the archived capture copied is not at full size"
    has_detail "$work/archived.png" || fail "the archived capture copied is blank"
    export_day "$out/archived.mp4"
    [ "$(video_frames "$out/archived.mp4")" = 3 ] || fail "the video of the archived day has $(video_frames "$out/archived.mp4") frames"
    close_viewer
    ;;
stretch)
    # Today's six captures, 09:00 to 09:50 ten minutes apart, on a strip from 09:00 to 10:00. In full screen
    # the picture page, and the captures as large as the screen, cover the screen, so the timeline lies along
    # its bottom: the pointer there brings it up, and Shift+drag from its left end to two fifths of the way
    # selects the stretch of the first three.
    # Escape leaves full screen and keeps the stretch; Review > Export... then proposes it, and the video
    # holds those three captures only.
    screen=$(xdotool getdisplaygeometry)
    "$mkstore" --out "$app/scrnsav" --days 1 --captures 6 --start 09:00:00 --interval 600 \
        --width "${screen% *}" --height "${screen#* }" --seed 1 --today "$today" >/dev/null
    first=$(ls "$app/scrnsav/$today" | head -n 1)
    out="$work/out"
    mkdir "$out"
    start_viewer
    wait_window "$title"
    windowed=$(geometry)
    wait_trace "change 1 $app/scrnsav/$today"
    press_key Right
    wait_trace "change 2 $app/scrnsav/$today/$first"
    press_f11
    wait_geometry "0 0 $screen"
    width=${screen% *}
    strip=$((${screen#* } - 34)) # on the strip, whether a scroll bar lies below it or not
    xdotool mousemove $((width / 2)) $((strip + 10))
    sleep 1
    xdotool mousemove 2 "$strip" keydown shift mousedown 1 mousemove $((width / 5)) "$strip" \
        mousemove $((width * 2 / 5)) "$strip" mouseup 1 keyup shift
    press_key Escape
    wait_geometry "$windowed"
    export_day "$out/stretch.mp4"
    [ "$(video_frames "$out/stretch.mp4")" = 3 ] ||
        fail "the video of the stretch has $(video_frames "$out/stretch.mp4") frames"
    close_viewer
    ;;
*)
    fail "unknown scenario"
    ;;
esac
echo "PASS ($scenario)"
