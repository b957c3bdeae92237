#!/bin/sh
# Runs a Windows program under wine: $1 is wine's loader, the rest the program and its
# arguments. A fault in the program ends it with an exit status (5 for an access
# violation), never with a signal; a loader that dies of SIGSEGV itself is wine's own
# failure (the 32-bit loader does so about once in a thousand runs under load, after the
# program has finished), so the program is run once more, and said so on standard error.
"$@"
status=$?
if [ "$status" -eq 139 ]; then
  echo "wine's loader died of SIGSEGV (status 139); running the program once more" >&2
  "$@"
  status=$?
fi
exit "$status"
