#!/usr/bin/env bash
# The Debian package as a user gets it, unpacked with dpkg -x into a
# temporary root: its files, its Depends line, the programs run from that
# root (versions, command-line conventions, a query of dtusim), and the man
# pages and bash completion against what the programs' --help texts name.
#   unpacked_package_test.sh PACKAGE.deb VERSION
set -uo pipefail
deb="$1" version="$2"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if [ ! -f "$deb" ]; then
  echo "FAIL: no package at $deb (scripts/package builds it)" >&2
  exit 1
fi
work="$(mktemp -d)"
sim=""
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
root="$work/root"
dpkg -x "$deb" "$root" || { echo "FAIL: dpkg -x $deb" >&2; exit 1; }
bin="$root/usr/bin"
# The programs run as from a terminal without a display.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
run() { timeout 60 "$@"; }

# --- Files ---------------------------------------------------------------
for file in usr/bin/dtuconf usr/bin/dtuctl usr/bin/dtusim \
    usr/share/applications/dtuconf.desktop usr/share/icons/hicolor/48x48/apps/dtuconf.png \
    usr/share/man/man1/dtuconf.1.gz usr/share/man/man1/dtuctl.1.gz usr/share/man/man1/dtusim.1.gz \
    usr/share/bash-completion/completions/dtuctl \
    usr/share/doc/dtuconf/copyright usr/share/doc/dtuconf/changelog.gz usr/share/dtuconf/installed \
    usr/share/doc/dtuconf/examples/99-dtuconf-modemmanager.rules; do
  [ -s "$root/$file" ] || fail "$file is not in the package"
done
desktop-file-validate "$root/usr/share/applications/dtuconf.desktop" || fail "the desktop entry does not validate"

depends="$(dpkg-deb -f "$deb" Depends)"
for library in libc6 libstdc++6 libqt6widgets6; do
  [[ "$depends" == *"$library "* ]] || fail "Depends names no $library: $depends"
done

for program in dtuconf dtuctl dtusim; do
  if ldd "$bin/$program" | grep -E 'lib(a|ub|t|l)san'; then fail "$program links a sanitizer runtime"; fi
  [ "$(nm -D "$bin/$program" | grep -cE '__(asan|ubsan|tsan|lsan)_')" -eq 0 ] || fail "$program holds sanitizer code"
done

# --- Command-line conventions --------------------------------------------
for program in dtuconf dtuctl dtusim; do
  out="$(run "$bin/$program" --version)"
  status=$?
  [ $status -eq 0 ] && [ "$(sed -n 1p <<<"$out")" = "$program $version" ] || fail "$program --version: status $status, '$out'"
  grep -q 'Apache License, Version 2.0' <<<"$out" || fail "$program --version names no licence: '$out'"
  run "$bin/$program" --help >"$work/help" 2>&1
  status=$?
  [ $status -eq 0 ] && grep -q "^Usage: $program" "$work/help" || fail "$program --help: status $status"
  run "$bin/$program" --no-such-option >"$work/out" 2>"$work/err"
  status=$?
  [ $status -eq 2 ] || fail "$program --no-such-option: status $status, not 2"
  [ ! -s "$work/out" ] || fail "$program --no-such-option printed on stdout"
  [ "$(sed -n 1p "$work/err")" = "$program: unknown option '--no-such-option'" ] &&
    [ "$(sed -n 2p "$work/err")" = "Try '$program --help'." ] && [ "$(wc -l <"$work/err")" -eq 2 ] ||
    fail "$program --no-such-option said: $(cat "$work/err")"
done

# --- dtuctl query against dtusim, both from the package ------------------
link="$work/module"
"$bin/dtusim" --link "$link" >"$work/sim.out" 2>&1 &
sim=$!
for _ in $(seq 200); do [ -e "$link" ] && break; sleep 0.05; done
if [ -e "$link" ]; then
  run "$bin/dtuctl" query --port "$link" -o "$work/unit.ini" >"$work/out" 2>"$work/err"
  status=$?
  [ $status -eq 0 ] || fail "dtuctl query: status $status: $(cat "$work/err")"
  grep -q "^ComName=$link" "$work/unit.ini" && grep -q '^HdVerSign=HdKind3' "$work/unit.ini" ||
    fail "dtuctl query wrote no parameters of the module: $(head -c 400 "$work/unit.ini" 2>&1)"
else
  fail "dtusim made no terminal: $(cat "$work/sim.out")"
fi

# The window starts and closes on SIGTERM like a user's close: lang.txt
# appears at start, Cfg.ini at close, in FOLDER and nowhere else.
#   window_files PROGRAM FOLDER WHAT
window_files() {
  local program="$1" folder="$2" what="$3" status
  local config="$work/config-$what" home="$work/home-$what"
  mkdir -p "$home"
  HOME="$home" XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=offscreen \
    "$program" --port "$link" >"$work/out" 2>"$work/err" &
  local window=$!
  for _ in $(seq 600); do
    [ -s "$folder/lang.txt" ] || ! kill -0 "$window" 2>/dev/null && break
    sleep 0.1
  done
  if kill -0 "$window" 2>/dev/null; then
    kill -TERM "$window"
    timeout 30 tail --pid="$window" -f /dev/null
    wait "$window"
    status=$?
    [ $status -eq 0 ] || fail "$what: dtuconf ended with status $status on SIGTERM: $(cat "$work/err")"
  else
    wait "$window"
    fail "$what: dtuconf did not stay up (status $?): $(cat "$work/err")"
  fi
  for file in lang.txt Cfg.ini; do
    [ -s "$folder/$file" ] || fail "$what: no $file in $folder"
  done
  local stray
  stray="$(find "$root" "$config" "$home" "$(dirname "$program")" -name Cfg.ini -o -name lang.txt 2>/dev/null |
    grep -vxF -e "$folder/Cfg.ini" -e "$folder/lang.txt")"
  [ -z "$stray" ] || fail "$what: files outside $folder: $stray"
}
# Installed (here in the package's root, which anyone who runs this can write,
# as root can write /usr/bin): the files go to the user's config folder.
window_files "$bin/dtuconf" "$work/config-installed/dtuconf" installed
# A copy in a folder of its own keeps them beside itself.
mkdir -p "$work/copy"
cp "$bin/dtuconf" "$work/copy/"
window_files "$work/copy/dtuconf" "$work/copy" copied

# --- Man pages and completion against the --help texts ------------------
# Every option a help text names: in its option column and its usage line.
options_of() {
  local help
  help="$("$@" --help)"
  {
    sed -nE '/^ +-/{s/^ +//; s/ {2,}.*//; p}' <<<"$help"
    sed -n '1s/^Usage: //p' <<<"$help"
  } | grep -oE -- '(^|[ ,[])--?[A-Za-z0-9][-A-Za-z0-9]*' | sed -E 's/^[ ,[]+//' | sort -u
}
commands_of() { "$1" --help | sed -nE '/^Commands:/,/^$/s/^  ([a-z][a-z-]*)  .*/\1/p'; }
# Where help2man would break an option's entry, from a --help text: an
# option column holding more than option names and their arguments (one
# space where two are needed), a description continued at another column
# than the one it started at, a continuation line that starts with '-'.
layout_faults() {
  "$@" --help | awk '
    /^ +-/ {
      tag = $0; sub(/^ +/, "", tag); sub(/  +.*/, "", tag)
      n = split(tag, words, " ")
      for (i = 1; i <= n; i++)
        if (words[i] !~ /^-/ && words[i] !~ /^[][A-Z0-9|:.,=_+][][A-Za-z0-9|:.,=_+-]*$/) { print "crowded: " $0; break }
      column = 0
      if (match($0, /^ +-[^ ]*( [^ ]+)*  +/)) column = RLENGTH
      described = column > 0; next
    }
    /^ +[^ ]/ && described {
      match($0, /^ +/)
      if (RLENGTH != column) print "continued at column " RLENGTH + 1 " not " column + 1 ": " $0
      next
    }
    { described = 0 }'
}
commands="$(commands_of "$bin/dtuctl")"
[ -n "$commands" ] || fail "dtuctl --help lists no commands"

for program in dtuconf dtuctl dtusim; do
  page="$(zcat "$root/usr/share/man/man1/$program.1.gz" | sed -E 's/\\-/-/g; s/\\f[BIRP]//g')"
  grep -qE "^\.TH \"?${program^^}\"? \"?1\"? " <<<"$page" || fail "$program.1 is no section-1 page"
  wanted="$(options_of "$bin/$program")"
  if [ "$program" = dtuctl ]; then
    for command in $commands; do
      [[ "$page" == *"dtuctl $command"* ]] || fail "dtuctl.1 does not describe the command $command"
      wanted+=$'\n'"$(options_of "$bin/dtuctl" "$command")"
    done
  fi
  for option in $wanted; do
    grep -qE -- "(^|[^-A-Za-z0-9])$option([^-A-Za-z0-9]|$)" <<<"$page" || fail "$program.1 does not name $option"
  done
  faults="$(layout_faults "$bin/$program")"
  if [ "$program" = dtuctl ]; then
    for command in $commands; do faults+="$(layout_faults "$bin/dtuctl" "$command")"; done
  fi
  [ -z "$faults" ] || fail "$program --help breaks entries of its man page: $faults"
  # As man shows it: no word split at a line end.
  shown="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/man1/$program.1.gz" 2>/dev/null)"
  [ -n "$shown" ] || fail "man -l shows nothing of $program.1"
  ! grep -n $'\u2010$' <<<"$shown" || fail "$program.1 splits words at line ends"
done

# Completion as bash runs it: COMP_WORDS holds the line, the last word is
# the one being completed.
completion="$root/usr/share/bash-completion/completions/dtuctl"
complete_line() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _dtuctl; printf "%s\n" "${COMPREPLY[@]}"' \
    complete "$completion" "$@" 2>&1
}
expect_offered() {  # WORDS-OFFERED WHAT...
  local offered="$1" word; shift
  for word in "$@"; do grep -qxF -- "$word" <<<"$offered" || fail "completion offers no '$word' (got: ${offered//$'\n'/ })"; done
}
expect_offered "$(complete_line "$bin/dtuctl" "")" $commands
expect_offered "$(complete_line "$bin/dtuctl" "-")" $(options_of "$bin/dtuctl")
for command in $commands; do
  expect_offered "$(complete_line "$bin/dtuctl" "$command" "-")" $(options_of "$bin/dtuctl" "$command")
done
expect_offered "$(complete_line "$bin/dtuctl" query --port p --parity "")" N O E
expect_offered "$(complete_line "$bin/dtuctl" query --port p --data "")" 7 8
touch "$work/firmware-1.bin"
expect_offered "$(complete_line "$bin/dtuctl" upgrade --port p "$work/firm")" "$work/firmware-1.bin"
expect_offered "$(complete_line "$bin/dtuctl" apply --config "$work/firm")" "$work/firmware-1.bin"

# Port names come from `dtuctl ports --json`: as the program gives them, and
# in both shapes the list may take (names, or objects with a path). A
# stand-in for the program gives the fixed lists.
json="$("$bin/dtuctl" ports --json)"
if [[ "$json" == *'"path"'* ]]; then
  ports="$(grep -oE '"path": *"[^"]*"' <<<"$json" | sed -E 's/.*"([^"]*)"$/\1/')"
else
  ports="$(grep -oE '"[^"]*"' <<<"$json" | grep -vxF '"ports"' | tr -d '"')"
fi
[ -z "$ports" ] || expect_offered "$(complete_line "$bin/dtuctl" query --port "")" $ports
ports_from() {  # LISTING: a dtuctl whose `ports --json` prints LISTING
  printf '#!/bin/bash\nif [ "$1 $2" = "ports --json" ]; then echo %q; else exec %q "$@"; fi\n' \
    "$1" "$bin/dtuctl" >"$work/dtuctl"
  chmod +x "$work/dtuctl"
}
ports_from '{"ports":["ttyFAKE0","/dev/ttyFAKE1"]}'
expect_offered "$(complete_line "$work/dtuctl" send --port "")" ttyFAKE0 /dev/ttyFAKE1
ports_from '{"ports":[{"path":"/dev/ttyFAKE0","driver":"x"},{"path":"/dev/ttyFAKE1","by-id":"y"}]}'
expect_offered "$(complete_line "$work/dtuctl" send --port "")" /dev/ttyFAKE0 /dev/ttyFAKE1
expect_offered "$(complete_line "$work/dtuctl" send --port /dev/ttyFAKE0 --port "/dev/ttyF")" /dev/ttyFAKE1

if [ $failures -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "the unpacked package works"
