#!/bin/sh
# Fails if a function of these objects that is not named for SSE2 or AVX2 uses a vector
# register. Where the baseline has no SSE2 (Debian's 32-bit x86), the vector forms are
# built for their set alone and chosen at run time; vector code anywhere else would
# stop the plug-in with an illegal instruction on a processor without SSE2.
#   sh check_x86_vector_functions.sh OBJDUMP OBJECT...
objdump="$1"
shift
status=0
for object in "$@"; do
  "$objdump" -d -C --no-show-raw-insn "$object" > /dev/null || { echo "$objdump failed on $object"; exit 1; }
  bad="$("$objdump" -d -C --no-show-raw-insn "$object" |
    awk '/^[0-9a-f]+ <.*>:$/ { fn = $0; next }
         /%[xy]mm[0-9]|%mm[0-7]/ && fn !~ /Sse2|Avx2/ { print fn }' | sort -u)"
  if [ -n "$bad" ]; then
    printf '%s: vector registers in\n%s\n' "$object" "$bad"
    status=1
  fi
done
exit $status
