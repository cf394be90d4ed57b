# Sourced by the scripts that drive the real program under an X display
# (smoke.sh, structure_dialogs_wm.sh): what a run needs, the program started
# with a file history of its own, a failure that shows the program's stderr,
# the time limits of the run, the waits for its windows and its menus.

# scaled SECONDS: the whole seconds a wait of SECONDS in a Release build on a
# quiet machine gets in this run: times the build's slowdown
# (QUARNEL_TEST_SLOWDOWN, set by CMake from the build type) and times the
# machine's load (tasks running or ready per core, the larger of the last
# minute's average and the count of this moment; at least 1).
scaled() {
  awk -v s="$1" -v b="${QUARNEL_TEST_SLOWDOWN:-1}" -v n="$(nproc)" '{
    split($4, now, "/"); l = $1 > now[1] ? $1 : now[1]
    f = l / n; if (f < 1) f = 1; if (b < 1) b = 1
    t = s * b * f; printf "%d\n", t == int(t) ? t : int(t) + 1 }' /proc/loadavg
}

# until_true SECONDS COMMAND...: runs COMMAND every 0.2 s until it succeeds,
# for at most the scaled time; its status is the last run's.
until_true() {
  local end=$((SECONDS + $(scaled "$1")))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}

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

# no_window PATTERN: whether the program shows no such window.
no_window() {
  [ -z "$(window "$1")" ]
}

# wait_window PATTERN: the same as window, waiting for it (30 s scaled).
wait_window() {
  local end=$((SECONDS + $(scaled 30))) w
  until w=$(window "$1"); [ -n "$w" ] || [ "$SECONDS" -ge "$end" ]; do
    sleep 0.2
  done
  echo "$w"
}

# wait_gone PATTERN: waits until the program shows no such window (10 s
# scaled); fails when one stays.
wait_gone() {
  until_true 10 no_window "$1"
}

# close_with_escape PATTERN: closes the program's window with Escape, pressed
# again while the window had not taken the key yet; the run fails when the
# window stays.
close_with_escape() {
  for _ in 1 2 3; do
    sleep 1
    xdotool key Escape
    wait_gone "$1" && return
  done
  fail "Escape left '$1' open"
}

# A menu's popup shows as a window of the program named after it.
menu_shown() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = quarnel ] && return 0
  done
  return 1
}
menu_gone() { ! menu_shown; }
# menu KEY KEY...: opens a menu with the first key and, once it shows, walks
# it with the others; then waits for it to go.
menu() {
  local open="$1"
  shift
  xdotool key "$open"
  until_true 10 menu_shown || fail "no menu after $open"
  sleep 0.3
  for k in "$@"; do xdotool key "$k"; sleep 0.3; done
  until_true 10 menu_gone || fail "the menu of $open stayed"
}
