# Fails if an object built with -maltivec defines a symbol that another object could also
# define: a weak or unique one (an inline function or template emitted out of line) would
# let the linker keep the AltiVec copy for plain code too, which a G3 cannot run. The
# objects may define their kernels and tables, all named *Altivec*, and nothing else
# global.
#   cmake -DNM=nm -P check_altivec_objects.cmake OBJECT...
set(bad "")
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(k RANGE 0 ${last})
  set(object "${CMAKE_ARGV${k}}")
  if(NOT object MATCHES "\\.o(bj)?$")
    continue()
  endif()
  execute_process(COMMAND ${NM} --defined-only ${object} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${out}")
  foreach(line ${lines})
    if(line MATCHES " [VWuvwi] " OR (line MATCHES " [A-Z] " AND NOT line MATCHES "Altivec"))
      list(APPEND bad "${line}")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "AltiVec objects define symbols other objects may define too:\n${bad}")
endif()
