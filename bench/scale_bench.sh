#!/usr/bin/env bash
# Scale benchmark: generates files of many structures (default 100,000) with
# gen_hier, GDSII and OASIS, each as a chain (every structure places the next)
# and as a wide two-level tree (TOP places all others); the OASIS files name
# their cells only at the end (forward references). Reads each with
# layout-stats from a Release build and prints its totals line (seconds= is
# the read) and the whole run's wall time (read, hierarchy passes, release).
#   bench/scale_bench.sh [STRUCTURES]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUARNEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target layout-stats gen_hier >/dev/null
dir="$(mktemp -d /tmp/scale-XXXXXX)"
trap 'rm -rf "$dir"' EXIT
for kind in gds oas; do
  for shape in chain tree; do
    file="$dir/$shape.$kind"
    "$build/bench/gen_hier" "$kind" "$shape" "$file" "${1:-100000}"
    start=$(date +%s.%N)
    line=$("$build/bench/layout-stats" "$file")
    end=$(date +%s.%N)
    echo "$kind $shape: ${line%% levels=*} wall_seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')"
  done
done
