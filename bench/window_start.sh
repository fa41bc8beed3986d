#!/usr/bin/env bash
# Start-up of the window, for each tree given: the time from starting
# dtuconf to its window being mapped on the X server, and the program's
# resident memory a second later; beside it the same for the tree's
# minimal_window (a Qt main window with one label, built with the same
# flags), and the ratio of the two start times. Each program runs RUNS
# times (5) in turn, on one display, dtuconf against one dtusim as
# scripts/run starts it.
#   xvfb-run -a bench/window_start.sh build build-asan
# Needs x11-utils (xev).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS="${RUNS:-5}"
[ -n "${DISPLAY:-}" ] || { echo "no display: run it under xvfb-run -a" >&2; exit 1; }
[ $# -ge 1 ] || set -- build build-asan
export ASAN_OPTIONS="detect_leaks=0"

work="$(mktemp -d)"
sim=""
trap '[ -n "$sim" ] && kill "$sim" 2>/dev/null; rm -rf "$work"' EXIT
"$ROOT/$1/bin/dtusim" --link "$work/module" >/dev/null &
sim=$!
for _ in $(seq 100); do [ -e "$work/module" ] && break; sleep 0.05; done

# One start of a program with its arguments: prints "MS KB".
start_once() {
  local line t0 t1 pid rss
  coproc XEV { stdbuf -oL xev -root -event substructure; }
  sleep 0.3  # xev is listening
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1 &
  pid=$!
  while read -r line <&"${XEV[0]}"; do
    [[ "$line" == MapNotify* ]] && break
  done
  t1=$(date +%s%N)
  sleep 1
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  kill "$XEV_PID" 2>/dev/null; wait "$XEV_PID" 2>/dev/null || true
  echo "$(( (t1 - t0) / 1000000 )) $rss"
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

printf '%-24s %8s %8s %8s   (of %d starts; every start: ms/MB)\n' program median_ms best_ms rss_MB "$RUNS"
declare -A results
for ((run = 0; run < RUNS; run++)); do
  for tree in "$@"; do
    results[$tree/dtuconf]+="$(start_once "$ROOT/$tree/bin/dtuconf" --port "$work/module")"$'\n'
    if [ -x "$ROOT/$tree/bin/minimal_window" ]; then
      results[$tree/minimal_window]+="$(start_once "$ROOT/$tree/bin/minimal_window")"$'\n'
    fi
  done
done
# On a shared machine other work lengthens some starts: the best start shows
# what the program needs, and the ratio is taken start by start (each dtuconf
# start with the minimal window's start right after it), then the median.
for tree in "$@"; do
  for program in dtuconf minimal_window; do
    key="$tree/$program"
    [ -n "${results[$key]:-}" ] || continue
    ms=$(awk 'NF {print $1}' <<<"${results[$key]}" | median)
    best=$(awk 'NF {print $1}' <<<"${results[$key]}" | sort -n | head -n1)
    kb=$(awk 'NF {print $2}' <<<"${results[$key]}" | median)
    all=$(awk 'NF {printf "%s/%.0f ", $1, $2 / 1024}' <<<"${results[$key]}")
    printf "%-24s %8d %8d %8.0f   %s\n" "$key" "$ms" "$best" "$(awk -v kb="$kb" "BEGIN {print kb / 1024}")" "$all"
  done
  if [ -n "${results[$tree/minimal_window]:-}" ]; then
    ratio=$(paste <(awk 'NF {print $1}' <<<"${results[$tree/dtuconf]}") \
                  <(awk 'NF {print $1}' <<<"${results[$tree/minimal_window]}") |
              awk '$2 > 0 {printf "%.3f\n", $1 / $2}' | median)
    best=$(paste <(awk 'NF {print $1}' <<<"${results[$tree/dtuconf]}" | sort -n | head -n1) \
                 <(awk 'NF {print $1}' <<<"${results[$tree/minimal_window]}" | sort -n | head -n1) |
             awk '$2 > 0 {printf "%.2f", $1 / $2}')
    printf "%-24s %8.2f %8s   (dtuconf / minimal_window: median of paired starts, best starts)\n" "$tree ratio" "$ratio" "$best"
  else
    printf "%-24s %8s\n" "$tree ratio" "-"
  fi
done
