#!/usr/bin/env bash
# Smoke run of the real program under an X display (CTest runs it under
# xvfb-run): start the viewer, open a corpus file through the file history,
# answer the load selection, check the window, tour the menus and tools on
# it, exit through File > Exit. The run passes when the program ends with
# status 0, the opened file became the most recent history entry
# and nothing but expected notices reached stderr.
# Usage: smoke.sh PATH-TO-quarnel   (exit 77: skipped)
set -uo pipefail
prog="$1"
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/tests/support/real_program.sh"
corpus="$root/../shared/corpus"
target="$corpus/gds/arefs.gds"
other="$corpus/gds/alm.gds"
needs "$target" "$other"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
# The history lists "other" first; the run opens the second entry.
start_program "$prog" "$home" "$other" "$target"
win=$(wait_window '^Quarnel$')
[ -n "$win" ] || fail "no main window"
title=$(xdotool getwindowname "$win")
[ "$title" = "Quarnel" ] || fail "window title is '$title'"
# Give the program time to settle and the keyboard focus (no window manager).
sleep 2
xdotool windowfocus --sync "$win" 2>/dev/null
sleep 1

# dialog TITLE: waits for the dialog a menu item brings up and closes it with
# Escape.
dialog() {
  [ -n "$(wait_window "^$1\$")" ] || fail "no window '$1'"
  close_with_escape "^$1\$"
}

# File > history entry 2; the load selection dialog comes up with the first
# structure chosen: a click on OK (the left one of the two buttons centred
# at the bottom).
menu alt+f 2
# The dialog's window (both conditions: xdotool alone would take either).
dialog_window() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$pid" --name '^Load Selection: arefs.gds$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" -gt 200 ] && [ "$HEIGHT" -gt 200 ] && { echo "$w"; return; }
  done
}
dialog_shown() { [ -n "$(dialog_window)" ]; }
dialog_gone() { [ -z "$(dialog_window)" ]; }
until_true 20 dialog_shown || fail "no load selection dialog"
dlg=$(dialog_window)
sleep 2
eval "$(xdotool getwindowgeometry --shell "$dlg")"
xdotool mousemove --window "$dlg" $((WIDTH / 2 - 45)) $((HEIGHT - 26)) click 1
until_true 10 dialog_gone || fail "the load selection dialog stayed"
kill -0 "$pid" 2>/dev/null || fail "the program ended while opening a file"
title=$(xdotool getwindowname "$win")
[ "$title" = "Quarnel" ] || fail "window title after the open is '$title'"

# A tour of the menus and tools on the open file. Keys of the accelerator
# table, tools clicked at their places on the tool bars (positions in the
# window: row 1 at y 38, row 2 at y 85), and menus walked with the keyboard
# where the items' places do not depend on what else is enabled.
alive() { kill -0 "$pid" 2>/dev/null || fail "the program ended during the tour ($1)"; }
key() { xdotool key "$@"; sleep 0.7; }
tool() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep 0.7; }
xdotool windowfocus --sync "$win" 2>/dev/null
# Zoom in, out, in, refresh; Previous, Next, Fit and Refresh tools.
key shift+z; key z; key shift+z; key F5; alive zoom
tool 341 38; tool 363 38; tool 312 38; tool 287 38; alive history
# Array edges, outline, fill; text off and on; fill and outline again.
tool 216 85; tool 240 85; tool 193 85; tool 24 85; tool 24 85; tool 49 85; tool 49 85; alive styles
# Grid on and off, coarser and finer.
tool 351 85; tool 351 85; tool 305 85; tool 328 85; alive grid
key f; alive fit
# View > Status bar, twice.
xdotool windowfocus --sync "$win" 2>/dev/null
menu alt+v Down Return; menu alt+v Down Return; alive statusbar
# Settings > Preferences (second item from the end), Cancel with Escape.
menu alt+t Up Up Return; dialog Preferences; alive preferences
xdotool windowfocus --sync "$win" 2>/dev/null
# Help > About (the last item) and Help > Support (the first, reached back
# from the second), each closed.
menu alt+h Up Return; dialog About; alive about
xdotool windowfocus --sync "$win" 2>/dev/null
menu alt+h Down Up Return; dialog Support; alive support
xdotool windowfocus --sync "$win" 2>/dev/null
title=$(xdotool getwindowname "$win")
[ "$title" = "Quarnel" ] || fail "window title after the tour is '$title'"

# File > Exit.
ended() { ! kill -0 "$pid" 2>/dev/null; }
menu alt+f x
until_true 20 ended || fail "the program did not end after File > Exit"
wait "$pid"; status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
grep -qx "file1=$target" "$home/.Quarnel" || fail "the opened file is not the most recent history entry"
# Expected notices: GTK's complaint about drawing the tab bar of the MDI
# notebook before it has a size (seen on loaded machines while the docking
# manager lays the frame out). Anything else on stderr is a fault.
if grep -v '^$' "$home/err.txt" |
    grep -v 'Gtk-WARNING .*Drawing a gadget with negative dimensions.*owner GtkNotebook' | grep -q .; then
  fail "unexpected output on stderr"
fi
echo "smoke run passed"
