#!/bin/sh
# Runs a Windows program under wine: $1 is wine's loader, the rest the program and its
# arguments. A fault in the program ends it with an exit status (5 for an access
# violation), never with a signal. Two failures are wine's own, and the program is run
# once more for them, saying so on standard error:
# - the loader dies of SIGSEGV (status 139; the 32-bit loader does so about once in a
#   thousand runs under load, after the program has finished);
# - under load the loader now and then fails before the program starts: a failing status
#   with nothing at all on standard output, which every test program writes to first.
out="$(mktemp)" || exit 1
trap 'rm -f "$out"' EXIT
"$@" > "$out"
status=$?
if [ "$status" -eq 139 ] || { [ "$status" -ne 0 ] && [ ! -s "$out" ]; }; then
  cat "$out"
  echo "wine failed (status $status) before or after the program; running it once more" >&2
  "$@" > "$out"
  status=$?
fi
cat "$out"
exit "$status"
