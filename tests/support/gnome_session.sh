#!/bin/sh
# Runs a command on a headless GNOME Shell desktop of its own: see desktop_session.sh.
#   gnome_session.sh COMMAND [ARGS...]
exec bash "$(dirname "$0")/desktop_session.sh" gnome "$@"
