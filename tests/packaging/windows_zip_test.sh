#!/usr/bin/env bash
# The Windows zip as a user gets it: its one folder with dtuctl.exe
# (stripped, and it runs: under Wine when WINEPREFIX names a prefix), the
# Windows guide and the licence as CR LF text, and the sample Cfg.ini of
# packaging/windows/.
#   windows_zip_test.sh ZIP VERSION SOURCE_DIR
set -uo pipefail
zip="$(realpath -m "$1")" version="$2" source="$3"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
[ -f "$zip" ] || { echo "FAIL: no zip at $zip (scripts/package makes it)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$zip") || { echo "FAIL: cannot unpack $zip" >&2; exit 1; }

folder="dtuctl-$version-win64"
[ "$(basename "$zip")" = "$folder.zip" ] || fail "the zip is named $(basename "$zip"), not $folder.zip"
listed="$(cd "$work" && find . -mindepth 1 | sort | tr '\n' ' ')"
expected="./$folder ./$folder/Cfg.ini ./$folder/LICENSE.txt ./$folder/README-dtuctl.txt ./$folder/dtuctl.exe "
[ "$listed" = "$expected" ] || fail "the zip holds $listed; expected $expected"
dir="$work/$folder"

# --- dtuctl.exe: a 64-bit Windows console program, stripped -------------
exe="$dir/dtuctl.exe"
file -b "$exe" | grep -q 'PE32+ executable (console) x86-64' || fail "dtuctl.exe is $(file -b "$exe")"
if x86_64-w64-mingw32-objdump -h "$exe" | grep -qE ' \.debug_| \.symtab'; then
  fail "dtuctl.exe is not stripped"
fi
if [ "$(x86_64-w64-mingw32-nm "$exe" 2>&1)" != "x86_64-w64-mingw32-nm: $exe: no symbols" ]; then
  fail "dtuctl.exe still has symbols"
fi
# Linked on its own: no C++ or GCC runtime DLL beside it.
if x86_64-w64-mingw32-objdump -p "$exe" | grep -iE 'DLL Name: (libstdc|libgcc|libwinpthread)'; then
  fail "dtuctl.exe needs a MinGW runtime DLL"
fi
if [ -n "${WINEPREFIX:-}" ] && [ -f "$WINEPREFIX/system.reg" ]; then
  # A Wine server of its own would hold the output pipe below open.
  /usr/lib/wine/wineserver -p60 </dev/null >/dev/null 2>&1 || true
  shown="$(WINEDEBUG=-all timeout 120 /usr/lib/wine/wine64 "$exe" --version 2>&1 | tr -d '\r')"
  grep -q "$version" <<<"$shown" || fail "dtuctl.exe --version under Wine printed: $shown"
fi

# --- Texts for Notepad: every line ends in CR LF -------------------------
crlf_only() { ! LC_ALL=C grep -q $'[^\r]$\|^$' "$1"; }
for text in README-dtuctl.txt LICENSE.txt Cfg.ini; do
  [ -s "$dir/$text" ] || { fail "$text is empty"; continue; }
  crlf_only "$dir/$text" || fail "$text has a line without CR LF"
done
# A guide for Windows: its ports, commands and files, nothing of Linux.
cmp -s <(tr -d '\r' <"$dir/README-dtuctl.txt") "$source/packaging/windows/README-dtuctl.txt" ||
  fail "README-dtuctl.txt is not packaging/windows/README-dtuctl.txt"
for part in 'dtuctl ports' 'dtuctl query --port COM5' '--restart-first' 'dtuctl station' '--ports COM5,COM6' \
  '--encoding utf-8' 'Cfg.ini'; do
  grep -qF -- "$part" "$dir/README-dtuctl.txt" || fail "README-dtuctl.txt lacks \"$part\""
done
for linux in '--port /dev' '/dev/serial' 'build/bin' 'udev' 'man dtuctl' '--dir' '/rig' 'by-id' '`' '##'; do
  grep -qF -- "$linux" "$dir/README-dtuctl.txt" && fail "README-dtuctl.txt speaks of Linux or Markdown: \"$linux\""
done
grep -q 'Apache License' "$dir/LICENSE.txt" || fail "LICENSE.txt is not the licence"
cmp -s "$dir/Cfg.ini" "$source/packaging/windows/Cfg.ini" || fail "Cfg.ini is not packaging/windows/Cfg.ini"

[ "$failures" -eq 0 ] || exit 1
echo "windows zip: 1 passed, 0 failed"
