#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz and runs each for SECONDS (default
# 600), all at once at low priority. Seeds come from ../shared/corpus when it
# is there; what a run finds is left in build-fuzz/findings/NAME, and a run
# goes on after a finding.
#   bash tests/fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-600}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(GDSReaderFuzz GDSScannerFuzz OASReaderFuzz LayersCsvFuzz Layers3DCsvFuzz)
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARNEL_FUZZ=ON \
  -DQUARNEL_BUILD_TESTS=OFF -DQUARNEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j4 --target "${targets[@]}"

corpus="$root/../shared/corpus"
seed() {  # seed NAME DIR...: a working corpus of the named corpus folders
  local dir="$build/corpus/$1"
  shift
  mkdir -p "$dir"
  for src in "$@"; do
    [ -d "$corpus/$src" ] && find "$corpus/$src" -type f -size -4M -exec cp -n {} "$dir/" \;
  done
  echo "$dir"
}
csvseed() {
  local dir="$build/corpus/$1"
  mkdir -p "$dir"
  printf '%s\n' "Visible,Layer#,DataType,Fill Solid Color,Draw Hatch,Fill Color,Fill Pattern Id,Outline Color,Outline Type,Outline Width,Description" \
    "1,1,0,0,1,255 0 0,3,0 0 255,100,1,metal" "// comment" "0,0,257,1,0,1 2 3,0,4 5 6,104,2," >"$dir/layers.csv"
  printf '%s\n' "1,5,7,0,1,255 0 0,3,0 0 255,101,1,via,3,2.5,-1" "1,255,255,1,1,0 0 0,0,0 0 0,100,1,,0,1,0" >"$dir/layers3d.csv"
  echo "$dir"
}

pids=()
for t in "${targets[@]}"; do
  case "$t" in
    GDSReaderFuzz | GDSScannerFuzz) dir=$(seed "$t" gds) ;;
    OASReaderFuzz) dir=$(seed "$t" oasis bool) ;;
    *) dir=$(csvseed "$t") ;;
  esac
  mkdir -p "$build/findings/$t"
  # After a finding the target starts again for the rest of the time: one
  # known fault must not hide the others.
  (cd "$build/findings/$t" && end=$((SECONDS + seconds)) &&
    while [ $SECONDS -lt $end ]; do
      nice -n 19 "$build/tests/fuzz/$t" -max_total_time=$((end - SECONDS)) -rss_limit_mb=4096 -malloc_limit_mb=4096 \
        -timeout=300 -max_len=65536 -print_final_stats=1 "$dir" >>"$build/findings/$t.log" 2>&1 || true
    done) &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || true
  found=$(find "$build/findings/${targets[$i]}" -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
  if [ "$found" -eq 0 ]; then echo "${targets[$i]}: nothing found"; else echo "${targets[$i]}: $found FOUND, see build-fuzz/findings/${targets[$i]}"; status=1; fi
done
exit $status
