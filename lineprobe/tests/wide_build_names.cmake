# Fails when an object of the AVX2 build of the search defines a global name outside its own
# namespace: the linker could keep that build's copy of an inline function or template for
# callers in the baseline build, which would then stop on processors without AVX2.
#   cmake -DNM=<nm> -DOBJECTS=<a;b;...> -P wide_build_names.cmake
execute_process(COMMAND ${NM} -C ${OBJECTS} OUTPUT_VARIABLE names RESULTS_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed: ${status}")
endif()
string(REPLACE "\n" ";" lines "${names}")
set(strays "")
set(defined 0)
foreach(line IN LISTS lines)
  # "<value> <kind> <name>": upper-case kinds other than U are global definitions, u a unique one.
  if(line MATCHES "^[0-9a-fA-F]+ ([A-TV-Zu]) (.*)$")
    math(EXPR defined "${defined} + 1")
    set(name "${CMAKE_MATCH_2}")
    # The same in both builds: data (references such as the personality routine's and
    # MinGW's .refptr, the type information that sanitizers describe values with) and
    # clang's helper that ends a program on an exception, a call and nothing else.
    if(NOT name MATCHES "search_wide" AND
       NOT name MATCHES "^((DW\\.ref|\\.refptr)\\.|typeinfo (name )?for |__clang_call_terminate$)")
      list(APPEND strays "${line}")
    endif()
  endif()
endforeach()
if(defined EQUAL 0)
  message(FATAL_ERROR "no global definitions in ${OBJECTS}")
endif()
if(strays)
  list(JOIN strays "\n  " shown)
  message(FATAL_ERROR "the AVX2 build defines names outside search_wide:\n  ${shown}")
endif()
message(STATUS "${defined} global definitions, all in search_wide")
