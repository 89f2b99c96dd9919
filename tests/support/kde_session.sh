#!/bin/sh
# Runs a command on a headless KDE Plasma (KWin) desktop of its own: see desktop_session.sh.
#   kde_session.sh COMMAND [ARGS...]
exec bash "$(dirname "$0")/desktop_session.sh" kde "$@"
