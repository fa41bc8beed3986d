#!/usr/bin/env bash
# Start-up of the window, for each tree given: the time from starting
# dtuconf to its window being mapped on the X server, and the program's
# resident memory a second later. Each tree runs RUNS times (5) in turn, on
# one display, against one dtusim, as scripts/run starts them.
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

# One start: prints "MS KB".
start_once() {
  local program="$1" line t0 t1 pid rss
  coproc XEV { stdbuf -oL xev -root -event substructure; }
  sleep 0.3  # xev is listening
  t0=$(date +%s%N)
  "$program" --port "$work/module" >/dev/null 2>&1 &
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

printf '%-12s %8s %8s   (median of %d starts; every start: ms/MB)\n' tree start_ms rss_MB "$RUNS"
declare -A results
for ((run = 0; run < RUNS; run++)); do
  for tree in "$@"; do
    results[$tree]+="$(start_once "$ROOT/$tree/bin/dtuconf")"$'\n'
  done
done
for tree in "$@"; do
  ms=$(awk 'NF {print $1}' <<<"${results[$tree]}" | median)
  kb=$(awk 'NF {print $2}' <<<"${results[$tree]}" | median)
  all=$(awk 'NF {printf "%s/%.0f ", $1, $2 / 1024}' <<<"${results[$tree]}")
  printf "%-12s %8d %8.0f   %s\n" "$tree" "$ms" "$(awk -v kb="$kb" "BEGIN {print kb / 1024}")" "$all"
done
