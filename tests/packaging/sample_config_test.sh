#!/usr/bin/env bash
# The Windows zip's sample Cfg.ini (packaging/windows/Cfg.ini, checked in)
# is what make_sample_config writes from the parameter table now: a changed
# default or a new parameter shows here until the sample is written again.
#   sample_config_test.sh MAKE_SAMPLE_CONFIG CHECKED_IN_CFG_INI
set -uo pipefail
tool="$1" sample="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$tool" "$work/Cfg.ini" || { echo "FAIL: $tool did not write a file" >&2; exit 1; }
if ! cmp -s "$work/Cfg.ini" "$sample"; then
  diff -u --strip-trailing-cr "$sample" "$work/Cfg.ini" >&2
  echo "FAIL: $sample is not the table's defaults; write it again with: $tool $sample" >&2
  exit 1
fi
grep -q $'^\\[OpenUart\\]\r$' "$sample" || { echo "FAIL: $sample has no [OpenUart] section with CR LF" >&2; exit 1; }
echo "sample Cfg.ini matches the parameter table"
