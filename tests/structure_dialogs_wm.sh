#!/usr/bin/env bash
# The structure dialogs of the real program under a window manager
# (openbox, started on the display for this run): on the real chip, each
# of the two dialogs opens centred on the main window at its first showing,
# whichever the user opens first with the keys (Ctrl+R, Escape, Ctrl+H in
# one document; Ctrl+H, Escape, Ctrl+R in a second one, which has dialogs
# of its own).
# Usage: structure_dialogs_wm.sh PATH-TO-quarnel   (exit 77: skipped)
set -uo pipefail
prog="$1"
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/tests/support/real_program.sh"
corpus="$root/../shared/corpus/oasis"
first="$corpus/blend_crash_au.gds.gz"
second="$corpus/blend_crash2.oas"
needs "$first" "$second"
command -v openbox >/dev/null || { echo "openbox not installed: skipped"; exit 77; }

home="$(mktemp -d)"
wm=""
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
HOME="$home" XDG_CONFIG_HOME="$home/.config" openbox --sm-disable > "$home/wm.txt" 2>&1 &
wm=$!
wm_ready() { xdotool get_num_desktops >/dev/null 2>&1; }
until_true 5 wm_ready
sleep 1

start_program "$prog" "$home" "$first" "$second"
main=$(wait_window '^Quarnel$')
[ -n "$main" ] || fail "no main window"
sleep 2
focus_main() { xdotool windowactivate --sync "$main" >/dev/null 2>&1; sleep 0.5; }

# File > history entry n; in the load selection the last row, the chip's
# top structure "caravel", then OK.
open_entry() {
  focus_main
  menu alt+f "$1"
  local dlg
  dlg=$(wait_window '^Load Selection: ')
  [ -n "$dlg" ] || fail "no load selection dialog for history entry $1"
  sleep 1
  xdotool key End; sleep 0.5; xdotool key Return
  until_true 60 no_window '^Load Selection: ' || fail "the load selection dialog stayed"
  sleep "$(scaled 3)"  # the chip opened and drawn
}
# offset W: sets dx, dy to how far the centre of window W is from the main
# window's; true when within 40 pixels each way.
offset() {
  local mx my mw mh
  eval "$(xdotool getwindowgeometry --shell "$main")"
  mx=$X my=$Y mw=$WIDTH mh=$HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1")"
  dx=$(((X + WIDTH / 2) - (mx + mw / 2))) dy=$(((Y + HEIGHT / 2) - (my + mh / 2)))
  [ ${dx#-} -le 40 ] && [ ${dy#-} -le 40 ]
}
# Opens a dialog with the key on the main window and checks that it is
# centred on the main window (within the window manager's frame).
centred() {
  local key="$1" title="$2" w
  focus_main
  xdotool key "$key"
  w=$(wait_window "$title")
  [ -n "$w" ] || fail "no window '$title' after $key"
  # Placed by the window manager once shown: its place, once it holds.
  until_true 5 offset "$w"
  offset "$w"; local centred=$?
  echo "$title: at $X,$Y ${WIDTH}x$HEIGHT, centre off the main window's by $dx,$dy"
  [ "$centred" -eq 0 ] || fail "'$title' is not centred on the main window"
  close_with_escape "$title"
}

open_entry 1
centred ctrl+r '^Structure Selection:blend_crash_au.gds.gz$'
centred ctrl+h '^Structure Hierarchy:blend_crash_au.gds.gz$'
open_entry 2
centred ctrl+h '^Structure Hierarchy:blend_crash2.oas$'
centred ctrl+r '^Structure Selection:blend_crash2.oas$'
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "structure dialogs centred under a window manager"
