#!/usr/bin/env bash
# dtuctl on Linux beside dtuctl.exe under Wine, against the same dtusim at
# 115200 baud (line rate emulated): "query all" (`dtuctl query`, every key
# of the query script, into a file) and the upgrade of a 64 KiB image. Each
# is run RUNS times (3) with each program; the median times and the ratio
# Wine / Linux are printed, and the start of dtuctl.exe --version under Wine
# alone, which every Wine run includes.
#   bench/dtuctl_under_wine.sh [LINUX_TREE] [WINDOWS_TREE]    (build build-win64)
# The trees as scripts/test and scripts/package leave them: LINUX_TREE/bin
# holds dtuctl and dtusim, WINDOWS_TREE/bin/dtuctl.exe and WINDOWS_TREE/wine
# the Wine prefix.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
LINUX_TREE="$ROOT/${1:-build}"
WIN_TREE="$ROOT/${2:-build-win64}"
RUNS="${RUNS:-3}"
WINE=/usr/lib/wine/wine64
CTL="$LINUX_TREE/bin/dtuctl" SIM="$LINUX_TREE/bin/dtusim" EXE="$WIN_TREE/bin/dtuctl.exe"
for f in "$CTL" "$SIM" "$EXE" "$WIN_TREE/wine/system.reg"; do
  [ -e "$f" ] || { echo "missing: $f (scripts/test builds the trees)" >&2; exit 1; }
done
export WINEPREFIX="$WIN_TREE/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export ASAN_OPTIONS="detect_leaks=0"
unset DISPLAY WAYLAND_DISPLAY

work="$(mktemp -d)"
sims=() links=()
cleanup() {
  local pid link
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  for link in "${links[@]}"; do rm -f "$link"; done
  rm -rf "$work"
}
trap cleanup EXIT
# One Wine server for all runs, so that the first run does not pay for it.
/usr/lib/wine/wineserver -p60 </dev/null >/dev/null 2>&1 || true

# Starts dtusim with ARGS; sets SIM_PATH to its terminal.
start_sim() {
  local out="$work/sim${#sims[@]}.out"
  "$SIM" --baud 115200 "$@" >"$out" &
  sims+=($!)
  for _ in $(seq 400); do [ -s "$out" ] && break; sleep 0.05; done
  SIM_PATH="$(head -n1 "$out")"
  [ -n "$SIM_PATH" ] || { echo "dtusim did not start" >&2; exit 1; }
}

# Links DEVICE as a free COM port of the prefix; sets COM_NAME.
link_com() {
  local n
  for n in $(seq 10 255); do
    if ln -s "$1" "$WINEPREFIX/dosdevices/com$n" 2>/dev/null; then
      links+=("$WINEPREFIX/dosdevices/com$n")
      COM_NAME="COM$n"
      return
    fi
  done
  echo "no free COM name in $WINEPREFIX/dosdevices" >&2
  exit 1
}

# Runs the command and prints its time in ms; a failing run ends the bench.
time_ms() {
  local t0 t1
  t0=$(date +%s%N)
  if ! "$@" >"$work/last.out" 2>"$work/last.err"; then
    echo "failed: $*" >&2
    cat "$work/last.err" >&2
    exit 1
  fi
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# A fresh boot loader for each transfer: one that has finished a transfer
# waits for a key, not for the next image.
upgrade_linux() {
  start_sim --boot
  time_ms "$CTL" upgrade --port "$SIM_PATH" --no-restart "$work/fw.bin"
}
upgrade_wine() {
  start_sim --boot
  link_com "$SIM_PATH"
  time_ms "$WINE" "$EXE" upgrade --port "$COM_NAME" --no-restart "$(win_path "$work/fw.bin")"
}
win_path() { local p="${1//\//\\}"; echo "Z:$p"; }

head -c 65536 /dev/urandom >"$work/fw.bin"
start_sim
query_port="$SIM_PATH"
link_com "$query_port"
query_com="$COM_NAME"

declare -A times
for run in $(seq "$RUNS"); do
  times[query_linux]+=" $(time_ms "$CTL" query --port "$query_port" -o "$work/q.ini")"
  times[query_wine]+=" $(time_ms "$WINE" "$EXE" query --port "$query_com" -o "$(win_path "$work/q.ini")")"
  upgrade_linux >"$work/ms"; times[upgrade_linux]+=" $(cat "$work/ms")"
  upgrade_wine >"$work/ms"; times[upgrade_wine]+=" $(cat "$work/ms")"
  times[start_wine]+=" $(time_ms "$WINE" "$EXE" --version)"
done

echo "dtuctl on Linux and dtuctl.exe under Wine, dtusim at 115200 baud, median of $RUNS runs"
printf '%-32s %10s %10s %8s\n' "" "Linux ms" "Wine ms" "ratio"
for step in query upgrade; do
  # shellcheck disable=SC2086
  linux=$(median ${times[${step}_linux]}) wine=$(median ${times[${step}_wine]})
  label=$([ "$step" = query ] && echo "query all (every key)" || echo "upgrade, 64 KiB image")
  printf '%-32s %10d %10d %8s\n' "$label" "$linux" "$wine" "$(awk -v w="$wine" -v l="$linux" 'BEGIN {printf "%.2f", w / l}')"
done
# shellcheck disable=SC2086
printf '%-32s %10s %10d\n' "dtuctl.exe --version (Wine start)" "" "$(median ${times[start_wine]})"
