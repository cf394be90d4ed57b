#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test through CTest. Tests that
# need a display run under xvfb-run. Then, in a build without sanitizers, the
# reads under an address-space limit and the GUI tests that drive the real
# pointer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
build="$root/build-test"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARNEL_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"

# The reads under an address-space limit cannot run beside the sanitizers'
# shadow memory: they run in a build without them.
plain="$root/build-plain"
cmake -S "$root" -B "$plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$plain" -j"$(nproc)" --target test_formats guitest_canvas guitest_shell
"$plain/tests/test_formats" --gtest_filter='ReadAddressSpace*'

# The tests that click and drag with the real pointer run again at full speed:
# the sanitizer build is slow enough to hide two quick presses on one spot
# that the toolkit takes as a double click.
cd "$plain"
ctest --output-on-failure -j2 -R '^guitest_(canvas|shell)$'
