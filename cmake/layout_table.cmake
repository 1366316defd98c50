# The README's "Layout" table: which folder of src/ may use which. The
# include check (tests/layout_check.cmake) and the folders' libraries
# (CMakeLists.txt) both read it here, so that the table stays the one list.
#
# The table's rows read "| `src/NAME` | what it holds | uses |", where "uses"
# is "nothing", a comma-separated list of folder names, or "all of the above"
# (every folder of the rows before it).
#
# layout_table_read(README) sets LAYOUT_FOLDERS to the folders in the order
# of their rows, and LAYOUT_USES_<folder> to the folders that <folder> uses
# (itself not among them).
function(layout_table_read readme)
  file(STRINGS "${readme}" rows REGEX "^\\| `src/[a-z_]+` \\|")
  set(folders "")
  foreach(row IN LISTS rows)
    string(REGEX MATCH "^\\| `src/([a-z_]+)` \\|" _ "${row}")
    set(folder "${CMAKE_MATCH_1}")
    # The last cell of the row is the list of folders used.
    string(REGEX MATCH "\\|([^|]*)\\|[ \t]*$" _ "${row}")
    string(STRIP "${CMAKE_MATCH_1}" uses)
    if(uses STREQUAL "nothing")
      set(used "")
    elseif(uses STREQUAL "all of the above")
      set(used ${folders})
    else()
      string(REPLACE "," ";" names "${uses}")
      set(used "")
      foreach(name IN LISTS names)
        string(STRIP "${name}" name)
        list(APPEND used "${name}")
      endforeach()
    endif()
    set(LAYOUT_USES_${folder} ${used} PARENT_SCOPE)
    list(APPEND folders "${folder}")
  endforeach()
  set(LAYOUT_FOLDERS ${folders} PARENT_SCOPE)
endfunction()
