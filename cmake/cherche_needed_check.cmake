# Fails when the program PROGRAM needs a shared library at its start beyond
# the C library and its loader: aeroports-cherche opens the math library on
# first need, and a function of it called without a stand-in would bring it
# back to every start unseen.
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "readelf -d ${PROGRAM} failed")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${dynamic}")
foreach(entry IN LISTS needed)
  string(REGEX REPLACE "Shared library: \\[([^]]*)\\]" "\\1" library "${entry}")
  if(NOT library MATCHES "^(libc\\.so\\.[0-9.]+|ld-[^/]*\\.so\\.[0-9.]+)$")
    message(FATAL_ERROR "${PROGRAM} needs ${library} at its start: give the function that brought it a stand-in "
      "in src/cherche/cherche_math_on_need.cpp, or link it on purpose")
  endif()
endforeach()
