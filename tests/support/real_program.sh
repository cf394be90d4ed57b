# Sourced by the scripts that drive the real program under an X display
# (smoke.sh, structure_dialogs_wm.sh): what a run needs, the program started
# with a file history of its own, a failure that shows the program's stderr,
# and the wait for one of its windows.

# needs FILE...: skips the run (exit 77) unless every file is readable; the
# run stops without xdotool or a display.
needs() {
  local f
  for f in "$@"; do
    [ -r "$f" ] || { echo "corpus not present: skipped"; exit 77; }
  done
  command -v xdotool >/dev/null || { echo "xdotool missing"; exit 1; }
  [ -n "${DISPLAY:-}" ] || { echo "no display"; exit 1; }
}

# start_program PROG HOME FILE...: runs PROG in the background with HOME as
# its home and the files as its history, most recent first; sets pid.
start_program() {
  local prog="$1" home="$2" i=0 f
  shift 2
  : > "$home/.Quarnel"
  for f in "$@"; do
    i=$((i + 1))
    printf 'file%d=%s\n' "$i" "$f" >> "$home/.Quarnel"
  done
  HOME="$home" "$prog" > "$home/out.txt" 2> "$home/err.txt" &
  pid=$!
}

# fail TEXT: ends the run as failed (the program with it), with its stderr.
fail() {
  echo "FAIL: $*"
  kill "$pid" 2>/dev/null
  echo "--- stderr:"; cat "$home/err.txt"
  exit 1
}

# window PATTERN: prints the program's visible window whose title matches,
# nothing when it has none.
window() {
  xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -1
}

# wait_window PATTERN: the same, waiting up to 30 s for it.
wait_window() {
  local w=""
  for _ in $(seq 1 150); do
    w=$(window "$1")
    [ -n "$w" ] && break
    sleep 0.2
  done
  echo "$w"
}
