#!/usr/bin/env bash
# Reading benchmark: generates a flat GDSII file of about 4 million
# boundaries and paths (~230 MB, in /tmp, removed afterwards) and reads it with
# layout-stats from a Release build. Prints the file size, the totals line and
# the reading speed.
#   bench/read_bench.sh [ELEMENTS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUARNEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target layout-stats gen_flat_gds >/dev/null
file="$(mktemp /tmp/flat-XXXXXX.gds)"
trap 'rm -f "$file"' EXIT
"$build/bench/gen_flat_gds" "$file" "${1:-4000000}"
bytes=$(stat -c %s "$file")
cat "$file" > /dev/null  # into the page cache, so the disk does not count
line=$("$build/bench/layout-stats" "$file")
echo "file_mb=$((bytes / 1048576))"
echo "$line"
secs=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$line")
awk -v b="$bytes" -v s="$secs" 'BEGIN { printf "mb_per_s=%.0f\n", b / 1048576 / s }'
