#!/bin/bash
# damage_compare.sh OLD_CONVERT NEW_CONVERT DIR [JOBS]
#
# Reads every layout file of DIR (such as bench/gen_damaged writes) with two
# builds of layout-convert: OLD on one thread, NEW on one thread, on 2 and 4
# threads, and with the viewer's own choice of threads on two processors
# (taskset -c $DAMAGE_CPUS, default 4,5). Each of NEW's reads must give what
# OLD's gives: the same GDSII written (byte for byte, the BGNLIB and BGNSTR
# dates left out of the comparison) or the same first error line. A read that
# takes over 60 s is a hang; a hang or a crash is a failure, whatever the other
# build did. Files are read JOBS at a time (at most 4, default 4).
#
# Prints a summary: files, reads ok, errors (as OLD read them), failures and
# mismatches, each mismatch and failure with the outcomes. The outcome of every
# file is kept in the results file named at the end; the written files of a
# mismatch are kept beside it. Exit status 0 when there is no mismatch and no
# failure, 1 otherwise.
set -u

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
  echo "usage: damage_compare.sh OLD_CONVERT NEW_CONVERT DIR [JOBS]" >&2
  exit 2
fi
OLD=$(realpath "$1")
NEW=$(realpath "$2")
DIR=$3
JOBS=${4:-4}
if [ "$JOBS" -gt 4 ]; then JOBS=4; fi
if [ "$JOBS" -lt 1 ]; then JOBS=1; fi
for exe in "$OLD" "$NEW"; do
  if [ ! -x "$exe" ]; then
    echo "damage_compare.sh: $exe is not a program" >&2
    exit 2
  fi
done
CPUS=${DAMAGE_CPUS:-4,5}
if ! taskset -c "$CPUS" true 2>/dev/null; then CPUS=0,1; fi
TIMEOUT=${DAMAGE_TIMEOUT:-60}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/damage_compare.XXXXXX")
SCRATCH=$(mktemp -d /dev/shm/damage_compare.XXXXXX 2>/dev/null || mktemp -d "$WORK/scratch.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
trap 'exit 130' INT TERM
export OLD NEW WORK SCRATCH CPUS TIMEOUT

# One read: prints its outcome on one line ("ok", "error: ...", "timeout",
# "crash: status N: ...").
read_one() {
  local out=$1 log=$2
  shift 2
  timeout -k 5 "$TIMEOUT" "$@" "$out" >"$log" 2>"$log.err"
  local rc=$?
  local first=""
  if [ $rc -eq 0 ] && [ -f "$out" ]; then
    echo "ok"
    return
  fi
  [ $rc -eq 1 ] && first=$(grep -m1 '^error: ' "$log")
  if [ $rc -eq 124 ]; then
    echo "timeout"
  elif [ -n "$first" ]; then
    echo "$first"
  else
    echo "crash: status $rc: $(cat "$log" "$log.err" | head -c 300 | tr '\n\t' '  ')"
  fi
}
export -f read_one

# Whether two written GDSII files are the same but for their dates.
same_gds() {
  cmp -s "$1" "$2" && return 0
  perl -e '
    sub masked {
      my ($f) = @_;
      open(my $h, "<:raw", $f) or return undef;
      local $/;
      my $d = <$h>;
      my $p = 0;
      while ($p + 4 <= length $d) {
        my ($len, $type) = unpack("nC", substr($d, $p, 3));
        last if $len < 4 || $p + $len > length $d;
        substr($d, $p + 4, $len - 4) = "\0" x ($len - 4) if $type == 1 || $type == 5;
        $p += $len;
      }
      return $d;
    }
    my ($a, $b) = (masked($ARGV[0]), masked($ARGV[1]));
    exit(defined $a && defined $b && $a eq $b ? 0 : 1);
  ' "$1" "$2"
}
export -f same_gds

# One file: prints "STATE<TAB>FILE<TAB>OLD_OUTCOME<TAB>DETAILS", STATE one of
# ok, error, mismatch, failure.
compare_file() {
  local f=$1 name w
  name=$(basename "$f")
  w="$SCRATCH/$name"
  mkdir -p "$w"
  local old
  old=$(read_one "$w/old.gds" "$w/old.log" "$OLD" --threads 1 "$f")
  local state details=""
  case "$old" in
    ok) state=ok ;;
    error:*) state=error ;;
    *) state=failure; details="old: $old" ;;
  esac
  local run new
  for run in 1 2 4 cpus; do
    if [ $run = cpus ]; then
      new=$(read_one "$w/new-$run.gds" "$w/new-$run.log" taskset -c "$CPUS" "$NEW" "$f")
    else
      new=$(read_one "$w/new-$run.gds" "$w/new-$run.log" "$NEW" --threads $run "$f")
    fi
    local label="new, $run threads"
    [ $run = 1 ] && label="new, 1 thread"
    [ $run = cpus ] && label="new, processors $CPUS"
    case "$new" in
      timeout | crash:*)
        state=failure
        details="$details${details:+; }$label: $new"
        continue
        ;;
    esac
    if [ "$new" != "$old" ]; then
      [ $state = failure ] || state=mismatch
      details="$details${details:+; }$label: $new"
    elif [ "$old" = ok ] && ! same_gds "$w/old.gds" "$w/new-$run.gds"; then
      [ $state = failure ] || state=mismatch
      details="$details${details:+; }$label: other GDSII written"
    fi
  done
  if [ $state = mismatch ] || [ $state = failure ]; then
    mkdir -p "$WORK/kept"
    cp -r "$w" "$WORK/kept/"
  fi
  rm -rf "$w"
  printf '%s\t%s\t%s\t%s\n' "$state" "$name" "$old" "$details"
}
export -f compare_file

start=$(date +%s)
find "$DIR" -maxdepth 1 -type f \( -name '*.gds' -o -name '*.oas' -o -name '*.gds.gz' -o -name '*.oas.gz' \) -print0 |
  sort -z | xargs -0 -r -n 1 -P "$JOBS" bash -c 'compare_file "$0"' >"$WORK/results.txt"
seconds=$(($(date +%s) - start))

count() { awk -F'\t' -v s="$1" '$1 == s' "$WORK/results.txt" | wc -l; }
files=$(wc -l <"$WORK/results.txt")
mismatches=$(count mismatch)
failures=$(count failure)
echo "files: $files"
echo "reads ok: $(count ok)"
echo "errors: $(count error)"
echo "failures: $failures"
echo "mismatches: $mismatches"
awk -F'\t' '$1 == "mismatch" || $1 == "failure" { printf "%s %s: old: %s; %s\n", toupper($1), $2, $3, $4 }' \
  "$WORK/results.txt" | sort
echo "seconds: $seconds"
echo "results: $WORK/results.txt"
[ "$mismatches" -eq 0 ] && [ "$failures" -eq 0 ]
