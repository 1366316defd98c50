# Checks that every file under src/ includes only headers of its own folder
# and of the folders that the README's "Layout" table lists beside it.
#
#   cmake -DSOURCE_DIR=<repository root> -P tests/layout_check.cmake
#
# The table is read by cmake/layout_table.cmake. A folder that has no row, or
# a quoted include of a folder that its row does not list, fails the check.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "layout check: pass -DSOURCE_DIR=<repository root>")
endif()

include("${SOURCE_DIR}/cmake/layout_table.cmake")
layout_table_read("${SOURCE_DIR}/README.md")
set(folders ${LAYOUT_FOLDERS})
foreach(folder IN LISTS folders)
  set(allowed_${folder} ${LAYOUT_USES_${folder}} "${folder}")
endforeach()

if(NOT folders)
  message(FATAL_ERROR "layout check: no row of the README's Layout table was read")
endif()

set(faults 0)
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/src"
  "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.h")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^([^/]+)/" _ "${source}")
  set(folder "${CMAKE_MATCH_1}")
  if(NOT DEFINED allowed_${folder})
    message(SEND_ERROR "layout check: src/${folder} has no row in the README's Layout table")
    math(EXPR faults "${faults} + 1")
    set(allowed_${folder} "${folder}")
  endif()
  file(STRINGS "${SOURCE_DIR}/src/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "\"([^\"]+)\"" _ "${line}")
    set(header "${CMAKE_MATCH_1}")
    if(header MATCHES "^([^/]+)/")
      set(used "${CMAKE_MATCH_1}")
    else()
      set(used "${folder}")  # a header beside the file
    endif()
    list(FIND allowed_${folder} "${used}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "layout check: src/${source} includes \"${header}\", "
        "but the README's Layout table does not list ${used} among the folders that src/${folder} uses")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH sources checked)
if(faults GREATER 0)
  message(FATAL_ERROR "layout check: ${faults} fault(s) in ${checked} files")
endif()
message(STATUS "layout check: ${checked} files, every include within the Layout table")
