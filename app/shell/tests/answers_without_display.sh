#!/bin/sh
# The program asked for its usage or its version answers on standard output, says nothing else and
# ends well, where no display could be opened: PROGRAM OPTION PATTERN.
set -u
program=$1 option=$2 pattern=$3
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
if ! out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$option" 2>"$errors"); then
  echo "$program $option ended with a failure: $(cat "$errors")"
  exit 1
fi
if [ -s "$errors" ]; then
  echo "$program $option wrote to standard error: $(cat "$errors")"
  exit 1
fi
if ! printf '%s\n' "$out" | head -n 1 | grep -Eq "$pattern"; then
  echo "$program $option answered: $out"
  exit 1
fi
