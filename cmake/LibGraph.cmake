# The library graph and its cycle check.
#
# At configure time vy_lib_graph() writes every library target of the tree
# with the libraries it links (its LINK_LIBRARIES and INTERFACE_LINK_LIBRARIES,
# our own targets only) to <build>/lib-graph.txt, one "name: dep dep ..." line
# per library, and registers the test LibGraph.NoCycle, which runs this file
# as a script on it:
#
#   cmake -DGRAPH=<file> -P cmake/LibGraph.cmake
#
# The script fails naming the libraries on a cycle, and prints the graph's
# libraries in build order when there is none.

function(vy_lib_graph_collect dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    vy_lib_graph_collect(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(vy_lib_graph)
  vy_lib_graph_collect(${CMAKE_SOURCE_DIR} targets)
  set(libs "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT|INTERFACE)_LIBRARY$")
      list(APPEND libs ${t})
    endif()
  endforeach()
  set(text "")
  foreach(t IN LISTS libs)
    get_target_property(type ${t} TYPE)
    set(deps "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND deps ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND deps ${iface})
    endif()
    set(own "")
    foreach(d IN LISTS deps)
      if(d IN_LIST libs)
        list(APPEND own ${d})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES own)
    list(JOIN own " " own)
    string(APPEND text "${t}: ${own}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/lib-graph.txt "${text}")
  if(VY_TESTS)
    add_test(NAME LibGraph.NoCycle
             COMMAND ${CMAKE_COMMAND} -DGRAPH=${CMAKE_BINARY_DIR}/lib-graph.txt -P ${CMAKE_SOURCE_DIR}/cmake/LibGraph.cmake)
    # The check itself, on a graph with a cycle behind an acyclic part.
    add_test(NAME LibGraph.FindsCycle
             COMMAND ${CMAKE_COMMAND} -DGRAPH=${CMAKE_SOURCE_DIR}/Tests/LibGraph/cycle.txt -P ${CMAKE_SOURCE_DIR}/cmake/LibGraph.cmake)
    set_tests_properties(LibGraph.FindsCycle PROPERTIES
      PASS_REGULAR_EXPRESSION "library cycle among: Base_Exe Base_Os Base_rtl\n")
    # No source includes a header of a library it does not link
    # (Tools/Refs/LibGraph/lib-includes on this build's compile commands), and the check
    # itself on a small tree with one include of each kind it finds.
    find_program(VY_LIB_INCLUDES_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
    add_test(NAME LibGraph.NoUpwardInclude
             COMMAND ${VY_LIB_INCLUDES_PYTHON} ${CMAKE_SOURCE_DIR}/Tools/Refs/LibGraph/lib-includes ${CMAKE_BINARY_DIR})
    set(fixture ${CMAKE_SOURCE_DIR}/Tests/LibGraph/includes)
    add_test(NAME LibGraph.FindsUpwardIncludes
             COMMAND ${VY_LIB_INCLUDES_PYTHON} ${CMAKE_SOURCE_DIR}/Tools/Refs/LibGraph/lib-includes ${fixture} ${fixture})
    set_tests_properties(LibGraph.FindsUpwardIncludes PROPERTIES PASS_REGULAR_EXPRESSION
      "^High/Ui/Lang.cpp \\(Low_Const\\) includes High/Ui/Lang.h \\(in the folder of High_Ui\\)\nLow/Const/Keys.cpp \\(Low_Const\\) includes Mid/State/Svc.h \\(Mid_State\\)\nMid/State/Svc.cpp \\(Mid_State\\) includes High/Ui/Lang.h \\(in the folder of High_Ui\\)\nincludes up the library graph: 3\n$")
    # The README's module map names every library folder once, in link order
    # (Tools/Refs/LibGraph/readme-module-map), and the check itself on a small tree with
    # one fault of each kind it finds.
    add_test(NAME LibGraph.ReadmeModuleMap
             COMMAND ${VY_LIB_INCLUDES_PYTHON} ${CMAKE_SOURCE_DIR}/Tools/Refs/LibGraph/readme-module-map
                     ${CMAKE_BINARY_DIR}/lib-graph.txt ${CMAKE_SOURCE_DIR}/README.md)
    set(map ${CMAKE_SOURCE_DIR}/Tests/LibGraph/module-map)
    add_test(NAME LibGraph.ReadmeModuleMapFindsFaults
             COMMAND ${VY_LIB_INCLUDES_PYTHON} ${CMAKE_SOURCE_DIR}/Tools/Refs/LibGraph/readme-module-map ${map}/graph.txt
                     ${map}/README.md)
    set_tests_properties(LibGraph.ReadmeModuleMapFindsFaults PROPERTIES PASS_REGULAR_EXPRESSION
      ":10: `Engine/Gr` has a row already\n.*:11: one library folder per row, not Shell, Base/Os\n.*:12: `Engine/Old` is no library folder of the link graph\n.*: no row for `Net/Msg` \\(library Net_Msg\\)\n.*:8: `Engine/Frame` links `Engine/Gr`, whose row is below it\n.*:9: `Engine/Gr` links `Base/Os`, whose row is below it\nmodule map: 5 library rows, 6 faults\n$")
  endif()
endfunction()

# Script mode: the cycle check of a written graph.
if(CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
  if(NOT DEFINED GRAPH OR NOT EXISTS "${GRAPH}")
    message(FATAL_ERROR "library graph: no graph file '${GRAPH}' (configure the build first)")
  endif()
  file(STRINGS "${GRAPH}" lines)
  set(nodes "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([^:]+):(.*)$")
      message(FATAL_ERROR "library graph: bad line '${line}' in ${GRAPH}")
    endif()
    set(name "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" rest)
    separate_arguments(deps UNIX_COMMAND "${rest}")
    list(APPEND nodes ${name})
    set(deps_${name} ${deps})
  endforeach()
  # Peel off libraries whose links are all peeled (leaves first); what stays
  # is on a cycle or links one.
  set(order "")
  set(left ${nodes})
  set(progress TRUE)
  while(left AND progress)
    set(progress FALSE)
    set(next "")
    foreach(n IN LISTS left)
      set(ready TRUE)
      foreach(d IN LISTS deps_${n})
        if(d IN_LIST left)
          set(ready FALSE)
          break()
        endif()
      endforeach()
      if(ready)
        list(APPEND order ${n})
        set(progress TRUE)
      else()
        list(APPEND next ${n})
      endif()
    endforeach()
    set(left ${next})
  endwhile()
  if(left)
    # Keep only libraries that some remaining library links: those on a
    # cycle, not those that merely link one.
    set(progress TRUE)
    while(progress)
      set(progress FALSE)
      set(next "")
      foreach(n IN LISTS left)
        set(linked FALSE)
        foreach(m IN LISTS left)
          if(n IN_LIST deps_${m})
            set(linked TRUE)
            break()
          endif()
        endforeach()
        if(linked)
          list(APPEND next ${n})
        else()
          set(progress TRUE)
        endif()
      endforeach()
      set(left ${next})
    endwhile()
    list(SORT left)
    list(JOIN left " " text)
    message("library cycle among: ${text}")
    message(FATAL_ERROR "the library graph has a cycle; a lower library must not link a higher one")
  endif()
  list(JOIN order " " text)
  message("library graph without cycles, in build order: ${text}")
endif()
