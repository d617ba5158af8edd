# Runs the include check over small source trees. Every tree has the same
# layers, lowest first: base (folder base/), gen_low and gen_high (named
# files of folder gen/), top (folder top/). Each case gives the line the
# check must report ("" when the tree is in order) and the tree's files as
# "path: included headers"; the word `=thread_local` among them writes a
# declaration of per-thread state instead of an include.
cmake_minimum_required(VERSION 3.25)

set(layers [=[
set(VYR_LAYERS base gen_low gen_high top)
set(VYR_LAYER_base base/)
set(VYR_LAYER_gen_low gen/types)
set(VYR_LAYER_gen_high gen/emit gen/lower)
set(VYR_LAYER_top top/)
]=])

set(failures "")
function(check_tree name expected)
  set(tree ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/layers.cmake "${layers}")
  foreach(spec IN LISTS ARGN)
    string(REGEX MATCH "^([^:]+):(.*)$" matched "${spec}")
    set(path ${CMAKE_MATCH_1})
    separate_arguments(included UNIX_COMMAND "${CMAKE_MATCH_2}")
    set(text "// ${path}\n")
    foreach(header IN LISTS included)
      if(header STREQUAL "=thread_local")
        string(APPEND text "static thread_local int calls = 0;\n")
      else()
        string(APPEND text "#include \"${header}\"\n")
      endif()
    endforeach()
    file(WRITE ${tree}/${path} "${text}")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECKER}
                  RESULT_VARIABLE result ERROR_VARIABLE report OUTPUT_QUIET)
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      list(APPEND failures "${name}: expected no fault, got:\n${report}")
    endif()
  else()
    string(FIND "${report}" "${expected}" at)
    if(result EQUAL 0 OR at EQUAL -1)
      list(APPEND failures "${name}: expected \"${expected}\", got (exit ${result}):\n${report}")
    endif()
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

check_tree(in_order ""
  "base/util.h:"
  "gen/types.h: base/util.h"
  "gen/types.cpp: gen/types.h base/util.h vector"
  "gen/lower.h: gen/types.h"
  "gen/emit.h:"
  "gen/emit.cpp: gen/emit.h gen/lower.h gen/types.h"
  "top/main.cpp: gen/emit.h base/util.h"
  "top/kinds.def: base/util.h")
check_tree(earlier_folder_includes_later
  "base/util.cpp (base) includes top/main.h (top), a later layer"
  "base/util.cpp: top/main.h" "top/main.h:")
check_tree(inner_layer_includes_higher
  "gen/types.cpp (gen_low) includes gen/emit.h (gen_high), a later layer"
  "gen/types.cpp: gen/emit.h" "gen/emit.h:")
check_tree(header_includes_later
  "gen/types.h (gen_low) includes gen/lower.h (gen_high), a later layer"
  "gen/types.h: gen/lower.h" "gen/lower.h:")
check_tree(list_file_includes_later
  "base/kinds.def (base) includes top/main.h (top), a later layer"
  "base/kinds.def: top/main.h" "top/main.h:")
check_tree(file_in_no_layer "gen/stray.cpp belongs to no layer"
  "gen/stray.cpp: gen/types.h" "gen/types.h:")
check_tree(per_thread_state "gen/lower.cpp declares thread_local state"
  "gen/lower.cpp: gen/types.h =thread_local" "gen/types.h:")
check_tree(outside_headers_ignored "" "base/util.cpp: gtest/gtest.h other/missing.h")

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
