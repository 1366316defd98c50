# Checks that a call across the README's "Layout" table fails to link. The
# build folder holds two libraries of one file that calls into src/data
# (tests/layout/planted_call.cpp), made as the folders' libraries are: one
# linking what src/index may use, one what src/queries may use. The link
# check of the first must fail on that call, the second's must link (the
# call is sound, only the table forbids it).
#
#   cmake -DBINARY_DIR=<build folder> -P tests/layout_link_check.cmake

if(NOT BINARY_DIR)
  message(FATAL_ERROR "layout link check: pass -DBINARY_DIR=<build folder>")
endif()

function(build target result output)
  execute_process(COMMAND ${CMAKE_COMMAND} --build "${BINARY_DIR}" --target ${target}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} "${status}" PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

build(layout_planted_index_link status out)
if(status EQUAL 0)
  message(FATAL_ERROR "layout link check: a call from index's library into data linked:\n${out}")
endif()
if(NOT out MATCHES "undefined (reference to|symbol:) [`']?build_airport_file")
  message(FATAL_ERROR "layout link check: the planted link failed, but not on the call into data:\n${out}")
endif()

build(layout_planted_queries_link status out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "layout link check: the planted call did not link where data may be used:\n${out}")
endif()
message(STATUS "layout link check: the call into data fails to link from index and links from queries")
