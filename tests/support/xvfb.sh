#!/usr/bin/env bash
# Runs a GUI test under its own Xvfb. CTest starts several at once, and
# xvfb-run -a alone lets two of them pick the same free display number at the
# same moment (one X server then fails and its test cannot open the display):
# each run starts its search at a random number instead.
exec xvfb-run -a -n $((100 + RANDOM % 3000)) -s "-screen 0 1280x1024x24" "$@"
