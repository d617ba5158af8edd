# Checks the includes of the toolchain's sources against its layers:
#   cmake -DSOURCE_DIR=<src> [-DSTAMP=<file>] -P check_includes.cmake
# SOURCE_DIR/layers.cmake lists the layers, lowest first, and each layer's
# files. A file may include headers of its own layer and of earlier ones; an
# include of a later layer's header, or a source file that belongs to no
# layer, fails with one line for each. Includes of files outside SOURCE_DIR
# (the standard library) are not checked. No file may declare thread_local
# state either: what a run needs is passed to it, so two runs on one thread,
# or one run spread over threads, never see each other's. STAMP, when given, is touched once
# everything is in order, so the build runs the check again only when a
# source changes.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_includes.cmake: SOURCE_DIR is not set")
endif()
include(${SOURCE_DIR}/layers.cmake)

# The layer of `path` (relative to SOURCE_DIR) into `out`, empty when none:
# a named file wins over its folder.
function(layer_of path out)
  string(REGEX REPLACE "\\.[^./]*$" "" stem "${path}")
  set(folder_layer "")
  foreach(layer IN LISTS VYR_LAYERS)
    foreach(entry IN LISTS VYR_LAYER_${layer})
      if(entry STREQUAL stem)
        set(${out} ${layer} PARENT_SCOPE)
        return()
      endif()
      if(entry MATCHES "/$" AND folder_layer STREQUAL "")
        string(FIND "${path}" "${entry}" at)
        if(at EQUAL 0)
          set(folder_layer ${layer})
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} "${folder_layer}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp
     ${SOURCE_DIR}/*.def)
list(SORT files)
set(faults "")
foreach(file IN LISTS files)
  layer_of(${file} own)
  if(own STREQUAL "")
    list(APPEND faults "${file} belongs to no layer (add it to layers.cmake)")
    continue()
  endif()
  list(FIND VYR_LAYERS ${own} own_rank)
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "\"([^\"]+)\"" quoted "${line}")
    set(header ${CMAKE_MATCH_1})
    if(NOT EXISTS ${SOURCE_DIR}/${header})
      continue()
    endif()
    layer_of(${header} theirs)
    list(FIND VYR_LAYERS "${theirs}" their_rank)
    if(their_rank GREATER own_rank)
      list(APPEND faults "${file} (${own}) includes ${header} (${theirs}), a later layer")
    endif()
  endforeach()
  file(STRINGS ${SOURCE_DIR}/${file} per_thread
       REGEX "(^|[^A-Za-z0-9_])thread_local([^A-Za-z0-9_]|$)")
  if(per_thread)
    list(APPEND faults "${file} declares thread_local state (pass it instead)")
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  list(JOIN VYR_LAYERS " <- " order)
  message(FATAL_ERROR "Includes against the layer order ${order}:\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
